// The ward dispensing procedures of the embedded database: ZHYFAYAO,
// ZHYFAYAOFG and AllDraw.

#include "TestDatabase.h"
#include "WardFixture.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "domain/Status.h"

#include <QProcess>
#include <QtTest>

namespace {

// A fixed time for Clock, so fayaotime and the ledger's datetime compare as literal text.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30, 0));

// Calls a ward dispensing procedure by name with six typed parameters; @Number goes as text under
// SmallInt, and checker and fetcher default to 药师甲 and 护士乙.
void callZhyfayao(Connection& c, const QString& name, int flag, const QString& serial, const QString& number, int id,
                  const QString& checker = QStringLiteral("药师甲"), const QString& fetcher = QStringLiteral("护士乙"))
{
    c.callProcedure(name, {{QStringLiteral("@Flag"), ProcParam::Int, 0, flag},
                           {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, serial},
                           {QStringLiteral("@Number"), ProcParam::SmallInt, 0, number},
                           {QStringLiteral("@ID"), ProcParam::Int, 0, id},
                           {QStringLiteral("@FayaoName"), ProcParam::Char, 10, checker},
                           {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, fetcher}});
}

} // namespace

class WardProceduresTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dispensesEveryWaitingLineOnce();
    void refusals_data();
    void refusals();
    void herbalPrescriptionUsesHerbalStock();
    void administeredVariantTakesTheLinesOwnRow();

    void drawDispensesTheDepartmentsWaitingLines();
    void drawWithMissingDrugChangesNothing();
    void drawNeverTakesMoreThanOnHand_data();
    void drawNeverTakesMoreThanOnHand();
    void execTextThroughQinglanSql();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<WardFixture> ward_;
};

void WardProceduresTest::init()
{
    Clock::setNow(kNow);
    db_ = std::make_unique<TestDatabase>();
    ward_ = std::make_unique<WardFixture>(db_->connection());
}

void WardProceduresTest::cleanup()
{
    ward_.reset();
    db_.reset();
    Clock::setNow(std::nullopt);
}

void WardProceduresTest::dispensesEveryWaitingLineOnce()
{
    WardFixture& w = *ward_;
    // 100 small units in stock with 10 already sold, so 90 remain before the call.
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "维C", "片", "瓶", 20, 50, 0);
    const int id = w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, "阿莫西林", 2, "盒", 1);           // 20 small units
    w.line("S1", 1, 2, "阿莫西林", 3, "片", 2);           // 6
    w.line("S1", 1, 3, "维C", 1, "支", 1);                // neither unit: no stock movement
    w.line("S1", 1, 4, "维C", 5, "片", 1, "已发");        // already dispensed: untouched
    w.line("S1", 2, 1, "维C", 5, "片", 1);                // another prescription

    callZhyfayao(db_->connection(), "ZHYFAYAO", 1, "S1", "1", id);

    // 10 + 20 + 6 = 36: the two 阿莫西林 lines, each amount times its doses, a box counting as 10
    // tablets.
    QCOMPARE(w.saleamount("阿莫西林"), 36);
    QCOMPARE(w.saleamount("维C"), 0);
    QCOMPARE(w.value(QString("select status || '/' || fayaotime from wardbalancedetail where id=%1").arg(id)),
             QString("已发/2026-03-10 10:30:00"));
    QCOMPARE(w.value("select group_concat(number2 || status || coalesce(fayao,'') || coalesce(quyao,''), ',') "
                     "from (select * from wardrecipe order by number, number2)"),
             QString("1已发药师甲护士乙,2已发药师甲护士乙,3已发药师甲护士乙,4已发,1已付"));
    const ResultSet ledger = db_->connection().query(
        "select medication, serialnumber, text, stockpile, store, remain, type, datetime, bigprice, newbigprice "
        "from taizhang order by id");
    QCOMPARE(ledger.rows.size(), 2);
    // Stock before, change and after for each line: 90 − 20 = 70, then 70 − 6 = 64; the big price
    // stays at 12.
    const QStringList expected[] = {
        {"阿莫西林", "S1", "药房发药", "90", "-20", "70", "西药房", "2026-03-10 10:30:00", "12", "12"},
        {"阿莫西林", "S1", "药房发药", "70", "-6", "64", "西药房", "2026-03-10 10:30:00", "12", "12"},
    };
    for (int r = 0; r < 2; ++r) {
        QStringList got;
        for (const QVariant& v : ledger.rows[r])
            got << v.toString();
        QCOMPARE(got, expected[r]);
    }

    // Called again (a second workstation): refused as already dispensed,
    // nothing moves twice.
    const QStringList after = w.snapshot();
    try {
        // Same call with the same id, after the header is 已发.
        callZhyfayao(db_->connection(), "ZHYFAYAO", 1, "S1", "1", id);
        QFAIL("a second dispensing was not refused");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), Status::notDispensable());
    }
    // No table differs from before the second call.
    QCOMPARE(w.snapshot(), after);
}

