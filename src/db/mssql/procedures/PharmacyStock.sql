-- What the pharmacy's procedures share: a movement of small units in or out
-- of the first stock row of a drug with its ledger row, and the receipt of a
-- transfer line into the stock row of its drug and batch.
--
-- Every procedure runs with XACT_ABORT ON: an error rolls back the caller's
-- whole transaction, so a refused movement leaves nothing half done. Stock
-- rows are read and changed in one statement under UPDLOCK, HOLDLOCK, so two
-- workstations cannot both take the last units of a drug.

IF OBJECT_ID(N'dbo.YFKuCunYiDong', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFKuCunYiDong;
GO

-- Moves a prescription line in or out of the first stock row of the
-- pharmacy (@Flag 1 Western, 0 herbal) with the drug's name; with @Admin, the
-- first among the rows that pharmacist administers. @Direction is -1 for an
-- issue (saleamount rises) and 1 for a return. The line counts
-- @Amount x @Multiple in the row's small unit, or x standard in its big unit;
-- a line in neither unit moves nothing and writes no ledger row.
-- @Found is 0 when the pharmacy has no such row; nothing is changed then.
-- With @Check 1 an issue that leaves the row below zero is refused.
CREATE PROCEDURE dbo.YFKuCunYiDong
    @Flag int,
    @Medication nvarchar(50),
    @Admin nvarchar(16),
    @Unit nvarchar(10),
    @Amount float,
    @Multiple float,
    @Direction int,
    @SerialNumber nvarchar(50),
    @Text nvarchar(50),
    @LedgerAdmin nvarchar(16),
    @Check bit,
    @Found bit OUTPUT,
    @OnHand bigint OUTPUT,
    @Store bigint OUTPUT
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Message nvarchar(2048);
    DECLARE @Moved TABLE (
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
        store bigint NULL,
        counted bit NOT NULL
    );
    SET @Found = 0;
    SET @OnHand = NULL;
    SET @Store = NULL;

    BEGIN TRANSACTION;
    IF @Flag = 1
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.xiyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND (@Admin IS NULL OR ISNULL(admin, N'') = @Admin)
        )
        UPDATE s SET saleamount = ISNULL(saleamount, 0) - @Direction * CAST(ROUND(@Amount * @Multiple * CASE
            WHEN ISNULL(@Unit, N'') = ISNULL(smallunit, N'') THEN 1
            WHEN ISNULL(bigunit, N'') <> ISNULL(smallunit, N'') AND ISNULL(@Unit, N'') = ISNULL(bigunit, N'')
                THEN ISNULL(standard, 0)
            ELSE 0
        END, 0) AS bigint)
        OUTPUT
            deleted.code, deleted.medication, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0),
            ISNULL(deleted.saleamount, 0) - ISNULL(inserted.saleamount, 0),
            CASE
                WHEN ISNULL(@Unit, N'') = ISNULL(deleted.smallunit, N'') THEN 1
                WHEN ISNULL(deleted.bigunit, N'') <> ISNULL(deleted.smallunit, N'')
                    AND ISNULL(@Unit, N'') = ISNULL(deleted.bigunit, N'') THEN 1
                ELSE 0
            END
        INTO @Moved (
            code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2,
            onhand, store, counted
        );
    END
    ELSE
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.zhongyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND (@Admin IS NULL OR ISNULL(admin, N'') = @Admin)
        )
        UPDATE s SET saleamount = ISNULL(saleamount, 0) - @Direction * CAST(ROUND(@Amount * @Multiple * CASE
            WHEN ISNULL(@Unit, N'') = ISNULL(smallunit, N'') THEN 1
            WHEN ISNULL(bigunit, N'') <> ISNULL(smallunit, N'') AND ISNULL(@Unit, N'') = ISNULL(bigunit, N'')
                THEN ISNULL(standard, 0)
            ELSE 0
        END, 0) AS bigint)
        OUTPUT
            deleted.code, deleted.medication, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0),
            ISNULL(deleted.saleamount, 0) - ISNULL(inserted.saleamount, 0),
            CASE
                WHEN ISNULL(@Unit, N'') = ISNULL(deleted.smallunit, N'') THEN 1
                WHEN ISNULL(deleted.bigunit, N'') <> ISNULL(deleted.smallunit, N'')
                    AND ISNULL(@Unit, N'') = ISNULL(deleted.bigunit, N'') THEN 1
                ELSE 0
            END
        INTO @Moved (
            code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2,
            onhand, store, counted
        );
    END;

    IF NOT EXISTS (SELECT 1 FROM @Moved)
    BEGIN
        COMMIT TRANSACTION;
        RETURN;
    END;
    SET @Found = 1;
    SELECT @OnHand = m.onhand, @Store = CASE WHEN m.counted = 1 THEN m.store END
    FROM @Moved AS m;
    IF @Store IS NULL
    BEGIN
        COMMIT TRANSACTION;
        RETURN;
    END;
    IF @Check = 1 AND @Store < 0 AND @OnHand + @Store < 0
    BEGIN
        SET @Message = CONCAT(
            @Pharmacy, N'中药品“', @Medication, N'”的库存量', @OnHand, N'小于出库数量', -@Store,
            N'，处方', @SerialNumber, N'未处理。'
        );
        THROW 50000, @Message, 1;
    END;
    INSERT INTO dbo.taizhang (
        code, medication, bigunit, smallunit, standard,
        bigprice, costprice, tebiejia, tebiejia2,
        newbigprice, newcostprice, newtebiejia, newtebiejia2,
        serialnumber, datetime, text, stockpile, store, remain, type, admin
    )
    SELECT
        m.code, m.medication, m.bigunit, m.smallunit, m.standard,
        m.bigprice, m.costprice, m.tebiejia, m.tebiejia2,
        m.bigprice, m.costprice, m.tebiejia, m.tebiejia2,
        @SerialNumber, GETDATE(), @Text, m.onhand, m.store, m.onhand + m.store, @Pharmacy, @LedgerAdmin
    FROM @Moved AS m;
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.YFRuKu', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFRuKu;
GO

