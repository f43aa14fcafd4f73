/*
 * Checks the embedded database that TestDatabase builds, with the flag the demo hospital is also
 * created with below. The tables the workstations share must carry the columns the pharmacy's
 * statements name, each day table must line up column for column with its history table, the
 * lookups must use indexes, and the demo rows must give the queues, stock, ledger and settlement
 * real cases that the pharmacy's own checks accept. initTestCase pins Clock at now_ before
 * building db_, because the queue and expiry checks compare demo times against now_;
 * cleanupTestCase releases it. Most slots only read the shared db_; the settlement slot writes
 * into a database of its own, and the last slot builds two files to compare. sqlite() reaches the
 * SQLite backend for catalog and query-plan questions below the T-SQL layer.
 */
#include "StockLedger.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QElapsedTimer>
#include <QtTest>

// The shared tables every workstation reads and writes must be there with the
// columns the pharmacy's statements name; the demo hospital must give every
// screen real work that the pharmacy's own checks accept.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableHasItsColumns_data();
    void tableHasItsColumns();
    void copiedTablesKeepOneColumnOrder_data();
    void copiedTablesKeepOneColumnOrder();
    void runTimeTablesAreLeftToTheWorkstation();
    void indexesServeTheLookups_data();
    void indexesServeTheLookups();

    void demoFillsEveryArea_data();
    void demoFillsEveryArea();
    void settingsAndUsersWork();
    void waitingWardPrescriptionsMeetTheirStock();
    void todaysOutpatientQueueWaits();
    void stockHasAlarmsShortagesAndSingleUnitDrugs();
    void ledgerEndsAtStockOnHand();
    void settlementCopiesDayRowsIntoHistory();
    void demoIsQuickAndRepeatable();

private:
    // Names of a table's columns in their declared order.
    static QStringList columnsOf(Connection& c, const QString& table);
    static QString dump(const QString& path);
    Connection& db() { return db_->connection(); }
    // SQLite's own catalog and planner, below the T-SQL layer.
    EmbeddedBackend& sqlite() { return static_cast<EmbeddedBackend&>(db().backend()); }
    // The first value of the statement's result as an int; with a grouped query that is the first
    // group's value.
    int count(const QString& sql) { return db().scalar(sql).toInt(); }

    // The moment the whole case runs at: the ward queue accepts times up to two days before it,
    // the outpatient queue one day, and the expiry check counts sixty days on from it.
    const QDateTime now_{QDate(2026, 3, 5), QTime(10, 30)};
    std::unique_ptr<TestDatabase> db_;
};

void SchemaTest::initTestCase()
{
    // Pinned before the database is built, so whatever the build stamps through Clock uses now_.
    Clock::setNow(now_);
    db_ = std::make_unique<TestDatabase>(true);
}

void SchemaTest::cleanupTestCase()
{
    // Releases the pinned moment so nothing later in the process keeps reading it.
    Clock::setNow(std::nullopt);
}

QStringList SchemaTest::columnsOf(Connection& c, const QString& table)
{
    QStringList names;
    // "where 1=0" returns no rows but still the result's column list, so the names come from the
    // header alone.
    for (const ResultColumn& col : c.query(QStringLiteral("select * from %1 where 1=0").arg(table)).columns)
        names << col.name;
    return names;
}

