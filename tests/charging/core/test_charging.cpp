// The pharmacy charging without its window: the working tables the start-up
// makes, what it reads for the window (statements, serial number, the stock
// a drug still offers, prices) and that an addition is written whole or not
// at all.

#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "Traced.h"

#include "charging/core/Charging.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/Sql.h"

#include <QtTest>

using Charging::ItemKind;

namespace {

// Fetches the whole result and counts its rows.
int count(Connection& db, const QString& sql)
{
    return static_cast<int>(db.query(sql).rows.size());
}

} // namespace

// Each test builds its own TestDatabase and calls the charging functions directly, with no window.
class TestCharging : public QObject {
    Q_OBJECT
private slots:
    void workingTablesComeWithTheStartUp();
    void pickListsOfferTheKindsTheWindowKnows();
    void serialNumberCountsTheUsersPeriodsAndPatients();
    void statementsByKind_data();
    void statementsByKind();
    void availableStockLeavesOutUnpaidLines();
    void drugPrices_data();
    void drugPrices();
    void typedPrice_data();
    void typedPrice();
    void chargedPrice_data();
    void chargedPrice();
    void entriesCountLinesAndChargeItems();
    void aFailedAdditionWritesNothing();
};

// The day tables' columns in their order and none of their rows; a later
// start finds the tables and makes nothing.
void TestCharging::workingTablesComeWithTheStartUp()
{
    // The day tables hold rows beforehand, to show that the working copies take their columns but
    // not their rows.
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("insert into todaydata (serialnumber, name, status, operator) values ('010-1-1', '甲', '已付', '孙药师')");
    c.execute("insert into todayrecipe (serialnumber, number, medication, amount, status) values "
              "('010-1-1', 1, '阿莫西林胶囊', 2, '已付')");
    // traced() returns the statements sent while the lambda runs.
    const QStringList first = traced(c, [&] { EnsureChargingWorkingTables(c); });
    // The condition 1=0 copies the structure without a single row.
    QVERIFY(first.contains("select top 1 * into tdbalancedetailtemp from todaybalancedetail where 1=0"));
    // Each pair is working table and day table, split at the colon.
    for (const char* pair : {"tddatatemp:todaydata", "tdbalancedetailtemp:todaybalancedetail", "tdrecipetemp:todayrecipe"}) {
        const QStringList names = QString::fromLatin1(pair).split(QLatin1Char(':'));
        QCOMPARE(count(c, "select * from " + names[0]), 0);
        QVector<QString> work, day;
        for (const ResultColumn& col : c.query("select * from " + names[0]).columns)
            work << col.name;
        for (const ResultColumn& col : c.query("select * from " + names[1]).columns)
            day << col.name;
        // The column names must match, and in the same order.
        QCOMPARE(work, day);
    }

    // A second start only checks each table's existence inside one transaction, which comes to
    // five statements.
    const QStringList again = traced(c, [&] { EnsureChargingWorkingTables(c); });
    QCOMPARE(again, (QStringList{"BEGIN IMMEDIATE", "select name from sysobjects where name='tddatatemp' and type='U'",
                                 "select name from sysobjects where name='tdbalancedetailtemp' and type='U'",
                                 "select name from sysobjects where name='tdrecipetemp' and type='U'", "COMMIT"}));
}

void TestCharging::pickListsOfferTheKindsTheWindowKnows()
{
    TestDatabase db;
    Connection& c = db.connection();
    // 检查项目 is not a kind the window knows and is left out. ' 标准代码 ' is kept once its blanks are
    // trimmed, and the order is kept.
    c.execute("insert into huajiaxuanze (item) values ('西药处方'), ('检查项目'), (' 标准代码 '), ('自定义项')");
    const Charging::PickLists lists = Charging::pickLists(c);
    QCOMPARE(lists.kinds, (QStringList{"西药处方", "标准代码", "自定义项"}));
    // With no doctors in yishi, the list holds a single placeholder name.
    QCOMPARE(lists.doctors, QStringList{"未命名"});
}

void TestCharging::serialNumberCountsTheUsersPeriodsAndPatients()
{
    TestDatabase db;
    Connection& c = db.connection();
    EnsureChargingWorkingTables(c);
    // The user's name is written with its quote doubled for SQL.
    c.execute("insert into jiezhangjilu (zhangmuhao, jiezhangoperator) values (0, 'O''Neil'), (1, 'O''Neil'), (0, '别人')");
    c.execute("insert into todaydata (serialnumber, operator) values ('7-3-1', 'O''Neil'), ('8-1-1', '别人')");
    c.execute("insert into tddatatemp (serialnumber, operator) values ('7-3-2', 'O''Neil')");
    // O'Neil has two closing records, which gives period 3. O'Neil has one row in todaydata and
    // one in tddatatemp, which gives patient 3. Rows of 别人 are not counted, so the result is
    // 7-3-3.
    QCOMPARE(Charging::serialNumber(c, "O'Neil", "7"), QStringLiteral("7-3-3"));
    // Without a login both are empty.
    QCOMPARE(Charging::serialNumber(c, QString(), QString()), QStringLiteral("-1-1"));
}

