-- Stock control: receiving a transfer document of the drug warehouse
-- (YPHeDui) or of the supplies store (WCHeDui), and booking a loss or a
-- return to the warehouse (BSTuiKu, BSTuiKuFG). Each call is one
-- transaction; a document already checked changes nothing when checked again.
-- Needs PharmacyStock.sql.

IF OBJECT_ID(N'dbo.YPHeDui', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YPHeDui;
GO

-- Each live unchecked line of the warehouse document for the pharmacy @Flag
-- (1 Western, 0 herbal) enters its stock: storenum small units for a line
-- in small units (unittype 1), else storenum x standard; the stock row of the
-- same drug and batch rises and takes the line's prices, or a new row is made
-- from the line. One ledger row per line ("调拨入库", under the document
-- number); the lines become "已核", signed by the checker. A document that
-- does not exist, or that another unit asked for, is refused.
CREATE PROCEDURE dbo.YPHeDui
    @Flag int,
    @HeduiName nvarchar(10),
    @ChuKuDanHao1 nvarchar(20)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Document nvarchar(20) = LTRIM(RTRIM(@ChuKuDanHao1));
    DECLARE @Lines TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        code nvarchar(50) NULL,
        medication nvarchar(50) NULL,
        pihao nvarchar(50) NULL,
        producingarea nvarchar(50) NULL,
        bigunit nvarchar(10) NULL,
        smallunit nvarchar(10) NULL,
        standard int NULL,
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        alarm int NULL,
        type nvarchar(12) NULL,
        xiaoqi datetime NULL,
        admin nvarchar(16) NULL,
        quantity bigint NOT NULL
    );
    DECLARE @I int = 1, @Count int;
    DECLARE @Code nvarchar(50), @Medication nvarchar(50), @Pihao nvarchar(50), @Area nvarchar(50);
    DECLARE @BigUnit nvarchar(10), @SmallUnit nvarchar(10), @Standard int, @BigPrice float, @CostPrice float;
    DECLARE @Tebiejia float, @Tebiejia2 float, @Alarm int, @Type nvarchar(12), @Xiaoqi datetime;
    DECLARE @Admin nvarchar(16), @Quantity bigint;
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Unit nvarchar(50);

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            N'YPHeDui: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;
    IF NOT EXISTS (SELECT 1 FROM dbo.chukujilu WHERE chukudanhao1 = @Document)
    BEGIN
        SET @Message = CONCAT(N'出库单', @Document, N'不存在，未核对。');
        THROW 50000, @Message, 1;
    END;
    IF NOT EXISTS (
        SELECT 1
        FROM dbo.chukujilu
        WHERE chukudanhao1 = @Document AND (qiuhuodanwei = @Pharmacy OR (@Flag = 0 AND qiuhuodanwei = N'草药房'))
    )
    BEGIN
        SELECT @Unit = MIN(qiuhuodanwei) FROM dbo.chukujilu WHERE chukudanhao1 = @Document;
        SET @Message = CONCAT(N'出库单', @Document, N'是', @Unit, N'的，不是', @Pharmacy, N'的，未核对。');
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    INSERT INTO @Lines (
        code, medication, pihao, producingarea, bigunit, smallunit, standard, bigprice, costprice,
        tebiejia, tebiejia2, alarm, type, xiaoqi, admin, quantity
    )
    SELECT
        c.code, c.medication, c.pihao, c.producingarea, c.bigunit, c.smallunit, c.standard, c.bigprice,
        c.costprice, c.tebiejia, c.tebiejia2, c.alarm, c.type, c.xiaoqi, ISNULL(c.admin, N''),
        CAST(ROUND(
            CASE WHEN c.unittype = 1 THEN ISNULL(c.storenum, 0) ELSE ISNULL(c.storenum, 0) * ISNULL(c.standard, 0) END,
            0
        ) AS bigint)
    FROM dbo.chukujilu AS c WITH (UPDLOCK, HOLDLOCK)
    WHERE
        c.chukudanhao1 = @Document AND ISNULL(c.tuiku, 0) = 0 AND c.status = N'未核'
        AND (c.qiuhuodanwei = @Pharmacy OR (@Flag = 0 AND c.qiuhuodanwei = N'草药房'))
    ORDER BY c.chukudanhao2;
    SET @Count = @@ROWCOUNT;

    WHILE @I <= @Count
    BEGIN
        SELECT
            @Code = l.code, @Medication = l.medication, @Pihao = l.pihao, @Area = l.producingarea,
            @BigUnit = l.bigunit, @SmallUnit = l.smallunit, @Standard = l.standard, @BigPrice = l.bigprice,
            @CostPrice = l.costprice, @Tebiejia = l.tebiejia, @Tebiejia2 = l.tebiejia2, @Alarm = l.alarm,
            @Type = l.type, @Xiaoqi = l.xiaoqi, @Admin = l.admin, @Quantity = l.quantity
        FROM @Lines AS l
        WHERE l.seq = @I;
        EXEC dbo.YFRuKu
            @Flag, @Code, @Medication, @Pihao, @Area, @BigUnit, @SmallUnit, @Standard, @BigPrice, @CostPrice,
            @Tebiejia, @Tebiejia2, @Alarm, @Type, @Xiaoqi, @Admin, @Quantity, @Document, N'调拨入库';
        SET @I += 1;
    END;

    UPDATE dbo.chukujilu
    SET status = N'已核', hedui = @HeduiName
    WHERE
        chukudanhao1 = @Document AND ISNULL(tuiku, 0) = 0 AND status = N'未核'
        AND (qiuhuodanwei = @Pharmacy OR (@Flag = 0 AND qiuhuodanwei = N'草药房'));
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.WCHeDui', N'P') IS NOT NULL
    DROP PROCEDURE dbo.WCHeDui;