void SchemaTest::tableHasItsColumns_data()
{
    // Each row's tag is a table name and its data the space-separated columns that table must
    // have; further columns are allowed.
    QTest::addColumn<QString>("columns");
    // The columns the four stock tables share; the pharmacy tables add columns of their own.
    const QString stock = QStringLiteral(
        "code medication producingarea bigunit smallunit standard bigprice costprice tebiejia tebiejia2 "
        "storeamount smallamount saleamount times alarm pihao type xiaoqi");
    QTest::newRow("xiyaofang") << stock + QStringLiteral(" wb yibaotype medicationid admin");
    QTest::newRow("zhongyaofang") << stock + QStringLiteral(" admin");
    QTest::newRow("xiyaoku") << stock;
    QTest::newRow("zhongyaoku") << stock;
    QTest::newRow("taizhang") << QStringLiteral(
        "id code medication bigunit smallunit standard bigprice costprice tebiejia tebiejia2 newbigprice "
        "newcostprice newtebiejia newtebiejia2 serialnumber datetime text stockpile store remain type admin");
    // The three ward header tables share one list, as do the ward line tables below.
    const QString wardHeader = QStringLiteral(
        "id serialnumber number item caiwu checkto status section doctor operator time totalprice "
        "dlje cbje pfje wardnumber fayaotime");
    QTest::newRow("wardbalancedetail") << wardHeader;
    QTest::newRow("wardbalancetemp1") << wardHeader;
    QTest::newRow("wardbalancetemp2") << wardHeader;
    const QString wardLine = QStringLiteral(
        "id serialnumber number number2 section time doctor code medication amount unit multiple "
        "unitprice price status caiwu pihao type admin fayao quyao dlje cbje pfje wardnumber");
    QTest::newRow("wardrecipe") << wardLine;
    QTest::newRow("wardrecipetemp1") << wardLine;
    QTest::newRow("wardbeinhospital") << QStringLiteral(
        "wardnumber name sex age paytype wardname indatetime outdatetime status2 operator jiesuanoperator");
    QTest::newRow("todaybalancedetail") << QStringLiteral(
        "serialnumber number code name sex age address time printed item amount unit unitprice totalprice "
        "trueprice checkto caiwu discount jiashou fixtoint doctor section status jiesuanfangshi operator "
        "jiezhangtime zhangmuhao month shou type dlje pfje cbje status2 patientid");
    QTest::newRow("todayrecipe") << QStringLiteral(
        "serialnumber number number2 name sex age address jiesuanfangshi time operator doctor section code "
        "medication amount unit multiple unitprice price discount fixtoint totalunitprice totalcount "
        "totaltruecount zhenduanfei month status fayao quyao jiezhangtime caiwu pihao type admin dlje cbje pfje");
    QTest::newRow("todaydata") << QStringLiteral(
        "serialnumber name sex age doctor jiesuanfangshi section time 修改状态 totalprice xianjin yibao "
        "tongchou status operator month");
    QTest::newRow("jiezhangjilu") << QStringLiteral(
        "zhangmuhao jiezhangoperator jiezhangtime xiyaofei caoyaofei qitafei totalmoney menzhenliang");
    QTest::newRow("queryset") << QStringLiteral(
        "tongjishi tongjifen pricestd is_yfhj is_yflogin is_draw yaofangadmin yaofangpandian kufangpandian "
        "yaofangjunjia typeselect chukujia yaofangbaosun chufangsishe jiajialu tuiyao tuifei");
    QTest::newRow("yishi") << QStringLiteral("doctor section popedom");
    QTest::newRow("section") << QStringLiteral("section type px");
    QTest::newRow("jiesuan") << QStringLiteral("jiesuanfangshi");
    QTest::newRow("caozuo") << QStringLiteral("code password name xyf zyf degree");
    QTest::newRow("caiwuliebei") << QStringLiteral("caiwu px");
    QTest::newRow("yptype") << QStringLiteral("type");
    QTest::newRow("warddeposit") << QStringLiteral("money datetime operator wardnumber");
    QTest::newRow("jiaokuan") << QStringLiteral("money type operator");
    QTest::newRow("huajiaxuanze") << QStringLiteral("item");
    QTest::newRow("shoufei") << QStringLiteral("code py item price unit checkto caiwu times");
    QTest::newRow("stdcode") << QStringLiteral("code py item unit checkto caiwu times");
    // The columns both transfer tables share; each adds its own.
    const QString transfer = QStringLiteral(
        "chukudanhao1 chukudanhao2 qiuhuodanwei operator code producingarea smallunit bigunit standard "
        "bigprice storenum alarm tebiejia tebiejia2 chukuriqi tuiku type type2 xiaoqi jixing huowei sheng shi "
        "xian xiang muluyao zifu status hedui admin");
    QTest::newRow("chukujilu") << transfer + QStringLiteral(
        " yaokuname medication pihao unittype medicationprice costprice");
    QTest::newRow("weicaioutlog") << transfer + QStringLiteral(" name model outprice pifajia");
    QTest::newRow("pandianjilu") << QStringLiteral(
        "lurutime yaokuname temptablename operator luru success cancel qiyongtime");
    QTest::newRow("pandianexample") << stock + QStringLiteral(" pandainvalue admin");
    QTest::newRow("pdchangejilu") << QStringLiteral(
        "changetime temptablename operator yaokuname code medication pihao producingarea bigunit smallunit "
        "standard smallamount saleamount storeamount costprice bigprice tebiejia alarm type xiaoqi "
        "pandainvalue pdchangevalue changereason pifajia sheng shi xian xiang muluyao type2 zifu");
    QTest::newRow("xiyaofangbaosuntuiku") << QStringLiteral(
        "code medication jiage shuliang yuanyin leibie operator time costprice bigprice tebiejia bigunit "
        "smallunit standard storeamount saleamount");
    QTest::newRow("yaofangjihua") << QStringLiteral(
        "medication amount bigunit time1 time2 status yaofang result select");
}