// The statements as the hospital's other programs and the trace know them,
// the doubled blanks included.
void TestCharging::statementsByKind_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("lookUp");

    // For drug tables the search looks for the text as typed and in lower case, with quotes
    // doubled.
    QTest::newRow("Western") << ItemKind::Western << "select top 10 * from xiyaofang  order by times"
                             << "select * from xiyaofang where code like '%O''B%' or code like '%o''b%' order by times"
                             << "select * from xiyaofang  where medication = 'O''Brien'\nand admin='孙药师'";
    QTest::newRow("herbal") << ItemKind::Herbal << "select top 10 * from zhongyaofang  order by times"
                            << "select * from zhongyaofang where code like '%O''B%' or code like '%o''b%' order by times"
                            << "select * from zhongyaofang  where medication = 'O''Brien'\nand admin='孙药师'";
    // Charge item tables search the code or the pinyin column with the text as typed.
    QTest::newRow("custom") << ItemKind::Custom << "select top 10 * from shoufei  order by times"
                            << "select * from shoufei where code like '%o''B%' or py like '%o''B%' order by times"
                            << "select * from shoufei where item = 'O''Brien'";
    QTest::newRow("standard") << ItemKind::Standard << "select top 10 * from  stdcode  order by times"
                              << "select * from  stdcode where code like '%o''B%' or py like '%o''B%' order by times"
                              << "select * from stdcode where item = 'O''Brien'";
}

void TestCharging::statementsByKind()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, first);
    QFETCH(QString, search);
    QFETCH(QString, lookUp);
    QCOMPARE(Charging::firstItemsStatement(kind), first);
    QCOMPARE(Charging::searchStatement(kind, "o'B"), search);
    // The extra condition goes on a new line for the drug tables; the charge item look-ups leave
    // it out.
    QCOMPARE(Charging::lookUpStatement(kind, "O'Brien", "and admin='孙药师'"), lookUp);
    // kindName and kindOf must round-trip for every kind.
    QCOMPARE(Charging::kindOf(Charging::kindName(kind)), std::optional<ItemKind>(kind));
}

// On hand less the lines charged and not yet dispensed, of this drug, in
// the day's outpatient lines, the ward lines and every charging window; a
// fraction left is not offered.
void TestCharging::availableStockLeavesOutUnpaidLines()
{
    TestDatabase db;
    Connection& c = db.connection();
    EnsureChargingWorkingTables(c);
    c.execute("insert into todayrecipe (serialnumber, number, medication, amount, status) values "
              "('T1', 1, '布洛芬片', 10, '已付'), ('T2', 1, '布洛芬片', 40, '已发'), ('T3', 1, '阿司匹林', 9, '已付')");
    c.execute("insert into wardrecipe (serialnumber, number, medication, amount, status) values "
              "('W1', 1, '布洛芬片', 5.5, '已付'), ('W2', 1, '布洛芬片', 7, '已退')");
    c.execute("insert into tdrecipetemp (serialnumber, number, medication, amount, status) values "
              "('other-1-1', 1, '布洛芬片', 3, '已付')");
    // 130 on hand less 30 sold is 100. Paid lines are subtracted: T1 10, W1 5.5 and the window's
    // 3, 18.5 in all; dispensed (已发) and returned (已退) lines are not. 100 - 18.5 = 81.5, and the
    // fraction is dropped.
    QCOMPARE(Charging::availableStock(c, "布洛芬片", 130, 30), 81); // 100 - 18.5
    // 9 on hand and 9 paid leave 0.
    QCOMPARE(Charging::availableStock(c, "阿司匹林", 9, 0), 0);
}

void TestCharging::drugPrices_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("bigunit");
    QTest::addColumn<double>("standard");
    QTest::addColumn<QString>("price");   // "" for none
    // Small units for quantity 2 over 3 doses, that is 6 of the typed unit.
    QTest::addColumn<double>("smallUnits"); // of 2 x 3 doses

    QTest::newRow("small unit") << "片" << "盒" << 10.0 << "1.2" << 6.0;
    // In the big unit, the price is the big price and 6 boxes of 10 make 60 small units.
    QTest::newRow("big unit") << "盒" << "盒" << 10.0 << "12" << 60.0;
    // When both units share a name, the small unit takes precedence.
    QTest::newRow("big unit named as the small one") << "片" << "片" << 10.0 << "1.2" << 6.0;
    QTest::newRow("a unit typed that is neither") << "支" << "盒" << 10.0 << "1.2" << 6.0;
    // Without a standard there is no small-unit price, but the count of small units is still 6.
    QTest::newRow("no standard") << "片" << "盒" << 0.0 << "" << 6.0;
    // In the big unit without a standard the price stays 12, while the small units come to 0.
    QTest::newRow("no standard, big unit") << "盒" << "盒" << 0.0 << "12" << 0.0;
}

