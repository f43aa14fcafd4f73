#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QtTest>

class DatasetTest : public QObject {
    Q_OBJECT
private slots:
    void editChangesExactlyTheCurrentRowAmongIdenticalRows();
    void rowChangedByAnotherWorkstationIsNotOverwritten_data();
    void rowChangedByAnotherWorkstationIsNotOverwritten();
    void rowsOfOneTableAreKeyed_data();
    void rowsOfOneTableAreKeyed();
    void statementsOverSeveralRowsSourcesAreReadOnly_data();
    void statementsOverSeveralRowsSourcesAreReadOnly();
    void fieldTypesAreTsqlNames();
    void reopenReadsTheNewFieldsAndRepeatedTexts();
    void connectionRefusesAnotherThread();

    void furtherRowsAreAppendedBehindTheCursor();
    void rowsReadInStepsEqualOneWholeRead_data();
    void rowsReadInStepsEqualOneWholeRead();
    void otherStatementsBesideRowsLeftToRead_data();
    void otherStatementsBesideRowsLeftToRead();
    void detailFollowsAMasterByChineseNames();
};

void DatasetTest::editChangesExactlyTheCurrentRowAmongIdenticalRows()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table stock (medication nvarchar(50), saleamount int)");
    c.execute("insert into stock values ('X', 1)");
    c.execute("insert into stock values ('X', 1)");
    Dataset ds(c);
    ds.setSql("select * from stock where medication='X'");
    ds.open();
    QCOMPARE(ds.recordCount(), 2);
    ds.edit();
    ds.setValue("saleamount", 7);
    ds.post();
    const ResultSet rs = c.query("select saleamount from stock order by rowid");
    QCOMPARE(rs.rows.size(), 2);
    QCOMPARE(rs.rows[0][0].toInt(), 7);
    QCOMPARE(rs.rows[1][0].toInt(), 1);
}

// Another workstation changes (or deletes) the row between the read and the
// edit: the edit, and a delete, give the message and change nothing.
void DatasetTest::rowChangedByAnotherWorkstationIsNotOverwritten_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("after");
    QTest::newRow("edit of a changed row") << "update stock set saleamount=5" << false << "X|5|2026-03-01 10:00:00.250";
    QTest::newRow("edit of a deleted row") << "delete from stock" << false << "";
    QTest::newRow("delete of a changed row") << "update stock set medication='Y'" << true << "Y|1|2026-03-01 10:00:00.250";
}

void DatasetTest::rowChangedByAnotherWorkstationIsNotOverwritten()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, remove);
    QFETCH(QString, after);
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table stock (medication nvarchar(50), saleamount int, checked datetime, price float)");
    c.execute("insert into stock values ('X', 1, '2026-03-01 10:00:00.250', 0.1)");
    Dataset ds(c);
    ds.setSql("select * from stock");
    ds.open();
    // Unchanged, the row is found again by all its values, milliseconds and
    // a price that is no exact binary fraction included.
    ds.edit();
    ds.setValue("saleamount", 1);
    ds.post();

    auto other = EmbeddedDatabase::connect(db.path());
    other->execute(meanwhile);
    const QString rows = "select medication || '|' || saleamount || '|' || checked from stock";
    if (remove) {
        QVERIFY_THROWS_EXCEPTION(DbError, ds.remove());
    } else {
        ds.edit();
        ds.setValue("saleamount", 9);
        try {
            ds.post();
            QFAIL("the edit of a changed row passed");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("该记录已被其他工作站修改或删除，本次修改未保存。请刷新后重试。"));
        }
        QCOMPARE(ds.integer("saleamount"), 1);
    }
    QCOMPARE(c.scalar(rows).toString(), after);
}

// Three identical rows; the statement's second row is changed, then deleted,
// and exactly that row is touched each time.
void DatasetTest::rowsOfOneTableAreKeyed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("columns") << "select medication, saleamount from stock where medication='X'";
    QTest::newRow("alias") << "select s.saleamount from dbo.stock s where s.medication='X'";
    QTest::newRow("top, order by") << "select top 3 * from stock order by medication";
    QTest::newRow("computed column and star")
        << "select (saleamount-1) as rest, * from stock where  (saleamount is null or saleamount='1') ";
    QTest::newRow("temporary table") << "select * from #stock";
}