void SchemaTest::tableHasItsColumns()
{
    QFETCH(QString, columns);
    // The data tag doubles as the table name.
    const QStringList actual = columnsOf(db(), QString::fromLatin1(QTest::currentDataTag()));
    QStringList missing;
    for (const QString& col : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!actual.contains(col)) // exact letter case: the upgrade compares names that way
            missing << col;
    // Names every missing column at once instead of stopping at the first.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QLatin1Char(' '))));
}

void SchemaTest::copiedTablesKeepOneColumnOrder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // Each pair is a day table and the history table that settlement copies it into.
    QTest::newRow("patients") << "todaydata" << "data";
    QTest::newRow("headers") << "todaybalancedetail" << "balancedetail";
    QTest::newRow("lines") << "todayrecipe" << "recipe";
}

void SchemaTest::copiedTablesKeepOneColumnOrder()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    Connection& c = db();
    // The copy is "insert ... select *", which matches columns by position, so names and declared
    // types must agree index by index; a column added to one side only would shift every later
    // value.
    const QVector<ResultColumn> from = c.query(QStringLiteral("select * from %1 where 1=0").arg(source)).columns;
    const QVector<ResultColumn> to = c.query(QStringLiteral("select * from %1 where 1=0").arg(target)).columns;
    QCOMPARE(to.size(), from.size());
    for (int i = 0; i < from.size(); ++i) {
        QCOMPARE(to[i].name, from[i].name);
        QCOMPARE(to[i].declType, from[i].declType);
    }
}

void SchemaTest::runTimeTablesAreLeftToTheWorkstation()
{
    // Tables a workstation creates for itself while running must not exist in a freshly built
    // database.
    for (const char* table : {"addfieldjilu", "tddatatemp", "tdbalancedetailtemp", "tdrecipetemp", "caiwuhuizong",
                              "kaidanchaxun", "yishipaihang"}) {
        // sqlite_master lists tables, indexes, views and triggers alike, so an object of any of
        // these kinds under the name fails the check.
        const ResultSet rs = sqlite().run(QStringLiteral("select name from sqlite_master where name=?"),
                                          {QString::fromLatin1(table)});
        QVERIFY2(rs.rows.isEmpty(), table);
    }
}

