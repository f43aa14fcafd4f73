#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/mssql/MssqlBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The SQL Server backend's own ODBC code, run through a real driver manager
// (unixODBC) and a real driver: Debian's SQLite ODBC driver (libsqliteodbc),
// named by the path of its library so that nothing is registered in
// odbcinst.ini. What it exercises does not depend on the server's dialect:
// connecting, handles, text, NULLs, dates, numbers, row counts, transactions,
// parameters written into the text, and errors. Where the backend sends
// T-SQL only a server understands (the rollback's "if @@trancount > 0"), the
// test keeps that text and says so.

namespace {

QString sqliteDriver()
{
    const QString configured = qEnvironmentVariable("QINGLAN_ODBC_SQLITE_DRIVER");
    if (!configured.isEmpty())
        return configured;
    for (const QString& dir : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs))
        if (const QString so = QStringLiteral("/usr/lib/%1/odbc/libsqlite3odbc.so").arg(dir); QFile::exists(so))
            return so;
    return {};
}

// Open files and mapped libraries of this process.
QStringList openFiles()
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        files << QFile::symLinkTarget(fds.filePath(fd));
    return files;
}

} // namespace

class OdbcTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectsAndFreesItsHandles();
    void refusedConnectionNamesWhereWithoutThePassword();
    void textBothWays_data();
    void textBothWays();
    void charactersBeyondTheBasicPlaneRead();
    void nullsNumbersAndDates();
    void rowsChanged();
    void transactionCommittedAndRolledBack();
    void parametersWrittenIntoTheText();
    void statementErrorCarriesTheDriversText();

private:
    MssqlSettings settings(const QString& file) const;
    std::unique_ptr<Connection> open(const QString& file) const;
    QTemporaryDir dir_;
    QString driver_;
};

MssqlSettings OdbcTest::settings(const QString& file) const
{
    MssqlSettings s;
    s.driver = driver_;
    s.server = QStringLiteral("localhost"); // the SQLite driver needs none; the backend requires one
    s.database = dir_.filePath(file);
    s.password = QStringLiteral("Pw-odbc-7731");
    return s;
}

std::unique_ptr<Connection> OdbcTest::open(const QString& file) const
{
    return std::make_unique<Connection>(openMssql(settings(file)));
}

void OdbcTest::initTestCase()
{
    driver_ = sqliteDriver();
    QVERIFY2(!driver_.isEmpty(), "the SQLite ODBC driver is not installed: apt-get install libsqliteodbc "
                                 "(scripts/build.sh installs it)");
    QVERIFY(dir_.isValid());
}

void OdbcTest::connectsAndFreesItsHandles()
{
    const QString file = dir_.filePath(QStringLiteral("handles.db"));
    const qsizetype filesBefore = openFiles().size();
    for (int round = 0; round < 20; ++round) {
        auto c = open(QStringLiteral("handles.db"));
        QCOMPARE(c->backend().kind(), QStringLiteral("mssql"));
        QCOMPARE(c->scalar(QStringLiteral("select 1 + 1")).toLongLong(), 2);
        QVERIFY(openFiles().contains(file));
    }
    // Destroying the connection disconnects and frees its handles: the
    // driver has closed the file, and twenty connections left nothing open.
    QVERIFY2(!openFiles().contains(file), qPrintable(openFiles().join(QLatin1Char('\n'))));
    QCOMPARE(openFiles().size(), filesBefore);
}

void OdbcTest::refusedConnectionNamesWhereWithoutThePassword()
{
    const qsizetype filesBefore = openFiles().size();
    MssqlSettings refused = settings(QStringLiteral("no-such-folder/x.db"));
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            openMssql(refused);
            QFAIL("the driver opened a file in a folder that does not exist");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot connect to SQL Server localhost, port 1433 (database %1, "
                                                           "user sa, ODBC driver %2):\n")
                                                .arg(refused.database, driver_)),
                     qPrintable(e.message()));
            QVERIFY(e.message().size() > e.message().indexOf(QLatin1Char('\n')) + 1); // the driver's own words
            QVERIFY(!e.message().contains(refused.password));
        }
    }
    QCOMPARE(openFiles().size(), filesBefore);

    MssqlSettings noDriver = settings(QStringLiteral("x.db"));
    noDriver.driver = dir_.filePath(QStringLiteral("missing-driver.so"));
    try {
        openMssql(noDriver);
        QFAIL("connected through a driver that does not exist");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("missing-driver.so")), qPrintable(e.message()));
        QVERIFY(!e.message().contains(noDriver.password));
    }
}

