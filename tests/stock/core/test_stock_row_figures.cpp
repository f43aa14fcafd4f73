// The figures the stock lists compute for a row: stock on hand and the price
// of a small unit, alike in the loss list and the alarm list; the money of a
// loss record; the quantity typed for a loss.

#include "StockCoreDesk.h"
#include "db/Dataset.h"
#include "stock/core/LossReturn.h"
#include "stock/core/TransferPlan.h"

#include <QtTest>

class StockRowFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void onHandAndSmallUnitPrice_data();
    void onHandAndSmallUnitPrice();
    void recordMoney_data();
    void recordMoney();
    void typedQuantity_data();
    void typedQuantity();
};

void StockRowFiguresTest::onHandAndSmallUnitPrice_data()
{
    QTest::addColumn<double>("bigprice");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("smallamount");
    QTest::addColumn<int>("saleamount");
    QTest::addColumn<int>("onHand");
    QTest::addColumn<QVariant>("price"); // null: none

    // On hand is smallamount-saleamount: 16-10=6, 5000-4790=210 and 5-8=-3, a negative figure that
    // is kept. The small-unit price is bigprice/standard: 10/3 and 68/1000=0.068. A standard of 0
    // gives a null price, not a division.
    QTest::newRow("a third of a box") << 10.0 << 3 << 16 << 10 << 6 << QVariant(10.0 / 3.0);
    QTest::newRow("herbs by the gram") << 68.0 << 1000 << 5000 << 4790 << 210 << QVariant(0.068);
    QTest::newRow("issued beyond stock, no standard") << 12.0 << 0 << 5 << 8 << -3 << QVariant();
}

void StockRowFiguresTest::onHandAndSmallUnitPrice()
{
    QFETCH(double, bigprice);
    QFETCH(int, standard);
    QFETCH(int, smallamount);
    QFETCH(int, saleamount);
    QFETCH(int, onHand);
    QFETCH(QVariant, price);
    StockCoreDesk desk;
    // An alarm of 10000 is at or above any on-hand figure used here, so the row also appears in
    // the alarm list that the default filter builds.
    desk.insert("xiyaofang", {{"code", "A1"}, {"medication", "阿莫西林胶囊"}, {"bigprice", bigprice}, {"standard", standard},
                              {"smallamount", smallamount}, {"saleamount", saleamount}, {"alarm", 10000}});

    Dataset losses(desk.db.connection());
    // The same row is opened through the loss list and through the alarm list, each with its own
    // calculated fields, so the two computations can be checked against each other.
    losses.setSql(LossReturn::stockList(PharmacyKind::Western, QString(), desk.session));
    losses.setCalculatedFields(LossReturn::stockFields(), LossReturn::calculateStock);
    losses.open();
    Dataset alarms(desk.db.connection());
    alarms.setSql(TransferPlan::alarms({}, desk.session));
    alarms.setCalculatedFields(TransferPlan::alarmFields(), TransferPlan::calculateAlarm);
    alarms.open();

    QCOMPARE(losses.value(QStringLiteral("remain")).toLongLong(), onHand);
    QCOMPARE(alarms.number(QStringLiteral("store")), double(onHand));
    // Both lists' price fields must agree with the expected value, first on being null and then on
    // the number.
    for (const QVariant& shown : {losses.value(QStringLiteral("uprice")), alarms.value(QStringLiteral("smallprice"))}) {
        QCOMPARE(shown.isNull(), price.isNull());
        if (!price.isNull())
            QCOMPARE(shown.toDouble(), price.toDouble());
    }
}

void StockRowFiguresTest::recordMoney_data()
{
    QTest::addColumn<double>("shuliang");
    QTest::addColumn<double>("costprice");
    QTest::addColumn<int>("standard");
    QTest::addColumn<double>("total");
    QTest::addColumn<QVariant>("costtotal"); // null: none

    // total is jiage*shuliang = 1.25*4 = 5. costtotal is costprice/standard*shuliang = 20/10*4 =
    // 8.
    QTest::newRow("4 small units of a box of 10") << 4.0 << 20.0 << 10 << 5.0 << QVariant(8.0);
    // A zero cost price with a zero standard gives 0 rather than null, while a cost of 20 with no
    // standard gives null.
    QTest::newRow("no cost price, no standard") << 4.0 << 0.0 << 0 << 5.0 << QVariant(0.0);
    QTest::newRow("cost without a standard") << 4.0 << 20.0 << 0 << 5.0 << QVariant();
}

void StockRowFiguresTest::recordMoney()
{
    QFETCH(double, shuliang);
    QFETCH(double, costprice);
    QFETCH(int, standard);
    QFETCH(double, total);
    QFETCH(QVariant, costtotal);
    StockCoreDesk desk;
    desk.insert("xiyaofangbaosuntuiku", {{"medication", "阿莫西林胶囊"}, {"jiage", 1.25}, {"shuliang", shuliang},
                                         {"costprice", costprice}, {"standard", standard}, {"time", "2026-03-01 10:00:00"}});
    Dataset records(desk.db.connection());
    // A period of one whole day, 2026-03-01, which contains the record's 10:00 time.
    records.setSql(LossReturn::records(Period::wholeDays(QDate(2026, 3, 1), QDate(2026, 3, 1))));
    records.setCalculatedFields(LossReturn::recordFields(), LossReturn::calculateRecord);
    records.open();

    QCOMPARE(records.number(QStringLiteral("total")), total);
    const QVariant cost = records.value(QStringLiteral("costtotal"));
    QCOMPARE(cost.isNull(), costtotal.isNull());
    if (!costtotal.isNull())
        QCOMPARE(cost.toDouble(), costtotal.toDouble());
}

void StockRowFiguresTest::typedQuantity_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("check");
    QTest::addColumn<qint64>("value");

    // Empty text, "00" and "-3" all count as Missing with value 0. Blanks around " 12 " are
    // ignored, giving Whole 12, while "2.5" and a lone "." are NotWhole.
    QTest::newRow("nothing") << "" << int(LossReturn::Quantity::Missing) << qint64(0);
    QTest::newRow("zero") << "00" << int(LossReturn::Quantity::Missing) << qint64(0);
    QTest::newRow("below zero") << "-3" << int(LossReturn::Quantity::Missing) << qint64(0);
    QTest::newRow("whole, in blanks") << " 12 " << int(LossReturn::Quantity::Whole) << qint64(12);
    QTest::newRow("a fraction") << "2.5" << int(LossReturn::Quantity::NotWhole) << qint64(0);
    QTest::newRow("a point alone") << "." << int(LossReturn::Quantity::NotWhole) << qint64(0);
}

void StockRowFiguresTest::typedQuantity()
{
    QFETCH(QString, typed);
    QFETCH(int, check);
    QFETCH(qint64, value);
    const LossReturn::Quantity q = LossReturn::quantity(typed);
    QCOMPARE(int(q.check), check);
    QCOMPARE(q.value, value);
}

QTEST_GUILESS_MAIN(StockRowFiguresTest)
#include "test_stock_row_figures.moc"
