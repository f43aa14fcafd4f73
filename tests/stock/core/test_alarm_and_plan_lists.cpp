// The transfer plan's lists without the window: which drugs each quantity
// comparison lists, the herbal pharmacy's alarm list in administration mode,
// and the request lists of both pharmacies, waiting and processed within
// whole days.

#include "StockCoreDesk.h"
#include "stock/core/TransferPlan.h"

#include <QtTest>

namespace {

// Desk is a StockCoreDesk whose session user is 冯玉兰, which is also the default admin of every
// stock row it writes; passing true turns on administration mode.
struct Desk : StockCoreDesk {
    explicit Desk(bool admin = false) : StockCoreDesk(admin, QStringLiteral("冯玉兰")) {}

    void stock(const QString& table, const QString& name, int onHand, int alarm = 0,
               const QString& admin = QStringLiteral("冯玉兰"))
    {
        // smallamount is written as onHand + 10 with saleamount 10, so smallamount-saleamount
        // gives back onHand; for example, stock("xiyaofang", "五", 5) stores 15 and 10.
        insert(table, {{"code", "C-" + name}, {"medication", name}, {"smallunit", "克"}, {"bigunit", "袋"},
                       {"standard", 1000}, {"bigprice", 50.0}, {"smallamount", onHand + 10}, {"saleamount", 10},
                       {"alarm", alarm}, {"admin", admin}});
    }

    void request(const QString& name, const QString& pharmacy, const QString& status, const QString& time2 = {})
    {
        // time2 is stored as null when no processing time is given, as for the waiting requests;
        // every request shares the same time1.
        insert("yaofangjihua", {{"medication", name}, {"amount", 10}, {"bigunit", "袋"}, {"time1", "2026-02-01 08:00:00"},
                                {"time2", time2.isEmpty() ? QVariant() : QVariant(time2)}, {"status", status},
                                {"yaofang", pharmacy}});
    }

    // The drugs a statement lists, in name order.
    QStringList names(const QString& sql)
    {
        QStringList out;
        // The rows are read through the desk's own connection, so the statement runs against the
        // rows this desk inserted.
        const ResultSet rs = db.connection().query(sql);
        const int c = rs.columnIndex(QStringLiteral("medication"));
        for (const auto& row : rs.rows)
            out << row.at(c).toString();
        // Sorting makes the comparison independent of the statement's own order; each test sorts
        // its expected list to match.
        out.sort();
        return out;
    }
};

} // namespace

class AlarmAndPlanListsTest : public QObject {
    Q_OBJECT
private slots:
    void quantityComparisons_data();
    void quantityComparisons();
    void herbalAlarmsOfTheUser();
    void requestLists_data();
    void requestLists();
};

void AlarmAndPlanListsTest::quantityComparisons_data()
{
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QStringList>("listed");

    // Every row compares against quantity 5 over the Western stocks 4, 5 and 6. The herbal 黄芪 of 5
    // appears in no expected list, so the default filter reads only the Western table.
    QTest::newRow("等于") << "等于" << QStringList{"五"};
    QTest::newRow("大于") << "大于" << QStringList{"六"};
    QTest::newRow("小于") << "小于" << QStringList{"四"};
    QTest::newRow("小于或等于") << "小于或等于" << QStringList{"五", "四"};
    QTest::newRow("大于或等于") << "大于或等于" << QStringList{"五", "六"};
    // An empty comparison lists only 六, the same result as 大于.
    QTest::newRow("no choice compares as 大于") << "" << QStringList{"六"};
}

void AlarmAndPlanListsTest::quantityComparisons()
{
    QFETCH(QString, comparison);
    QFETCH(QStringList, listed);
    // names() returns a sorted list, so the expected list is sorted the same way before comparing.
    listed.sort();
    Desk desk;
    desk.stock("xiyaofang", "四", 4);
    desk.stock("xiyaofang", "五", 5);
    desk.stock("xiyaofang", "六", 6);
    desk.stock("zhongyaofang", "黄芪", 5);

    TransferPlan::AlarmFilter filter;
    filter.category = TransferPlan::Category::Quantity;
    filter.comparison = comparison;
    filter.quantity = 5;
    QCOMPARE(desk.names(TransferPlan::alarms(filter, desk.session)), listed);
}