void SchemaTest::indexesServeTheLookups_data()
{
    // Each plan must hold every fragment: an index, not a scan, and for the
    // queues the index that narrows to the rows shown.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("fragments");
    // SQLite writes "USING INDEX" for a search through an index; a plan that reads "USING COVERING
    // INDEX" does not contain this text.
    const QStringList anyIndex{QStringLiteral("USING INDEX")};
    QTest::newRow("stock by drug") << "select * from xiyaofang where medication='阿莫西林胶囊'" << anyIndex;
    QTest::newRow("ward lines") << "select * from wardrecipe where serialnumber='Z1' and number=1" << anyIndex;
    QTest::newRow("outpatient queue") << "select * from todaybalancedetail where status='已付' and item='西药费'"
                                      << anyIndex;
    QTest::newRow("settled range") << "select * from balancedetail where jiezhangtime between '2026-01-01' and '2026-01-02'"
                                   << anyIndex;
    QTest::newRow("ledger") << "select * from taizhang where medication='X' and datetime between '2026-01-01' and '2026-01-02'"
                            << anyIndex;
    // The fragment is SQLite's listing of the constraints it meets through the index: status and
    // item by equality, then the between as a range on time, so the index has to start with status
    // and item and continue with time.
    QTest::newRow("dispensed ward range")
        << "select * from wardbalancedetail where item='西药费' and status='已发' "
           "and time between '2026-01-01 00:00:00' and '2026-01-31 23:59:59' order by time"
        << QStringList{QStringLiteral("(status=? AND item=? AND time>? AND time<?)")};
    // The header search narrows by status and item, and the subquery on wardrecipe must be
    // answered from ix_wardrecipe_admin_serialnumber alone, "COVERING" meaning no table rows are
    // read.
    QTest::newRow("ward queue, administration mode")
        << "select * from wardbalancedetail where item='西药费' and status='已付' "
           "and serialnumber in(select serialnumber from wardrecipe where admin='药师') order by time"
        << QStringList{QStringLiteral("(status=? AND item=?)"),
                       QStringLiteral("COVERING INDEX ix_wardrecipe_admin_serialnumber")};
    // The update's search for null admin values must go through this index.
    QTest::newRow("outpatient admin blanks") << "update todayrecipe set admin='' where admin is null"
                                             << QStringList{QStringLiteral("ix_todayrecipe_admin_serialnumber")};
}

void SchemaTest::indexesServeTheLookups()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, fragments);
    QString plan;
    // Each row of "explain query plan" ends with its detail text; joining those lines gives the
    // whole plan, so a fragment may match on any row.
    for (const auto& row : sqlite().run(QStringLiteral("explain query plan ") + statement).rows)
        plan += row.last().toString() + QLatin1Char('\n');
    for (const QString& fragment : fragments)
        QVERIFY2(plan.contains(fragment), qPrintable(statement + QLatin1String(" -> ") + plan));
}