GO

-- The same for a document of the supplies store: its lines for the Western
-- pharmacy (name, model as the batch, storenum big units at bigprice, pifajia
-- as cost) enter its stock; a missing document or another unit's is refused.
CREATE PROCEDURE dbo.WCHeDui
    @HeduiName nvarchar(10),
    @ChuKuDanHao1 nvarchar(20)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Document nvarchar(20) = LTRIM(RTRIM(@ChuKuDanHao1));
    DECLARE @Lines TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        code nvarchar(50) NULL,
        medication nvarchar(50) NULL,
        pihao nvarchar(50) NULL,
        producingarea nvarchar(50) NULL,
        bigunit nvarchar(10) NULL,
        smallunit nvarchar(10) NULL,
        standard int NULL,
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        alarm int NULL,
        type nvarchar(12) NULL,
        xiaoqi datetime NULL,
        admin nvarchar(16) NULL,
        quantity bigint NOT NULL
    );
    DECLARE @I int = 1, @Count int;
    DECLARE @Code nvarchar(50), @Medication nvarchar(50), @Pihao nvarchar(50), @Area nvarchar(50);
    DECLARE @BigUnit nvarchar(10), @SmallUnit nvarchar(10), @Standard int, @BigPrice float, @CostPrice float;
    DECLARE @Tebiejia float, @Tebiejia2 float, @Alarm int, @Type nvarchar(12), @Xiaoqi datetime;
    DECLARE @Admin nvarchar(16), @Quantity bigint;
    DECLARE @Message nvarchar(2048), @Unit nvarchar(50);

    IF NOT EXISTS (SELECT 1 FROM dbo.weicaioutlog WHERE chukudanhao1 = @Document)
    BEGIN
        SET @Message = CONCAT(N'出库单', @Document, N'不存在，未核对。');
        THROW 50000, @Message, 1;
    END;
    IF NOT EXISTS (SELECT 1 FROM dbo.weicaioutlog WHERE chukudanhao1 = @Document AND qiuhuodanwei = N'西药房')
    BEGIN
        SELECT @Unit = MIN(qiuhuodanwei) FROM dbo.weicaioutlog WHERE chukudanhao1 = @Document;
        SET @Message = CONCAT(N'出库单', @Document, N'是', @Unit, N'的，不是西药房的，未核对。');
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    INSERT INTO @Lines (
        code, medication, pihao, producingarea, bigunit, smallunit, standard, bigprice, costprice,
        tebiejia, tebiejia2, alarm, type, xiaoqi, admin, quantity
    )
    SELECT
        w.code, w.name, w.model, w.producingarea, w.bigunit, w.smallunit, w.standard, w.bigprice, w.pifajia,
        w.tebiejia, w.tebiejia2, w.alarm, w.type, w.xiaoqi, ISNULL(w.admin, N''),
        CAST(ROUND(ISNULL(w.storenum, 0) * ISNULL(w.standard, 0), 0) AS bigint)
    FROM dbo.weicaioutlog AS w WITH (UPDLOCK, HOLDLOCK)
    WHERE
        w.chukudanhao1 = @Document AND ISNULL(w.tuiku, 0) = 0 AND w.status = N'未核'
        AND w.qiuhuodanwei = N'西药房'
    ORDER BY w.chukudanhao2;
    SET @Count = @@ROWCOUNT;

    WHILE @I <= @Count
    BEGIN
        SELECT
            @Code = l.code, @Medication = l.medication, @Pihao = l.pihao, @Area = l.producingarea,
            @BigUnit = l.bigunit, @SmallUnit = l.smallunit, @Standard = l.standard, @BigPrice = l.bigprice,
            @CostPrice = l.costprice, @Tebiejia = l.tebiejia, @Tebiejia2 = l.tebiejia2, @Alarm = l.alarm,
            @Type = l.type, @Xiaoqi = l.xiaoqi, @Admin = l.admin, @Quantity = l.quantity
        FROM @Lines AS l
        WHERE l.seq = @I;
        EXEC dbo.YFRuKu
            1, @Code, @Medication, @Pihao, @Area, @BigUnit, @SmallUnit, @Standard, @BigPrice, @CostPrice,
            @Tebiejia, @Tebiejia2, @Alarm, @Type, @Xiaoqi, @Admin, @Quantity, @Document, N'调拨入库';
        SET @I += 1;
    END;

    UPDATE dbo.weicaioutlog
    SET status = N'已核', hedui = @HeduiName
    WHERE
        chukudanhao1 = @Document AND ISNULL(tuiku, 0) = 0 AND status = N'未核'
        AND qiuhuodanwei = N'西药房';
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.YFPiCiChuKu', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFPiCiChuKu;
GO