void AlarmAndPlanListsTest::herbalAlarmsOfTheUser()
{
    Desk desk(true);
    // The rule is alarm>=(smallamount-saleamount). 黄芪 has 300 >= 300 and is listed, 当归 has 300 <
    // 301 and is not, and 川芎 is below its alarm but belongs to 吴静, so the admin clause drops it.
    desk.stock("zhongyaofang", "黄芪", 300, 300);
    desk.stock("zhongyaofang", "当归", 301, 300);
    desk.stock("zhongyaofang", "川芎", 100, 300, "吴静");
    // A Western row at its alarm, which the herbal statement must not read.
    desk.stock("xiyaofang", "阿莫西林胶囊", 0, 20);

    TransferPlan::AlarmFilter filter;
    filter.pharmacy = PharmacyKind::Herbal;
    const QString sql = TransferPlan::alarms(filter, desk.session);
    // The statement is compared character for character, including its line breaks and the admin
    // clause that administration mode adds.
    QCOMPARE(sql, QStringLiteral("select * from zhongyaofang where\nalarm>=(smallamount-saleamount)\n"
                                 "and admin='冯玉兰'\norder by medication"));
    QCOMPARE(desk.names(sql), QStringList{"黄芪"});
}

void AlarmAndPlanListsTest::requestLists_data()
{
    QTest::addColumn<bool>("herbal");
    QTest::addColumn<bool>("processed");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("Western, waiting") << false << false
                                      << "select * from yaofangjihua where status='未处理'\n"
                                         "and yaofang='西药房'  order by time1"
                                      << QStringList{"罗红霉素片"};
    // The herbal list accepts both pharmacy names, 草药房 and 中药房, so both 川芎 and 黄芪 are listed.
    QTest::newRow("herbal, waiting, either name")
        << true << false
        << "select * from yaofangjihua where status='未处理'\n"
           "and (yaofang='草药房' or yaofang='中药房')  order by time1"
        << QStringList{"川芎", "黄芪"};
    // Processed requests are bounded by time2 over whole days, from 00:00:00 of the first day to
    // 23:59:59 of the last, and are ordered by time2 instead of time1.
    QTest::newRow("Western, processed") << false << true
                                        << "select * from yaofangjihua where status='已处理'\n"
                                           "and time2 between '2026-03-01 00:00:00' and '2026-03-02 23:59:59'\n"
                                           "and yaofang='西药房'  order by time2"
                                        << QStringList{"卡托普利片"};
    QTest::newRow("herbal, processed, within whole days")
        << true << true
        << "select * from yaofangjihua where status='已处理'\n"
           "and time2 between '2026-03-01 00:00:00' and '2026-03-02 23:59:59'\n"
           "and (yaofang='草药房' or yaofang='中药房') order by time2"
        << QStringList{"当归", "白术"};
}

void AlarmAndPlanListsTest::requestLists()
{
    QFETCH(bool, herbal);
    QFETCH(bool, processed);
    QFETCH(QString, statement);
    QFETCH(QStringList, listed);
    listed.sort();
    Desk desk;
    desk.request("罗红霉素片", "西药房", "未处理");
    desk.request("川芎", "草药房", "未处理");
    desk.request("黄芪", "中药房", "未处理");
    desk.request("卡托普利片", "西药房", "已处理", "2026-03-02 10:00:00");
    // 当归 and 白术 sit exactly on the two bounds and are listed; 茯苓 and 甘草 lie one second outside and
    // are not, which shows that between includes both ends.
    desk.request("当归", "中药房", "已处理", "2026-03-01 00:00:00");
    desk.request("白术", "草药房", "已处理", "2026-03-02 23:59:59");
    desk.request("茯苓", "草药房", "已处理", "2026-03-03 00:00:00");
    desk.request("甘草", "中药房", "已处理", "2026-02-28 23:59:59");

    // The dates are given latest first, yet the expected statement starts on 2026-03-01, so the
    // period puts them in order. Waiting lists pass no period at all.
    const std::optional<Period> period =
        processed ? std::optional(Period::wholeDays(QDate(2026, 3, 2), QDate(2026, 3, 1))) : std::nullopt;
    const QString sql = TransferPlan::plans(herbal ? PharmacyKind::Herbal : PharmacyKind::Western, period);
    QCOMPARE(sql, statement);
    QCOMPARE(desk.names(sql), listed);
}

QTEST_GUILESS_MAIN(AlarmAndPlanListsTest)
#include "test_alarm_and_plan_lists.moc"
