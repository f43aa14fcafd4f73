// The department reconciliation report without its window: the statements
// it sends for the filters chosen, and the order columns the start-up gives
// its tables.

#include "TestDatabase.h"
#include "Traced.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/SchemaUpgrade.h"
#include "queries/core/Reconciliation.h"

#include <QtTest>

namespace {

// Selects with a false condition, so no rows come back but the column names do, in table order.
QStringList columnsOf(Connection& db, const QString& table)
{
    QStringList names;
    for (const ResultColumn& c : db.query("select * from " + table + " where 1=0").columns)
        names << c.name;
    return names;
}

// The statistical day 2026-03-09 08:00 to 2026-03-10 07:59:59.999.
Reconciliation::Filter day()
{
    Reconciliation::Filter f;
    f.start = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    f.end = QDateTime(QDate(2026, 3, 10), QTime(7, 59, 59, 999));
    return f;
}

// How day() appears in statements: to the second, without the milliseconds.
const QString kPeriod = QStringLiteral("'2026-03-09 08:00:00' and '2026-03-10 07:59:59'");

} // namespace

// Each test gets a fresh database with the reconciliation tables, under a clock fixed at
// 2026-03-10 12:00.
class ReconciliationReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyFilterByCategoryAndSettlementTime();
    void noFilterByDepartmentAndBookingTime();
    void startAddsTheOrderColumnsOnce();

private:
    std::unique_ptr<TestDatabase> db_;
};

void ReconciliationReportTest::init()
{
    // The clock is fixed first, so the temporary table name built from it is the same on every
    // run.
    Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    db_ = std::make_unique<TestDatabase>();
    EnsureReconciliationTables(db_->connection());
}

void ReconciliationReportTest::cleanup()
{
    db_.reset();
    // Unfixed after the database goes, so later tests see the real time.
    Clock::setNow(std::nullopt);
}

