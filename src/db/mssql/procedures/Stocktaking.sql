-- Applying a stocktake (QYXinJiLu): the counts of the stocktake's working
-- table become the pharmacy's stock, with a ledger row for every difference.

IF OBJECT_ID(N'dbo.QYXinJiLu', N'P') IS NOT NULL
    DROP PROCEDURE dbo.QYXinJiLu;
GO

-- QYXinJiLu flag, working table, administration flag. The working table is
-- that of the pharmacy's finished stocktake (pandianjilu: luru 1, cancel 0).
-- Every counted row of it sets the pharmacy's stock rows of the same code,
-- name and batch (with the administration flag 1, also of the same
-- pharmacist) to the count in small units: smallamount = the count rounded
-- to a whole number, saleamount = 0. Each row whose stock on hand changes
-- gets a ledger row "盘点" (stockpile the book stock before, store the
-- difference, remain the count) with the document number "盘点" and the
-- stocktake's date (yyyy-mm-dd). Stock rows not in the working table are
-- untouched. The call sets the stocktake's apply time (qiyongtime); a
-- stocktake applied before (success 1 or an apply time) changes nothing.
CREATE PROCEDURE dbo.QYXinJiLu
    @Flag int,
    @TableName nvarchar(128),
    @AdminFlag int
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Table nvarchar(128) = LTRIM(RTRIM(@TableName));
    DECLARE @Read nvarchar(max);
    DECLARE @Recorded nvarchar(10);
    DECLARE @Entered int;
    DECLARE @Applied int;
    DECLARE @Cancelled int;
    DECLARE @Document nvarchar(50);
    DECLARE @Changed TABLE (
        code nvarchar(50) NULL,
        medication nvarchar(50) NULL,
        bigunit nvarchar(10) NULL,
        smallunit nvarchar(10) NULL,
        standard int NULL,
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        onhand bigint NULL,
        counted bigint NULL,
        admin nvarchar(16) NULL
    );
    CREATE TABLE #Counts (
        code nvarchar(50) NULL,
        medication nvarchar(50) NULL,
        pihao nvarchar(50) NULL,
        admin nvarchar(16) NULL,
        counted bigint NOT NULL
    );

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            N'QYXinJiLu: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;
    IF OBJECT_ID(N'dbo.' + QUOTENAME(@Table), N'U') IS NULL
    BEGIN
        SET @Message = CONCAT(N'盘点表', @Table, N'不存在，', @Pharmacy, N'的盘点未启用。');
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    SELECT TOP (1)
        @Recorded = yaokuname,
        @Entered = ISNULL(CAST(luru AS int), 0),
        @Applied = CASE WHEN ISNULL(CAST(success AS int), 0) <> 0 OR qiyongtime IS NOT NULL THEN 1 ELSE 0 END,
        @Cancelled = ISNULL(CAST(cancel AS int), 0),
        @Document = N'盘点' + CONVERT(nchar(10), lurutime, 120)
    FROM dbo.pandianjilu WITH (UPDLOCK, HOLDLOCK)
    WHERE temptablename = @Table
    ORDER BY lurutime DESC;
    IF @Recorded IS NULL
    BEGIN
        SET @Message = CONCAT(N'QYXinJiLu: 没有工作表', @Table, N'的盘点记录。');
        THROW 50000, @Message, 1;
    END;
    IF (CASE WHEN @Recorded = N'西药房' THEN 1 ELSE 0 END) <> @Flag
    BEGIN
        SET @Message = CONCAT(N'QYXinJiLu: 工作表', @Table, N'是', @Recorded, N'的盘点，不是', @Pharmacy, N'的。');
        THROW 50000, @Message, 1;
    END;
    IF @Cancelled <> 0
    BEGIN
        SET @Message = CONCAT(N'QYXinJiLu: 盘点', @Table, N'已经取消，不能启用。');
        THROW 50000, @Message, 1;
    END;
    IF @Entered = 0
    BEGIN
        SET @Message = CONCAT(N'QYXinJiLu: 盘点', @Table, N'尚未录入完成，不能启用。');
        THROW 50000, @Message, 1;
    END;
    IF @Applied <> 0
    BEGIN
        COMMIT TRANSACTION;
        RETURN;
    END;

    SET @Read = N'INSERT INTO #Counts (code, medication, pihao, admin, counted) SELECT code, medication, pihao, '
        + CASE WHEN COL_LENGTH(N'dbo.' + QUOTENAME(@Table), N'admin') IS NULL THEN N'NULL' ELSE N'admin' END
        + N', CAST(ROUND(pandainvalue, 0) AS bigint) FROM dbo.' + QUOTENAME(@Table)
        + N' WITH (HOLDLOCK) WHERE pandainvalue IS NOT NULL;';
    EXEC sys.sp_executesql @Read;

    IF @Flag = 1
    BEGIN
        UPDATE s
        SET s.smallamount = c.counted, s.saleamount = 0
        OUTPUT
            deleted.code, deleted.medication, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0), inserted.smallamount, deleted.admin
        INTO @Changed (
            code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2,
            onhand, counted, admin
        )
        FROM dbo.xiyaofang AS s WITH (UPDLOCK, HOLDLOCK)
        INNER JOIN #Counts AS c
            ON
                s.code = c.code
                AND s.medication = c.medication
                AND ISNULL(s.pihao, N'') = ISNULL(c.pihao, N'')
                AND (@AdminFlag = 0 OR ISNULL(s.admin, N'') = ISNULL(c.admin, N''))
        WHERE ISNULL(s.smallamount, 0) <> c.counted OR ISNULL(s.saleamount, 0) <> 0;
    END
    ELSE
    BEGIN
        UPDATE s
        SET s.smallamount = c.counted, s.saleamount = 0
        OUTPUT
            deleted.code, deleted.medication, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0), inserted.smallamount, deleted.admin
        INTO @Changed (
            code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2,
            onhand, counted, admin
        )
        FROM dbo.zhongyaofang AS s WITH (UPDLOCK, HOLDLOCK)
        INNER JOIN #Counts AS c
            ON
                s.code = c.code
                AND s.medication = c.medication
                AND ISNULL(s.pihao, N'') = ISNULL(c.pihao, N'')
                AND (@AdminFlag = 0 OR ISNULL(s.admin, N'') = ISNULL(c.admin, N''))
        WHERE ISNULL(s.smallamount, 0) <> c.counted OR ISNULL(s.saleamount, 0) <> 0;
    END;

    INSERT INTO dbo.taizhang (
        code, medication, bigunit, smallunit, standard,
        bigprice, costprice, tebiejia, tebiejia2,
        newbigprice, newcostprice, newtebiejia, newtebiejia2,
        serialnumber, datetime, text, stockpile, store, remain, type, admin
    )
    SELECT
        c.code, c.medication, c.bigunit, c.smallunit, c.standard,
        c.bigprice, c.costprice, c.tebiejia, c.tebiejia2,
        c.bigprice, c.costprice, c.tebiejia, c.tebiejia2,
        @Document, GETDATE(), N'盘点', c.onhand, c.counted - c.onhand, c.counted, @Pharmacy, c.admin
    FROM @Changed AS c
    WHERE c.counted <> c.onhand
    ORDER BY c.code, c.medication;

    UPDATE dbo.pandianjilu
    SET qiyongtime = GETDATE()
    WHERE temptablename = @Table AND luru = 1 AND cancel = 0 AND success = 0;
    COMMIT TRANSACTION;
END;
GO