void WardProceduresTest::refusals_data()
{
    QTest::addColumn<QString>("headerStatus");
    QTest::addColumn<QString>("secondDrug");
    QTest::addColumn<double>("secondAmount");
    QTest::addColumn<QString>("serial"); // as the call names the prescription
    QTest::addColumn<QVariant>("id");    // empty: the header's own id
    QTest::addColumn<QString>("error");

    // The first three rows are refused by the header: already dispensed, returned, or an id with
    // no header row.
    QTest::newRow("header already dispensed") << "已发" << "维C" << 1.0 << "S1" << QVariant() << Status::notDispensable();
    QTest::newRow("header returned") << "已退" << "维C" << 1.0 << "S1" << QVariant() << Status::notDispensable();
    // 99999 matches no header.
    QTest::newRow("header gone") << "已付" << "维C" << 1.0 << "S1" << QVariant(99999) << Status::notDispensable();
    // The error names the drug that has no stock row.
    QTest::newRow("drug without stock row") << "已付" << "不存在" << 1.0 << "S1" << QVariant() << "不存在";
    // 50 on hand: the counter's check ran outside the call, another
    // workstation may have taken stock since.
    QTest::newRow("more than on hand") << "已付" << "维C" << 51.0 << "S1" << QVariant() << "维C";
    // S1's header id under another serial: the error names S9.
    QTest::newRow("header of another prescription") << "已付" << "维C" << 1.0 << "S9" << QVariant() << "S9";
    // Text where @ID is an Int: refused with an error naming the parameter.
    QTest::newRow("id not a number") << "已付" << "维C" << 1.0 << "S1" << QVariant("1 or 1=1") << "@ID";
}

void WardProceduresTest::refusals()
{
    QFETCH(QString, headerStatus);
    QFETCH(QString, secondDrug);
    QFETCH(double, secondAmount);
    QFETCH(QString, serial);
    QFETCH(QVariant, id);
    QFETCH(QString, error);
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "维C", "片", "瓶", 20, 50, 0);
    const int header = w.header("S1", "1", "西药费", headerStatus);
    w.line("S1", 1, 1, "阿莫西林", 2, "盒", 1);
    // The second line varies per row; the first, 2 boxes of 阿莫西林, could be dispensed on its own.
    w.line("S1", 1, 2, secondDrug, secondAmount, "片", 1);
    const QStringList before = w.snapshot();

    try {
        db_->connection().callProcedure(
            "ZHYFAYAO", {{QStringLiteral("@Flag"), ProcParam::Int, 0, 1},
                         {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, serial},
                         {QStringLiteral("@Number"), ProcParam::SmallInt, 0, "1"},
                         {QStringLiteral("@ID"), ProcParam::Int, 0, id.isValid() ? id : QVariant(header)},
                         {QStringLiteral("@FayaoName"), ProcParam::Char, 10, "药师甲"},
                         {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, "护士乙"}});
        QFAIL("the call should have failed");
    } catch (const DbError& e) {
        // Each row's error need only contain its expected fragment; the full message is printed if
        // it does not.
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    // Every refusal leaves all tables as before, including the dispensable first line.
    QCOMPARE(w.snapshot(), before);
}

void WardProceduresTest::herbalPrescriptionUsesHerbalStock()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "当归", "克", "包", 10, 1000, 0);
    w.stock("zhongyaofang", "当归", "克", "包", 10, 1000, 0);
    const int id = w.header("S2", "1", "草药费", "已付");
    w.line("S2", 1, 1, "当归", 12, "克", 7, "已付", "草药费");

    // Flag 0 here; 12 grams × 7 doses = 84 comes from zhongyaofang, even though xiyaofang has an
    // identical row.
    callZhyfayao(db_->connection(), "ZHYFAYAO", 0, "S2", "1", id);

    QCOMPARE(w.saleamount("当归", "zhongyaofang"), 84);
    QCOMPARE(w.saleamount("当归", "xiyaofang"), 0);
    // One ledger row, typed as the herbal pharmacy.
    QCOMPARE(w.value("select type || ':' || store from taizhang"), QString("中药房:-84"));
}

