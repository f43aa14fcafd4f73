#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Drives the built qinglan-sql tool (its path comes from CTest in QINGLAN_SQL).

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run sqlTool(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("QINGLAN_SQL"), args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(60000))
        qFatal("qinglan-sql did not finish");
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
    void commandLineMistakes_data();
    void commandLineMistakes();

private:
    QTemporaryDir dir_;
};

void QinglanSqlTest::initTestCase()
{
    QVERIFY2(QFileInfo(qEnvironmentVariable("QINGLAN_SQL")).isExecutable(), "QINGLAN_SQL names no program");
}

void QinglanSqlTest::initCreatesAndRefusesOverwrite()
{
    const QString file = dir_.filePath("init.db");
    Run r = sqlTool({"--init", "schema", "--database", file});
    QCOMPARE(r.exitCode, 0);
    r = sqlTool({"--database", file, "select name from sysobjects where name='queryset' and type='U'"});
    QCOMPARE(r.out, QString("name\nqueryset\n"));

    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    r = sqlTool({"--init", "demo", "--database", file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("already exists"), qPrintable(r.err));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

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
    const Run r = sqlTool({"--database", file, "-"}, script);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString("name\n中\ngo\n"));
}

void QinglanSqlTest::firstFailureStops()
{
    const QString file = dir_.filePath("fail.db");
    QCOMPARE(sqlTool({"--init", "schema", "--database", file}).exitCode, 0);
    Run r = sqlTool({"--database", file, "create table t (n int)", "insert into t values (1)", "Exec NoSuchProc 1,'x'",
                     "insert into t values (2)"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QString("Could not find stored procedure 'NoSuchProc'.\n"));
    r = sqlTool({"--database", file, "select n from t"});
    QCOMPARE(r.out, QString("n\n1\n"));
}

void QinglanSqlTest::commandLineMistakes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("no database") << QStringList{"select 1"} << 2;
    QTest::newRow("no statement") << QStringList{"--database", "x.db"} << 2;
    QTest::newRow("unknown init") << QStringList{"--init", "full", "--database", "x.db"} << 2;
    QTest::newRow("unknown option") << QStringList{"--verbose", "--database", "x.db", "select 1"} << 2;
    QTest::newRow("missing file") << QStringList{"--database", "missing.db", "select 1"} << 1;
}

void QinglanSqlTest::commandLineMistakes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    for (QString& a : args)
        if (a.endsWith(".db"))
            a = dir_.filePath(a);
    const Run r = sqlTool(args);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0)
        QVERIFY(r.out.contains("--init schema|demo --database FILE"));
    else
        QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFile::exists(dir_.filePath("missing.db")));
}

QTEST_GUILESS_MAIN(QinglanSqlTest)
#include "test_qinglan_sql.moc"
