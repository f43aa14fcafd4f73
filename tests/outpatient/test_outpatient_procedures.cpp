// The outpatient dispensing and return procedures of the embedded database.

#include "CounterFixture.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "domain/Status.h"

#include <QProcess>
#include <QtTest>

namespace {

// Builds a parameter of type Int with size 0; textParam below builds a Char parameter whose size
// is its declared length, so the serial number goes as 50 and each name as 10.
ProcParam intParam(const char* name, int v) { return {QString::fromLatin1(name), ProcParam::Int, 0, v}; }
ProcParam textParam(const char* name, const QString& v, int size) { return {QString::fromLatin1(name), ProcParam::Char, size, v}; }

// Calls a procedure with named, typed parameters as the counter does; the
// return procedures also take the unit price.
void call(Connection& c, const QString& proc, int flag, const QString& serial, int number,
          const QString& checker = QStringLiteral("药师甲"), const QString& fetcher = QStringLiteral("药师乙"))
{
    // The prefix test matches both MZHTuiYao and MZHTuiYaoFG, so both return procedures get
    // @TuiyaoName in place of @FayaoName and the trailing @UnitPrice of 2.5.
    const bool back = proc.startsWith(QLatin1String("MZHTuiYao"));
    QVector<ProcParam> params{intParam("@Flag", flag), textParam("@SerialNumber", serial, 50),
                              {QStringLiteral("@Number"), ProcParam::SmallInt, 0, number},
                              textParam(back ? "@TuiyaoName" : "@FayaoName", checker, 10),
                              textParam("@QuyaoName", fetcher, 10)};
    if (back)
        params.push_back({QStringLiteral("@UnitPrice"), ProcParam::Float, 0, 2.5});
    // The tests expect a refused or failed call to surface here as a DbError.
    c.callProcedure(proc, params);
}

} // namespace

class OutpatientProceduresTest : public QObject {
    Q_OBJECT
private slots:
    // Fixing the clock makes each ledger row's datetime exactly "2026-03-02 09:30:00"; cleanup
    // clears the fixed time again.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void dispenseThenReturnMovesStockAndLedger();
    void actsOnlyOnTheStateItExpects_data();
    void actsOnlyOnTheStateItExpects();
    void missingStockRowFailsAndChangesNothing();
    void administrationVariantUsesTheLinesPharmacistsRows();
    void lastDrugPrescriptionReleasesPatientAndFees();
    void execTextThroughQinglanSql();
};