void WardProceduresTest::administeredVariantTakesTheLinesOwnRow()
{
    WardFixture& w = *ward_;
    // Two rows of the same drug, told apart by admin; the line names 乙.
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0, "甲");
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0, "乙");
    const int id = w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, "阿莫西林", 4, "片", 1, "已付", "西药费", "内科", "乙");

    callZhyfayao(db_->connection(), "ZHYFAYAOFG", 1, "S1", "1", id);
    // Only 乙's row moved, by the line's 4 tablets.
    QCOMPARE(w.value("select group_concat(admin || saleamount, ',') from (select * from xiyaofang order by rowid)"),
             QString("甲0,乙4"));
    QCOMPARE(w.value("select admin from taizhang"), QString("乙"));

    // A line whose pharmacist has no row of the drug fails the call.
    const int other = w.header("S3", "1", "西药费", "已付");
    // 丙 has no row of 阿莫西林 in xiyaofang.
    w.line("S3", 1, 1, "阿莫西林", 4, "片", 1, "已付", "西药费", "内科", "丙");
    const QStringList before = w.snapshot();
    // Throws, and every table stays as before.
    QVERIFY_THROWS_EXCEPTION(DbError, callZhyfayao(db_->connection(), "ZHYFAYAOFG", 1, "S3", "1", other));
    QCOMPARE(w.snapshot(), before);
}

void WardProceduresTest::drawDispensesTheDepartmentsWaitingLines()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0);
    w.stock("zhongyaofang", "当归", "克", "包", 10, 1000, 0);
    const int s1 = w.header("S1", "1", "西药费", "已付");
    // A fee header under the same serial; it has no lines and stays 已付 through both draws.
    const int fee = w.header("S1", "1", "床位费", "已付");
    const int s2 = w.header("S2", "1", "西药费", "已付");
    const int s2herbal = w.header("S2", "1", "草药费", "已付");
    // S3 belongs to 外科, outside the 内科 draw.
    const int surgery = w.header("S3", "1", "西药费", "已付", "外科");
    w.line("S1", 1, 1, "阿莫西林", 1, "盒", 1);
    w.line("S1", 1, 2, "阿莫西林", 2, "片", 3);
    w.line("S2", 1, 1, "阿莫西林", 4, "片", 1);
    w.line("S2", 1, 2, "当归", 10, "克", 1, "已付", "草药费"); // herbal line still waits
    w.line("S3", 1, 1, "阿莫西林", 5, "片", 1, "已付", "西药费", "外科");

    // Flag 1, department, checker and fetcher: the same text the window sends.
    db_->connection().execute("Exec AllDraw 1,'内科','药师甲','护士乙'");

    // 1 box × 1 = 10, 2 tablets × 3 = 6, 4 tablets × 1 = 4.
    QCOMPARE(w.saleamount("阿莫西林"), 10 + 6 + 4);
    QCOMPARE(w.saleamount("当归", "zhongyaofang"), 0);
    // One ledger row per drawn line, three in all.
    QCOMPARE(w.integer("select count(*) from taizhang"), 3);
    QCOMPARE(w.value("select group_concat(serialnumber || number2 || status || coalesce(fayao,'') || "
                     "coalesce(quyao,''), ',') from (select * from wardrecipe order by serialnumber, number2)"),
             QString("S11已发药师甲护士乙,S12已发药师甲护士乙,S21已发药师甲护士乙,S22已付,S31已付"));
    const auto header = [&](int id) {
        return w.value(QString("select status || '/' || coalesce(fayaotime,'') from wardbalancedetail where id=%1").arg(id));
    };
    QCOMPARE(header(s1), QString("已发/2026-03-10 10:30:00"));
    QCOMPARE(header(fee), QString("已付/"));
    // S2's western lines are done, yet its header stays 已付 while the herbal line under the same
    // serial waits.
    QCOMPARE(header(s2), QString("已付/"));
    QCOMPARE(header(s2herbal), QString("已付/"));
    QCOMPARE(header(surgery), QString("已付/"));

    // The herbal draw finishes S2: both its drug headers are dispensed now.
    db_->connection().execute("Exec AllDraw 0,'内科','药师甲','护士乙'");
    // 10 grams × 1 dose from zhongyaofang.
    QCOMPARE(w.saleamount("当归", "zhongyaofang"), 10);
    QCOMPARE(header(s2), QString("已发/2026-03-10 10:30:00"));
    QCOMPARE(header(s2herbal), QString("已发/2026-03-10 10:30:00"));
    QCOMPARE(header(fee), QString("已付/"));

    // Drawn again (a second counter): nothing waits, refused, nothing moves.
    const QStringList after = w.snapshot();
    // Both flags, each expected to throw notDispensable since no 内科 line waits.
    for (const char* draw : {"Exec AllDraw 1,'内科','药师甲','护士乙'", "Exec AllDraw 0,'内科','药师甲','护士乙'"}) {
        try {
            db_->connection().execute(QString::fromUtf8(draw));
            QFAIL("a draw of nothing was not refused");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), Status::notDispensable());
        }
    }
    QCOMPARE(w.snapshot(), after);
}