// Every statement in its order, each filter where it belongs and its quotes
// doubled; on an empty hospital every figure is 0.
void ReconciliationReportTest::everyFilterByCategoryAndSettlementTime()
{
    Reconciliation::Filter f = day();
    // Every text filter holds a quote, so each statement shows whether that quote was doubled.
    f.operatorName = "O'Neil";
    f.method = "医'保";
    f.ward = "内'科";
    f.wardNumber = "Z'01";
    f.patientName = "张'三";
    f.byCategory = true;
    // Both modes are chosen, so the rows are categories and the outpatient sums go by settlement
    // time.
    f.bySettlementTime = true;
    Connection& db = db_->connection();
    // traced returns the statements sent while the lambda runs, in order.
    const QStringList sent = traced(db, [&] { Reconciliation::build(db, f); });

    // The temporary table is named from the fixed clock, with 2026-03-10 12:00:00 written as
    // 20260310120000.
    const QString temp = "#temp_caiwu20260310120000";
    // The outpatient filters leave out returned lines and then add the operator and the method;
    // the closing parenthesis ends the subselect.
    const QString filters = " and not status='已退' and operator='O''Neil' and jiesuanfangshi='医''保')";
    // The ward, ward-number and patient-name filters, applied only to the patients of the ward
    // charges.
    const QString patients = " and wardnumber in(select wardnumber from wardbeinhospital where wardname='内''科')"
                             " and wardnumber =(select wardnumber from wardbeinhospital where wardnumber='Z''01')"
                             " and wardnumber in (select wardnumber from wardbeinhospital where name='张''三')";
    // The whole build is one transaction. Categories come from both charge tables plus 西药诊断费 and
    // 中药诊断费, deduplicated through the temporary table. Outpatient sums use jiezhangtime, while
    // ward sums take patients with status2 出院 and an outdatetime in the period. The count and cash
    // rows are then appended at 0 and px is filled, with 255 for 收入合计 and 6 for whatever is still
    // unordered.
    const QStringList expected = {
        "BEGIN IMMEDIATE",
        "delete from caiwuhuizong",
        "insert into caiwuhuizong (caiwu)(select distinct caiwu from balancedetail)",
        "insert into caiwuhuizong (caiwu)(select distinct caiwu from wardbalancedetail)",
        "insert into caiwuhuizong(caiwu)values('西药诊断费')",
        "insert into caiwuhuizong(caiwu)values('中药诊断费')",
        "select distinct caiwu into " + temp + " from caiwuhuizong",
        "delete from caiwuhuizong",
        "insert into caiwuhuizong(caiwu)(select distinct caiwu from " + temp + ")",
        "drop table " + temp,
        "update caiwuhuizong set menzhen=(select sum(trueprice) from balancedetail where "
        "balancedetail.caiwu=caiwuhuizong.caiwu and jiezhangtime between " + kPeriod + filters,
        "update caiwuhuizong set menzhen=(select sum(trueprice-jiashou) from balancedetail where  "
        "balancedetail.caiwu=caiwuhuizong.caiwu and jiezhangtime between " + kPeriod + filters
            + " where (caiwu='西药费' or caiwu='草药费' or caiwu='新门诊西药费' or caiwu='新门诊草药费')",
        "update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where item='西药费' and "
        "jiezhangtime between " + kPeriod + filters + " where caiwu='西药诊断费'",
        "update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where item='草药费' and "
        "jiezhangtime between " + kPeriod + filters + " where caiwu='中药诊断费'",
        "update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where "
        "wardbalancedetail.caiwu=caiwuhuizong.caiwu and wardnumber in(select wardnumber from wardbeinhospital where "
        "outdatetime between " + kPeriod + " and status2='出院' and jiesuanoperator='O''Neil' and paytype='医''保'"
            + patients + ") and not status='已退')",
        "select sum(menzhen) as m,sum(zhuyuan) as z from caiwuhuizong",
        "update caiwuhuizong set menzhen=0 where menzhen is null",
        "update caiwuhuizong set zhuyuan=0 where zhuyuan is null",
        "insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('收入合计',0,0)",
        "select * from syscolumns where name='px' and id=object_id('caiwuliebei') ",
        "update caiwuhuizong set px=(select top 1 px from caiwuliebei where caiwu=caiwuhuizong.caiwu)",
        "update caiwuhuizong set px=3 where caiwu='西药诊断费'",
        "update caiwuhuizong set px=4 where caiwu='中药诊断费'",
        "select max(px) as max from caiwuhuizong",
        "update caiwuhuizong set px=5 where px is null",
        "update caiwuhuizong set px=255 where caiwu='收入合计'",
        "select distinct serialnumber from balancedetail where jiezhangtime between " + kPeriod
            + " and operator='O''Neil' and jiesuanfangshi='医''保'",
        "insert into caiwuhuizong(caiwu,menzhen)values('门诊人次',0)",
        "select distinct wardnumber from wardbeinhospital where indatetime between " + kPeriod
            + " and operator='O''Neil' and paytype='医''保'",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('入院人次',0)",
        "select distinct wardnumber from wardbeinhospital where outdatetime between " + kPeriod
            + " and jiesuanoperator='O''Neil' and paytype='医''保'",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('出院人次',0)",
        "select distinct wardnumber from wardbeinhospital where status2='在院' and operator='O''Neil' and paytype='医''保'",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('在院人数',0)",
        "select sum(money) as z from warddeposit where datetime between " + kPeriod
            + " and money>0 and operator='O''Neil' and wardnumber in (select wardnumber from wardbeinhospital where "
              "paytype='医''保')",
        "select sum(money) as z from warddeposit where datetime between " + kPeriod
            + " and money<0 and operator='O''Neil' and wardnumber in (select wardnumber from wardbeinhospital where "
              "paytype='医''保')",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('住院预收金',0)",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('退住院金',0)",
        "insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('实收现金额',0,0)",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('冲减预收金',0)",
        "select sum(money) as zj from warddeposit where operator='O''Neil'",
        "select sum(money) as zj from jiaokuan where type='住院' and operator='O''Neil'",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('住院收现累计',0)",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('住院交款累计',0)",
        "insert into caiwuhuizong(caiwu,zhuyuan)values('住院余款累计',0)",
        "update caiwuhuizong set px=6 where px is null",
        "COMMIT",
    };
    // Compared one by one first, so a failure names the first statement that differs.
    for (int i = 0; i < std::min(sent.size(), expected.size()); ++i)
        QCOMPARE(sent.at(i), expected.at(i));
    // Any extra or missing statements then fail on the count.
    QCOMPARE(sent.size(), expected.size());
}