void DatasetTest::rowsOfOneTableAreKeyed()
{
    QFETCH(QString, sql);
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table stock (medication nvarchar(50), saleamount int)");
    for (int i = 0; i < 3; ++i)
        c.execute("insert into stock values ('X', 1)");
    c.execute("select * into #stock from stock");
    const QString table = sql.contains('#') ? "#stock" : "stock";
    Dataset ds(c);
    ds.setSql(sql);
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
    ds.next();
    ds.edit();
    ds.setValue("saleamount", 7);
    ds.post();
    QCOMPARE(c.query("select saleamount from " + table + " order by rowid").rows[1][0].toInt(), 7);
    ds.remove();
    const ResultSet rest = c.query("select saleamount from " + table + " order by rowid");
    QCOMPARE(rest.rows.size(), 2);
    QCOMPARE(rest.rows[0][0].toInt() + rest.rows[1][0].toInt(), 2);
}

void DatasetTest::statementsOverSeveralRowsSourcesAreReadOnly_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("two tables") << "select a.* from stock a, stock b where a.rowid = b.rowid";
    QTest::newRow("join") << "select a.* from stock a inner join stock b on a.rowid = b.rowid";
    QTest::newRow("distinct") << "select distinct medication, saleamount from stock";
    QTest::newRow("aggregate") << "select sum(saleamount) as s from stock";
    QTest::newRow("group by") << "select medication from stock group by medication";
    QTest::newRow("union") << "select medication from stock union select medication from stock";
    QTest::newRow("catalog view") << "select * from sysobjects where name='stock'";
}

void DatasetTest::statementsOverSeveralRowsSourcesAreReadOnly()
{
    QFETCH(QString, sql);
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table stock (medication nvarchar(50), saleamount int)");
    c.execute("insert into stock values ('X', 1)");
    Dataset ds(c);
    ds.setSql(sql);
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, ds.edit());
}

void DatasetTest::fieldTypesAreTsqlNames()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table t (name nvarchar(50), flag bit, price float, time datetime, id int IDENTITY not null)");
    Dataset ds(c);
    ds.setSql("select *, price*2 as doubled from t");
    ds.open();
    QCOMPARE(ds.fieldDeclType("name"), QString("nvarchar(50)"));
    QCOMPARE(ds.fieldDeclType("flag"), QString("bit"));
    QCOMPARE(ds.fieldDeclType("price"), QString("float"));
    QCOMPARE(ds.fieldDeclType("time"), QString("datetime"));
    QCOMPARE(ds.fieldDeclType("id"), QString("int"));
    QCOMPARE(ds.fieldDeclType("doubled"), QString());
}

// A field asked for before the statement changed is found after the reopen,
// in any letter case; texts repeated down a column, empty texts and nulls
// read back each as stored.
void DatasetTest::reopenReadsTheNewFieldsAndRepeatedTexts()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table t (status nvarchar(10), amount float)");
    const QVariant stored[] = {"已付", "已付", "", QVariant(), "", "已发", "已付"};
    for (int i = 0; i < 7; ++i)
        c.execute(QString("insert into t values (%1, %2)").arg(stored[i].isNull() ? "null" : "'" + stored[i].toString() + "'").arg(i));
    Dataset ds(c);
    ds.setSql("select amount from t order by amount");
    ds.open();
    QCOMPARE(ds.fieldIndex("STATUS"), -1);
    ds.setSql("select status, amount from t order by amount");
    ds.open();
    QCOMPARE(ds.fieldIndex("STATUS"), 0);
    QCOMPARE(ds.fieldIndex("Amount"), 1);
    QCOMPARE(ds.recordCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const QVariant v = ds.valueAt(i, "Status");
        QCOMPARE(v.isNull(), stored[i].isNull());
        QCOMPARE(v.toString(), stored[i].toString());
    }
}

// SQLite is opened without its own locking: a statement from a second thread
// is refused before it reaches the database.
void DatasetTest::connectionRefusesAnotherThread()
{
    TestDatabase db;
    Connection& c = db.connection();
    QString refused;
    std::unique_ptr<QThread> other(QThread::create([&] {
        try {
            c.query("select 1");
        } catch (const DbError& e) {
            refused = e.message();
        }
    }));
    other->start();
    QVERIFY(other->wait(10000));
    QVERIFY2(refused.contains("thread"), qPrintable(refused));
    QCOMPARE(c.scalar("select 1").toInt(), 1);
}