void SchemaTest::demoFillsEveryArea_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("atLeast");
    // Minimums, not exact counts, so the demo may grow without breaking these rows.
    QTest::newRow("western drugs") << "select count(distinct medication) from xiyaofang" << 40;
    QTest::newRow("herbal drugs") << "select count(distinct medication) from zhongyaofang" << 20;
    QTest::newRow("western warehouse") << "select count(*) from xiyaoku" << 40;
    QTest::newRow("herbal warehouse") << "select count(*) from zhongyaoku" << 20;
    QTest::newRow("prescribing doctors") << "select count(*) from yishi where popedom=1" << 5;
    QTest::newRow("western pharmacy staff") << "select count(*) from yishi where section='西药房'" << 2;
    QTest::newRow("herbal pharmacy staff") << "select count(*) from yishi where section='中药房'" << 2;
    QTest::newRow("ward departments") << "select count(*) from section where type='住院'" << 3;
    QTest::newRow("payment kinds") << "select count(*) from jiesuan" << 3;
    QTest::newRow("in hospital") << "select count(*) from wardbeinhospital where status2='在院'" << 5;
    QTest::newRow("discharged") << "select count(*) from wardbeinhospital where status2='出院'" << 2;
    QTest::newRow("waiting herbal ward") << "select count(*) from wardbalancedetail where status='已付' and item='草药费'" << 1;
    QTest::newRow("dispensed ward") << "select count(*) from wardbalancedetail where status='已发' and fayaotime is not null" << 10;
    QTest::newRow("ward fees") << "select count(*) from wardbalancedetail where item not in ('西药费','草药费')" << 5;
    QTest::newRow("dispensed today outpatient") << "select count(*) from todaybalancedetail where status='已发' and item='西药费'" << 1;
    QTest::newRow("settled patients") << "select count(*) from data" << 10;
    QTest::newRow("settled headers") << "select count(*) from balancedetail where status='已发'" << 20;
    QTest::newRow("settled lines") << "select count(*) from recipe" << 20;
    QTest::newRow("settlements") << "select count(*) from jiezhangjilu" << 2;
    QTest::newRow("unchecked transfers") << "select count(distinct chukudanhao1) from chukujilu where status='未核' and tuiku=0" << 2;
    QTest::newRow("checked transfers") << "select count(distinct chukudanhao1) from chukujilu where status='已核'" << 2;
    QTest::newRow("unchecked supplies") << "select count(*) from weicaioutlog where status='未核' and qiuhuodanwei='西药房'" << 1;
    QTest::newRow("open transfer plans") << "select count(*) from yaofangjihua where status='未处理'" << 2;
    QTest::newRow("answered transfer plans") << "select count(*) from yaofangjihua where status='已处理' and time2 is not null" << 1;
    QTest::newRow("losses") << "select count(*) from xiyaofangbaosuntuiku where leibie='报损'" << 1;
    QTest::newRow("returns to warehouse") << "select count(*) from xiyaofangbaosuntuiku where leibie='退库'" << 1;
    QTest::newRow("western ledger") << "select count(*) from taizhang where type='西药房'" << 40;
    QTest::newRow("herbal ledger") << "select count(*) from taizhang where type='中药房'" << 20;
    QTest::newRow("pricing kinds") << "select count(*) from huajiaxuanze" << 4;
    QTest::newRow("custom charges") << "select count(*) from shoufei" << 3;
    QTest::newRow("standard charges") << "select count(*) from stdcode" << 3;
    QTest::newRow("drug types") << "select count(*) from yptype" << 5;
    QTest::newRow("finance categories") << "select count(*) from caiwuliebei" << 5;
    QTest::newRow("deposits") << "select count(*) from warddeposit where money>0" << 5;
    QTest::newRow("deposit refunds") << "select count(*) from warddeposit where money<0" << 1;
    QTest::newRow("ward cash hand-ins") << "select count(*) from jiaokuan where type='住院'" << 1;
}

void SchemaTest::demoFillsEveryArea()
{
    QFETCH(QString, statement);
    QFETCH(int, atLeast);
    const int rows = count(statement);
    // The failure message shows how many rows there actually were.
    QVERIFY2(rows >= atLeast, qPrintable(QStringLiteral("%1 rows").arg(rows)));
}

void SchemaTest::settingsAndUsersWork()
{
    const ResultSet settings = db().query("select * from queryset");
    // queryset holds exactly one row of settings.
    QCOMPARE(settings.rows.size(), 1);
    // Looks up the column by name, so the column order of queryset does not matter.
    const auto value = [&](const char* column) { return settings.rows[0][settings.columnIndex(column)]; };
    QCOMPARE(value("tongjishi").toInt(), 8);
    QCOMPARE(value("tongjifen").toInt(), 0);
    for (const char* flag : {"is_yfhj", "is_draw"})
        QCOMPARE(value(flag).toInt(), 1);
    for (const char* flag : {"is_yflogin", "yaofangadmin", "tuiyao", "yaofangbaosun", "yaofangpandian"})
        QCOMPARE(value(flag).toInt(), 0);
    QVERIFY(!value("jiajialu").isNull()); // the one-time upgrade must keep the flags
    // The pricing window reads the price column that pricestd names.
    const QString column = value("pricestd").toString();
    // The value of pricestd must be a column of stdcode, and stdcode must have rows to price from.
    QVERIFY(db().query("select " + column + " from stdcode").rows.size() > 0);

    // The login statement lets pharmacists and the administrator in, nobody else.
    const auto login = [&](const char* code, const char* password) {
        // The codes and passwords below hold no quotes, so writing them straight into the text is
        // enough here; a row passes when xyf or zyf is 1 or the degree is '管理员'.
        return db().query(QStringLiteral("select * from caozuo\nwhere code='%1' and password='%2' and "
                                         "(xyf=1 or zyf=1 or degree='管理员')")
                              .arg(QLatin1String(code), QLatin1String(password)))
            .rows.size();
    };
    QCOMPARE(login("001", "123"), 1);
    QCOMPARE(login("003", "123"), 1);
    QCOMPARE(login("000", "admin"), 1);
    QCOMPARE(login("101", "123"), 0); // cashier
    QCOMPARE(login("201", "123"), 0); // nurse without pharmacy rights
    QVERIFY(count("select count(*) from caozuo where degree='收费员'") >= 1);
}

