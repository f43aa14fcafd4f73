// A stocktake in the database without the window: the working table, the
// entry's end, corrections, and QYXinJiLu applying the counts to the stock.

#include "../StocktakeStock.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "stocktake/core/Stocktake.h"

#include <QtTest>

namespace {

const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15, 0));

} // namespace

// Each slot runs against a fresh TestDatabase built in init, and calls the Stocktake functions or
// the QYXinJiLu procedure directly. Results are read back with plain SQL, so no window is
// involved.
class StocktakeProcedureTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void workingTableCopiesTheStockWithBookCounts();
    void administeredStocktakeCopiesOnlyTheUsersRows();
    void administeredApplyTouchesOnlyTheUsersRow();
    void workingTableNameSkipsTakenNames();
    void secondStartOfAPharmacyIsRefused();
    void cancelledEntryDropsItsTable();
    void applySetsCountsAndWritesTheLedger();
    void applyTwiceChangesNothing();
    void applyRefusesCancelledOrUnfinishedStocktakes();
    void failedApplyLeavesStockAndState();
    void correctionRecordsAndChangesTheCount();
    void reasonLengthCountsGbkBytes_data();
    void reasonLengthCountsGbkBytes();

private:
    Connection& db() { return db_->connection(); }
    QString startWestern(const std::optional<QString>& admin = std::nullopt);
    QVariant value(const QString& sql) { return db().scalar(sql); }

    // Owned here and recreated by init for every slot, so no test sees another's working tables,
    // records or ledger rows.
    std::unique_ptr<TestDatabase> db_;
};

// The clock is fixed before the database exists, so every step of setup and of the test reads the
// same time that kNow passes explicitly. A01's book count is 30 small units less 12 sold, which is
// 18. A02 has an empty batch, A03 belongs to one administrator, and Z01 is the only herbal row.
void StocktakeProcedureTest::init()
{
    Clock::setNow(kNow);
    db_ = std::make_unique<TestDatabase>();
    addStock(db(), "xiyaofang", {.code = "A01", .medication = "阿莫西林", .smallamount = 30, .saleamount = 12});
    addStock(db(), "xiyaofang", {.code = "A02", .medication = "布洛芬", .pihao = "", .smallamount = 50});
    addStock(db(), "xiyaofang", {.code = "A03", .medication = "头孢", .smallamount = 80, .admin = "药师乙"});
    addStock(db(), "zhongyaofang", {.code = "Z01", .medication = "当归", .standard = 1, .smallamount = 500});
}

// The database is released before the fixed time is cleared, mirroring the order in init.
void StocktakeProcedureTest::cleanup()
{
    db_.reset();
    Clock::setNow(std::nullopt);
}

// Operator is always 药师甲. With no admin, every Western row is copied; with a name, only that
// administrator's rows are copied (see administeredStocktakeCopiesOnlyTheUsersRows).
QString StocktakeProcedureTest::startWestern(const std::optional<QString>& admin)
{
    const auto table = Stocktake::start(db(), PharmacyKind::Western, "药师甲", admin, kNow);
    // qFatal ends the whole run rather than failing one slot, because no later step in a caller
    // can work without the table name.
    if (!table)
        qFatal("stocktake not started");
    return *table;
}

