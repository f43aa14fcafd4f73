#include "db/DbError.h"
#include "db/mssql/MssqlBackend.h"

#include <QTemporaryDir>
#include <QtTest>

// The SQL Server backend cannot reach a server here; these tests cover where
// its settings come from and that a failed connection surfaces as a database
// error without the password in it.
class MssqlTest : public QObject {
    Q_OBJECT
private slots:
    void settingsComeFromFileThenEnvironment();
    void unreachableServerIsADatabaseErrorWithoutThePassword();
};

void MssqlTest::settingsComeFromFileThenEnvironment()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qinglan.ini");
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("mssql/server", "his-db");
        ini.setValue("mssql/port", 1500);
        ini.setValue("mssql/password", "from-file");
    }
    qunsetenv("QINGLAN_MSSQL_SERVER");
    qputenv("QINGLAN_MSSQL_PASSWORD", "from-env");
    const MssqlSettings s = MssqlSettings::load(file);
    qunsetenv("QINGLAN_MSSQL_PASSWORD");
    QCOMPARE(s.server, QString("his-db"));
    QCOMPARE(s.port, 1500);
    QCOMPARE(s.password, QString("from-env"));
    QCOMPARE(s.database, QString("2mydatabase"));
    QCOMPARE(s.user, QString("sa"));
}

void MssqlTest::unreachableServerIsADatabaseErrorWithoutThePassword()
{
    MssqlSettings none;
    QVERIFY_THROWS_EXCEPTION(DbError, openMssql(none));

    MssqlSettings s;
    s.server = "127.0.0.1";
    s.port = 1; // nothing listens there
    s.password = "Secret-Pw-42";
    try {
        openMssql(s);
        QFAIL("connected to a port where nothing listens");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith("Cannot connect to SQL Server 127.0.0.1, port 1 "), qPrintable(e.message()));
        QVERIFY(!e.message().contains("Secret-Pw-42"));
    }
}

QTEST_GUILESS_MAIN(MssqlTest)
#include "test_mssql.moc"