// A large result read in steps: the rows of a further statement join the
// open ones, calculated fields included, and the cursor stays.
namespace {

// 250 rows numbered 0..249: more than two blocks of a dataset's reads.
constexpr int kRows = 2 * Dataset::kBlockRows + 50;

void numberedStock(Connection& c)
{
    c.execute("create table stock (medication nvarchar(50), saleamount int)");
    Connection::Transaction t(c);
    for (int i = 0; i < kRows; ++i)
        c.execute(QStringLiteral("insert into stock values ('D%1', %1)").arg(i));
    t.commit();
}

} // namespace

// Opening reads the first block; further rows join behind the others with
// their calculated fields, the current row staying; moving past the rows
// read, locating and counting read on.
void DatasetTest::furtherRowsAreAppendedBehindTheCursor()
{
    TestDatabase db;
    Connection& c = db.connection();
    numberedStock(c);
    Dataset ds(c);
    ds.setSql("select * from stock order by saleamount");
    ds.setCalculatedFields({"twice"}, [](Dataset::Row& row) { row.setValue("twice", row.value("saleamount").toInt() * 2); });
    ds.open();
    QCOMPARE(ds.rowsRead(), Dataset::kBlockRows);
    QVERIFY(ds.canFetchMore());
    QVERIFY(!ds.valueAt(Dataset::kBlockRows, "saleamount").isValid());

    ds.setRecNo(1);
    QSignalSpy about(&ds, &Dataset::rowsAboutToBeAppended);
    QSignalSpy moved(&ds, &Dataset::currentChanged);
    QCOMPARE(ds.fetchMore(30), 30);
    QCOMPARE(about.size(), 1);
    QCOMPARE(about.first(), (QVariantList{Dataset::kBlockRows, Dataset::kBlockRows + 29}));
    QCOMPARE(moved.size(), 0);
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.valueAt(Dataset::kBlockRows + 29, "medication").toString(), QStringLiteral("D129"));
    QCOMPARE(ds.valueAt(Dataset::kBlockRows + 29, "twice").toInt(), 258);

    // next() past the rows read reads on.
    ds.setRecNo(ds.rowsRead() - 1);
    ds.next();
    QCOMPARE(ds.recNo(), 130);
    QVERIFY(!ds.eof());
    QCOMPARE(ds.integer("twice"), 260);
    // locate finds a row not read yet.
    QVERIFY(ds.locate({{"medication", "D240"}}));
    QCOMPARE(ds.recNo(), 240);
    QVERIFY(!ds.locate({{"medication", "D999"}}));
    QCOMPARE(ds.recNo(), 240);
    QCOMPARE(ds.recordCount(), kRows);
    QVERIFY(!ds.canFetchMore());
    QCOMPARE(ds.fetchMore(), 0);
    ds.last();
    QCOMPARE(ds.integer("twice"), 2 * (kRows - 1));

    // A reopen drops what was left unread of the last statement.
    ds.open();
    QCOMPARE(ds.rowsRead(), Dataset::kBlockRows);
    ds.last();
    QCOMPARE(ds.recNo(), kRows - 1);
}

// However the rows arrive (the grid's blocks, uneven steps, the rest held
// in memory for a write), every row holds what one whole read gives it: its
// values, its calculated fields, and the key an edit of it is written by.
void DatasetTest::rowsReadInStepsEqualOneWholeRead_data()
{
    QTest::addColumn<int>("step"); // rows per fetchMore; 0: a write reads the rest first
    QTest::newRow("the grid's blocks") << Dataset::kBlockRows;
    QTest::newRow("uneven steps") << 37;
    QTest::newRow("row by row") << 1;
    QTest::newRow("the rest held for a write") << 0;
}