void SchemaTest::waitingWardPrescriptionsMeetTheirStock()
{
    // The waiting queue as the ward tab builds it.
    const ResultSet queue = db().query(
        "select a.*,b.paytype as yibao,b.name as name from wardbalancedetail a,wardbeinhospital b\n"
        "where (a.item='西药费' or a.item='草药费')\nand a.status='已付'\nand a.wardnumber=b.wardnumber\n order by time");
    QVERIFY(queue.rows.size() >= 5);
    // Headers whose every line the stock can supply, and headers with at least one line it cannot.
    int covered = 0, short_ = 0;
    for (const auto& header : queue.rows) {
        const auto h = [&](const char* c) { return header[queue.columnIndex(c)].toString(); };
        QVERIFY(!h("id").isEmpty());
        QVERIFY(!h("name").isEmpty());
        // Demo times are text in this format; any other format gives an invalid QDateTime and the
        // window check below fails.
        const QDateTime time = QDateTime::fromString(h("time"), "yyyy-MM-dd HH:mm:ss");
        // Worked window: with now_ at 10:30, a header from 11:00 two days earlier fails, one from
        // 11:00 the day before passes.
        QVERIFY2(time <= now_ && time > now_.addDays(-2), qPrintable(h("time")));
        // The item decides whose stock serves the line: western drugs from xiyaofang, everything
        // else here from zhongyaofang.
        const QString table = h("item") == "西药费" ? "xiyaofang" : "zhongyaofang";
        // The lines of one header share its serialnumber and number and carry the same '已付'
        // status.
        const ResultSet lines = db().query(QStringLiteral("select * from wardrecipe where serialnumber='%1' and "
                                                          "number=%2 and status='已付' order by number2")
                                               .arg(h("serialnumber"), h("number")));
        QVERIFY2(!lines.rows.isEmpty(), qPrintable(h("serialnumber")));
        bool enough = true;
        for (const auto& line : lines.rows) {
            const auto l = [&](const char* c) { return line[lines.columnIndex(c)]; };
            QCOMPARE(l("section").toString(), h("section")); // the nurse's draw selects by it
            QCOMPARE(l("caiwu").toString(), h("item"));
            const ResultSet stock = db().query(
                QStringLiteral("select * from %1 where medication='%2'").arg(table, l("medication").toString()));
            QVERIFY2(!stock.rows.isEmpty(), qPrintable(l("medication").toString()));
            const auto s = [&](const char* c) { return stock.rows[0][stock.columnIndex(c)]; };
            const QString unit = l("unit").toString();
            // A line is written in either the small or the big unit of its drug; any other unit
            // fails.
            const bool small = unit == s("smallunit").toString();
            QVERIFY2(small || unit == s("bigunit").toString(), qPrintable(l("medication").toString() + unit));
            // The need in small units: 2 boxes with multiple 1 and standard 24 make 2 × 1 × 24 =
            // 48; the same 2 written in small units make 2.
            const double need = l("amount").toDouble() * l("multiple").toInt() * (small ? 1 : s("standard").toInt());
            // What the pharmacy can give is smallamount minus saleamount, the same difference the
            // stock checks below use; one line beyond it marks the whole header as short.
            enough = enough && need <= s("smallamount").toInt() - s("saleamount").toInt();
        }
        (enough ? covered : short_)++;
    }
    // At least five headers must be fully supplied, and exactly one short.
    QVERIFY(covered >= 5);
    QCOMPARE(short_, 1); // one waits for a drug the pharmacy has run out of
}