void OdbcTest::textBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << QStringLiteral("青岚药房 阿莫西林胶囊（0.25g×24粒）");
    QTest::newRow("accents") << QStringLiteral("½ é ü");
    QTest::newRow("quote") << QStringLiteral("孙晓梅's 'x'");
    QTest::newRow("empty") << QString(QLatin1String(""));
    // Longer than the backend's read buffer: read back in pieces.
    QTest::newRow("5,000 characters") << QStringLiteral("药").repeated(4999) + QLatin1Char('.');
}

void OdbcTest::textBothWays()
{
    QFETCH(QString, text);
    auto c = open(QStringLiteral("text.db"));
    c->execute(QStringLiteral("create table if not exists [药品] (id int, [名称] nvarchar(50))"));
    c->execute(QStringLiteral("delete from [药品]"));
    c->execute(QStringLiteral("insert into [药品] (id, [名称]) values (1, %1)").arg(Sql::literal(text)));
    const ResultSet rs = c->query(QStringLiteral("select [名称], length([名称]) as n from [药品] where [名称] = %1")
                                      .arg(Sql::literal(text)));
    QCOMPARE(rs.columns.value(0).name, QStringLiteral("名称"));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), text);
    QCOMPARE(rs.rows[0][1].toLongLong(), text.toUcs4().size());
}

void OdbcTest::charactersBeyondTheBasicPlaneRead()
{
    // Rare characters of patients' names (CJK Extension B) come from the
    // driver as surrogate pairs. They are made inside the database: the
    // SQLite driver's own conversion of statement text does not carry them
    // (it refuses the statement), which FreeTDS does.
    auto c = open(QStringLiteral("text.db"));
    QCOMPARE(c->scalar(QStringLiteral("select char(131072, 173733, 38738)")).toString(), QStringLiteral("𠀀𪚥青"));
}

