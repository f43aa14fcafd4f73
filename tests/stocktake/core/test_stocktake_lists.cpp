// What the stocktaking window lists and prints, without the window: the
// statements of its lists as the pharmacy's other workstations and scripts
// know them, the drug picked in the correction search, the values at cost,
// and the stocktake report's figures.

#include "../StocktakeStock.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "stocktake/core/Stocktake.h"

#include <QtTest>

namespace {

// This fixed time is passed to start, correct and apply, so a summary's started and applied times
// can be compared exactly.
const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15, 0));

} // namespace

class StocktakeListsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listStatements_data();
    void listStatements();
    void readsSendTheirStatements();
    void forbiddenBySettings_data();
    void forbiddenBySettings();
    void typedCounts_data();
    void typedCounts();
    void drugEntries_data();
    void drugEntries();
    void countedDrugAndItsValues();
    void rowWithoutStandardCountsOnePerBigUnit();
    void summaryOfAnAppliedStocktake();

private:
    Connection& db() { return db_->connection(); }
    QStringList traced(const std::function<void()>& action);

    std::unique_ptr<TestDatabase> db_;
};

// Each test gets a fresh database with three western rows. 阿莫西林 has 30-12=18 tablets on hand at
// 12.00 a box of 12, 布洛芬 has an empty pihao, and 头孢克肟 has batch P1; the other fields keep
// StockRow's defaults.
void StocktakeListsTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    addStock(db(), "xiyaofang", {.code = "A01", .medication = "阿莫西林", .standard = 12, .costprice = 12,
                                 .smallamount = 30, .saleamount = 12});
    addStock(db(), "xiyaofang", {.code = "A02", .medication = "布洛芬", .pihao = "", .smallamount = 50});
    addStock(db(), "xiyaofang", {.code = "B01", .medication = "头孢克肟", .pihao = "P1", .smallamount = 40});
}

void StocktakeListsTest::cleanup()
{
    db_.reset();
}

// Records every statement the connection reports sending while the action runs. The connection is
// dropped before returning, so the lambda's reference to the local list never outlives it.
QStringList StocktakeListsTest::traced(const std::function<void()>& action)
{
    QStringList sent;
    const auto c = connect(&db(), &Connection::statementSent, this, [&](const QString& s) { sent << s; });
    action();
    disconnect(c);
    return sent;
}

