-- Starting a pharmacy's drug ledger (YPTaiZhang).

IF OBJECT_ID(N'dbo.YPTaiZhang', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YPTaiZhang;
GO

-- YPTaiZhang flag (1 Western, 0 herbal): one opening row "期初" per stock
-- row of the pharmacy, stockpile 0 and store = remain = the stock on hand.
-- A pharmacy that already has its opening rows gets none twice.
CREATE PROCEDURE dbo.YPTaiZhang
    @Flag int
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            N'YPTaiZhang: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    IF EXISTS (
        SELECT 1 FROM dbo.taizhang WITH (UPDLOCK, HOLDLOCK)
        WHERE
            text = N'期初'
            AND (type = @Pharmacy OR (@Flag = 0 AND type = N'草药房'))
    )
    BEGIN
        COMMIT TRANSACTION;
        RETURN;
    END;

    IF @Flag = 1
        INSERT INTO dbo.taizhang (
            code, medication, bigunit, smallunit, standard,
            bigprice, costprice, tebiejia, tebiejia2,
            newbigprice, newcostprice, newtebiejia, newtebiejia2,
            serialnumber, datetime, text, stockpile, store, remain, type, admin
        )
        SELECT
            s.code, s.medication, s.bigunit, s.smallunit, s.standard,
            s.bigprice, s.costprice, s.tebiejia, s.tebiejia2,
            s.bigprice, s.costprice, s.tebiejia, s.tebiejia2,
            NULL, GETDATE(), N'期初', 0,
            ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0),
            ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0),
            @Pharmacy, s.admin
        FROM dbo.xiyaofang AS s WITH (HOLDLOCK)
        ORDER BY s.code, s.medication;
    ELSE
        INSERT INTO dbo.taizhang (
            code, medication, bigunit, smallunit, standard,
            bigprice, costprice, tebiejia, tebiejia2,
            newbigprice, newcostprice, newtebiejia, newtebiejia2,
            serialnumber, datetime, text, stockpile, store, remain, type, admin
        )
        SELECT
            s.code, s.medication, s.bigunit, s.smallunit, s.standard,
            s.bigprice, s.costprice, s.tebiejia, s.tebiejia2,
            s.bigprice, s.costprice, s.tebiejia, s.tebiejia2,
            NULL, GETDATE(), N'期初', 0,
            ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0),
            ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0),
            @Pharmacy, s.admin
        FROM dbo.zhongyaofang AS s WITH (HOLDLOCK)
        ORDER BY s.code, s.medication;
    COMMIT TRANSACTION;
END;
GO
