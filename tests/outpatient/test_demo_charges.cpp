#include "TestDatabase.h"
#include "db/Connection.h"

#include <QtTest>

// The demo hospital reads like a real day at the counter: a drug header
// charges what its lines add up to over all doses, apart from the diagnosis
// fee it carries openly in jiashou (fees are otherwise lines or headers of
// their own), and every line has its number.
class DemoChargesTest : public QObject {
    Q_OBJECT

private slots:
    void drugHeadersChargeTheirLines_data()
    {
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("lines");
        QTest::newRow("today") << "todaybalancedetail" << "todayrecipe";
        QTest::newRow("settled") << "balancedetail" << "recipe";
        QTest::newRow("wards") << "wardbalancedetail" << "wardrecipe";
    }

    void drugHeadersChargeTheirLines()
    {
        QFETCH(QString, headers);
        QFETCH(QString, lines);
        TestDatabase db(true);
        Connection& c = db.connection();
        const ResultSet rs = c.query(
            QStringLiteral("select h.serialnumber, h.number, h.trueprice - coalesce(h.jiashou, 0), h.totalprice, "
                           "(select round(sum(l.price * l.multiple), 2) from %2 l where l.serialnumber=h.serialnumber "
                           "and l.number=h.number) as money from %1 h where h.item in ('西药费', '草药费')")
                .arg(headers, lines));
        QVERIFY(rs.rows.size() > 3);
        for (const auto& row : rs.rows) {
            const QString which = row[0].toString() + '/' + row[1].toString();
            QVERIFY2(!row[4].isNull(), qPrintable(which + " has no lines"));
            QVERIFY2(qAbs(row[2].toDouble() - row[4].toDouble()) < 0.005, qPrintable(which));
            QVERIFY2(qAbs(row[3].toDouble() - row[4].toDouble()) < 0.005, qPrintable(which));
        }
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from %1 where number2 is null or number2 < 1").arg(lines)).toInt(),
                 0);
    }
};

QTEST_MAIN(DemoChargesTest)
#include "test_demo_charges.moc"