// Statements are compared character for character, doubled spaces included. The stock list maps
// the sort label 药品名称 to code and 预警值 to alarm, and writes an admin of O'Neil with its quote
// doubled. Each view label picks its comparison of pandainvalue with on-hand stock, and herbal
// corrections match both 草药房 and 中药房.
void StocktakeListsTest::listStatements_data()
{
    const QString t = QStringLiteral("xiyaofang_temp_3");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stock list, all")
        << Stocktake::stockListStatement(PharmacyKind::Western, std::nullopt, "", "药品名称")
        << "select * from xiyaofang where 1=1 order by code";
    QTest::newRow("stock list, administered, one type")
        << Stocktake::stockListStatement(PharmacyKind::Herbal, QString("O'Neil"), "根茎", "预警值")
        << "select * from zhongyaofang where 1=1 and admin='O''Neil' and type='根茎' order by alarm";
    QTest::newRow("view, all") << Stocktake::viewStatement(t, "全部盘点药品")
                               << "select (smallamount-saleamount) as kucunnum,(pandainvalue-(smallamount-saleamount)) "
                                  "as cazhi, * from xiyaofang_temp_3  where 1=1  order by code";
    QTest::newRow("view, above") << Stocktake::viewStatement(t, "盘点量大于库存量药品")
                                 << "select (smallamount-saleamount) as kucunnum,(pandainvalue-(smallamount-saleamount)) "
                                    "as cazhi, * from xiyaofang_temp_3  where pandainvalue>smallamount-saleamount order by code";
    QTest::newRow("view, below") << Stocktake::viewStatement(t, "盘点量小于库存量药品")
                                 << "select (smallamount-saleamount) as kucunnum,(pandainvalue-(smallamount-saleamount)) "
                                    "as cazhi, * from xiyaofang_temp_3  where pandainvalue<smallamount-saleamount order by code";
    QTest::newRow("view, equal") << Stocktake::viewStatement(t, "盘点量等于库存量药品")
                                 << "select (smallamount-saleamount) as kucunnum,(pandainvalue-(smallamount-saleamount)) "
                                    "as cazhi, * from xiyaofang_temp_3  where pandainvalue=smallamount-saleamount  order by code";
    QTest::newRow("corrections, Western")
        << Stocktake::correctionsStatement(PharmacyKind::Western)
        << "select  a.* from pdchangejilu a,pandianjilu b where a.yaokuname='西药房' and a.temptablename=b.temptablename "
           "and b.luru=1 and b.success=0 and b.cancel=0 order by a.changetime";
    QTest::newRow("corrections, herbal")
        << Stocktake::correctionsStatement(PharmacyKind::Herbal)
        << "select  a.* from pdchangejilu a,pandianjilu b where (a.yaokuname='草药房' or a.yaokuname='中药房') and "
           "a.temptablename=b.temptablename and b.luru=1 and b.success=0 and b.cancel=0 order by a.changetime";
    // With the admin flag set, the apply statement ends in 1.
    QTest::newRow("apply, herbal, administered") << Stocktake::applyStatement(PharmacyKind::Herbal, "zhongyaofang_temp_4", true)
                                                 << "Exec QYXinJiLu 0,zhongyaofang_temp_4,1";
}

void StocktakeListsTest::listStatements()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(statement, expected);
}

// The reads send their statements in this order: two from readState, one per pharmacy kind from
// lastStocktakeText, one from workingTable and one from each viewedTable call. The herbal
// viewedTable statement differs from workingTable's in spacing and condition order, and both are
// checked as they are.
void StocktakeListsTest::readsSendTheirStatements()
{
    QCOMPARE(traced([&] {
                 Stocktake::readState(db(), PharmacyKind::Herbal);
                 Stocktake::lastStocktakeText(db());
                 Stocktake::workingTable(db(), PharmacyKind::Herbal, Stocktake::Entered);
                 Stocktake::viewedTable(db(), PharmacyKind::Western);
                 Stocktake::viewedTable(db(), PharmacyKind::Herbal);
             }),
             (QStringList{
                 "select  luru from pandianjilu where (yaokuname='草药房' or yaokuname='中药房') and luru=0 and cancel=0",
                 "select  success from pandianjilu where (yaokuname='草药房' or yaokuname='中药房') and luru=1 and "
                 "success=0 and cancel=0 ",
                 "select  lurutime from pandianjilu where success=1 and cancel=0 and yaokuname='西药房' order by lurutime desc",
                 "select  lurutime from pandianjilu where success=1 and cancel=0 and (yaokuname='草药房' or "
                 "yaokuname='中药房') order by lurutime desc",
                 "select  temptablename from pandianjilu where (yaokuname='草药房' or yaokuname='中药房') and luru=1 and "
                 "cancel=0 and success=0",
                 "select  temptablename from pandianjilu where yaokuname='西药房' and luru=1 and success=0 and cancel=0",
                 "select  temptablename from pandianjilu where (yaokuname='草药房' or yaokuname='中药房')and luru=1 and "
                 "success=0 and cancel=0",
             }));

    // In a fresh database the first stocktake's working table is xiyaofang_temp_0. The code search
    // doubles the typed quote inside a like pattern. An empty batch matches a null or empty pihao,
    // and a given batch matches only that pihao.
    const QString table = *Stocktake::start(db(), PharmacyKind::Western, "孙晓梅", std::nullopt, kNow);
    QCOMPARE(traced([&] {
                 Stocktake::drugTypes(db());
                 Stocktake::findByCode(db(), table, "A0'");
                 Stocktake::countedDrug(db(), table, {"布洛芬", ""});
                 Stocktake::countedDrug(db(), table, {"头孢克肟", "P1"});
             }),
             (QStringList{
                 "select * from yptype",
                 "select * from xiyaofang_temp_0 where code like '%A0''%'",
                 "select * from xiyaofang_temp_0 where medication ='布洛芬' and (pihao is null or pihao='')",
                 "select * from xiyaofang_temp_0 where medication ='头孢克肟' and pihao='P1'",
             }));
}