void DatasetTest::rowsReadInStepsEqualOneWholeRead()
{
    QFETCH(int, step);
    TestDatabase db;
    Connection& c = db.connection();
    numberedStock(c);
    c.execute("create table log (n int)");
    const auto calculated = [](Dataset& ds) {
        ds.setSql("select * from stock order by medication desc");
        ds.setCalculatedFields({"twice", "label"}, [](Dataset::Row& row) {
            row.setValue("twice", row.value("saleamount").toInt() * 2);
            row.setValue("label", row.value("medication").toString() + QLatin1Char('#') + QString::number(row.index()));
        });
    };
    Dataset whole(c);
    calculated(whole);
    whole.open();
    whole.fetchAll();
    QCOMPARE(whole.rowsRead(), kRows);

    Dataset stepped(c);
    calculated(stepped);
    stepped.open();
    if (step == 0)
        c.execute("insert into log values (1)");
    while (stepped.canFetchMore())
        QVERIFY(stepped.fetchMore(step == 0 ? Dataset::kBlockRows : step) > 0);
    QCOMPARE(stepped.rowsRead(), kRows);
    QCOMPARE(stepped.fieldNames(), whole.fieldNames());
    for (int r = 0; r < kRows; ++r)
        for (int f = 0; f < whole.fieldNames().size(); ++f)
            QCOMPARE(stepped.valueAt(r, f), whole.valueAt(r, f));

    // The last row read is written by its own key.
    stepped.last();
    const QString medication = stepped.text("medication");
    stepped.edit();
    stepped.setValue("saleamount", 1000);
    stepped.post();
    QCOMPARE(c.scalar("select count(*) from stock where saleamount = 1000").toInt(), 1);
    QCOMPARE(c.scalar("select medication from stock where saleamount = 1000").toString(), medication);
    QCOMPARE(stepped.integer("twice"), 2000);
}

// While a dataset still has rows to read, the connection sends other
// statements. A write, and a read once the event loop has run, read the
// rest of the dataset first: the write would otherwise fail on the old
// snapshot the open statement holds ("database is locked"), and a refresh
// would not see another workstation's new rows. A read in the handler that
// opened the dataset (its detail, its total) reads beside it, on the same
// snapshot, so a total matches the rows.
void DatasetTest::otherStatementsBesideRowsLeftToRead_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("afterEventLoop");
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("a write") << "insert into log values (1)" << true << false << false;
    QTest::newRow("a procedure's transaction") << "" << true << false << false;
    QTest::newRow("a refresh after the event loop ran") << "select count(*) from stock" << false << true << false;
    QTest::newRow("a total in the same handler") << "select count(*) from stock" << false << false << true;
}

void DatasetTest::otherStatementsBesideRowsLeftToRead()
{
    QFETCH(QString, statement);
    QFETCH(bool, write);
    QFETCH(bool, afterEventLoop);
    QFETCH(bool, leftOpen);
    TestDatabase db;
    Connection& c = db.connection();
    numberedStock(c);
    c.execute("create table log (n int)");
    Dataset ds(c);
    ds.setSql("select * from stock order by saleamount");
    ds.open();
    QVERIFY(ds.canFetchMore());

    // Another workstation adds a row after the statement began.
    auto other = EmbeddedDatabase::connect(db.path());
    other->execute("insert into stock values ('new', 999)");
    if (afterEventLoop)
        QCoreApplication::processEvents();

    if (statement.isEmpty()) {
        Connection::Transaction t(c);
        c.execute("insert into log values (2)");
        t.commit();
    } else if (write) {
        c.execute(statement);
    } else {
        QCOMPARE(c.scalar(statement).toInt(), leftOpen ? kRows : kRows + 1);
    }
    if (write) // the write took effect at once for every workstation
        QCOMPARE(other->scalar("select count(*) from log").toInt(), 1);
    QCOMPARE(ds.rowsRead(), Dataset::kBlockRows);
    QVERIFY(ds.canFetchMore());
    // The dataset's rows are those of its statement, whole and in order.
    QCOMPARE(ds.recordCount(), kRows);
    for (int r = 0; r < kRows; ++r)
        QCOMPARE(ds.valueAt(r, "saleamount").toInt(), r);
    // Once the rest is read nothing holds the old snapshot.
    QCOMPARE(c.scalar("select count(*) from stock").toInt(), kRows + 1);
}

// Parameters named like the master's Chinese column titles follow its row.
void DatasetTest::detailFollowsAMasterByChineseNames()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table head (serialnumber nvarchar(10))");
    c.execute("create table line (serialnumber nvarchar(10), medication nvarchar(20))");
    c.execute("insert into head values ('S1')");
    c.execute("insert into head values ('S2')");
    c.execute("insert into line values ('S2', 'X')");
    Dataset master(c), detail(c);
    master.setSql("select serialnumber as '流水号' from head order by serialnumber");
    detail.setSql("select medication from line where serialnumber=:流水号");
    detail.setMaster(&master);
    master.open();
    QVERIFY(detail.isEmpty());
    master.next();
    QCOMPARE(detail.recordCount(), 1);
}

QTEST_GUILESS_MAIN(DatasetTest)
#include "test_dataset.moc"