void OutpatientProceduresTest::dispenseThenReturnMovesStockAndLedger()
{
    TestDatabase db;
    Connection& c = db.connection();
    TodayRows f(c);
    // The stock arguments are pharmacy table, drug, small unit, big unit, small units per big
    // unit, small amount and sale amount.
    f.stock("xiyaofang", "阿莫西林胶囊", "粒", "盒", 24, 480, 0);
    f.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 100);
    f.stock("xiyaofang", "维生素C片", "片", "瓶", 100, 500, 0);
    f.patient("S1");
    f.header("S1", "1", "西药费", "已付");
    // The line arguments are serial number, prescription number, line number, drug, amount, unit
    // and multiple; 2 粒 × 3 is 6 small units.
    f.line("S1", 1, 1, "阿莫西林胶囊", 2, "粒", 3); // 6 small units
    // The amount is counted in big units, so 1.5 × 2 = 3 bottles, and each bottle holds 100
    // tablets.
    f.line("S1", 1, 2, "布洛芬片", 1.5, "瓶", 2);  // 3 big units = 300 small units
    // Because 支 matches neither unit of the stock row, this line changes no stock and writes no
    // ledger row, so the ledger below has only two rows.
    f.line("S1", 1, 3, "维生素C片", 1, "支", 1);   // neither unit: no stock change
    // The snapshot taken here is compared at the end to show that a dispense followed by a return
    // does not restore every row.
    const QStringList before = f.snapshot();

    call(c, "MZHFAYAO", 1, "S1", 1);

    QCOMPARE(f.saleamount("xiyaofang", "阿莫西林胶囊"), 6);
    // The sale amount of 100 plus the 300 tablets issued gives 400.
    QCOMPARE(f.saleamount("xiyaofang", "布洛芬片"), 400);
    QCOMPARE(f.saleamount("xiyaofang", "维生素C片"), 0);
    QCOMPARE(f.value("select count(*) from todayrecipe where status='已发' and fayao='药师甲' and quyao='药师乙'"),
             QStringLiteral("3"));
    QCOMPARE(f.value("select status from todaybalancedetail where serialnumber='S1'"), QStringLiteral("已发"));
    ResultSet ledger = c.query("select medication, text, stockpile, store, remain, type, serialnumber, datetime, "
                               "bigprice, newbigprice from taizhang order by medication");
    QCOMPARE(ledger.rows.size(), 2);
    const QStringList issued{ledger.rows[0][0].toString() + "/" + ledger.rows[0][2].toString() + "/"
                                 + ledger.rows[0][3].toString() + "/" + ledger.rows[0][4].toString(),
                             ledger.rows[1][0].toString() + "/" + ledger.rows[1][2].toString() + "/"
                                 + ledger.rows[1][3].toString() + "/" + ledger.rows[1][4].toString()};
    // Stockpile is small amount minus sale amount before the issue, store is the signed change,
    // and remain is stockpile plus store. For ibuprofen that is 1000 − 100 = 900, then 900 − 300 =
    // 600.
    QCOMPARE(issued, (QStringList{"阿莫西林胶囊/480/-6/474", "布洛芬片/900/-300/600"}));
    for (const auto& row : ledger.rows) {
        QCOMPARE(row[1].toString(), QStringLiteral("药房发药"));
        QCOMPARE(row[5].toString(), QStringLiteral("西药房"));
        QCOMPARE(row[6].toString(), QStringLiteral("S1"));
        QCOMPARE(row[7].toString(), QStringLiteral("2026-03-02 09:30:00"));
        QCOMPARE(row[8].toDouble(), 12.5);
        QCOMPARE(row[9].toDouble(), 12.5);
    }

    const QStringList dispensed = f.snapshot();
    // The header is now 已发, so a second dispense must be refused, and the unchanged snapshot shows
    // that nothing moved.
    QVERIFY_THROWS_EXCEPTION(DbError, call(c, "MZHFAYAO", 1, "S1", 1));
    QCOMPARE(f.snapshot(), dispensed);

    // Other names are passed for the return so the check below can tell the return's names from
    // the dispensing ones on every line.
    call(c, "MZHTuiYao", 1, "S1", 1, "药师丙", "张三");

    QCOMPARE(f.saleamount("xiyaofang", "阿莫西林胶囊"), 0);
    QCOMPARE(f.saleamount("xiyaofang", "布洛芬片"), 100);
    QCOMPARE(f.value("select count(*) from todayrecipe where status='已退' and fayao='药师丙' and quyao='张三'"),
             QStringLiteral("3"));
    QCOMPARE(f.value("select status from todaybalancedetail where serialnumber='S1'"), QStringLiteral("已退"));
    // Return rows reverse the issue: stockpile 474 plus 6 gives 480 for amoxicillin, and 600 plus
    // 300 gives 900 for ibuprofen.
    ledger = c.query("select medication, stockpile, store, remain from taizhang where text='药房退药' order by medication");
    QCOMPARE(ledger.rows.size(), 2);
    QCOMPARE(ledger.rows[0][0].toString() + "/" + ledger.rows[0][1].toString() + "/" + ledger.rows[0][2].toString()
                 + "/" + ledger.rows[0][3].toString(),
             QStringLiteral("阿莫西林胶囊/474/6/480"));
    QCOMPARE(ledger.rows[1][0].toString() + "/" + ledger.rows[1][1].toString() + "/" + ledger.rows[1][2].toString()
                 + "/" + ledger.rows[1][3].toString(),
             QStringLiteral("布洛芬片/600/300/900"));

    const QStringList returned = f.snapshot();
    QVERIFY_THROWS_EXCEPTION(DbError, call(c, "MZHTuiYao", 1, "S1", 1, "药师丙", "张三"));
    QCOMPARE(f.snapshot(), returned);
    // The stock comes back, but the statuses and the added ledger rows differ, so the state after
    // the round trip is not the starting state.
    QVERIFY(before != returned);
}

