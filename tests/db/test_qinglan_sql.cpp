/*
 * Runs the qinglan-sql command-line program as a child process and checks its exit codes, standard
 * output and standard error. sqlTool starts the program named by the QINGLAN_SQL environment
 * variable, can feed bytes to its standard input and an environment of its own, and returns both
 * output streams decoded as UTF-8. Every slot writes its databases and settings file into the one
 * QTemporaryDir the test object owns, and most first run "--init schema" on a fresh file because
 * the later statements need those tables. Output is compared literally: a header line for each
 * result set, tab-separated columns, and NULL for a missing value.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Drives the built qinglan-sql tool (its path comes from CTest in QINGLAN_SQL).

namespace {

// The outcome of one run. exitCode stays -1 when the program did not exit normally, so a crash
// never matches an expected 0, 1 or 2.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The defaults pass nothing extra: a null input leaves standard input alone, and an empty
// environment leaves the child with this process's environment.
Run sqlTool(const QStringList& args, const QByteArray& input = {}, const QProcessEnvironment& env = {})
{
    QProcess p;
    // Only an environment that holds variables replaces the inherited one.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QINGLAN_SQL"), args);
    // Closing the write channel gives the tool the end of its input, which is how a script read
    // from "-" ends; without it the tool would wait for more text until the minute below ran out.
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    // One minute at most; a hang stops the whole test program through qFatal rather than failing
    // only this slot.
    if (!p.waitForFinished(60000))
        qFatal("qinglan-sql did not finish");
    // A crash or kill reports -1 rather than an exit code that means nothing; both streams are
    // decoded as UTF-8 so that Chinese text compares as a QString.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class QinglanSqlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initCreatesAndRefusesOverwrite();
    void argumentsRunInOrderOnOneConnection();
    void standardInputSplitAtGo();
    void firstFailureStops();
    void oneStatementPerArgument();
    void commandLineMistakes_data();
    void commandLineMistakes();
    void helpExplainsTheServerOptions();
    void unreachableServerIsNamedWithoutThePassword();
    void schemaScriptMakesEveryTable();

private:
    QTemporaryDir dir_;
};

// Stops the case with a plain message when the program's path is missing, instead of every slot
// failing to start it.
void QinglanSqlTest::initTestCase()
{
    QVERIFY2(QFileInfo(qEnvironmentVariable("QINGLAN_SQL")).isExecutable(), "QINGLAN_SQL names no program");
}

void QinglanSqlTest::initCreatesAndRefusesOverwrite()
{
    const QString file = dir_.filePath("init.db");
    Run r = sqlTool({"--init", "schema", "--database", file});
    QCOMPARE(r.exitCode, 0);
    // A SQL Server catalog name is asked of the embedded file; the answer is one header line and
    // one row.
    r = sqlTool({"--database", file, "select name from sysobjects where name='queryset' and type='U'"});
    QCOMPARE(r.out, QString("name\nqueryset\n"));

    // The file's bytes before the second --init, so the refusal can be shown to have left it
    // unchanged byte for byte.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    r = sqlTool({"--init", "demo", "--database", file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("already exists"), qPrintable(r.err));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// All arguments share one connection: the fourth one makes the temporary table #t and the sixth
// reads it, which a fresh connection per argument would not find.
void QinglanSqlTest::argumentsRunInOrderOnOneConnection()
{
    const QString file = dir_.filePath("args.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    const Run r = sqlTool({"--database", file, "create table t (name nvarchar(10), n float, k int, d datetime)",
                           "insert into t values ('a', 9.0, 1, '2026-1-5')", "insert into t (name, n) values ('b', 2.5)",
                           "select top 1 * into #t from t order by name desc",
                           "select name, n, k, d from t order by name", "select * from #t", "select * from t where 1=0",
                           "update t set k = 2"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // The first select prints its header and both rows: 9.0 prints as 9, the columns the second
    // insert left out print NULL, and the short date text comes back zero-padded with a midnight
    // time. The select from #t repeats the header with the single 'b' row (top 1 by name
    // descending), the empty select still prints its header, and the update prints nothing.
    QCOMPARE(r.out, QString("name\tn\tk\td\n"
                            "a\t9\t1\t2026-01-05 00:00:00\n"
                            "b\t2.5\tNULL\tNULL\n"
                            "name\tn\tk\td\n"
                            "b\t2.5\tNULL\tNULL\n"
                            "name\tn\tk\td\n"));
}

void QinglanSqlTest::standardInputSplitAtGo()
{
    const QString file = dir_.filePath("stdin.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    // A line holding only "go", in any letter case, with surrounding spaces or a CRLF ending, ends
    // a batch; the two GO lines with only a blank line between them must not yield a failing empty
    // batch, and the 'go' inside the insert's text is data, not a separator.
    const QByteArray script = "create table t (name nvarchar(10))\n"
                              "GO\n"
                              "insert into t values ('go')\n"
                              "  go  \n"
                              "insert into t values ('中')\r\n"
                              "Go\r\n"
                              "\n"
                              "GO\n"
                              "select name\n"
                              "from t order by name desc\n";
    // "-" makes the tool read its statements from standard input.
    const Run r = sqlTool({"--database", file, "-"}, script);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // The descending order puts '中' before 'go'.
    QCOMPARE(r.out, QString("name\n中\ngo\n"));
}

void QinglanSqlTest::firstFailureStops()
{
    const QString file = dir_.filePath("fail.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    // The third argument names a procedure that does not exist, so the fourth is never run.
    Run r = sqlTool({"--database", file, "create table t (n int)", "insert into t values (1)", "Exec NoSuchProc 1,'x'",
                     "insert into t values (2)"});
    QCOMPARE(r.exitCode, 1);
    // Standard error carries the server's message alone, ended by one newline.
    QCOMPARE(r.err, QString("Could not find stored procedure 'NoSuchProc'.\n"));
    // A second run shows the statements before the failure stay in effect: only the first insert's
    // row is there.
    r = sqlTool({"--database", file, "select n from t"});
    QCOMPARE(r.out, QString("n\n1\n"));
}

// An argument is one statement: a second one after a ';' is refused before
// anything runs, also when an earlier argument is sound.
void QinglanSqlTest::oneStatementPerArgument()
{
    const QString file = dir_.filePath("one.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    // A lone ';' at the end still counts as one statement, so this insert is accepted.
    QCOMPARE(sqlTool({"--database", file, "insert into caozuo (name) values ('甲');"}).exitCode, 0);

    const Run r = sqlTool({"--database", file, "insert into caozuo (name) values ('乙')",
                           "select count(*) as n from caozuo; drop table caozuo"});
    // Exit code 2 marks a refused command line, and nothing reaches standard output, so not even
    // the sound first argument ran.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith("qinglan-sql: each argument is one statement; \"select count(*) as n from caozuo; drop "
                              "table caozuo\" holds 2 statements"),
             qPrintable(r.err));
    // A ';' inside a text or a comment, or at the end, is no second statement.
    const Run after = sqlTool({"--database", file, "select count(*) as n from caozuo where name <> 'a;b' -- x; y\n;"});
    // The count of 1 is the first insert's row alone, so the '乙' insert of the refused run never
    // happened; the ';' inside 'a;b', the one in the "-- x; y" comment and the trailing one on its
    // own line are not taken for second statements.
    QCOMPARE(after.err, QString());
    QCOMPARE(after.out, QString("n\n1\n"));
}

void QinglanSqlTest::commandLineMistakes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Exit 0 only for --help, 1 when a well-formed command fails while running (the missing file),
    // and 2 for every command line the tool refuses.
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("no database") << QStringList{"select 1"} << 2;
    QTest::newRow("no statement") << QStringList{"--database", "x.db"} << 2;
    QTest::newRow("unknown init") << QStringList{"--init", "full", "--database", "x.db"} << 2;
    QTest::newRow("unknown option") << QStringList{"--verbose", "--database", "x.db", "select 1"} << 2;
    QTest::newRow("missing file") << QStringList{"--database", "missing.db", "select 1"} << 1;
    QTest::newRow("password on the command line") << QStringList{"--server", "db", "--password", "x", "select 1"} << 2;
    QTest::newRow("install on an embedded file") << QStringList{"--database", "x.db", "--install-procedures"} << 2;
    QTest::newRow("replace without install") << QStringList{"--server", "db", "--replace", "select 1"} << 2;
    QTest::newRow("file and server") << QStringList{"--database", "x.db", "--server", "db", "select 1"} << 2;
    QTest::newRow("two tasks") << QStringList{"--server", "db", "--install-procedures", "select 1"} << 2;
    QTest::newRow("bad port") << QStringList{"--server", "db", "--port", "http", "--install-procedures"} << 2;
    QTest::newRow("unknown script") << QStringList{"--script", "data"} << 2;
}

void QinglanSqlTest::commandLineMistakes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    // Relative ".db" names are moved into the temporary directory, so no row writes into the
    // working directory.
    for (QString& a : args)
        if (a.endsWith(".db"))
            a = dir_.filePath(a);
    const Run r = sqlTool(args);
    QCOMPARE(r.exitCode, exitCode);
    // Success means the help text on standard output; every refusal must say why on standard
    // error.
    if (exitCode == 0)
        QVERIFY(r.out.contains("DATABASE --init schema|demo"));
    else
        QVERIFY(!r.err.isEmpty());
    // Asking for a file that does not exist must not create it, and no other row may create it
    // either.
    QVERIFY(!QFile::exists(dir_.filePath("missing.db")));
}

void QinglanSqlTest::helpExplainsTheServerOptions()
{
    const Run r = sqlTool({"--help"});
    QCOMPARE(r.exitCode, 0);
    // Each text must appear in the help output; the failure message names the text that is absent.
    for (const char* text : {"--install-procedures [--replace]", "--settings FILE", "--server HOST", "--port PORT",
                             "QINGLAN_MSSQL_PASSWORD", "never from the command line", "GO"})
        QVERIFY2(r.out.contains(text), text);
}

void QinglanSqlTest::unreachableServerIsNamedWithoutThePassword()
{
    // Nothing listens on port 1; the password comes from the environment,
    // the server from the settings file, the port from the command line.
    const QString settings = dir_.filePath("pharmacy.ini");
    {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The settings file names the server and port 1433; the "--port 1" on the command line
        // must win, as the expected message shows port 1.
        f.write("[mssql]\nserver=127.0.0.1\nport=1433\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the server and port can come only from the settings file and the
    // command line.
    env.remove("QINGLAN_MSSQL_SERVER");
    env.remove("QINGLAN_MSSQL_PORT");
    env.insert("QINGLAN_MSSQL_PASSWORD", "Secret-Pw-42");
    // Three ways in: settings file with the procedure install, server option with install and
    // --replace, and settings file with a query; each must fail with exit code 1, print nothing on
    // standard output and name the host and port 1.
    for (const QStringList& args : {QStringList{"--settings", settings, "--port", "1", "--install-procedures"},
                                    QStringList{"--server", "127.0.0.1", "--port", "1", "--install-procedures", "--replace"},
                                    QStringList{"--settings", settings, "--port", "1", "select 1"}}) {
        const Run r = sqlTool(args, {}, env);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith("Cannot connect to SQL Server 127.0.0.1, port 1 "), qPrintable(r.err));
        // The password taken from the environment must not appear in the error.
        QVERIFY(!r.err.contains("Secret-Pw-42"));
    }
}

void QinglanSqlTest::schemaScriptMakesEveryTable()
{
    // The script for a new SQL Server database makes the tables an embedded
    // --init makes, one statement a batch.
    const Run script = sqlTool({"--script", "schema"});
    QCOMPARE(script.exitCode, 0);
    const QString file = dir_.filePath("tables.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    const Run tables = sqlTool({"--database", file, "select name from sysobjects where type='U' order by name"});
    // Drops empty lines and the "name" header line, leaving one table name per entry.
    const QStringList names = tables.out.split('\n', Qt::SkipEmptyParts).mid(1);
    // Keeps an empty or broken listing from passing the loop below without checking anything.
    QVERIFY(names.size() > 30);
    for (const QString& table : names)
        QVERIFY2(script.out.contains("create table " + table + " ("), qPrintable(table));
    // Every GO line follows a line ending in ';', so each batch holds one terminated statement.
    QCOMPARE(script.out.count("\nGO\n"), script.out.count(";\nGO\n"));
}

QTEST_GUILESS_MAIN(QinglanSqlTest)
#include "test_qinglan_sql.moc"