void WardProceduresTest::drawWithMissingDrugChangesNothing()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0);
    w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, "阿莫西林", 1, "盒", 1);
    // No stock row under this name: the whole draw fails, the 阿莫西林 line included.
    w.line("S1", 1, 2, "不存在", 1, "片", 1);
    const QStringList before = w.snapshot();
    try {
        db_->connection().execute("Exec AllDraw 1,'内科','药师甲','护士乙'");
        QFAIL("a drug without stock row must fail the draw");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("不存在"), qPrintable(e.message()));
    }
    QCOMPARE(w.snapshot(), before);
}

void WardProceduresTest::drawNeverTakesMoreThanOnHand_data()
{
    // 阿莫西林: 盒 of 10 片. Lines: `boxes` 盒 and `tablets` 片, each times its doses.
    QTest::addColumn<int>("smallamount");
    // saleamount is what is already sold; what is on hand is smallamount minus it.
    QTest::addColumn<int>("saleamount");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("tablets");
    QTest::addColumn<int>("doses");
    QTest::addColumn<bool>("refused");
    // 5 × 5 = 25 tablets against 24 on hand.
    QTest::newRow("doses push it over") << 24 << 0 << 0 << 5 << 5 << true;
    // 2 boxes = 20, plus 5 tablets = 25, against 24.
    QTest::newRow("lines together over") << 24 << 0 << 2 << 5 << 1 << true;
    // 30 − 10 = 20 on hand, against 20 + 1 = 21.
    QTest::newRow("part already sold") << 30 << 10 << 2 << 1 << 1 << true;
    // 1 box × 2 = 20, plus 2 × 2 = 4, makes 24: everything on hand, so the draw goes through.
    QTest::newRow("exactly what is on hand") << 24 << 0 << 1 << 2 << 2 << false;
}

void WardProceduresTest::drawNeverTakesMoreThanOnHand()
{
    QFETCH(int, smallamount);
    QFETCH(int, saleamount);
    QFETCH(int, boxes);
    QFETCH(int, tablets);
    QFETCH(int, doses);
    QFETCH(bool, refused);
    WardFixture& w = *ward_;
    // A 维C line that fits, so a refusal is seen to leave it undrawn too.
    w.stock("xiyaofang", "维C", "片", "瓶", 100, 500, 0);
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, smallamount, saleamount);
    w.header("S1", "1", "西药费", "已付");
    w.header("S2", "1", "西药费", "已付");
    w.line("S1", 1, 1, "维C", 3, "片", 1);
    if (boxes > 0)
        w.line("S1", 1, 2, "阿莫西林", boxes, "盒", doses);
    // The tablet line sits in another prescription, so the limit holds across the department, not
    // per prescription.
    w.line("S2", 1, 1, "阿莫西林", tablets, "片", doses);
    const QStringList before = w.snapshot();

    try {
        db_->connection().execute("Exec AllDraw 1,'内科','药师甲','护士乙'");
        QVERIFY2(!refused, "the draw must be refused");
    } catch (const DbError& e) {
        // The error must name 阿莫西林, not 维C, whose line fits.
        QVERIFY2(refused, qPrintable(e.message()));
        QVERIFY2(e.message().contains("阿莫西林"), qPrintable(e.message()));
        QCOMPARE(w.snapshot(), before);
        // A refused row ends here; the rest checks the row that went through.
        return;
    }
    // Everything on hand is now sold: saleamount equals smallamount.
    QCOMPARE(w.saleamount("阿莫西林"), smallamount);
    QCOMPARE(w.saleamount("维C"), 3);
    QCOMPARE(w.integer("select count(*) from wardrecipe where status='已付'"), 0);
}