-- Receives @Quantity small units of a transfer line into the pharmacy's
-- stock (@Flag 1 Western, 0 herbal): the stock row of the same drug name and
-- batch rises and takes the line's prices; without such a row a new one is
-- made from the line's columns. One ledger row records the receipt under the
-- document number, with the prices before and after.
CREATE PROCEDURE dbo.YFRuKu
    @Flag int,
    @Code nvarchar(50),
    @Medication nvarchar(50),
    @Pihao nvarchar(50),
    @ProducingArea nvarchar(50),
    @BigUnit nvarchar(10),
    @SmallUnit nvarchar(10),
    @Standard int,
    @BigPrice float,
    @CostPrice float,
    @Tebiejia float,
    @Tebiejia2 float,
    @Alarm int,
    @Type nvarchar(12),
    @Xiaoqi datetime,
    @Admin nvarchar(16),
    @Quantity bigint,
    @SerialNumber nvarchar(50),
    @Text nvarchar(50)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @BigUnits float = CASE WHEN ISNULL(@Standard, 0) = 0 THEN 0 ELSE 1.0 * @Quantity / @Standard END;
    DECLARE @Message nvarchar(2048);
    DECLARE @Before TABLE (
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        onhand bigint NULL
    );

    BEGIN TRANSACTION;
    IF @Flag = 1
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.xiyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
        )
        UPDATE s SET
            smallamount = ISNULL(smallamount, 0) + @Quantity,
            storeamount = ISNULL(storeamount, 0) + @BigUnits,
            bigprice = @BigPrice,
            costprice = @CostPrice,
            tebiejia = @Tebiejia,
            tebiejia2 = @Tebiejia2
        OUTPUT
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0)
        INTO @Before (bigprice, costprice, tebiejia, tebiejia2, onhand);
    END
    ELSE
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.zhongyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
        )
        UPDATE s SET
            smallamount = ISNULL(smallamount, 0) + @Quantity,
            storeamount = ISNULL(storeamount, 0) + @BigUnits,
            bigprice = @BigPrice,
            costprice = @CostPrice,
            tebiejia = @Tebiejia,
            tebiejia2 = @Tebiejia2
        OUTPUT
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2,
            ISNULL(deleted.smallamount, 0) - ISNULL(deleted.saleamount, 0)
        INTO @Before (bigprice, costprice, tebiejia, tebiejia2, onhand);
    END;

    IF NOT EXISTS (SELECT 1 FROM @Before)
    BEGIN
        IF @Flag = 1
            INSERT INTO dbo.xiyaofang (
                code, medication, producingarea, bigunit, smallunit, standard,
                bigprice, costprice, tebiejia, tebiejia2, storeamount, smallamount, saleamount,
                times, alarm, pihao, type, xiaoqi, admin
            )
            VALUES (
                @Code, @Medication, @ProducingArea, @BigUnit, @SmallUnit, @Standard,
                @BigPrice, @CostPrice, @Tebiejia, @Tebiejia2, @BigUnits, @Quantity, 0,
                0, @Alarm, @Pihao, @Type, @Xiaoqi, @Admin
            );
        ELSE
            INSERT INTO dbo.zhongyaofang (
                code, medication, producingarea, bigunit, smallunit, standard,
                bigprice, costprice, tebiejia, tebiejia2, storeamount, smallamount, saleamount,
                times, alarm, pihao, type, xiaoqi, admin
            )
            VALUES (
                @Code, @Medication, @ProducingArea, @BigUnit, @SmallUnit, @Standard,
                @BigPrice, @CostPrice, @Tebiejia, @Tebiejia2, @BigUnits, @Quantity, 0,
                0, @Alarm, @Pihao, @Type, @Xiaoqi, @Admin
            );
        INSERT INTO @Before (bigprice, costprice, tebiejia, tebiejia2, onhand)
        VALUES (@BigPrice, @CostPrice, @Tebiejia, @Tebiejia2, 0);
    END;

    IF @Quantity < 0 AND EXISTS (SELECT 1 FROM @Before AS b WHERE b.onhand + @Quantity < 0)
    BEGIN
        SET @Message = CONCAT(
            @Pharmacy, N'中药品“', @Medication, N'”（批号', @Pihao, N'）的库存量',
            (SELECT b.onhand FROM @Before AS b), N'加上单据', @SerialNumber, N'的数量', @Quantity,
            N'将小于0，单据未核对。'
        );
        THROW 50000, @Message, 1;
    END;

    INSERT INTO dbo.taizhang (
        code, medication, bigunit, smallunit, standard,
        bigprice, costprice, tebiejia, tebiejia2,
        newbigprice, newcostprice, newtebiejia, newtebiejia2,
        serialnumber, datetime, text, stockpile, store, remain, type, admin
    )
    SELECT
        @Code, @Medication, @BigUnit, @SmallUnit, @Standard,
        b.bigprice, b.costprice, b.tebiejia, b.tebiejia2,
        @BigPrice, @CostPrice, @Tebiejia, @Tebiejia2,
        @SerialNumber, GETDATE(), @Text, b.onhand, @Quantity, b.onhand + @Quantity, @Pharmacy, @Admin
    FROM @Before AS b;
    COMMIT TRANSACTION;
END;
GO