-- Takes @Take small units out of one stock row of the pharmacy @Flag
-- (1 Western, 0 herbal), found by the values it was read with under lock
-- (name, pharmacist, batch, expiry, smallamount, saleamount). With
-- @ToWarehouse the units go back to the warehouse's row of the same drug and
-- batch (xiyaoku or zhongyaoku), which is made from the pharmacy's row when
-- the warehouse has none.
CREATE PROCEDURE dbo.YFPiCiChuKu
    @Flag int,
    @Medication nvarchar(50),
    @Admin nvarchar(16),
    @Pihao nvarchar(50),
    @Xiaoqi datetime,
    @Small int,
    @Sale int,
    @Take bigint,
    @ToWarehouse bit
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Row TABLE (
        code nvarchar(50) NULL,
        producingarea nvarchar(50) NULL,
        bigunit nvarchar(10) NULL,
        smallunit nvarchar(10) NULL,
        standard int NULL,
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        alarm int NULL,
        type nvarchar(12) NULL
    );

    BEGIN TRANSACTION;
    IF @Flag = 1
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.xiyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE
                medication = @Medication
                AND (@Admin IS NULL OR ISNULL(admin, N'') = @Admin)
                AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
                AND ISNULL(xiaoqi, 0) = ISNULL(@Xiaoqi, 0)
                AND ISNULL(smallamount, 0) = ISNULL(@Small, 0)
                AND ISNULL(saleamount, 0) = ISNULL(@Sale, 0)
        )
        UPDATE s SET saleamount = ISNULL(saleamount, 0) + @Take
        OUTPUT
            deleted.code, deleted.producingarea, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2, deleted.alarm, deleted.type
        INTO @Row (
            code, producingarea, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2, alarm, type
        );
    END
    ELSE
    BEGIN
        WITH s AS (
            SELECT TOP (1) *
            FROM dbo.zhongyaofang WITH (UPDLOCK, HOLDLOCK)
            WHERE
                medication = @Medication
                AND (@Admin IS NULL OR ISNULL(admin, N'') = @Admin)
                AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
                AND ISNULL(xiaoqi, 0) = ISNULL(@Xiaoqi, 0)
                AND ISNULL(smallamount, 0) = ISNULL(@Small, 0)
                AND ISNULL(saleamount, 0) = ISNULL(@Sale, 0)
        )
        UPDATE s SET saleamount = ISNULL(saleamount, 0) + @Take
        OUTPUT
            deleted.code, deleted.producingarea, deleted.bigunit, deleted.smallunit, deleted.standard,
            deleted.bigprice, deleted.costprice, deleted.tebiejia, deleted.tebiejia2, deleted.alarm, deleted.type
        INTO @Row (
            code, producingarea, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2, alarm, type
        );
    END;
    IF NOT EXISTS (SELECT 1 FROM @Row)
    BEGIN
        SET @Message = CONCAT(@Pharmacy, N'中药品“', @Medication, N'”（批号', @Pihao, N'）的库存记录已变，未报损（退库）。');
        THROW 50000, @Message, 1;
    END;
    IF @ToWarehouse = 0
    BEGIN
        COMMIT TRANSACTION;
        RETURN;
    END;

    IF @Flag = 1
    BEGIN
        WITH k AS (
            SELECT TOP (1) *
            FROM dbo.xiyaoku WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
        )
        UPDATE k SET
            smallamount = ISNULL(smallamount, 0) + @Take,
            storeamount = ISNULL(storeamount, 0) + ISNULL(1.0 * @Take / NULLIF(standard, 0), 0);
        IF @@ROWCOUNT = 0
            INSERT INTO dbo.xiyaoku (
                code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice,
                tebiejia, tebiejia2, storeamount, smallamount, saleamount, times, alarm, pihao, type, xiaoqi
            )
            SELECT
                r.code, @Medication, r.producingarea, r.bigunit, r.smallunit, r.standard, r.bigprice,
                r.costprice, r.tebiejia, r.tebiejia2, ISNULL(1.0 * @Take / NULLIF(r.standard, 0), 0),
                @Take, 0, 0, r.alarm, @Pihao, r.type, @Xiaoqi
            FROM @Row AS r;
    END
    ELSE
    BEGIN
        WITH k AS (
            SELECT TOP (1) *
            FROM dbo.zhongyaoku WITH (UPDLOCK, HOLDLOCK)
            WHERE medication = @Medication AND ISNULL(pihao, N'') = ISNULL(@Pihao, N'')
        )
        UPDATE k SET
            smallamount = ISNULL(smallamount, 0) + @Take,
            storeamount = ISNULL(storeamount, 0) + ISNULL(1.0 * @Take / NULLIF(standard, 0), 0);
        IF @@ROWCOUNT = 0
            INSERT INTO dbo.zhongyaoku (
                code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice,
                tebiejia, tebiejia2, storeamount, smallamount, saleamount, times, alarm, pihao, type, xiaoqi
            )
            SELECT
                r.code, @Medication, r.producingarea, r.bigunit, r.smallunit, r.standard, r.bigprice,
                r.costprice, r.tebiejia, r.tebiejia2, ISNULL(1.0 * @Take / NULLIF(r.standard, 0), 0),
                @Take, 0, 0, r.alarm, @Pihao, r.type, @Xiaoqi
            FROM @Row AS r;
    END;
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.YFBaoSunTuiKu', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFBaoSunTuiKu;
GO