void SchemaTest::todaysOutpatientQueueWaits()
{
    const ResultSet queue = db().query(
        "select * from todaybalancedetail\nwhere (item='西药费' or item='草药费')\nand status='已付'\norder by time");
    QVERIFY(queue.rows.size() >= 3);
    for (const auto& header : queue.rows) {
        const auto h = [&](const char* c) { return header[queue.columnIndex(c)].toString(); };
        const QDateTime time = QDateTime::fromString(h("time"), "yyyy-MM-dd HH:mm:ss");
        // Today's queue only: each header lies within the last day before now_.
        QVERIFY2(time <= now_ && time > now_.addDays(-1), qPrintable(h("time")));
        const QString table = h("item") == "西药费" ? "xiyaofang" : "zhongyaofang";
        const ResultSet lines = db().query(QStringLiteral("select * from todayrecipe \nwhere serialnumber='%1'\n"
                                                          "and number=%2 order by number2")
                                               .arg(h("serialnumber"), h("number")));
        QVERIFY(!lines.rows.isEmpty());
        for (const auto& line : lines.rows) {
            const QString drug = line[lines.columnIndex("medication")].toString();
            // Every drug on a waiting outpatient line must have a positive difference of
            // smallamount and saleamount in the pharmacy named by the item.
            QVERIFY2(count(QStringLiteral("select count(*) from %1 where medication='%2' and smallamount-saleamount>0")
                               .arg(table, drug)) > 0,
                     qPrintable(drug));
        }
    }
    // The patient row of each charge is there for the pharmacy's settlement.
    QCOMPARE(count("select count(*) from todaybalancedetail b where not exists "
                   "(select 1 from todaydata d where d.serialnumber=b.serialnumber)"),
             0);
}

void SchemaTest::stockHasAlarmsShortagesAndSingleUnitDrugs()
{
    // For each pharmacy: at least one drug at or below its alarm level while still stocked, at
    // least one with nothing left, and none with a standard below 1 or without a batch number.
    for (const char* table : {"xiyaofang", "zhongyaofang"}) {
        // Worked case: alarm 10 with smallamount 30 and saleamount 22 leaves 8, which counts;
        // leaving 0 does not, since that drug belongs to the next check.
        QVERIFY2(count(QStringLiteral("select count(*) from %1 where alarm>=(smallamount-saleamount) "
                                      "and smallamount-saleamount>0").arg(QLatin1String(table))) > 0, table);
        QVERIFY2(count(QStringLiteral("select count(*) from %1 where (smallamount-saleamount)<=0")
                           .arg(QLatin1String(table))) > 0, table);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where standard<1 or pihao is null or pihao=''")
                           .arg(QLatin1String(table))), 0);
    }
    // Single-unit drugs have the same big and small unit and a standard of 1, so an amount means
    // the same in either unit.
    QVERIFY(count("select count(*) from xiyaofang where bigunit=smallunit and standard=1") >= 2);
    // Drugs with a positive saleamount, so the difference with smallamount is exercised, not just
    // smallamount alone.
    QVERIFY(count("select count(*) from xiyaofang where saleamount>0") >= 5);
    // A drug with two batches: a fresh one and one close to expiry.
    QVERIFY(count("select count(*) from xiyaofang group by medication having count(*)>1") >= 1);
    // xiaoqi is compared as text against a yyyy-MM-dd string, an order that matches the dates when
    // both sides use that form; at least one batch expires within sixty days of now_.
    QVERIFY(count(QStringLiteral("select count(*) from xiyaofang where xiaoqi<='%1'")
                      .arg(now_.addDays(60).toString("yyyy-MM-dd"))) >= 1);
}

