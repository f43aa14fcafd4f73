// The fund statistics without the tab: the statement for each choice of
// data, prescriptions and grouping, and the settlement methods read for its
// columns.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "queries/core/FundStatistics.h"

#include <QtTest>

using FundStatistics::Data;

namespace {

// The statistical day, from 08:00 on 9 March to the last millisecond before 08:00 on the 10th.
const Period kDay{QDateTime(QDate(2026, 3, 9), QTime(8, 0)), QDateTime(QDate(2026, 3, 10), QTime(7, 59, 59, 999))};
// How kDay appears in a statement: to the second, so 07:59:59.999 shows as 07:59:59.
const QString kDayText = QStringLiteral("'2026-03-09 08:00:00' and '2026-03-10 07:59:59'");

} // namespace

class FundStatisticsTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void methodsOfTheDrugLines_data();
    void methodsOfTheDrugLines();
};

// Each row gives one query and the exact list of statement fragments that FundStatistics::lines
// must return for it.
void FundStatisticsTest::lines_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<bool>("byDoctor");
    QTest::addColumn<int>("kind"); // -1: both
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("lines");

    // One method column of the unsettled data: %1 is the method as an SQL string body and %2 its
    // quoted alias, and the price less jiashou is summed only where the method matches.
    const QString today = "SUM(CASE todaybalancedetail.jiesuanfangshi  WHEN '%1' THEN "
                          "todaybalancedetail.trueprice-todaybalancedetail.jiashou  ELSE '' END) AS %2,";
    // The empty method gets no column, and the quote in 老'干部 is doubled in both value and alias;
    // the operator's quote is doubled too, and unsettled data is dated by time.
    QTest::newRow("unsettled by doctor, Western, one operator")
        << int(Data::Unsettled) << true << int(PharmacyKind::Western) << "O'Neil" << QStringList{"现金", "", "老'干部"}
        << QStringList{"SELECT doctor AS 开单医师, " + today.arg("现金", "'现金'") + today.arg("老''干部", "'老''干部'")
                           + " SUM(jiashou) AS 诊断费 ,SUM(trueprice) AS '合计' FROM todaybalancedetail where "
                             "(status='已发' or status='已付')",
                       " and operator = 'O''Neil'", " and item='西药费'", " and time between " + kDayText,
                       " GROUP BY doctor ORDER BY doctor "};
    // No methods means no method columns, so only 诊断费 and 合计 remain; settled data is dated by
    // jiezhangtime.
    QTest::newRow("settled by department, herbal, no method")
        << int(Data::Settled) << false << int(PharmacyKind::Herbal) << "" << QStringList{}
        << QStringList{"SELECT section AS 开单科室,  SUM(jiashou) AS 诊断费 ,SUM(trueprice) AS '合计' FROM balancedetail "
                       "where (status='已发' or status='已付') ",
                       " and item='草药费'", " and jiezhangtime between " + kDayText,
                       " GROUP BY section ORDER BY section "};
    // In settled data a null or listed method is kept and any other is counted as 现金; with no
    // kind, both drug items are taken.
    QTest::newRow("settled by doctor, a method")
        << int(Data::Settled) << true << -1 << "" << QStringList{"医保"}
        << QStringList{"SELECT doctor AS 开单医师, SUM(CASE (case when balancedetail.jiesuanfangshi is null or "
                       "balancedetail.jiesuanfangshi in (select jiesuanfangshi from jiesuan) then "
                       "balancedetail.jiesuanfangshi else '现金' end)  WHEN '医保' THEN "
                       "balancedetail.trueprice-balancedetail.jiashou  ELSE '' END) AS '医保', SUM(jiashou) AS 诊断费 "
                       ",SUM(trueprice) AS '合计' FROM balancedetail where (status='已发' or status='已付') ",
                       " and (item='西药费' or item='草药费')", " and jiezhangtime between " + kDayText,
                       " GROUP BY doctor ORDER BY doctor "};
    // Ward data reads only dispensed lines of wardbalancedetail, dated by fayaotime, with
    // totalprice summed as both 药费 and 合计.
    QTest::newRow("inpatient by doctor")
        << int(Data::Inpatient) << true << -1 << "" << QStringList{}
        << QStringList{"SELECT doctor AS 开单医师, SUM(totalprice) AS 药费, SUM(totalprice) AS 合计 FROM wardbalancedetail "
                       "where (status='已发')",
                       " and (item='西药费' or item='草药费')", " and fayaotime between " + kDayText,
                       " GROUP BY doctor ORDER BY doctor "};
    // The operator and the kind each add their own fragment between the status and the period.
    QTest::newRow("inpatient by department")
        << int(Data::Inpatient) << false << int(PharmacyKind::Western) << "马丽" << QStringList{}
        << QStringList{"SELECT section AS 开单科室, SUM(totalprice) AS 药费, SUM(totalprice) AS 合计 FROM "
                       "wardbalancedetail where (status='已发') ",
                       " and operator = '马丽'", " and item='西药费'", " and fayaotime between " + kDayText,
                       " GROUP BY section ORDER BY section "};
}

