// The drug ledger: when a pharmacy's ledger counts as begun, and one drug's
// rows over whole days with the patients' names.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "queries/core/Ledger.h"

#include <QtTest>

class LedgerQueryTest : public QObject {
    Q_OBJECT
private slots:
    void herbalLedgerBegunUnderEitherName_data();
    void herbalLedgerBegunUnderEitherName();
    void wholeDaysWithThePatients();
};

// Both 中药房 and 草药房 mark a herbal ledger, and 西药房 marks a Western one.
void LedgerQueryTest::herbalLedgerBegunUnderEitherName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("western");
    QTest::addColumn<bool>("herbal");
    QTest::newRow("中药房") << "中药房" << false << true;
    QTest::newRow("草药房") << "草药房" << false << true;
    QTest::newRow("西药房") << "西药房" << true << false;
}

void LedgerQueryTest::herbalLedgerBegunUnderEitherName()
{
    QFETCH(QString, type);
    QFETCH(bool, western);
    QFETCH(bool, herbal);
    TestDatabase db;
    Connection& c = db.connection();
    // An empty taizhang has begun neither ledger.
    QVERIFY(!Ledger::begun(c, PharmacyKind::Western) && !Ledger::begun(c, PharmacyKind::Herbal));
    // One 期初 row of the row's pharmacy type.
    c.execute("insert into taizhang (medication, text, type) values ('甘草', '期初', '" + type + "')");
    QCOMPARE(Ledger::begun(c, PharmacyKind::Western), western);
    QCOMPARE(Ledger::begun(c, PharmacyKind::Herbal), herbal);
}

// The first day from midnight, the last to its last second; a dispensing
// names the settled charge's patient before the day's, a return the day's
// when the charge is not settled, and other movements no one.
void LedgerQueryTest::wholeDaysWithThePatients()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("insert into queryset (tongjishi, tongjifen, yaofangadmin) values (8, 0, 0)");
    // At the boundaries, S0 one second before the first day and S1 at midnight on the 13th fall
    // outside the range. S1 at midnight on the 10th and X9 at the 12th's last second fall inside
    // it, and the 中药房 row belongs to the wrong pharmacy.
    c.execute("insert into taizhang (medication, serialnumber, datetime, text, type) values "
              "('阿莫西林', 'S0', '2026-03-09 23:59:59', '药房发药', '西药房'),"
              "('阿莫西林', 'S1', '2026-03-10 00:00:00', '药房发药', '西药房'),"
              "('阿莫西林', 'M1', '2026-03-11 09:00:00', '药房退药', '西药房'),"
              "('阿莫西林', 'S1', '2026-03-11 10:00:00', '调拨入库', '西药房'),"
              "('阿莫西林', 'X9', '2026-03-12 23:59:59', '药房发药', '西药房'),"
              "('阿莫西林', 'S1', '2026-03-13 00:00:00', '药房发药', '西药房'),"
              "('阿莫西林', 'S1', '2026-03-11 09:00:00', '药房发药', '中药房')");
    // S1 is both settled and among the day's charges, so its dispensing must name the settled 张三,
    // not 李四.
    c.execute("insert into balancedetail (serialnumber, name) values ('S1', '张三')");
    c.execute("insert into todaybalancedetail (serialnumber, name) values ('S1', '李四'), ('M1', '王五')");

    // first is after last, yet the result still spans 10 to 12 March, so the range is taken either
    // way round.
    const LedgerQuery::Choice choice{
        .drug = "阿莫西林", .first = QDate(2026, 3, 12), .last = QDate(2026, 3, 10), .kind = PharmacyKind::Western, .user = {}};
    // The same conditions both choose the rows and are given to readNames before any name is asked
    // for.
    const QStringList conditions = LedgerQuery::conditions(c, choice);
    LedgerQuery ledger;
    ledger.readNames(c, conditions);
    const ResultSet rows = c.query(QStringList{LedgerQuery::select(), conditions.join('\n'), LedgerQuery::order()}.join('\n'));
    QStringList shown;
    for (const auto& row : rows.rows) {
        const QString text = row[rows.columnIndex("text")].toString();
        const QString serial = row[rows.columnIndex("serialnumber")].toString();
        // Each line holds the serial, the movement and the name found for it, empty when there is
        // none.
        shown << serial + ' ' + text + ' ' + ledger.name(text, serial);
    }
    // In datetime order; the transfer and the unsettled X9 dispensing name no one.
    QCOMPARE(shown, (QStringList{"S1 药房发药 张三", "M1 药房退药 王五", "S1 调拨入库 ", "X9 药房发药 "}));
}

QTEST_GUILESS_MAIN(LedgerQueryTest)
#include "test_ledger_query.moc"