// Stocktaking stays allowed when yaofangpandian is null or 0; only 1 forbids it. The delete first
// leaves exactly one settings row for each case.
void StocktakeListsTest::forbiddenBySettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("forbidden");
    QTest::newRow("NULL") << "null" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
}

void StocktakeListsTest::forbiddenBySettings()
{
    QFETCH(QString, value);
    QFETCH(bool, forbidden);
    db().execute("delete from queryset");
    QVERIFY(!Stocktake::forbidden(db())); // no settings row forbids nothing
    db().execute("insert into queryset (tongjishi, tongjifen, yaofangpandian) values (0, 0, " + value + ")");
    QCOMPARE(Stocktake::forbidden(db()), forbidden);
}

// An entry reads as name[batch]. Text after the closing bracket is ignored, an unclosed bracket
// drops the batch, and text with no bracket is taken whole as the name.
void StocktakeListsTest::drugEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("batch");
    QTest::newRow("with batch") << "头孢克肟[P1]" << "头孢克肟" << "P1";
    QTest::newRow("without batch") << "布洛芬[]" << "布洛芬" << "";
    QTest::newRow("typed code") << "A02" << "A02" << "";
    QTest::newRow("unclosed") << "头孢克肟[P1" << "头孢克肟" << "";
    QTest::newRow("text after the batch") << "头孢克肟[P1]x" << "头孢克肟" << "P1";
}

void StocktakeListsTest::drugEntries()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, batch);
    const Stocktake::DrugEntry drug = Stocktake::DrugEntry::of(text);
    QCOMPARE(drug.name, name);
    QCOMPARE(drug.batch, batch);
    // Writing an entry back with text() and reading it again yields the same name.
    QCOMPARE(Stocktake::DrugEntry::of(drug.text()).name, name);
}

// A count is accepted only as plain digits from 0 to 9999999, with blanks around them trimmed.
// Fractions (even 18.0), exponents, signs, letters and anything beyond seven digits are refused.
void StocktakeListsTest::typedCounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qlonglong>("count"); // -1: refused
    QTest::newRow("whole") << "18" << 18LL;
    QTest::newRow("blanks around") << " 596 " << 596LL;
    QTest::newRow("nothing on the shelf") << "0" << 0LL;
    QTest::newRow("the largest count") << "9999999" << 9999999LL;
    QTest::newRow("one more") << "10000000" << -1LL;
    QTest::newRow("a run of digits") << "99999999999999999999999" << -1LL;
    QTest::newRow("a fraction") << "595.5" << -1LL;
    QTest::newRow("a fraction written whole") << "18.0" << -1LL;
    QTest::newRow("an exponent") << "1e3" << -1LL;
    QTest::newRow("negative") << "-3" << -1LL;
    QTest::newRow("a letter") << "a" << -1LL;
    QTest::newRow("a unit after it") << "18片" << -1LL;
}

void StocktakeListsTest::typedCounts()
{
    QFETCH(QString, typed);
    QFETCH(qlonglong, count);
    QCOMPARE(Stocktake::countOf(typed).value_or(-1), count);
}

