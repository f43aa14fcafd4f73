// The pharmacy's rules that every screen and core share: money to the cent,
// prices as stored, the statistical day and the settings switches.
#include "TestDatabase.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Sql.h"
#include "domain/Money.h"
#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"
#include "domain/TypedNumber.h"
#include "domain/Status.h"
#include "domain/Stock.h"
#include "domain/Units.h"

#include <QtTest>

// Each private slot is run by QtTest as one test, and a slot ending in _data supplies the rows
// that the slot of the same name reads back with QFETCH.
class TestVocabulary : public QObject {
    Q_OBJECT
private slots:
    void moneyToTheCent_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("three decimals") << 25.852 << "25.85";
        // 1.005 has no exact binary form and is stored a hair below the half, so this row checks
        // that Money still rounds the half up to 1.01.
        QTest::newRow("half up") << 1.005 << "1.01";
        // A negative half rounds away from zero, to -1.01, mirroring the positive row.
        QTest::newRow("half of a negative") << -1.005 << "-1.01";
        // The product is computed in double, as a line total would be, and must still come out as
        // exactly 14.28.
        QTest::newRow("210 g at 0.068") << 210 * 0.068 << "14.28";
        QTest::newRow("12 at 0.02") << 12 * 0.02 << "0.24";
        QTest::newRow("large") << 1234567.895 << "1234567.90";
    }
    void moneyToTheCent()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(Money::text(amount), text);
        // Money::cents must equal the number its own text parses to, so the stored figure and the
        // printed one never differ by a cent.
        QCOMPARE(Money::cents(amount), text.toDouble());
    }

    void priceAsStored_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        // Prices keep as many decimals as they have (three here, four in the next row), while the
        // rows below show they are padded to at least two.
        QTest::newRow("grams") << 0.068 << "0.068";
        QTest::newRow("four decimals") << 0.0125 << "0.0125";
        QTest::newRow("whole") << 12.0 << "12.00";
        QTest::newRow("one decimal") << 2.5 << "2.50";
        QTest::newRow("zero") << 0.0 << "0.00";
    }
    void priceAsStored()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(Money::priceText(price), text);
    }

    void pharmacyConditions()
    {
        // The herbal condition matches either of two names and comes wrapped in parentheses, so it
        // can be joined with "and" without changing its meaning.
        QCOMPARE(Pharmacy::nameCondition(QStringLiteral("yaofang"), PharmacyKind::Herbal),
                 QStringLiteral("(yaofang='草药房' or yaofang='中药房')"));
        QCOMPARE(Pharmacy::nameCondition(QStringLiteral("yaofang"), PharmacyKind::Western),
                 QStringLiteral("yaofang='西药房'"));
        // nameList gives the herbal names in a different order than nameCondition does, so callers
        // may not rely on any one order.
        QCOMPARE(Pharmacy::nameList(PharmacyKind::Herbal), QStringLiteral("('中药房','草药房')"));
        QCOMPARE(Pharmacy::ofName(QStringLiteral("草药房")), PharmacyKind::Herbal);
        QCOMPARE(Pharmacy::ofItem(QStringLiteral("草药费")), PharmacyKind::Herbal);
        QCOMPARE(Pharmacy::ofItem(QStringLiteral("西药费")), PharmacyKind::Western);
        // Any item other than the herbal fee, such as the consultation fee here, is treated as
        // Western.
        QCOMPARE(Pharmacy::ofItem(QStringLiteral("诊查费")), PharmacyKind::Western);
        QCOMPARE(Pharmacy::anyItemCondition(QStringLiteral("a.item")),
                 QStringLiteral("(a.item='西药费' or a.item='草药费')"));
        // Status::is builds a column='word' fragment, here for the charged status.
        QCOMPARE(Status::is(QStringLiteral("a.status"), Status::charged()), QStringLiteral("a.status='已付'"));
        QCOMPARE(Pharmacy::itemList(), QStringLiteral("('西药费','草药费')"));
    }

    void dosesInSmallUnits()
    {
        // 4 片 × 3 付 moves 12 片; 2 盒 of 10 × 3 付 moves 60.
        QCOMPARE(Units::smallUnits(Units::of("片", "片", "盒"), 4, 3, 10), 12.0);
        // A big-unit line is scaled by the box standard: 2 盒 × 3 付 × 10 gives 60 small units.
        QCOMPARE(Units::smallUnits(Units::of("盒", "片", "盒"), 2, 3, 10), 60.0);
        // A unit that is neither the small nor the big unit moves nothing, so the result is 0.
        QCOMPARE(Units::smallUnits(Units::of("支", "片", "盒"), 2, 3, 10), 0.0);
    }

    void statisticalDay_data()
    {
        QTest::addColumn<QVariant>("hour");
        QTest::addColumn<QVariant>("minute");
        QTest::addColumn<QTime>("cutoff");
        QTest::newRow("8:30") << QVariant(8) << QVariant(30) << QTime(8, 30);
        // Hour and minute may arrive as text, because settings are read as QVariant.
        QTest::newRow("as text") << QVariant("8") << QVariant("0") << QTime(8, 0);
        // A NULL minute counts as 0.
        QTest::newRow("NULL minute") << QVariant(8) << QVariant() << QTime(8, 0);
        // An hour out of range falls back to a midnight cut-off instead of rolling over into the
        // next day.
        QTest::newRow("hour 25") << QVariant(25) << QVariant(0) << QTime(0, 0);
        QTest::newRow("not a number") << QVariant("x") << QVariant(0) << QTime(0, 0);
    }
    void statisticalDay()
    {
        QFETCH(QVariant, hour);
        QFETCH(QVariant, minute);
        QFETCH(QTime, cutoff);
        QCOMPARE(StatisticalDay::fromSettings(hour, minute).cutoff(), cutoff);
    }

    void periods()
    {
        const StatisticalDay day(QTime(8, 0));
        const QDate d(2026, 12, 13);
        // Reversed dates are taken in order.
        const Period p = day.period(d, d.addDays(-2));
        QCOMPARE(p.start, QDateTime(d.addDays(-2), QTime(8, 0)));
        QCOMPARE(p.end, QDateTime(d, QTime(7, 59, 59, 999)));
        // Before the cut-off the statistical day began yesterday.
        const Period early = day.containing(QDateTime(d, QTime(7, 0)));
        // At 07:00, before the 08:00 cut-off, the containing day started at 08:00 the day before.
        QCOMPARE(early.start, QDateTime(d.addDays(-1), QTime(8, 0)));
        const Period late = day.containing(QDateTime(d, QTime(9, 0)));
        QCOMPARE(late.start, QDateTime(d, QTime(8, 0)));
        // At 09:00 the day runs until 07:59:59.999 the next morning.
        QCOMPARE(late.end, QDateTime(d.addDays(1), QTime(7, 59, 59, 999)));
        const Period whole = Period::wholeDays(d, d.addDays(-1));
        QCOMPARE(whole.start, QDateTime(d.addDays(-1), QTime(0, 0)));
        // Whole days end at 23:59:59 with no milliseconds, unlike the 999 ms end of the cut-off
        // periods.
        QCOMPARE(whole.end, QDateTime(d, QTime(23, 59, 59)));
    }

    void settingsSwitches()
    {
        TestDatabase db;
        Connection& c = db.connection();
        // The settings table is emptied first, so the next two checks cover a table with no row.
        c.execute(QStringLiteral("delete from queryset"));
        // With no row, reading the settings gives every switch off rather than failing.
        QVERIFY(!QuerySet::read(c).on(QStringLiteral("tuiyao")));
        // switchOn, by contrast, throws DbError when its query finds no row.
        QVERIFY_THROWS_EXCEPTION(DbError, QuerySet::switchOn(c, QStringLiteral("select tuiyao from queryset"),
                                                             QStringLiteral("tuiyao")));
        // tuifei is inserted as NULL to show that NULL reads as off.
        c.execute(QStringLiteral("insert into queryset (tongjishi, tongjifen, tuiyao, tuifei) values (8, 30, 1, null)"));
        const QuerySet s = QuerySet::read(c);
        // Switch names are matched regardless of case.
        QVERIFY(s.on(QStringLiteral("TUIYAO")));
        QVERIFY(!s.on(QStringLiteral("tuifei")));
        // An unknown column reads as off, not as an error.
        QVERIFY(!s.on(QStringLiteral("no_such_column")));
        QCOMPARE(s.statisticalDay().cutoff(), QTime(8, 30));
        QVERIFY(QuerySet::switchOn(c, QStringLiteral("select tuiyao from queryset"), QStringLiteral("tuiyao")));
        // isOn accepts the text True, while "0" is off.
        QVERIFY(QuerySet::isOn(QStringLiteral("True")));
        QVERIFY(!QuerySet::isOn(QStringLiteral("0")));
    }

    void smallUnitsMoney_data()
    {
        QTest::addColumn<double>("bigprice");
        QTest::addColumn<double>("smallUnits");
        QTest::addColumn<double>("standard");
        QTest::addColumn<QVariant>("money"); // invalid: none
        // 13 × 25 / 10 gives 32.5.
        QTest::newRow("25 small units of a box of 10 at 13") << 13.0 << 25.0 << 10.0 << QVariant(32.5);
        // The result is not rounded to cents: 10 × 1 / 3 stays 10/3.
        QTest::newRow("a third of a box") << 10.0 << 1.0 << 3.0 << QVariant(10.0 / 3.0);
        // A zero standard is accepted when there are no units, or when the price is zero (next
        // row), and yields 0.
        QTest::newRow("no units, no standard") << 13.0 << 0.0 << 0.0 << QVariant(0.0);
        QTest::newRow("free, no standard") << 0.0 << 5.0 << 0.0 << QVariant(0.0);
        // Units with a price but no standard cannot be valued, so the result is empty.
        QTest::newRow("units without a standard") << 13.0 << 5.0 << 0.0 << QVariant();
    }
    void smallUnitsMoney()
    {
        QFETCH(double, bigprice);
        QFETCH(double, smallUnits);
        QFETCH(double, standard);
        QFETCH(QVariant, money);
        const std::optional<double> m = Stock::smallUnitsMoney(bigprice, smallUnits, standard);
        // An empty optional must pair with an invalid QVariant, and a value with a valid one.
        QCOMPARE(m.has_value(), money.isValid());
        if (m)
            QCOMPARE(*m, money.toDouble());
    }

    void transferAndRequestWords()
    {
        // The words the warehouse's workstations read and write.
        QCOMPARE(Status::is(QStringLiteral("status"), Status::transferUnchecked()), QStringLiteral("status='未核'"));
        QCOMPARE(Status::is(QStringLiteral("status"), Status::transferChecked()), QStringLiteral("status='已核'"));
        QCOMPARE(Status::is(QStringLiteral("status"), Status::requestWaiting()), QStringLiteral("status='未处理'"));
        QCOMPARE(Status::is(QStringLiteral("status"), Status::requestProcessed()), QStringLiteral("status='已处理'"));
    }

    void lineQuantityInItsOwnUnit()
    {
        // 4 片 × 3 付 is 12 片; a big-unit line is that many big units.
        QCOMPARE(Units::lineQuantity(4, 3), 12.0);
        QCOMPARE(Units::lineQuantity(2.5, 1), 2.5);
        // For a big-unit line, smallUnits equals lineQuantity times the standard: (2 × 3) × 10 =
        // 60.
        QCOMPARE(Units::smallUnits(Units::of("盒", "片", "盒"), 2, 3, 10), Units::lineQuantity(2, 3) * 10);
    }

    void staffOfThePharmacies()
    {
        // Staff sections match 中药房 rather than 草药房, and the fragment comes back without the
        // parentheses that nameCondition puts round its herbal "or".
        QCOMPARE(Pharmacy::staffCondition(QStringLiteral("section")),
                 QStringLiteral("section='西药房' or section='中药房'"));
    }

    void drugItems()
    {
        QVERIFY(Pharmacy::isDrugItem(QStringLiteral("西药费")));
        QVERIFY(Pharmacy::isDrugItem(QStringLiteral("草药费")));
        QVERIFY(!Pharmacy::isDrugItem(QStringLiteral("诊查费")));
        // A null string is not a drug item.
        QVERIFY(!Pharmacy::isDrugItem(QString()));
    }

    void wholeDaysAsText()
    {
        // Single-digit months and days keep their zero; the end date first is put in order.
        const PeriodText days = PeriodText::wholeDays(QDate(2026, 3, 5), QDate(2026, 1, 9));
        // Dates are zero-padded and written in yyyy-MM-dd hh:mm:ss form, starting at midnight of
        // the earlier date.
        QCOMPARE(days.start, QStringLiteral("2026-01-09 00:00:00"));
        QCOMPARE(days.end, QStringLiteral("2026-03-05 23:59:59"));
}

    void stocktakeRecordNames()
    {
        // A stocktake's record names the herbal pharmacy "草药房", and the
        // name reads back as the pharmacy it was written for.
        QCOMPARE(Pharmacy::stocktakeName(PharmacyKind::Herbal), QStringLiteral("草药房"));
        for (const PharmacyKind kind : {PharmacyKind::Western, PharmacyKind::Herbal})
            QCOMPARE(Pharmacy::ofName(Pharmacy::stocktakeName(kind)), kind);
    }

    void typedWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // The text is read as a sign and digits after leading blanks, stopping at the first
        // non-digit.
        QTest::newRow("digits") << "60" << 60;
        QTest::newRow("with a unit") << "15秒" << 15;
        QTest::newRow("blanks and a sign") << " -3" << -3;
        // With no leading number the result is 0.
        QTest::newRow("no number") << "abc" << 0;
        // Overflow clamps to INT_MAX, and underflow (next row) clamps to -INT_MAX, not INT_MIN.
        QTest::newRow("beyond an int") << "99999999999999999999" << INT_MAX;
        QTest::newRow("far below") << "-99999999999999999999" << -INT_MAX;
    }
    void typedWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(TypedNumber::leadingInteger(text), number);
    }

    void typedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("whole") << "12" << 12.0;
        QTest::newRow("with a unit") << "2.5kg" << 2.5;
        // A decimal point with no digit before it is still read as a number, here 0.5.
        QTest::newRow("a point first") << " .5" << 0.5;
        QTest::newRow("a sign") << "-4" << -4.0;
        QTest::newRow("no number") << "abc" << 0.0;
    }
    void typedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(TypedNumber::leadingNumber(text), number);
    }

    void moneyAddedInCents_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("sum");
        // Each amount is cut to the cent before it is added: 6.25 + 25.85 + 73.55 = 105.65,
        // whereas the raw sum would be 105.656.
        QTest::newRow("three decimals each") << QList<double>{6.252, 25.852, 73.552} << 105.65;
        // In plain double arithmetic 0.1 + 0.2 is not 0.3, but the cent sum gives exactly 0.3.
        QTest::newRow("tenths that do not add up in binary") << QList<double>{0.1, 0.2} << 0.3;
        // Each 1.005 becomes 1.01 before adding, giving 2.02.
        QTest::newRow("halves each") << QList<double>{1.005, 1.005} << 2.02;
        // The refund -4.284 counts as -4.28, so the total is exactly 10.00.
        QTest::newRow("a refund") << QList<double>{14.28, -4.284} << 10.0;
        // An empty sum is 0.
        QTest::newRow("nothing") << QList<double>{} << 0.0;
    }
    void moneyAddedInCents()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(double, sum);
        Money::Sum total;
        for (double amount : amounts)
            total += amount;
        // Exactly the figure as written: no fraction of a cent is left over.
        QCOMPARE(Sql::number(total.value()), Sql::number(sum));
        QCOMPARE(total.value(), sum);
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "test_vocabulary.moc"