void StocktakeProcedureTest::workingTableCopiesTheStockWithBookCounts()
{
    // First stocktake ever: N is 0.
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::NotStarted);
    const QString table = startWestern();
    // The working table name is the pharmacy's stock table followed by _temp_ and a sequence
    // number.
    QCOMPARE(table, QString("xiyaofang_temp_0"));
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::Entering);
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Herbal), Stocktake::NotStarted);
    // The count column starts at the book count, smallamount minus saleamount: 30 - 12 = 18 for
    // A01.
    QCOMPARE(value("select pandainvalue from xiyaofang_temp_0 where code='A01'").toDouble(), 18.0);
    // Only the three Western rows are copied; the herbal Z01 stays out.
    QCOMPARE(value("select count(*) from xiyaofang_temp_0").toInt(), 3);
    // A new record has luru=0, meaning entry is still open, and it names the pharmacy by its
    // display name.
    QCOMPARE(value("select count(*) from pandianjilu where temptablename='xiyaofang_temp_0' and yaokuname='西药房' "
                   "and operator='药师甲' and luru=0 and success=0 and cancel=0")
                 .toInt(),
             1);

    QVERIFY(Stocktake::finishEntry(db(), PharmacyKind::Western));
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::Entered);
    // workingTable finds the table only when the pharmacy is in the state asked for.
    QCOMPARE(Stocktake::workingTable(db(), PharmacyKind::Western, Stocktake::Entered), table);
    // The herbal stocktake is numbered after the Western one.
    QCOMPARE(*Stocktake::start(db(), PharmacyKind::Herbal, "", std::nullopt, kNow), QString("zhongyaofang_temp_1"));
    QCOMPARE(value("select yaokuname from pandianjilu where temptablename='zhongyaofang_temp_1'").toString(),
             QString("草药房"));
}

void StocktakeProcedureTest::administeredStocktakeCopiesOnlyTheUsersRows()
{
    const QString table = startWestern(QString("药师乙"));
    // Only A03 carries the administrator 药师乙, so the working table holds exactly that row.
    QCOMPARE(value("select count(*) from " + table).toInt(), 1);
    QCOMPARE(value("select code from " + table).toString(), QString("A03"));
}

void StocktakeProcedureTest::administeredApplyTouchesOnlyTheUsersRow()
{
    // The same drug and batch administered by two pharmacists, the other's
    // row first.
    db().execute("delete from xiyaofang where code='A03'");
    // Inserting 丙's row first means an apply that matched on code and batch alone would reach the
    // wrong row first.
    addStock(db(), "xiyaofang", {.code = "A03", .medication = "头孢", .smallamount = 70, .admin = "药师丙"});
    addStock(db(), "xiyaofang", {.code = "A03", .medication = "头孢", .smallamount = 80, .admin = "药师乙"});
    const QString table = startWestern(QString("药师乙"));
    // The table holds only 乙's row, so this unfiltered update sets that single count to 77.
    db().execute("update " + table + " set pandainvalue=77");
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    // The third procedure argument becomes 1 when the stocktake is administered, and 0 otherwise
    // (compare applySetsCountsAndWritesTheLedger).
    QCOMPARE(Stocktake::applyStatement(PharmacyKind::Western, table, true), "Exec QYXinJiLu 1," + table + ",1");
    QVERIFY(Stocktake::apply(db(), PharmacyKind::Western, table, true, kNow));
    QCOMPARE(value("select smallamount from xiyaofang where admin='药师乙'").toInt(), 77);
    QCOMPARE(value("select smallamount from xiyaofang where admin='药师丙'").toInt(), 70);
    // The single ledger row written carries the administrator of the row it changed.
    QCOMPARE(value("select admin from taizhang").toString(), QString("药师乙"));
}

void StocktakeProcedureTest::workingTableNameSkipsTakenNames()
{
    // A table of the next name left behind, and a cancelled stocktake whose
    // row names the one after: neither is reused or dropped.
    db().execute("create table xiyaofang_temp_1 (code nvarchar(10))");
    db().execute("insert into xiyaofang_temp_1 (code) values ('keep')");
    db().execute("insert into pandianjilu (lurutime, yaokuname, temptablename, operator, luru, success, cancel) "
                 "values ('2026-01-01', '西药房', 'xiyaofang_temp_2', '', 1, 0, 1)");
    QCOMPARE(startWestern(), QString("xiyaofang_temp_3"));
    // The leftover table is neither dropped nor refilled; its row is still there.
    QCOMPARE(value("select code from xiyaofang_temp_1").toString(), QString("keep"));
}