void StocktakeListsTest::countedDrugAndItsValues()
{
    const QString table = *Stocktake::start(db(), PharmacyKind::Western, "孙晓梅", std::nullopt, kNow);
    // A code search for "0" matches all three codes, A01, A02 and B01.
    QCOMPARE(Stocktake::findByCode(db(), table, "0").size(), 3);
    const QVector<Stocktake::DrugEntry> found = Stocktake::findByCode(db(), table, "A02");
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().text(), QString("布洛芬[]"));
    QCOMPARE(found.first().code, QString("A02"));

    // 阿莫西林: 18 tablets on hand, 12.00 a box of 12.
    const auto drug = Stocktake::countedDrug(db(), table, {"阿莫西林", "B1"});
    QVERIFY(drug);
    QCOMPARE(drug->onHand, 18.0);
    QCOMPARE(drug->count, 18.0);
    QCOMPARE(drug->smallUnit, QString("片"));
    QCOMPARE(drug->unitCost(), 1.0);
    QCOMPARE(drug->onHandValue(), 18.0);
    QCOMPARE(drug->valueOf(20), 20.0);
    // A batch the table does not hold, and a row with batch asked without.
    QVERIFY(!Stocktake::countedDrug(db(), table, {"阿莫西林", "B9"}));
    QVERIFY(!Stocktake::countedDrug(db(), table, {"阿莫西林", ""}));
}

void StocktakeListsTest::rowWithoutStandardCountsOnePerBigUnit()
{
    // A standard of 0 counts as one small unit per big unit, so 7.5 and 30 stay unchanged; a
    // standard of 10 gives 0.75 and 3.0.
    QCOMPARE(Stocktake::smallUnitCost(7.5, 0), 7.5);
    QCOMPARE(Stocktake::inBigUnits(30, 0), 30.0);
    QCOMPARE(Stocktake::smallUnitCost(7.5, 10), 0.75);
    QCOMPARE(Stocktake::inBigUnits(30, 10), 3.0);
}

// Entry is finished before the correction. A summary exists only once the stocktake is applied,
// here ten minutes after kNow.
void StocktakeListsTest::summaryOfAnAppliedStocktake()
{
    addStock(db(), "xiyaofang", {.code = "C01", .medication = "维生素C", .standard = 0, .costprice = 0.5,
                                 .smallamount = 10});
    const QString table = *Stocktake::start(db(), PharmacyKind::Western, "孙晓梅", std::nullopt, kNow);
    // 阿莫西林 2 tablets over at 1.00; 布洛芬 corrected 3 under at 1.00;
    // 维生素C (no standard) 4 over at 0.50.
    db().execute("update " + table + " set pandainvalue=20 where code='A01'");
    db().execute("update " + table + " set pandainvalue=14 where code='C01'");
    QVERIFY(Stocktake::finishEntry(db(), PharmacyKind::Western));
    QVERIFY(Stocktake::correct(db(), {table, "西药房", "布洛芬", "", 47, "破损", "孙晓梅"}, kNow));
    QVERIFY(Stocktake::summaries(db(), table).isEmpty()); // not applied yet
    QVERIFY(Stocktake::apply(db(), PharmacyKind::Western, table, false, kNow.addSecs(600)));

    const QVector<Stocktake::Summary> s = Stocktake::summaries(db(), table);
    QCOMPARE(s.size(), 1);
    QCOMPARE(s[0].started, kNow);
    QCOMPARE(s[0].applied, kNow.addSecs(600));
    // On hand: 18 + 50 + 40 tablets at 1.00, 10 at 0.50.
    QCOMPARE(s[0].onHandValue, 113.0);
    // The counted value is 阿莫西林 20, the corrected 布洛芬 47 and 头孢克肟's unchanged 40, at 1.00 each,
    // making 107. 维生素C's 14 at 0.50 adds 7, giving 114.
    QCOMPARE(s[0].countedValue, 20 + 47 + 40 + 7.0);
    // The one correction is the one recorded for 布洛芬.
    QCOMPARE(s[0].corrections, 1);
}

// QTEST_GUILESS_MAIN runs these tests with only a core application, since no window is created.
QTEST_GUILESS_MAIN(StocktakeListsTest)
#include "test_stocktake_lists.moc"