// The procedures as an administrator runs them: Exec text through the support
// tool on a database that has only the schema.
void WardProceduresTest::execTextThroughQinglanSql()
{
    const QString tool = qEnvironmentVariable("QINGLAN_SQL");
    if (tool.isEmpty())
        QSKIP("QINGLAN_SQL names the support tool when the test runs under CTest");
    QTemporaryDir dir;
    const QString file = dir.filePath("ward.db");
    // Runs the tool on the temporary database file with the given arguments and waits up to a
    // minute; it returns the output, or "failed: " and the trimmed error output on a non-zero
    // exit.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(tool, QStringList{"--database", file} + args);
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput())
                                 : QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    };
    // Only the schema, with no output on success.
    QCOMPARE(run({"--init", "schema"}), QString());
    // 500 tablets at 12 a box; W-1 has 2 boxes × 1 and 3 tablets × 2, and W-2 has 7 tablets.
    QCOMPARE(run({"insert into xiyaofang (code, medication, smallunit, bigunit, standard, bigprice, smallamount, "
                  "saleamount) values ('X1','阿莫西林','片','盒',10,12,500,0)",
                  "insert into wardbalancedetail (serialnumber, number, item, status, section) "
                  "values ('W-1','1','西药费','已付','内科')",
                  "insert into wardrecipe (serialnumber, number, number2, section, medication, amount, unit, multiple, "
                  "status, caiwu) values ('W-1',1,1,'内科','阿莫西林',2,'盒',1,'已付','西药费')",
                  "insert into wardrecipe (serialnumber, number, number2, section, medication, amount, unit, multiple, "
                  "status, caiwu) values ('W-1',1,2,'内科','阿莫西林',3,'片',2,'已付','西药费')",
                  "insert into wardbalancedetail (serialnumber, number, item, status, section) "
                  "values ('W-2','1','西药费','已付','内科')",
                  "insert into wardrecipe (serialnumber, number, number2, section, medication, amount, unit, multiple, "
                  "status, caiwu) values ('W-2',1,1,'内科','阿莫西林',7,'片',1,'已付','西药费')"}),
             QString());

    // 20 + 6 = 26 sold; the ledger runs 500 → 480 → 474; W-1's header is 已发 with a time, while W-2
    // still waits.
    const QString afterDispensing = QStringLiteral(
        "saleamount\n26\n"
        "id\ttext\tserialnumber\tstockpile\tstore\tremain\ttype\n"
        "1\t药房发药\tW-1\t500\t-20\t480\t西药房\n2\t药房发药\tW-1\t480\t-6\t474\t西药房\n"
        "serialnumber\tstatus\thas_time\nW-1\t已发\t1\nW-2\t已付\t0\n");
    const QStringList report{"select saleamount from xiyaofang",
                             "select id, text, serialnumber, stockpile, store, remain, type from taizhang order by id",
                             "select serialnumber, status, fayaotime is not null as has_time from wardbalancedetail "
                             "order by id"};
    // Each call made twice: the second is refused as the counter's re-read
    // would refuse it, and moves nothing.
    QCOMPARE(run(QStringList{"Exec ZHYFAYAO 1,'W-1',1,1,'药师甲','护士乙'"} + report), afterDispensing);
    QCOMPARE(run({"Exec ZHYFAYAO 1,'W-1',1,1,'药师甲','护士乙'"}), "failed: " + Status::notDispensable());
    // A fresh invocation reads the same state, so the refused call moved nothing.
    QCOMPARE(run(report), afterDispensing);

    // 26 + 7 = 33 sold; the two dispensing rows plus one for W-2's line make three, and W-2's line
    // carries the names passed to the draw.
    const QString afterDraw = QStringLiteral(
        "saleamount\n33\n"
        "count(*)\n3\n"
        "serialnumber\tstatus\thas_time\nW-1\t已发\t1\nW-2\t已发\t1\n"
        "number2\tstatus\tfayao\tquyao\n1\t已发\t甲\t乙\n");
    // Reuses the header query from report.
    const QStringList drawReport{"select saleamount from xiyaofang", "select count(*) from taizhang",
                                 report.last(),
                                 "select number2, status, fayao, quyao from wardrecipe where serialnumber='W-2'"};
    QCOMPARE(run(QStringList{"Exec AllDraw 1,'内科','甲','乙'"} + drawReport), afterDraw);
    QCOMPARE(run({"Exec AllDraw 1,'内科','甲','乙'"}), "failed: " + Status::notDispensable());
    QCOMPARE(run(drawReport), afterDraw);
}

QTEST_GUILESS_MAIN(WardProceduresTest)
#include "test_ward_procedures.moc"