void OutpatientProceduresTest::actsOnlyOnTheStateItExpects_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("headerStatus");
    QTest::addColumn<QString>("lineStatus");
    QTest::addColumn<QString>("refusal");

    // The expected refusal texts come from Status so that they match the message the counter shows
    // for a stale record.
    const QString notDispensable = Status::notDispensable();
    const QString notReturnable = Status::notReturnable();
    QTest::newRow("dispense an already dispensed header") << "MZHFAYAO" << 1 << "已发" << "已付" << notDispensable;
    QTest::newRow("dispense a returned header") << "MZHFAYAO" << 1 << "已退" << "已付" << notDispensable;
    // Flag 0 is the herbal flag, and it does not match the header's item number "1".
    QTest::newRow("dispense with the herbal flag a Western header") << "MZHFAYAO" << 0 << "已付" << "已付"
                                                                      << notDispensable;
    QTest::newRow("return a waiting header") << "MZHTuiYao" << 1 << "已付" << "已发" << notReturnable;
    QTest::newRow("return a returned header") << "MZHTuiYao" << 1 << "已退" << "已发" << notReturnable;
    QTest::newRow("return with the herbal flag a Western header") << "MZHTuiYao" << 0 << "已发" << "已发"
                                                                    << notReturnable;
}

void OutpatientProceduresTest::actsOnlyOnTheStateItExpects()
{
    QFETCH(QString, procedure);
    QFETCH(int, flag);
    QFETCH(QString, headerStatus);
    QFETCH(QString, lineStatus);
    QFETCH(QString, refusal);
    TestDatabase db;
    Connection& c = db.connection();
    TodayRows f(c);
    f.stock("xiyaofang", "阿莫西林胶囊", "粒", "盒", 24, 480, 100);
    // The drug is stocked in both pharmacies, so a refusal cannot come from a missing stock row;
    // only the status or the flag is left to cause it.
    f.stock("zhongyaofang", "阿莫西林胶囊", "粒", "盒", 24, 480, 100);
    f.patient("S1");
    f.header("S1", "1", "西药费", headerStatus);
    f.line("S1", 1, 1, "阿莫西林胶囊", 2, "粒", 1, QString(), lineStatus);
    const QStringList before = f.snapshot();

    // Refused with the counter's stale-record message, so that a second
    // workstation is not told it dispensed (returned) what another one did.
    QString message;
    // If the call does not throw, the message stays empty and is then compared with the expected
    // refusal.
    try {
        call(c, procedure, flag, "S1", 1);
    } catch (const DbError& e) {
        message = e.message();
    }
    QCOMPARE(message, refusal);
    // A refused call must leave every row as it was.
    QCOMPARE(f.snapshot(), before);
}

void OutpatientProceduresTest::missingStockRowFailsAndChangesNothing()
{
    TestDatabase db;
    Connection& c = db.connection();
    TodayRows f(c);
    // 当归 has a stock row and is the first line, so the failure on the second line must also undo
    // the change already made for the first.
    f.stock("zhongyaofang", "当归", "克", "克", 1, 5000, 0);
    f.patient("S1");
    f.header("S1", "2", "草药费", "已付");
    f.line("S1", 2, 1, "当归", 10, "克", 7);
    f.line("S1", 2, 2, "黄芪", 15, "克", 7); // no stock row in the herbal pharmacy
    const QStringList before = f.snapshot();

    try {
        // Flag 0 with prescription number 2 selects the herbal header "2".
        call(c, "MZHFAYAO", 0, "S1", 2);
        QFAIL("dispensing a drug without stock row must fail");
    } catch (const DbError& e) {
        // The error message has to name the drug that lacks a stock row.
        QVERIFY2(e.message().contains(QStringLiteral("黄芪")), qPrintable(e.message()));
    }
    // The unchanged snapshot shows that the whole dispense is undone, including the first line.
    QCOMPARE(f.snapshot(), before);
}