void OdbcTest::nullsNumbersAndDates()
{
    auto c = open(QStringLiteral("values.db"));
    c->execute(QStringLiteral("create table v (n int, big bigint, f float, d decimal(10,2), t datetime, s nvarchar(10))"));
    c->execute(QStringLiteral("insert into v values (-2147483648, 9007199254740993, 0.1, 12.35, "
                              "'2026-12-14 08:30:15.123', 'x')"));
    c->execute(QStringLiteral("insert into v values (null, null, null, null, null, null)"));
    c->execute(QStringLiteral("insert into v values (0, 0, -1e300, 0, '2026-02-28 23:59:59', '')"));
    const ResultSet rs = c->query(QStringLiteral("select n, big, f, d, t, s from v order by rowid"));
    QCOMPARE(rs.rows.size(), 3);
    const auto& first = rs.rows[0];
    QCOMPARE(first[0].typeId(), QMetaType::LongLong);
    QCOMPARE(first[0].toLongLong(), -2147483648LL);
    QCOMPARE(first[1].toLongLong(), 9007199254740993LL);
    QCOMPARE(first[2].typeId(), QMetaType::Double);
    QCOMPARE(first[2].toDouble(), 0.1);
    QCOMPARE(first[3].toDouble(), 12.35);
    QCOMPARE(first[4].toDateTime(), QDateTime(QDate(2026, 12, 14), QTime(8, 30, 15, 123)));
    QCOMPARE(first[5].toString(), QStringLiteral("x"));
    for (const QVariant& v : rs.rows[1])
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    const auto& third = rs.rows[2];
    QCOMPARE(third[2].toDouble(), -1e300);
    QCOMPARE(third[4].toDateTime(), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    QVERIFY(!third[5].isNull());
    QCOMPARE(third[5].toString(), QString());
    QCOMPARE(rs.columns[4].declType, QStringLiteral("datetime"));
}

void OdbcTest::rowsChanged()
{
    auto c = open(QStringLiteral("rows.db"));
    c->execute(QStringLiteral("create table r (id int, status nvarchar(10))"));
    QCOMPARE(c->execute(QStringLiteral("insert into r values (1, '已付'), (2, '已付'), (3, '已发')")), 3);
    QCOMPARE(c->execute(QStringLiteral("update r set status = '已发' where status = '已付'")), 2);
    QCOMPARE(c->execute(QStringLiteral("update r set status = '已退' where id = 99")), 0);
    QCOMPARE(c->execute(QStringLiteral("delete from r")), 3);
}

void OdbcTest::transactionCommittedAndRolledBack()
{
    auto c = open(QStringLiteral("transactions.db"));
    c->execute(QStringLiteral("create table ledger (id int, text nvarchar(20))"));
    QStringList sent;
    connect(c.get(), &Connection::statementSent, this, [&sent](const QString& s) { sent << s; });
    {
        Connection::Transaction outer(*c);
        c->execute(QStringLiteral("insert into ledger values (1, '发药')"));
        {
            Connection::Transaction inner(*c); // joins the outer one
            c->execute(QStringLiteral("insert into ledger values (2, '退药')"));
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(sent, QStringList({"begin transaction", "insert into ledger values (1, '发药')",
                                "insert into ledger values (2, '退药')", "commit transaction"}));
    // Committed: a second connection sees both rows.
    QCOMPARE(open(QStringLiteral("transactions.db"))->scalar(QStringLiteral("select count(*) from ledger")).toLongLong(), 2);

    // Rolled back: the scope is left by an error. The backend sends
    // "if @@trancount > 0 rollback transaction" (a server may already have
    // rolled back under XACT_ABORT); SQLite does not know that T-SQL and
    // refuses it (the refusal is swallowed so that the first error is the
    // one shown), so the transaction is still open here and the test sends
    // the rollback the server would carry out.
    try {
        Connection::Transaction t(*c);
        c->execute(QStringLiteral("insert into ledger values (3, '报损')"));
        c->execute(QStringLiteral("insert into no_such_table values (1)"));
        t.commit();
        QFAIL("a statement on a missing table went through");
    } catch (const DbError&) {
    }
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from ledger")).toLongLong(), 3); // still in the transaction
    c->backend().execute(QStringLiteral("rollback transaction"), Connection::kStatementTimeout);
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from ledger")).toLongLong(), 2);
    QCOMPARE(open(QStringLiteral("transactions.db"))->scalar(QStringLiteral("select count(*) from ledger")).toLongLong(), 2);
}

void OdbcTest::parametersWrittenIntoTheText()
{
    // The backend binds no ODBC parameters: a dataset's ":name" parameters
    // are written into the statement as literals through the one quoting
    // function, so a value with quotes reaches the driver as data.
    auto c = open(QStringLiteral("params.db"));
    c->execute(QStringLiteral("create table caozuo (code nvarchar(10), name nvarchar(16), degree nvarchar(10))"));
    c->execute(QStringLiteral("insert into caozuo values ('001', '孙晓梅', '药剂师'), ('002', 'O''Brien 吴', '药剂师')"));
    Dataset ds(*c);
    ds.setSql(QStringLiteral("select code, name from caozuo where name = :name and degree = :degree"));
    ds.setParam(QStringLiteral("name"), QStringLiteral("O'Brien 吴"));
    ds.setParam(QStringLiteral("degree"), QStringLiteral("药剂师"));
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(QStringLiteral("code")), QStringLiteral("002"));
    ds.setParam(QStringLiteral("name"), QStringLiteral("' or '1'='1"));
    ds.requery();
    QCOMPARE(ds.recordCount(), 0);
}

void OdbcTest::statementErrorCarriesTheDriversText()
{
    auto c = open(QStringLiteral("errors.db"));
    try {
        c->query(QStringLiteral("select medication from xiyaofang"));
        QFAIL("a missing table was read");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("no such table: xiyaofang")), qPrintable(e.message()));
    }
    // The connection stays usable after the error.
    QCOMPARE(c->scalar(QStringLiteral("select 'ok'")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(OdbcTest)
#include "test_odbc.moc"