void StocktakeProcedureTest::secondStartOfAPharmacyIsRefused()
{
    startWestern();
    // A second start for a pharmacy already entering returns an empty optional. Test 137 shows it
    // adds no record either.
    QVERIFY(!Stocktake::start(db(), PharmacyKind::Western, "药师乙", std::nullopt, kNow));
    QCOMPARE(value("select count(*) from pandianjilu").toInt(), 1);
}

void StocktakeProcedureTest::cancelledEntryDropsItsTable()
{
    // The stock snapshot proves that starting and cancelling an entry leaves the stock table
    // exactly as it was.
    const QStringList before = tableSnapshot(db(), {"xiyaofang"});
    const QString table = startWestern();
    // cancelEntry returns the name of the table it dropped.
    QCOMPARE(Stocktake::cancelEntry(db(), PharmacyKind::Western), table);
    // sysobjects with type 'U' lists user tables, so an empty result means the working table is
    // gone.
    QVERIFY(db().query("select name from sysobjects where name='" + table + "' and type='U'").rows.isEmpty());
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::NotStarted);
    // The record is kept and marked cancelled, not deleted.
    QCOMPARE(value("select cancel from pandianjilu").toInt(), 1);
    QCOMPARE(tableSnapshot(db(), {"xiyaofang"}), before);
    // With nothing being entered, a second cancel returns an empty string.
    QCOMPARE(Stocktake::cancelEntry(db(), PharmacyKind::Western), QString());
}

void StocktakeProcedureTest::applySetsCountsAndWritesTheLedger()
{
    const QString table = startWestern();
    // A dispensing after the start: the ledger's "before" is the stock at
    // the apply, and the count replaces it.
    db().execute("update xiyaofang set saleamount=saleamount+3 where code='A01'");
    db().execute("update " + table + " set pandainvalue=20 where code='A01'");
    // The fractional count is stored as typed, and only the apply rounds it.
    db().execute("update " + table + " set pandainvalue=44.6 where code='A02'");
    QVERIFY(Stocktake::finishEntry(db(), PharmacyKind::Western));
    const QString herbal = tableSnapshot(db(), {"zhongyaofang"}).join("\n");

    // The first argument selects the pharmacy: 1 here, while 0 is refused for this Western table
    // in applyRefusesCancelledOrUnfinishedStocktakes. The last argument 0 means not administered.
    QCOMPARE(Stocktake::applyStatement(PharmacyKind::Western, table, false), QString("Exec QYXinJiLu 1,xiyaofang_temp_0,0"));
    // Applied the next morning: the ledger names the stocktake by its own date.
    Clock::setNow(kNow.addDays(1));
    // The apply time passed in and the clock are both moved a day on. The serial number still
    // carries the start day, while the datetime column shows the apply time.
    QVERIFY(Stocktake::apply(db(), PharmacyKind::Western, table, false, kNow.addDays(1)));

    const auto stock = [&](const char* code) {
        const ResultSet rs = db().query(QString("select smallamount, saleamount from xiyaofang where code='%1'").arg(code));
        return QString("%1/%2").arg(rs.rows[0][0].toInt()).arg(rs.rows[0][1].toInt());
    };
    // After the apply, smallamount holds the count and saleamount is reset to 0, so book stock
    // equals the count.
    QCOMPARE(stock("A01"), QString("20/0"));
    // 44.6 rounds to 45.
    QCOMPARE(stock("A02"), QString("45/0")); // a fractional count rounds to whole small units
    // A03 was counted at its book count of 80, so its stock is unchanged.
    QCOMPARE(stock("A03"), QString("80/0"));
    // Applying a Western stocktake leaves the herbal stock table untouched.
    QCOMPARE(tableSnapshot(db(), {"zhongyaofang"}).join("\n"), herbal);

    const ResultSet ledger = db().query("select code, stockpile, store, remain, text, serialnumber, type, datetime "
                                        "from taizhang order by id");
    // One ledger row per working-table row, including A03 whose difference is zero.
    QCOMPARE(ledger.rows.size(), 3);
    QCOMPARE(ledger.rows[0], (QVector<QVariant>{"A01", 15, 5, 20, "盘点", "盘点2026-04-02", "西药房", "2026-04-03 09:15:00"}));
    QCOMPARE(ledger.rows[2][5], QVariant("盘点2026-04-02"));
    // A02: stockpile 50, count 45, so store is 45 - 50 = -5.
    QCOMPARE(ledger.rows[1][1].toInt(), 50);
    QCOMPARE(ledger.rows[1][2].toInt(), -5);
    QCOMPARE(ledger.rows[2][2].toInt(), 0);

    QCOMPARE(value("select success from pandianjilu").toInt(), 1);
    // qiyongtime records the apply time, not the start time.
    QCOMPARE(value("select qiyongtime from pandianjilu").toDateTime(), kNow.addDays(1));
    // A successful apply ends the stocktake, so the pharmacy reads as not started again.
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::NotStarted);
    // The summary gives the start time of the last applied stocktake. Lines are separated by \r,
    // and a pharmacy with no applied stocktake reads 无记录.
    QVERIFY(Stocktake::lastStocktakeText(db()).startsWith("上次西药房盘点时间：2026-04-02 09:15:00\r上次草药房盘点时间：无记录"));
}