-- The body of BSTuiKu and BSTuiKuFG. @ShuLiang small units of the drug
-- leave the pharmacy @Flag (1 Western, 0 herbal): from its stock rows (with
-- @Admin, that pharmacist's rows), the batch that expires first first. A
-- quantity that is not above 0, or more than the rows hold, is refused. One
-- record in xiyaofangbaosuntuiku with the first row's prices, units and
-- totals, and one ledger row of the kind @LeiBie ("报损" or "退库") for the
-- whole quantity. A return ("退库") raises the warehouse's stock of each batch
-- taken (YFPiCiChuKu). A price below 0 and a blank reason or operator are
-- refused; a quantity beyond bigint fails its conversion.
CREATE PROCEDURE dbo.YFBaoSunTuiKu
    @Procedure nvarchar(20),
    @Flag int,
    @Medication nvarchar(40),
    @JiaGe float,
    @ShuLiang float,
    @YuanYin nvarchar(50),
    @LeiBie nvarchar(8),
    @Operator nvarchar(12),
    @Admin nvarchar(16)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Kind nvarchar(8) = LTRIM(RTRIM(@LeiBie));
    DECLARE @Quantity bigint = CAST(ROUND(ISNULL(@ShuLiang, 0), 0) AS bigint);
    DECLARE @Now datetime = GETDATE();
    DECLARE @Rows TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        code nvarchar(50) NULL,
        medication nvarchar(50) NULL,
        producingarea nvarchar(50) NULL,
        bigunit nvarchar(10) NULL,
        smallunit nvarchar(10) NULL,
        standard int NULL,
        bigprice float NULL,
        costprice float NULL,
        tebiejia float NULL,
        tebiejia2 float NULL,
        storeamount float NULL,
        smallamount int NULL,
        saleamount int NULL,
        alarm int NULL,
        pihao nvarchar(50) NULL,
        type nvarchar(12) NULL,
        xiaoqi datetime NULL,
        admin nvarchar(16) NULL,
        onhand bigint NOT NULL,
        taken bigint NOT NULL DEFAULT 0
    );
    DECLARE @Available bigint, @Left bigint, @I int = 1, @Count int, @Take bigint;
    DECLARE @Pihao nvarchar(50), @Xiaoqi datetime, @Small int, @Sale int;
    DECLARE @ToWarehouse bit = CASE WHEN @Kind = N'退库' THEN 1 ELSE 0 END;

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            @Procedure, N': @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;
    IF @Quantity <= 0
    BEGIN
        SET @Message = CONCAT(N'报损（退库）数量', @ShuLiang, N'不大于0，药品“', @Medication, N'”未处理。');
        THROW 50000, @Message, 1;
    END;
    IF @JiaGe IS NULL OR @JiaGe < 0
    BEGIN
        SET @Message = CONCAT(N'报损（退库）价格必须是不小于0的数，不能是“', @JiaGe, N'”。');
        THROW 50000, @Message, 1;
    END;
    IF LTRIM(RTRIM(ISNULL(@YuanYin, N''))) = N''
    BEGIN
        THROW 50000, N'报损（退库）必须写明原因。', 1;
    END;
    IF LTRIM(RTRIM(ISNULL(@Operator, N''))) = N''
    BEGIN
        THROW 50000, N'报损（退库）必须有操作员签名。', 1;
    END;

    BEGIN TRANSACTION;
    IF @Flag = 1
        INSERT INTO @Rows (
            code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice, tebiejia,
            tebiejia2, storeamount, smallamount, saleamount, alarm, pihao, type, xiaoqi, admin, onhand
        )
        SELECT
            s.code, s.medication, s.producingarea, s.bigunit, s.smallunit, s.standard, s.bigprice, s.costprice,
            s.tebiejia, s.tebiejia2, s.storeamount, s.smallamount, s.saleamount, s.alarm, s.pihao, s.type,
            s.xiaoqi, s.admin, ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0)
        FROM dbo.xiyaofang AS s WITH (UPDLOCK, HOLDLOCK)
        WHERE s.medication = @Medication AND (@Admin IS NULL OR ISNULL(s.admin, N'') = @Admin)
        ORDER BY CASE WHEN s.xiaoqi IS NULL THEN 1 ELSE 0 END, s.xiaoqi, s.pihao;
    ELSE
        INSERT INTO @Rows (
            code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice, tebiejia,
            tebiejia2, storeamount, smallamount, saleamount, alarm, pihao, type, xiaoqi, admin, onhand
        )
        SELECT
            s.code, s.medication, s.producingarea, s.bigunit, s.smallunit, s.standard, s.bigprice, s.costprice,
            s.tebiejia, s.tebiejia2, s.storeamount, s.smallamount, s.saleamount, s.alarm, s.pihao, s.type,
            s.xiaoqi, s.admin, ISNULL(s.smallamount, 0) - ISNULL(s.saleamount, 0)
        FROM dbo.zhongyaofang AS s WITH (UPDLOCK, HOLDLOCK)
        WHERE s.medication = @Medication AND (@Admin IS NULL OR ISNULL(s.admin, N'') = @Admin)
        ORDER BY CASE WHEN s.xiaoqi IS NULL THEN 1 ELSE 0 END, s.xiaoqi, s.pihao;
    SELECT @Count = COUNT(*) FROM @Rows;

    IF @Count = 0
    BEGIN
        SET @Message = CASE
            WHEN @Admin IS NULL THEN CONCAT(@Pharmacy, N'中没有药品“', @Medication, N'”的库存记录，未报损（退库）。')
            ELSE CONCAT(
                @Pharmacy, N'中没有药品“', @Medication, N'”（管理员', @Admin, N'）的库存记录，未报损（退库）。'
            )
        END;
        THROW 50000, @Message, 1;
    END;
    SELECT @Available = SUM(CASE WHEN r.onhand > 0 THEN r.onhand ELSE 0 END) FROM @Rows AS r;
    IF @Quantity > @Available
    BEGIN
        SET @Message = CONCAT(
            @Pharmacy, N'中药品“', @Medication, N'”的库存量', @Available, N'小于报损（退库）数量', @Quantity,
            N'，未报损（退库）。'
        );
        THROW 50000, @Message, 1;
    END;

    -- Take the quantity row by row, the batch that expires first first.
    SET @Left = @Quantity;
    WHILE @I <= @Count AND @Left > 0
    BEGIN
        SELECT
            @Take = CASE WHEN r.onhand > @Left THEN @Left ELSE r.onhand END,
            @Pihao = r.pihao, @Xiaoqi = r.xiaoqi, @Small = r.smallamount, @Sale = r.saleamount
        FROM @Rows AS r
        WHERE r.seq = @I;
        IF @Take > 0
        BEGIN
            EXEC dbo.YFPiCiChuKu @Flag, @Medication, @Admin, @Pihao, @Xiaoqi, @Small, @Sale, @Take, @ToWarehouse;
            UPDATE @Rows SET taken = @Take WHERE seq = @I;
            SET @Left -= @Take;
        END;
        SET @I += 1;
    END;

    INSERT INTO dbo.xiyaofangbaosuntuiku (
        code, medication, jiage, shuliang, yuanyin, leibie, operator, time, costprice, bigprice, tebiejia,
        bigunit, smallunit, standard, storeamount, saleamount, admin
    )
    SELECT TOP (1)
        r.code, r.medication, @JiaGe, @Quantity, @YuanYin, @Kind, @Operator, @Now, r.costprice, r.bigprice,
        r.tebiejia, r.bigunit, r.smallunit, r.standard, r.storeamount, ISNULL(r.saleamount, 0) + r.taken,
        ISNULL(@Admin, r.admin)
    FROM @Rows AS r
    WHERE r.taken > 0
    ORDER BY r.seq;

    INSERT INTO dbo.taizhang (
        code, medication, bigunit, smallunit, standard,
        bigprice, costprice, tebiejia, tebiejia2,
        newbigprice, newcostprice, newtebiejia, newtebiejia2,
        serialnumber, datetime, text, stockpile, store, remain, type, admin
    )
    SELECT TOP (1)
        r.code, r.medication, r.bigunit, r.smallunit, r.standard,
        r.bigprice, r.costprice, r.tebiejia, r.tebiejia2,
        r.bigprice, r.costprice, r.tebiejia, r.tebiejia2,
        NULL, @Now, @Kind, @Available, -@Quantity, @Available - @Quantity, @Pharmacy, ISNULL(@Admin, r.admin)
    FROM @Rows AS r
    WHERE r.taken > 0
    ORDER BY r.seq;

    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.BSTuiKu', N'P') IS NOT NULL
    DROP PROCEDURE dbo.BSTuiKu;
