#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/embedded/EmbeddedBackend.h"

#include <QtTest>

// The shared tables every workstation reads and writes: each must be there
// with the columns the pharmacy's statements name.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void tableHasItsColumns_data();
    void tableHasItsColumns();
    void copiedTablesKeepOneColumnOrder_data();
    void copiedTablesKeepOneColumnOrder();
    void runTimeTablesAreLeftToTheWorkstation();
    void indexesServeTheLookups();

private:
    static QStringList columnsOf(Connection& c, const QString& table);
    // SQLite's own catalog and planner, below the T-SQL layer.
    EmbeddedBackend& sqlite() { return static_cast<EmbeddedBackend&>(db_.connection().backend()); }
    TestDatabase db_;
};

QStringList SchemaTest::columnsOf(Connection& c, const QString& table)
{
    QStringList names;
    for (const ResultColumn& col : c.query(QStringLiteral("select * from %1 where 1=0").arg(table)).columns)
        names << col.name;
    return names;
}

void SchemaTest::tableHasItsColumns_data()
{
    QTest::addColumn<QString>("columns");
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
    const QStringList actual = columnsOf(db_.connection(), QString::fromLatin1(QTest::currentDataTag()));
    QStringList missing;
    for (const QString& col : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!actual.contains(col)) // exact letter case: the upgrade compares names that way
            missing << col;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QLatin1Char(' '))));
}

void SchemaTest::copiedTablesKeepOneColumnOrder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("patients") << "todaydata" << "data";
    QTest::newRow("headers") << "todaybalancedetail" << "balancedetail";
    QTest::newRow("lines") << "todayrecipe" << "recipe";
}

void SchemaTest::copiedTablesKeepOneColumnOrder()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    Connection& c = db_.connection();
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
    for (const char* table : {"addfieldjilu", "tddatatemp", "tdbalancedetailtemp", "tdrecipetemp", "caiwuhuizong",
                              "kaidanchaxun", "yishipaihang"}) {
        const ResultSet rs = sqlite().run(QStringLiteral("select name from sqlite_master where name=?"),
                                          {QString::fromLatin1(table)});
        QVERIFY2(rs.rows.isEmpty(), table);
    }
}

void SchemaTest::indexesServeTheLookups()
{
    // The plans of the queue and stock look-ups must use an index, not scan.
    const QStringList lookups = {
        QStringLiteral("select * from xiyaofang where medication='阿莫西林胶囊'"),
        QStringLiteral("select * from wardrecipe where serialnumber='Z1' and number=1"),
        QStringLiteral("select * from todaybalancedetail where status='已付' and item='西药费'"),
        QStringLiteral("select * from balancedetail where jiezhangtime between '2026-01-01' and '2026-01-02'"),
        QStringLiteral("select * from taizhang where medication='X' and datetime between '2026-01-01' and '2026-01-02'"),
    };
    for (const QString& sql : lookups) {
        QString plan;
        for (const auto& row : sqlite().run(QStringLiteral("explain query plan ") + sql).rows)
            plan += row.last().toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")), qPrintable(sql + QLatin1String(" -> ") + plan));
    }
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