void SchemaTest::ledgerEndsAtStockOnHand()
{
    // An empty list means the ledger agrees with the stock; on failure every line of the list is
    // shown.
    const QStringList faults = stockLedgerMismatches(db());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void SchemaTest::settlementCopiesDayRowsIntoHistory()
{
    // The pharmacist's settlement copies her dispensed day rows with
    // "insert ... select *": the day and history tables must line up.
    TestDatabase scratch(true);
    // A database of its own, so these inserts leave the shared db_ unchanged for the other slots.
    Connection& c = scratch.connection();
    const QString who = "孙晓梅";
    // Counted before copying, so the growth of recipe can be checked against exactly these lines.
    const int headers = c.scalar("select count(*) from todaybalancedetail where operator='" + who + "' and status='已发'").toInt();
    const int lines = c.scalar("select count(*) from todayrecipe where operator='" + who + "' and status='已发'").toInt();
    const int before = c.scalar("select count(*) from recipe").toInt();
    // The chosen operator must have dispensed headers and lines in the demo, or the copies below
    // would prove nothing.
    QVERIFY(headers > 0 && lines > 0);
    // The three copies run patients, headers, lines, each taking only this operator's dispensed
    // rows; a column count that differs between the two tables of a pair makes the insert fail.
    c.execute("insert into data select * from todaydata where operator='" + who + "' and status='已发'");
    c.execute("insert into balancedetail select * from todaybalancedetail where operator='" + who + "' and status='已发'");
    c.execute("insert into recipe select * from todayrecipe where operator='" + who + "' and status='已发'");
    // recipe grows by exactly the number of copied lines.
    QCOMPARE(c.scalar("select count(*) from recipe").toInt(), before + lines);
    // The copied headers keep their null jiezhangtime, and this operator's earlier history headers
    // all carry one, so the null ones are exactly the copied rows.
    QCOMPARE(c.scalar("select count(*) from balancedetail where operator='" + who + "' and jiezhangtime is null").toInt(),
             headers);
    // A shifted column would leave medication empty or wrong; none of the copied lines may lack
    // it.
    QVERIFY(c.scalar("select count(*) from recipe where operator='" + who + "' and medication is null").toInt() == 0);
}

QString SchemaTest::dump(const QString& path)
{
    // A text image of one database file: each table by name in sorted order, then its rows in
    // rowid order with tab-separated values, so two files compare as one string.
    auto c = EmbeddedDatabase::connect(path);
    auto& backend = static_cast<EmbeddedBackend&>(c->backend());
    QString text;
    // Only tables; indexes and other objects in sqlite_master are left out of the image.
    for (const auto& table : backend.run("select name from sqlite_master where type='table' order by name").rows) {
        text += table[0].toString() + '\n';
        for (const auto& row : backend.run("select * from [" + table[0].toString() + "] order by rowid").rows) {
            for (const QVariant& v : row)
                text += v.toString() + '\t';
            text += '\n';
        }
    }
    return text;
}

void SchemaTest::demoIsQuickAndRepeatable()
{
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    // Builds the demo hospital into a fresh file and must finish within ten seconds; the time is
    // also logged.
    EmbeddedDatabase::create(dir.filePath("first.db"), true);
    const qint64 ms = timer.elapsed();
    qInfo("creating the demo hospital took %lld ms", ms);
    QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
    // A second build with the same pinned clock must give identical contents, so nothing in the
    // demo may depend on chance or the real time.
    EmbeddedDatabase::create(dir.filePath("second.db"), true);
    const QString first = dump(dir.filePath("first.db"));
    // Guards against two empty or near-empty images comparing equal.
    QVERIFY(first.size() > 10000);
    QCOMPARE(dump(dir.filePath("second.db")), first);
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