void StocktakeProcedureTest::applyTwiceChangesNothing()
{
    const QString table = startWestern();
    db().execute("update " + table + " set pandainvalue=7 where code='A02'");
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    // The procedure is executed directly, without Stocktake::apply, so the clock alone supplies
    // the apply time.
    db().execute("Exec QYXinJiLu 1," + table + ",0");
    QCOMPARE(value("select qiyongtime from pandianjilu").toDateTime(), kNow); // the call's apply time
    const QStringList after = tableSnapshot(db(), {"xiyaofang", "taizhang"});
    // The same call again (a second workstation), and after the stock moved.
    db().execute("Exec QYXinJiLu 1," + table + ",0");
    QCOMPARE(tableSnapshot(db(), {"xiyaofang", "taizhang"}), after);
    db().execute("update xiyaofang set saleamount=2 where code='A02'");
    const QStringList moved = tableSnapshot(db(), {"xiyaofang", "taizhang"});
    // Even after the stock moved, a repeat call does not put the counts back.
    db().execute("Exec QYXinJiLu 1," + table + ",0");
    QCOMPARE(tableSnapshot(db(), {"xiyaofang", "taizhang"}), moved);
}

void StocktakeProcedureTest::applyRefusesCancelledOrUnfinishedStocktakes()
{
    const QString table = startWestern();
    const QStringList before = tableSnapshot(db(), {"xiyaofang", "taizhang"});
    // The procedure throws DbError while luru is still 0.
    QVERIFY_THROWS_EXCEPTION(DbError, db().execute("Exec QYXinJiLu 1," + table + ",0")); // entry still open
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    // Pharmacy argument 0 does not match this Western table, so the call is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, db().execute("Exec QYXinJiLu 0," + table + ",0")); // wrong pharmacy
    // A table argument that names no working table, even one containing a statement separator, is
    // refused. The snapshot below confirms nothing was dropped.
    QVERIFY_THROWS_EXCEPTION(DbError, db().execute("Exec QYXinJiLu 1,'x; drop table xiyaofang',0"));
    QVERIFY(Stocktake::cancel(db(), table));
    QVERIFY_THROWS_EXCEPTION(DbError, db().execute("Exec QYXinJiLu 1," + table + ",0"));
    // For a cancelled stocktake, apply returns false rather than throwing. Compare
    // failedApplyLeavesStockAndState, where a database error does throw.
    QVERIFY(!Stocktake::apply(db(), PharmacyKind::Western, table, false, kNow));
    QCOMPARE(tableSnapshot(db(), {"xiyaofang", "taizhang"}), before);
    // Cancelling a finished stocktake keeps its working table.
    QCOMPARE(value("select count(*) from " + table).toInt(), 3);
}