GO

-- Books a loss ("报损") or a return to the warehouse ("退库") of @ShuLiang
-- small units of the drug from the pharmacy @Flag (1 Western, 0 herbal).
CREATE PROCEDURE dbo.BSTuiKu
    @Flag int,
    @Medication nvarchar(40),
    @JiaGe float,
    @ShuLiang int,
    @YuanYin nvarchar(50),
    @LeiBie nvarchar(8),
    @Operator nvarchar(8)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFBaoSunTuiKu N'BSTuiKu', @Flag, @Medication, @JiaGe, @ShuLiang, @YuanYin, @LeiBie, @Operator, NULL;
END;
GO

IF OBJECT_ID(N'dbo.BSTuiKuFG', N'P') IS NOT NULL
    DROP PROCEDURE dbo.BSTuiKuFG;
GO

-- BSTuiKu in pharmacy-administration mode: from the rows @admin administers.
CREATE PROCEDURE dbo.BSTuiKuFG
    @Flag int,
    @Medication nvarchar(40),
    @JiaGe float,
    @ShuLiang float,
    @YuanYin nvarchar(50),
    @LeiBie nvarchar(8),
    @Operator nvarchar(12),
    @admin nvarchar(16)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Pharmacist nvarchar(16) = ISNULL(@admin, N'');
    EXEC dbo.YFBaoSunTuiKu
        N'BSTuiKuFG', @Flag, @Medication, @JiaGe, @ShuLiang, @YuanYin, @LeiBie, @Operator, @Pharmacist;
END;
GO