void TestCharging::drugPrices()
{
    QFETCH(QString, unit);
    QFETCH(QString, bigunit);
    QFETCH(double, standard);
    QFETCH(QString, price);
    QFETCH(double, smallUnits);
    // A big price of 12 over a standard of 10 gives a small-unit price of 1.2.
    const Charging::DrugUnits drug{.smallunit = "片", .bigunit = bigunit, .standard = standard, .bigprice = 12};
    const std::optional<double> p = Charging::unitPrice(drug, unit);
    QCOMPARE(p ? QString::number(*p) : QString(), price);
    QCOMPARE(Charging::smallUnits(drug, unit, 2, 3), smallUnits);
}

void TestCharging::typedPrice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("price"); // "" when refused
    // Surrounding blanks are ignored.
    QTest::newRow("decimal") << " 0.125 " << "0.125";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("highest") << "999999.99" << "999999.99";
    // The accepted range runs from 0 to 999999.99; a comma as decimal sign is refused.
    QTest::newRow("above the highest") << "1e6" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("comma") << "1,5" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCharging::typedPrice()
{
    QFETCH(QString, text);
    QFETCH(QString, price);
    const std::optional<double> p = Charging::typedPrice(text);
    // Up to 10 significant digits are printed, so 999999.99 reads exactly.
    QCOMPARE(p ? QString::number(*p, 'g', 10) : QString(), price);
}

void TestCharging::chargedPrice_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");  // -1: none
    QTest::addColumn<QString>("charged"); // "" when refused
    QTest::newRow("stored price shown whole") << "0.068" << 0.068 << "0.068";
    // When the shown text matches the stored price rounded to four decimals, the stored price is
    // charged at full precision.
    QTest::newRow("longer price shown to four decimals") << "0.4083" << 9.8 / 24 << "0.4083333333333334";
    // Any other typed price is charged as typed.
    QTest::newRow("another price typed") << "0.07" << 0.068 << "0.07";
    QTest::newRow("typed where none is stored") << "1.5" << -1.0 << "1.5";
    QTest::newRow("no number") << "abc" << 0.068 << "";
}

void TestCharging::chargedPrice()
{
    QFETCH(QString, shown);
    QFETCH(double, stored);
    QFETCH(QString, charged);
    const std::optional<double> p =
        Charging::chargedPrice(shown, stored < 0 ? std::nullopt : std::optional<double>(stored));
    QCOMPARE(p ? Sql::number(*p) : QString(), charged);
}

// Each drug line and each charge item of the serial number, not another's.
void TestCharging::entriesCountLinesAndChargeItems()
{
    TestDatabase db;
    Connection& c = db.connection();
    EnsureChargingWorkingTables(c);
    c.execute("insert into tdbalancedetailtemp (serialnumber, number, item) values ('010-1-1', '1', '西药费'), "
              "('010-1-1', '2', '诊查费'), ('010-1-1', '3', '草药费'), ('010-1-2', '1', '诊查费')");
    c.execute("insert into tdrecipetemp (serialnumber, number, medication) values ('010-1-1', 1, '阿莫西林胶囊'), "
              "('010-1-1', 1, '维生素C片'), ('010-1-1', 3, '黄芪'), ('010-1-2', 1, '当归')");
    // Rows of serial 010-1-2 are not counted, and a serial with no rows gives 0.
    QCOMPARE(Charging::entries(c, "010-1-1"), 4);
    QCOMPARE(Charging::entries(c, "010-9-9"), 0);
}

// A line that cannot be written takes the patient row and the new header
// with it, and the window stays where it was.
void TestCharging::aFailedAdditionWritesNothing()
{
    TestDatabase db;
    Connection& c = db.connection();
    EnsureChargingWorkingTables(c);
    // Without the lines table, the line insert fails after the patient row and the header have
    // been written.
    c.execute("drop table tdrecipetemp");
    const Charging::Patient patient{.serialNumber = "010-1-1", .name = "王小明", .sex = "男", .age = "30",
                                    .doctor = "张医生", .payment = "现金", .user = "孙药师",
                                    .openingTime = QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    const QHash<QString, QVariant> row{{"code", "AMX"}, {"medication", "阿莫西林胶囊"}, {"pihao", "P1"}, {"type", "抗生素"}};
    // The row lambda stands for the chosen stock row; fields it lacks come back as invalid
    // QVariants.
    const Charging::Addition addition{.kind = ItemKind::Western,
                                      .row = [&](const QString& field) { return row.value(field); },
                                      .quantity = 2,
                                      .doses = 3,
                                      .unitPrice = 1,
                                      .unit = "粒"};
    // The failure surfaces as DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, Charging::add(c, patient, {}, addition));
    // Neither the patient row nor the header is left behind.
    QCOMPARE(tableSnapshot(c, {"tddatatemp", "tdbalancedetailtemp"}), QStringList());
}

// No widgets are used, so no GUI application is built.
QTEST_GUILESS_MAIN(TestCharging)
#include "test_charging.moc"