void OutpatientProceduresTest::administrationVariantUsesTheLinesPharmacistsRows()
{
    TestDatabase db;
    Connection& c = db.connection();
    TodayRows f(c);
    // Two rows of the same drug differ only by the administering pharmacist, so the test can show
    // which one the variant picks.
    f.stock("xiyaofang", "头孢克肟片", "片", "盒", 6, 60, 0, "王药师");
    f.stock("xiyaofang", "头孢克肟片", "片", "盒", 6, 60, 0, "李药师");
    f.patient("S1");
    f.header("S1", "1", "西药费", "已付");
    // This line belongs to 李药师; 1 box × 2 at 6 tablets per box is 12 small units.
    f.line("S1", 1, 1, "头孢克肟片", 1, "盒", 2, "李药师");

    call(c, "MZHFAYAOFG", 1, "S1", 1);
    QCOMPARE(f.saleamount("xiyaofang", "头孢克肟片", "李药师"), 12);
    QCOMPARE(f.saleamount("xiyaofang", "头孢克肟片", "王药师"), 0);
    // The ledger row records the administering pharmacist of the line.
    QCOMPARE(f.value("select admin from taizhang"), QStringLiteral("李药师"));

    call(c, "MZHTuiYaoFG", 1, "S1", 1);
    QCOMPARE(f.saleamount("xiyaofang", "头孢克肟片", "李药师"), 0);

    // A line of a pharmacist who administers no row of the drug fails.
    f.header("S2", "1", "西药费", "已付");
    // No stock row of this drug is administered by 赵药师, so the variant cannot find a row to move.
    f.line("S2", 1, 1, "头孢克肟片", 1, "片", 1, "赵药师");
    const QStringList before = f.snapshot();
    QVERIFY_THROWS_EXCEPTION(DbError, call(c, "MZHFAYAOFG", 1, "S2", 1));
    QCOMPARE(f.snapshot(), before);
}

void OutpatientProceduresTest::lastDrugPrescriptionReleasesPatientAndFees()
{
    TestDatabase db;
    Connection& c = db.connection();
    TodayRows f(c);
    f.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    f.stock("zhongyaofang", "当归", "克", "克", 1, 5000, 0);
    f.patient("S1");
    f.patient("S2");
    f.header("S1", "1", "西药费", "已付");
    f.header("S1", "2", "草药费", "已付");
    // The registration fee line "3" is not a drug prescription; it follows the patient's status
    // instead.
    f.header("S1", "3", "挂号费", "已付");
    f.header("S2", "1", "诊查费", "已付");
    f.line("S1", 1, 1, "布洛芬片", 2, "片", 1);
    f.line("S1", 2, 1, "当归", 10, "克", 7);

    call(c, "MZHFAYAO", 1, "S1", 1);
    // While the herbal prescription is still waiting, neither the patient row nor the fee line is
    // released.
    QCOMPARE(f.value("select status from todaydata where serialnumber='S1'"), QStringLiteral("已付"));
    QCOMPARE(f.value("select status from todaybalancedetail where serialnumber='S1' and number='3'"),
             QStringLiteral("已付"));

    call(c, "MZHFAYAO", 0, "S1", 2);
    // Dispensing the last waiting drug prescription marks the patient row and the other fee lines
    // as 已发.
    QCOMPARE(f.value("select status from todaydata where serialnumber='S1'"), QStringLiteral("已发"));
    QCOMPARE(f.value("select status from todaybalancedetail where serialnumber='S1' and number='3'"),
             QStringLiteral("已发"));
    // 10 g × 7 doses with a standard of 1 gives 70.
    QCOMPARE(f.saleamount("zhongyaofang", "当归"), 70);
    QCOMPARE(f.value("select type from taizhang where medication='当归'"), QStringLiteral("中药房"));
    // Another patient's rows stay as they are.
    QCOMPARE(f.value("select status from todaydata where serialnumber='S2'"), QStringLiteral("已付"));
    QCOMPARE(f.value("select status from todaybalancedetail where serialnumber='S2'"), QStringLiteral("已付"));
}

