-- The ward counter's procedures: dispensing one ward prescription (ZHYFAYAO,
-- and ZHYFAYAOFG from the stock rows of each line's pharmacist) and a nurse's
-- draw of everything a ward department waits for (AllDraw). Each call is one
-- transaction; only waiting ("已付") rows are acted on: a call that finds
-- nothing waiting any more (another workstation was first) changes nothing and
-- is refused with the counter's stale-record message, so that the drugs are
-- not handed over a second time. Needs PharmacyStock.sql.

IF OBJECT_ID(N'dbo.YFZhuYuanFaYao', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFZhuYuanFaYao;
GO

-- The body of ZHYFAYAO and ZHYFAYAOFG. The header @ID must be a drug header
-- of the prescription @SerialNumber/@Number: a header of another prescription
-- is refused, so that a wrong call cannot mark a header dispensed without
-- moving its drugs; a header missing or no longer waiting gets the
-- stale-record message. Every waiting line of the prescription leaves the
-- first stock row of its drug; a drug without stock row, or a line that would
-- take a row below zero, refuses the whole prescription.
CREATE PROCEDURE dbo.YFZhuYuanFaYao
    @Procedure nvarchar(20),
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @ID int,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10),
    @ByAdmin bit
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Serial nvarchar(50) = LTRIM(RTRIM(@SerialNumber));
    DECLARE @Status nvarchar(10), @HeaderSerial nvarchar(50), @HeaderNumber nvarchar(10);
    DECLARE @Lines TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        id int NOT NULL,
        medication nvarchar(50) NULL,
        unit nvarchar(10) NULL,
        amount float NOT NULL,
        multiple float NOT NULL,
        admin nvarchar(16) NOT NULL
    );
    DECLARE @I int = 1, @Count int;
    DECLARE @LineId int, @Medication nvarchar(50), @Unit nvarchar(10), @Amount float, @Multiple float;
    DECLARE @Admin nvarchar(16), @StockAdmin nvarchar(16), @Found bit, @OnHand bigint, @Store bigint;

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            @Procedure, N': @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    SELECT
        @Status = h.status,
        @HeaderSerial = LTRIM(RTRIM(h.serialnumber)),
        @HeaderNumber = LTRIM(RTRIM(h.number))
    FROM dbo.wardbalancedetail AS h WITH (UPDLOCK, HOLDLOCK)
    WHERE h.id = @ID;
    IF @@ROWCOUNT = 0
        THROW 50000, N'该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。', 1;
    IF CASE WHEN @HeaderSerial = @Serial AND @HeaderNumber = CONVERT(nvarchar(10), @Number) THEN 1 ELSE 0 END = 0
    BEGIN
        SET @Message = CONCAT(
            N'住院处方单据', @ID, N'属于处方', @HeaderSerial, N'/', @HeaderNumber,
            N'，不属于处方', @Serial, N'/', @Number, N'，未发药。'
        );
        THROW 50000, @Message, 1;
    END;
    IF ISNULL(@Status, N'') <> N'已付'
        THROW 50000, N'该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。', 1;

    INSERT INTO @Lines (id, medication, unit, amount, multiple, admin)
    SELECT r.id, r.medication, r.unit, ISNULL(r.amount, 0), ISNULL(r.multiple, 1), ISNULL(r.admin, N'')
    FROM dbo.wardrecipe AS r WITH (UPDLOCK, HOLDLOCK)
    WHERE r.serialnumber = @Serial AND r.number = @Number AND r.status = N'已付'
    ORDER BY r.number2, r.id;
    SET @Count = @@ROWCOUNT;

    WHILE @I <= @Count
    BEGIN
        SELECT
            @LineId = l.id, @Medication = l.medication, @Unit = l.unit, @Amount = l.amount,
            @Multiple = l.multiple, @Admin = l.admin
        FROM @Lines AS l
        WHERE l.seq = @I;
        SET @StockAdmin = CASE WHEN @ByAdmin = 1 THEN @Admin END;
        EXEC dbo.YFKuCunYiDong
            @Flag = @Flag, @Medication = @Medication, @Admin = @StockAdmin, @Unit = @Unit,
            @Amount = @Amount, @Multiple = @Multiple, @Direction = -1, @SerialNumber = @Serial,
            @Text = N'药房发药', @LedgerAdmin = @Admin, @Check = 1,
            @Found = @Found OUTPUT, @OnHand = @OnHand OUTPUT, @Store = @Store OUTPUT;
        IF @Found = 0
        BEGIN
            SET @Message = CASE
                WHEN @ByAdmin = 1 THEN CONCAT(
                    @Pharmacy, N'中没有药品“', @Medication, N'”（管理员', @Admin, N'）的库存记录，处方', @Serial, N'未发药。'
                )
                ELSE CONCAT(@Pharmacy, N'中没有药品“', @Medication, N'”的库存记录，处方', @Serial, N'未发药。')
            END;
            THROW 50000, @Message, 1;
        END;
        UPDATE dbo.wardrecipe
        SET status = N'已发', fayao = @FayaoName, quyao = @QuyaoName
        WHERE id = @LineId;
        SET @I += 1;
    END;

    UPDATE dbo.wardbalancedetail
    SET status = N'已发', fayaotime = GETDATE()
    WHERE id = @ID;
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.ZHYFAYAO', N'P') IS NOT NULL
    DROP PROCEDURE dbo.ZHYFAYAO;