void StocktakeProcedureTest::failedApplyLeavesStockAndState()
{
    const QString table = startWestern();
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    // The stock row of a counted drug is gone: the whole apply fails.
    db().execute("update " + table + " set pandainvalue=1");
    db().execute("delete from xiyaofang where code='A03'");
    const QStringList before = tableSnapshot(db(), {"xiyaofang", "taizhang", "pandianjilu"});
    // The missing stock row makes the procedure fail. Stock, ledger and records all match the
    // snapshot, so nothing of the partial apply remains.
    QVERIFY_THROWS_EXCEPTION(DbError, Stocktake::apply(db(), PharmacyKind::Western, table, false, kNow));
    QCOMPARE(tableSnapshot(db(), {"xiyaofang", "taizhang", "pandianjilu"}), before);
    // The stocktake stays finished, so the apply can be tried again.
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::Entered);
}

void StocktakeProcedureTest::correctionRecordsAndChangesTheCount()
{
    const QString table = startWestern();
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    // The correction is found by medication name and batch. 布洛芬 has the empty batch, which is
    // A02's row.
    QVERIFY(Stocktake::correct(db(), {table, "西药房", "布洛芬", "", 47, "破损两盒", "药师甲"}, kNow));
    // No row has batch B9, so the correction returns false and records nothing.
    QVERIFY(!Stocktake::correct(db(), {table, "西药房", "布洛芬", "B9", 1, "无此批", "药师甲"}, kNow));
    QCOMPARE(value("select pandainvalue from " + table + " where code='A02'").toDouble(), 47.0);
    const ResultSet rs = db().query("select temptablename, yaokuname, code, pandainvalue, pdchangevalue, changereason, "
                                    "operator, type from pdchangejilu");
    QCOMPARE(rs.rows.size(), 1);
    // The record keeps the old count of 50.0, the new one of 47.0, the reason and the operator.
    // For the Western pharmacy the type reads 西药.
    QCOMPARE(rs.rows[0], (QVector<QVariant>{table, "西药房", "A02", 50.0, 47.0, "破损两盒", "药师甲", "西药"}));

    // The herbal pharmacy's corrections carry no type.
    const QString herbal = *Stocktake::start(db(), PharmacyKind::Herbal, "", std::nullopt, kNow);
    Stocktake::finishEntry(db(), PharmacyKind::Herbal);
    QVERIFY(Stocktake::correct(db(), {herbal, "中药房", "当归", "B1", 480, "受潮", ""}, kNow));
    // For the herbal pharmacy the type column is left NULL.
    QVERIFY(value("select type from pdchangejilu where temptablename='" + herbal + "'").isNull());
}

void StocktakeProcedureTest::reasonLengthCountsGbkBytes_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("bytes");
    // Each of these repeated characters counts two bytes: 25 give 50 and 26 give 52.
    QTest::newRow("25 Chinese") << QString(25, QChar(0x6F6E)) << 50;
    QTest::newRow("26 Chinese") << QString(26, QChar(0x6F6E)) << 52;
    // Three Chinese characters at 2 bytes plus three ASCII characters at 1 byte: 3*2 + 3 = 9.
    QTest::newRow("mixed") << QString("破损2盒ab") << 9;
}

void StocktakeProcedureTest::reasonLengthCountsGbkBytes()
{
    QFETCH(QString, reason);
    QFETCH(int, bytes);
    QCOMPARE(Stocktake::gbkLength(reason), bytes);
}

// The core tests need no widgets, so the test runs on a core application.
QTEST_GUILESS_MAIN(StocktakeProcedureTest)
#include "test_stocktake_procedure.moc"
