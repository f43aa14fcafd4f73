-- The outpatient counter's procedures: dispensing a charged prescription
-- (MZHFAYAO, MZHFAYAOFG) and taking a dispensed one back (MZHTuiYao,
-- MZHTuiYaoFG); the FG variants work on the stock rows of each line's
-- pharmacist. Each call is one transaction and acts only on a prescription in
-- the state it expects: a call that finds it already dispensed (returned) by
-- another workstation changes nothing and is refused with the counter's
-- stale-record message, so that the drugs are not handed over (taken back) a
-- second time. Needs PharmacyStock.sql.

IF OBJECT_ID(N'dbo.YFMenZhenFaYao', N'P') IS NOT NULL
    DROP PROCEDURE dbo.YFMenZhenFaYao;
GO

-- The body of MZHFAYAO and MZHFAYAOFG (@Return 0) and of MZHTuiYao and
-- MZHTuiYaoFG (@Return 1).
-- Dispensing: when the prescription's drug header waits ("已付"), each
-- waiting line leaves the first stock row of its drug and becomes dispensed
-- with the two signatures; then the header. Once none of the serial
-- number's drug headers waits any more, the patient row and the waiting fee
-- headers of that serial number are marked dispensed too, so that the
-- cashier's settlement archives the whole charge.
-- Return: when the drug header is dispensed, each dispensed line goes back
-- into stock and becomes returned ("已退") with the returning pharmacist and
-- the person bringing the drugs; then the header.
-- A drug without stock row refuses the whole call, as does a line that would
-- take a stock row below zero.
CREATE PROCEDURE dbo.YFMenZhenFaYao
    @Procedure nvarchar(20),
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10),
    @ByAdmin bit,
    @Return bit
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    DECLARE @Message nvarchar(2048);
    DECLARE @Pharmacy nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药房' ELSE N'中药房' END;
    DECLARE @Item nvarchar(10) = CASE WHEN @Flag = 1 THEN N'西药费' ELSE N'草药费' END;
    DECLARE @Serial nvarchar(50) = LTRIM(RTRIM(@SerialNumber));
    DECLARE @NumberText nvarchar(10) = CONVERT(nvarchar(10), @Number);
    DECLARE @From nvarchar(10) = CASE WHEN @Return = 1 THEN N'已发' ELSE N'已付' END;
    DECLARE @To nvarchar(10) = CASE WHEN @Return = 1 THEN N'已退' ELSE N'已发' END;
    DECLARE @Text nvarchar(50) = CASE WHEN @Return = 1 THEN N'药房退药' ELSE N'药房发药' END;
    DECLARE @Direction int = CASE WHEN @Return = 1 THEN 1 ELSE -1 END;
    DECLARE @Status nvarchar(10);
    DECLARE @Lines TABLE (
        seq int IDENTITY (1, 1) PRIMARY KEY,
        medication nvarchar(50) NULL,
        unit nvarchar(10) NULL,
        amount float NOT NULL,
        multiple float NOT NULL,
        admin nvarchar(16) NOT NULL
    );
    DECLARE @I int = 1, @Count int;
    DECLARE @Medication nvarchar(50), @Unit nvarchar(10), @Amount float, @Multiple float;
    DECLARE @Admin nvarchar(16), @StockAdmin nvarchar(16), @Found bit, @OnHand bigint, @Store bigint;

    IF @Flag IS NULL OR @Flag NOT IN (0, 1)
    BEGIN
        SET @Message = CONCAT(
            @Procedure, N': @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not ''', @Flag, N'''.'
        );
        THROW 50000, @Message, 1;
    END;

    BEGIN TRANSACTION;
    SELECT TOP (1) @Status = h.status
    FROM dbo.todaybalancedetail AS h WITH (UPDLOCK, HOLDLOCK)
    WHERE h.serialnumber = @Serial AND LTRIM(RTRIM(h.number)) = @NumberText AND h.item = @Item;
    IF @@ROWCOUNT = 0 OR ISNULL(@Status, N'') <> @From
    BEGIN
        SET @Message = CASE
            WHEN @Return = 1 THEN N'该记录不能退药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。'
            ELSE N'该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。'
        END;
        THROW 50000, @Message, 1;
    END;

    INSERT INTO @Lines (medication, unit, amount, multiple, admin)
    SELECT r.medication, r.unit, ISNULL(r.amount, 0), ISNULL(r.multiple, 1), ISNULL(r.admin, N'')
    FROM dbo.todayrecipe AS r WITH (UPDLOCK, HOLDLOCK)
    WHERE r.serialnumber = @Serial AND r.number = @Number AND r.status = @From
    ORDER BY r.number2;
    SET @Count = @@ROWCOUNT;

    WHILE @I <= @Count
    BEGIN
        SELECT
            @Medication = l.medication, @Unit = l.unit, @Amount = l.amount, @Multiple = l.multiple,
            @Admin = l.admin
        FROM @Lines AS l
        WHERE l.seq = @I;
        SET @StockAdmin = CASE WHEN @ByAdmin = 1 THEN @Admin END;
        EXEC dbo.YFKuCunYiDong
            @Flag = @Flag, @Medication = @Medication, @Admin = @StockAdmin, @Unit = @Unit,
            @Amount = @Amount, @Multiple = @Multiple, @Direction = @Direction, @SerialNumber = @Serial,
            @Text = @Text, @LedgerAdmin = @Admin, @Check = 1,
            @Found = @Found OUTPUT, @OnHand = @OnHand OUTPUT, @Store = @Store OUTPUT;
        IF @Found = 0
        BEGIN
            SET @Message = CASE
                WHEN @ByAdmin = 1 THEN CONCAT(
                    @Pharmacy, N'中没有药品“', @Medication, N'”（管理员', @Admin, N'）的库存记录，处方',
                    @Serial, N'/', @Number, N'未处理。'
                )
                ELSE CONCAT(
                    @Pharmacy, N'中没有药品“', @Medication, N'”的库存记录，处方', @Serial, N'/', @Number, N'未处理。'
                )
            END;
            THROW 50000, @Message, 1;
        END;
        SET @I += 1;
    END;

    -- The lines read above, all of them: they stay locked until the commit.
    UPDATE dbo.todayrecipe
    SET status = @To, fayao = @FayaoName, quyao = @QuyaoName
    WHERE serialnumber = @Serial AND number = @Number AND status = @From;
    UPDATE dbo.todaybalancedetail
    SET status = @To
    WHERE serialnumber = @Serial AND LTRIM(RTRIM(number)) = @NumberText AND item = @Item AND status = @From;

    IF
        @Return = 0
        AND NOT EXISTS (
            SELECT 1 FROM dbo.todaybalancedetail
            WHERE serialnumber = @Serial AND item IN (N'西药费', N'草药费') AND status = N'已付'
        )
    BEGIN
        UPDATE dbo.todaydata
        SET status = N'已发'
        WHERE serialnumber = @Serial AND status = N'已付';
        UPDATE dbo.todaybalancedetail
        SET status = N'已发'
        WHERE serialnumber = @Serial AND status = N'已付' AND ISNULL(item, N'') NOT IN (N'西药费', N'草药费');
    END;
    COMMIT TRANSACTION;
END;
GO

IF OBJECT_ID(N'dbo.MZHFAYAO', N'P') IS NOT NULL
    DROP PROCEDURE dbo.MZHFAYAO;
GO

-- Dispenses the outpatient prescription @SerialNumber/@Number of the
-- pharmacy @Flag (1 Western, 0 herbal).
CREATE PROCEDURE dbo.MZHFAYAO
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFMenZhenFaYao N'MZHFAYAO', @Flag, @SerialNumber, @Number, @FayaoName, @QuyaoName, 0, 0;
END;
GO

IF OBJECT_ID(N'dbo.MZHFAYAOFG', N'P') IS NOT NULL
    DROP PROCEDURE dbo.MZHFAYAOFG;
GO

-- MZHFAYAO in pharmacy-administration mode.
CREATE PROCEDURE dbo.MZHFAYAOFG
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @FayaoName nvarchar(10),
    @QuyaoName nvarchar(10)
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFMenZhenFaYao N'MZHFAYAOFG', @Flag, @SerialNumber, @Number, @FayaoName, @QuyaoName, 1, 0;
END;
GO

IF OBJECT_ID(N'dbo.MZHTuiYao', N'P') IS NOT NULL
    DROP PROCEDURE dbo.MZHTuiYao;
GO

-- Takes the dispensed outpatient prescription back into stock: flag, serial
-- number, number, returning pharmacist, person bringing the drugs, and the
-- money of one dose, which is the refund of the charging side; the stock
-- needs only the lines.
CREATE PROCEDURE dbo.MZHTuiYao
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @TuiYaoName nvarchar(10),
    @QuyaoName nvarchar(10),
    @UnitPrice float
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFMenZhenFaYao N'MZHTuiYao', @Flag, @SerialNumber, @Number, @TuiYaoName, @QuyaoName, 0, 1;
END;
GO

IF OBJECT_ID(N'dbo.MZHTuiYaoFG', N'P') IS NOT NULL
    DROP PROCEDURE dbo.MZHTuiYaoFG;
GO

-- MZHTuiYao in pharmacy-administration mode.
CREATE PROCEDURE dbo.MZHTuiYaoFG
    @Flag int,
    @SerialNumber nvarchar(50),
    @Number smallint,
    @TuiYaoName nvarchar(10),
    @QuyaoName nvarchar(10),
    @UnitPrice float
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    EXEC dbo.YFMenZhenFaYao N'MZHTuiYaoFG', @Flag, @SerialNumber, @Number, @TuiYaoName, @QuyaoName, 1, 1;
END;
GO