GO

-- Dispenses the ward prescription @SerialNumber/@Number whose drug header
-- is @ID from the pharmacy @Flag (1 Western, 0 herbal).
CREATE PROCEDURE dbo.ZHYFAYAO
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @ID int,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFZhuYuanFaYao N'ZHYFAYAO', @Flag, @SerialNumber, @Number, @ID, @FayaoName, @QuyaoName, 0;
END;
GO

IF OBJECT_ID(N'dbo.ZHYFAYAOFG', N'P') IS NOT NULL
    DROP PROCEDURE dbo.ZHYFAYAOFG;
GO

-- ZHYFAYAO in pharmacy-administration mode: each line leaves a stock row
-- administered by the line's pharmacist.
CREATE PROCEDURE dbo.ZHYFAYAOFG
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @ID int,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFZhuYuanFaYao N'ZHYFAYAOFG', @Flag, @SerialNumber, @Number, @ID, @FayaoName, @QuyaoName, 1;
END;
GO

IF OBJECT_ID(N'dbo.AllDraw', N'P') IS NOT NULL
    DROP PROCEDURE dbo.AllDraw;
GO

-- AllDraw flag, department, checker, nurse: every waiting line of the ward
-- department and pharmacy is handed to the nurse. A prescription whose lines
-- no longer wait at all has its waiting drug headers marked dispensed; fee
-- headers and prescriptions the draw did not touch stay as they are. A draw
-- that would take more of a drug than its stock row holds is refused as a
-- whole, with the drug, its stock and the quantity drawn. A draw that finds
-- nothing waiting (another counter drew it meanwhile) is refused.
CREATE PROCEDURE dbo.AllDraw
    @Flag int,
    @Section nvarchar(16),
    @HeduiName nvarchar(10),
    @QuyaoName nvarchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Item nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药费' ELSE N'草药费' END;
    DECLARE @Dept nvarchar(16) = LTRIM(RTRIM(@Section));
    DECLARE @Now datetime = GETDATE();
    DECLARE @Lines TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        id int NOT NULL,
        serialnumber nvarchar(50) NULL,
        number smallint NULL,
        medication nvarchar(50) NULL,
        unit nvarchar(10) NULL,
        amount float NOT NULL,
        multiple float NOT NULL,
        admin nvarchar(16) NOT NULL
    );
    -- By drug, in the order first drawn: stock before the draw, units drawn.
    DECLARE @Drawn TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        medication nvarchar(50) NOT NULL,
        onhand bigint NOT NULL,
        quantity bigint NOT NULL
    );
    DECLARE @I int = 1, @Count int;
    DECLARE @LineId int, @Serial nvarchar(50), @Medication nvarchar(50), @Unit nvarchar(10);
    DECLARE @Amount float, @Multiple float, @Admin nvarchar(16), @Found bit, @OnHand bigint, @Store bigint;

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            N'AllDraw: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    INSERT INTO @Lines (id, serialnumber, number, medication, unit, amount, multiple, admin)
    SELECT
        r.id, r.serialnumber, r.number, r.medication, r.unit, ISNULL(r.amount, 0), ISNULL(r.multiple, 1),
        ISNULL(r.admin, N'')
    FROM dbo.wardrecipe AS r WITH (UPDLOCK, HOLDLOCK)
    WHERE r.section = @Dept AND r.status = N'已付' AND r.caiwu = @Item
    ORDER BY r.serialnumber, r.number, r.number2, r.id;
    SET @Count = @@ROWCOUNT;
    IF @Count = 0
        THROW 50000, N'该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。', 1;

    WHILE @I <= @Count
    BEGIN
        SELECT
            @LineId = l.id, @Serial = l.serialnumber, @Medication = l.medication, @Unit = l.unit,
            @Amount = l.amount, @Multiple = l.multiple, @Admin = l.admin
        FROM @Lines AS l
        WHERE l.seq = @I;
        EXEC dbo.YFKuCunYiDong
            @Flag = @Flag, @Medication = @Medication, @Admin = NULL, @Unit = @Unit,
            @Amount = @Amount, @Multiple = @Multiple, @Direction = -1, @SerialNumber = @Serial,
            @Text = N'药房发药', @LedgerAdmin = @Admin, @Check = 0,
            @Found = @Found OUTPUT, @OnHand = @OnHand OUTPUT, @Store = @Store OUTPUT;
        IF @Found = 0
        BEGIN
            SET @Message = CONCAT(@Pharmacy, N'中没有药品“', @Medication, N'”的库存记录，处方', @Serial, N'未发药。');
            THROW 50000, @Message, 1;
        END;
        IF @Store IS NOT NULL
        BEGIN
            IF NOT EXISTS (SELECT 1 FROM @Drawn AS d WHERE d.medication = @Medication)
                INSERT INTO @Drawn (medication, onhand, quantity) VALUES (@Medication, @OnHand, 0);
            UPDATE @Drawn SET quantity = quantity - @Store WHERE medication = @Medication;
        END;
        UPDATE dbo.wardrecipe
        SET status = N'已发', fayao = @HeduiName, quyao = @QuyaoName
        WHERE id = @LineId;
        SET @I += 1;
    END;

    SELECT TOP (1)
        @Message = CONCAT(
            @Pharmacy, N'中药品“', d.medication, N'”的库存量', d.onhand, N'小于领取数量', d.quantity,
            N'，科室', @Dept, N'的全部领取未执行。'
        )
    FROM @Drawn AS d
    WHERE d.quantity > 0 AND d.quantity > d.onhand
    ORDER BY d.seq;
    IF @@ROWCOUNT > 0
    BEGIN
        THROW 50000, @Message, 1;
    END;

    UPDATE h
    SET h.status = N'已发', h.fayaotime = @Now
    FROM dbo.wardbalancedetail AS h
    WHERE
        h.item IN (N'西药费', N'草药费')
        AND h.status = N'已付'
        AND EXISTS (
            SELECT 1 FROM @Lines AS l
            WHERE l.serialnumber = h.serialnumber AND CONVERT(nvarchar(10), l.number) = LTRIM(RTRIM(h.number))
        )
        AND NOT EXISTS (
            SELECT 1 FROM dbo.wardrecipe AS r
            WHERE
                r.serialnumber = h.serialnumber
                AND CONVERT(nvarchar(10), r.number) = LTRIM(RTRIM(h.number))
                AND r.status = N'已付'
        );
    COMMIT TRANSACTION;
END;
GO