void FundStatisticsTest::lines()
{
    QFETCH(int, data);
    QFETCH(bool, byDoctor);
    QFETCH(int, kind);
    QFETCH(QString, operatorName);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, lines);

    FundStatistics::Query q;
    q.data = Data(data);
    q.byDoctor = byDoctor;
    // A kind of -1 leaves q.kind at its default, the case where both drug items are expected.
    if (kind >= 0)
        q.kind = PharmacyKind(kind);
    q.operatorName = operatorName;
    q.period = kDay;
    // Compared as a list, so the fragments must match in number, order and every space.
    QCOMPARE(FundStatistics::lines(q, methods), lines);
}

void FundStatisticsTest::methodsOfTheDrugLines_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("table");
    QTest::newRow("unsettled") << int(Data::Unsettled) << "todaybalancedetail";
    QTest::newRow("settled") << int(Data::Settled) << "balancedetail";
}

// Drug lines charged or dispensed: neither a returned line nor another item
// brings its method.
void FundStatisticsTest::methodsOfTheDrugLines()
{
    QFETCH(int, data);
    QFETCH(QString, table);

    TestDatabase db;
    Connection& c = db.connection();
    for (const char* listed : {"现金", "医保"})
        c.execute(QStringLiteral("insert into jiesuan (jiesuanfangshi) values ('%1')").arg(QString::fromUtf8(listed)));
    // Only the first two rows are both drug items and paid or dispensed; the returned line and the
    // registration fee bring 支票 and 转账, which must not appear.
    for (const auto& [item, status, method] : {std::tuple{"西药费", "已付", "现金"}, {"草药费", "已发", "医保"},
                                                {"西药费", "已退", "支票"}, {"挂号费", "已发", "转账"}})
        c.execute(QStringLiteral("insert into %1 (serialnumber, item, status, jiesuanfangshi) values ('S', '%2', '%3', '%4')")
                      .arg(table, QString::fromUtf8(item), QString::fromUtf8(status), QString::fromUtf8(method)));
    QStringList sent;
    // Records each statement so the test can check that methods sends exactly one.
    connect(&c, &Connection::statementSent, this, [&](const QString& sql) { sent << sql; });
    QStringList methods = FundStatistics::methods(c, Data(data));
    // select distinct gives no order, so the result is sorted before comparing.
    methods.sort();
    QCOMPARE(methods, (QStringList{"医保", "现金"}));
    // Settled data reads the method through the same mapping the statistics lines use; unsettled
    // data reads the raw column.
    const QString method = Data(data) == Data::Settled
                               ? "(case when balancedetail.jiesuanfangshi is null or balancedetail.jiesuanfangshi in "
                                 "(select jiesuanfangshi from jiesuan) then balancedetail.jiesuanfangshi else '现金' end)"
                               : "jiesuanfangshi";
    QCOMPARE(sent, QStringList{"select distinct " + method + " FROM " + table
                               + " where (status ='已付' or status='已发') and (item='西药费' or item='草药费')"});
}

QTEST_GUILESS_MAIN(FundStatisticsTest)
#include "test_fund_statistics.moc"
