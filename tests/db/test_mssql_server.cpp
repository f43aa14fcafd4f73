/*
 * Runs the command-line tool named by QINGLAN_SQL as a child process against a live SQL Server. It
 * installs the procedures three times: once as it finds the server, once more to see every step
 * skipped, and once with --replace so that every body compiles. Then it queries sysobjects for
 * each called procedure. It finishes by sending calls that the procedure bodies must refuse,
 * checking the exit code and the message on stderr; initTestCase skips everything when no server
 * is named.
 */
#include <QProcess>
#include <QtTest>

// Against a real SQL Server: only when QINGLAN_MSSQL_SERVER names one (with
// QINGLAN_MSSQL_PASSWORD, and QINGLAN_MSSQL_PORT when not 1433). It must be a
// scratch server: the test replaces the pharmacy's procedures in its database
// 2mydatabase. It writes no rows: the calls it makes are refused.

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits at most 600000 ms, ten minutes, and aborts the whole run after that; a crash gives exit
// code -1, and stdout and stderr are kept apart.
Run sqlTool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("QINGLAN_SQL"), args);
    if (!p.waitForFinished(600000))
        qFatal("qinglan-sql did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The same called procedures as in the scripts test.
const QStringList kCalled = {"ZHYFAYAO", "ZHYFAYAOFG", "MZHFAYAO", "MZHFAYAOFG", "MZHTuiYao", "MZHTuiYaoFG",
                             "YPHeDui", "WCHeDui", "BSTuiKu", "BSTuiKuFG", "AllDraw", "QYXinJiLu", "YPTaiZhang"};

} // namespace

class MssqlServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installCreatesSkipsAndReplaces();
    void bodiesRefuseOnTheServer_data();
    void bodiesRefuseOnTheServer();
};

void MssqlServerTest::initTestCase()
{
    // QSKIP in initTestCase skips every test function in this class.
    if (qEnvironmentVariable("QINGLAN_MSSQL_SERVER").isEmpty())
        QSKIP("QINGLAN_MSSQL_SERVER is not set: no SQL Server to send the scripts to");
}

void MssqlServerTest::installCreatesSkipsAndReplaces()
{
    Run r = sqlTool({"--install-procedures"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The first run may create or skip, depending on what the server already holds.
    const QStringList first = r.out.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : first)
        QVERIFY2(line.startsWith("created ") || line.startsWith("skipped "), qPrintable(line));

    r = sqlTool({"--install-procedures"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList second = r.out.split('\n', Qt::SkipEmptyParts);
    // Each run prints one line per procedure step, so the counts match.
    QCOMPARE(second.size(), first.size());
    for (const QString& line : second)
        QVERIFY2(line.startsWith("skipped ") && line.endsWith("(--replace replaces it)"), qPrintable(line));

    // Every body compiles on the server.
    r = sqlTool({"--install-procedures", "--replace"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList third = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(third.size(), first.size());
    for (const QString& line : third)
        QVERIFY2(line.startsWith("replaced "), qPrintable(line));

    for (const QString& name : kCalled) {
        r = sqlTool({"SELECT name FROM sysobjects WHERE  name = '" + name + "' AND type = 'P'"});
        // The tool prints a header line "name" and then one line per row, so exactly one row must
        // come back.
        QCOMPARE(r.out, "name\n" + name + "\n");
    }
}

void MssqlServerTest::bodiesRefuseOnTheServer_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("ward header that does not exist")
        << "EXEC ZHYFAYAO @Flag=1, @SerialNumber=N'qinglan-test', @Number=1, @ID=-1, @FayaoName=N'a', @QuyaoName=N'b'"
        << "住院处方单据-1不存在，处方qinglan-test/1未发药。";
    QTest::newRow("flag") << "Exec YPTaiZhang 2"
                          << "YPTaiZhang: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not '2'.";
    QTest::newRow("loss of nothing") << "Exec BSTuiKu 1,N'qinglan-test',1.5,0,N'x',N'报损',N'a'"
                                     << "报损（退库）数量0不大于0，药品“qinglan-test”未处理。";
    QTest::newRow("loss of a drug not stocked") << "Exec BSTuiKu 1,N'qinglan-test',1.5,3,N'x',N'报损',N'a'"
                                                << "西药房中没有药品“qinglan-test”的库存记录，未报损（退库）。";
    QTest::newRow("stocktake table missing") << "Exec QYXinJiLu 0,qinglan_test_missing,0"
                                             << "盘点表qinglan_test_missing不存在，中药房的盘点未启用。";
}

void MssqlServerTest::bodiesRefuseOnTheServer()
{
    QFETCH(QString, call);
    QFETCH(QString, message);
    const Run r = sqlTool({call});
    // A refused call makes the tool exit with code 1 and puts the procedure's message on stderr.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(MssqlServerTest)
#include "test_mssql_server.moc"