// The procedures as a database administrator calls them: Exec text through
// the support tool on a database that has only the schema.
void OutpatientProceduresTest::execTextThroughQinglanSql()
{
    // The tool is only run when its path is given in this environment variable; otherwise the test
    // is skipped.
    const QString tool = qEnvironmentVariable("QINGLAN_SQL");
    if (tool.isEmpty())
        QSKIP("QINGLAN_SQL names the support tool when the test runs under CTest");
    QTemporaryDir dir;
    const QString file = dir.filePath("counter.db");
    // The lambda returns standard output when the exit code is 0, and otherwise "failed: "
    // followed by the trimmed standard error, so a refusal can be compared as text. It waits at
    // most 60000 ms.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput())
                                 : QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    };
    // Creating the schema prints nothing.
    QCOMPARE(run({"--init", "schema", "--database", file}), QString());
    QCOMPARE(run({"--database", file,
                  "insert into xiyaofang (code, medication, smallunit, bigunit, standard, bigprice, smallamount, "
                  "saleamount, admin) values ('X1','布洛芬片','片','瓶',100,12.5,1000,100,'')",
                  "insert into todaydata (serialnumber, name, status, operator) values ('010-15-2','张三','已付','甲')",
                  "insert into todaybalancedetail (serialnumber, number, item, status, unitprice) "
                  "values ('010-15-2','1','西药费','已付',2.5)",
                  "insert into todayrecipe (serialnumber, number, number2, medication, amount, unit, multiple, status) "
                  "values ('010-15-2',1,1,'布洛芬片',2,'片',3,'已付')",
                  "insert into todayrecipe (serialnumber, number, number2, medication, amount, unit, multiple, status) "
                  "values ('010-15-2',1,2,'布洛芬片',1,'瓶',1,'已付')"}),
             QString());

    // Each call made twice: the second is refused as the counter's re-read
    // would refuse it, and moves nothing.
    const QStringList dispensingReport{"select saleamount from xiyaofang",
                                       "select id, text, stockpile, store, remain from taizhang",
                                       "select status from todaydata"};
    // Exec arguments are positional: flag, serial number, prescription number, dispensing name and
    // fetching name. Each report prints a tab-separated header line and then its rows. The lines
    // issue 2 × 3 = 6 tablets and 1 × 1 bottle = 100 tablets, so the sale amount becomes 100 + 6 +
    // 100 = 206. The ledger runs 1000 − 100 = 900 → 894 → 794.
    QCOMPARE(run(QStringList{"--database", file, "Exec MZHFAYAO 1,'010-15-2',1,'A','B'"} + dispensingReport),
             QStringLiteral("saleamount\n206\n"
                            "id\ttext\tstockpile\tstore\tremain\n1\t药房发药\t900\t-6\t894\n2\t药房发药\t894\t-100\t794\n"
                            "status\n已发\n"));
    // The repeated call fails with the same text the counter shows.
    QCOMPARE(run({"--database", file, "Exec MZHFAYAO 1,'010-15-2',1,'A','B'"}), "failed: " + Status::notDispensable());
    // Section 1 is the second output line, which holds the sale amount; it is still 206 after the
    // refused call.
    QCOMPARE(run(QStringList{"--database", file} + dispensingReport).section('\n', 1, 1), QStringLiteral("206"));

    const QStringList returnReport{"select saleamount from xiyaofang",
                                   "select id, text, stockpile, store, remain from taizhang where text='药房退药'",
                                   "select number2, status, fayao, quyao from todayrecipe"};
    // The return reverses both issues, 794 + 6 = 800 and then 800 + 100 = 900, and brings the sale
    // amount back to 100.
    const QString returned = QStringLiteral(
        "saleamount\n100\n"
        "id\ttext\tstockpile\tstore\tremain\n3\t药房退药\t794\t6\t800\n4\t药房退药\t800\t100\t900\n"
        "number2\tstatus\tfayao\tquyao\n1\t已退\tC\tD\n2\t已退\tC\tD\n");
    // The return takes the unit price as a sixth positional argument.
    QCOMPARE(run(QStringList{"--database", file, "Exec MZHTuiYao 1,'010-15-2',1,'C','D',2.5"} + returnReport), returned);
    QCOMPARE(run({"--database", file, "Exec MZHTuiYao 1,'010-15-2',1,'C','D',2.5"}), "failed: " + Status::notReturnable());
    // Re-running the same reports gives identical output, so the refused return changed nothing.
    QCOMPARE(run(QStringList{"--database", file} + returnReport), returned);
}

// The procedure tests need no widgets, so they run under a GUI-less application.
QTEST_GUILESS_MAIN(OutpatientProceduresTest)
#include "test_outpatient_procedures.moc"