// By department the drug rows are the pharmacies; by booking time the ward
// lines other than drugs are dated first and no patient filter applies.
void ReconciliationReportTest::noFilterByDepartmentAndBookingTime()
{
    Connection& db = db_->connection();
    // A non-drug ward line with no fayaotime and a drug line, both dated by time on the
    // statistical day.
    db.execute("insert into wardbalancedetail (serialnumber, item, totalprice, status, time) "
               "values ('W1', '床位费', 30, '已付', '2026-03-09 12:00:00')");
    db.execute("insert into wardbalancedetail (serialnumber, item, totalprice, status, time) "
               "values ('W2', '西药费', 40, '已付', '2026-03-09 12:00:00')");
    // With the default filter: by department, by booking time, and with no text filters.
    const QStringList sent = traced(db, [&] { Reconciliation::build(db, day()); });

    // The dating statement must be found and come after the first statement.
    const int dated = static_cast<int>(sent.indexOf(
        "update wardbalancedetail set fayaotime=time where not item='西药费' and not item='草药费' and fayaotime is null"));
    QVERIFY(dated > 0);
    // The ward sum follows the dating directly; without the dating, W1's null fayaotime would fall
    // outside the between and its bed charge would be lost.
    QCOMPARE(sent.value(dated + 1),
             "update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where "
             "wardbalancedetail.checkto=caiwuhuizong.caiwu and fayaotime between " + kPeriod + " and not status='已退')");
    // By department, the drug rows are named 西药房 and 中药房 and the sums go by checkto.
    QVERIFY(sent.contains("update caiwuhuizong set menzhen=(select sum(trueprice-jiashou) from balancedetail where  "
                          "balancedetail.checkto=caiwuhuizong.caiwu and jiezhangtime between " + kPeriod
                          + " and not status='已退') where (caiwu='西药房' or caiwu='中药房' or caiwu='新门诊西药费' or "
                            "caiwu='新门诊草药费')"));
    // Department order comes from section's px.
    QVERIFY(sent.contains("update caiwuhuizong set px=(select top 1 px from section where section=caiwuhuizong.caiwu)"));
    // With no operator, the cumulative sums run over the whole tables.
    QVERIFY(sent.contains("select sum(money) as zj from warddeposit"));
    QVERIFY(sent.contains("select sum(money) as zj from jiaokuan where type='住院'"));
    // W1 takes its time as fayaotime.
    QCOMPARE(db.scalar("select fayaotime from wardbalancedetail where serialnumber='W1'").toString(),
             QStringLiteral("2026-03-09 12:00:00"));
    // The drug line keeps a null fayaotime, so only the other items are dated.
    QVERIFY(db.scalar("select fayaotime from wardbalancedetail where serialnumber='W2'").isNull());
}

// An older database: the department list without its order, the category
// list without it, no working table. The start adds what is missing, and a
// later start finds it there and changes nothing.
void ReconciliationReportTest::startAddsTheOrderColumnsOnce()
{
    Connection& db = db_->connection();
    // Rebuilds the older schema: no working table, and both lists without px.
    db.execute("drop table caiwuhuizong");
    db.execute("drop table section");
    db.execute("create table section (section nvarchar(16), type nvarchar(10))");
    db.execute("insert into section (section, type) values ('内科', '住院')");
    db.execute("drop table caiwuliebei");
    db.execute("create table caiwuliebei (caiwu nvarchar(40))");

    EnsureReconciliationTables(db);
    // px is appended after the existing columns, and the existing section row survives.
    QCOMPARE(columnsOf(db, "section"), (QStringList{"section", "type", "px"}));
    // The category list gains only px, and the working table is created with its five columns.
    QCOMPARE(columnsOf(db, "caiwuliebei"), (QStringList{"caiwu", "px"}));
    QCOMPARE(columnsOf(db, "caiwuhuizong"), (QStringList{"caiwu", "menzhen", "zhuyuan", "heji", "px"}));
    QCOMPARE(db.scalar("select section from section").toString(), QStringLiteral("内科"));

    // A second start finds px present and sends no alter, yet still opens and commits one
    // transaction.
    const QStringList again = traced(db, [&] { EnsureReconciliationTables(db); });
    for (const QString& sql : again)
        QVERIFY2(!sql.contains("alter table", Qt::CaseInsensitive), qPrintable(sql));
    QCOMPARE(again.first(), QStringLiteral("BEGIN IMMEDIATE"));
    QCOMPARE(again.last(), QStringLiteral("COMMIT"));

    // A hospital without a category list gets none; the report still orders
    // its categories.
    db.execute("drop table caiwuliebei");
    EnsureReconciliationTables(db);
    // The category list is not recreated.
    QVERIFY(db.query("select 1 from sysobjects where id=object_id('caiwuliebei') and type='U'").rows.isEmpty());
    Reconciliation::Filter f = day();
    f.byCategory = true;
    // Built without caiwuliebei, 收入合计 still gets its order of 255.
    Reconciliation::build(db, f);
    QCOMPARE(db.scalar("select px from caiwuhuizong where caiwu='收入合计'").toInt(), 255);
}

QTEST_GUILESS_MAIN(ReconciliationReportTest)
#include "test_reconciliation_report.moc"
