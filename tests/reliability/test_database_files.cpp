// The database file at start: a file the workstation cannot use is refused
// with a message naming it, exit status 1, nothing waiting for an answer and
// the file left byte for byte as it was; new databases appear only complete;
// several workstations upgrade one database together.

#include "db/Connection.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int kBusyMs = 1500;

QString binary(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray checksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QINGLAN_BUSY_TIMEOUT_MS"), QString::number(kBusyMs));
    return env;
}

struct Run {
    int exitCode = -1;
    QString err;
    qint64 ms = 0;
};

// One workstation start that saves its window and ends.
void startWorkstation(QProcess& p, const QString& db, const QString& dir)
{
    p.setProcessEnvironment(environment());
    p.start(binary("qinglan-pharmacy"), {QStringLiteral("--database"), db, QStringLiteral("--screenshot"),
                                         dir + QStringLiteral("/shot-%1.png").arg(QRandomGenerator::global()->generate())});
}

Run finish(QProcess& p)
{
    Run r;
    if (!p.waitForFinished(120000))
        p.kill();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run workstation(const QString& db, const QString& dir)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    startWorkstation(p, db, dir);
    Run r = finish(p);
    r.ms = clock.elapsed();
    return r;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int scalar(const QString& db, const QString& sql)
{
    return EmbeddedDatabase::connect(db)->scalar(sql).toInt();
}

} // namespace

class DatabaseFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString schemaDb_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        schemaDb_ = path(QStringLiteral("schema.db"));
        EmbeddedDatabase::create(schemaDb_, false);
    }

    void unusableFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("random bytes") << "random" << "已损坏";
        QTest::newRow("zero bytes") << "empty" << "空文件";
        QTest::newRow("truncated") << "truncated" << "不完整";
        QTest::newRow("damaged schema page") << "damaged" << "损坏";
        QTest::newRow("another program's SQLite file") << "foreign" << "不是药房数据库";
        QTest::newRow("another program's WAL file with a hot log") << "foreign-wal" << "不是药房数据库";
        QTest::newRow("another program's hot log without its index") << "foreign-wal-no-shm" << "不是药房数据库";
        QTest::newRow("locked by another program") << "locked" << "锁定";
        QTest::newRow("write lock held past the time-out") << "write-locked" << "锁定";
        QTest::newRow("read-only") << "readonly" << "只读";
        QTest::newRow("missing") << "missing" << "does not exist";
    }

    void unusableFileIsRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QString file = path(kind + QStringLiteral(".db"));
        const QByteArray ours = readFile(schemaDb_);
        std::unique_ptr<Connection> holder;
        sqlite3* locker = nullptr;
        const auto unlock = qScopeGuard([&locker] { sqlite3_close(locker); });
        if (kind == QLatin1String("random")) {
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            for (char& c : bytes)
                c = static_cast<char>(QRandomGenerator::global()->generate());
            writeFile(file, bytes);
        } else if (kind == QLatin1String("empty")) {
            writeFile(file, {});
        } else if (kind == QLatin1String("truncated")) {
            writeFile(file, ours.left(ours.size() / 2));
        } else if (kind == QLatin1String("damaged")) {
            QByteArray bytes = ours;
            for (int i = 100; i < 4096; ++i) // the rest of the first page: the table list
                bytes[i] = static_cast<char>(QRandomGenerator::global()->generate());
            writeFile(file, bytes);
        } else if (kind == QLatin1String("foreign")) {
            auto other = EmbeddedDatabase::createEmpty(file);
            other->execute(QStringLiteral("create table notes (line nvarchar(40))"));
            other->execute(QStringLiteral("insert into notes (line) values ('not a pharmacy')"));
        } else if (kind.startsWith(QLatin1String("foreign-wal"))) {
            // A program that died with its last writes still in its log: the
            // file, its log and the log's index as the program left them.
            sqlite3* other = nullptr;
            const QString live = path(QStringLiteral("live-") + kind + QStringLiteral(".db"));
            QCOMPARE(sqlite3_open(live.toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                         "create table notes (line text); insert into notes values ('kept');",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(QFile::copy(live, file));
            QVERIFY(QFile::copy(live + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
            if (kind == QLatin1String("foreign-wal"))
                QVERIFY(QFile::copy(live + QStringLiteral("-shm"), file + QStringLiteral("-shm")));
            sqlite3_close(other);
            for (const QString& f : {live, live + QStringLiteral("-wal"), live + QStringLiteral("-shm")})
                QFile::remove(f);
            QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        } else if (kind == QLatin1String("locked")) {
            QVERIFY(QFile::copy(schemaDb_, file));
        } else if (kind == QLatin1String("write-locked")) {
            QVERIFY(QFile::copy(schemaDb_, file));
            EmbeddedDatabase::connect(file); // a workstation's database: in WAL mode
        } else if (kind == QLatin1String("readonly")) {
            if (geteuid() == 0)
                QSKIP("the superuser writes to read-only files");
            QVERIFY(QFile::copy(schemaDb_, file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        // Read before any lock is taken: closing a file drops its process's
        // locks on it.
        // With its log and the log's index, unless a live program holds them.
        const bool held = kind == QLatin1String("locked") || kind == QLatin1String("write-locked");
        const auto state = [&file, held] {
            return held ? checksum(file)
                        : checksum(file) + checksum(file + QStringLiteral("-wal")) + checksum(file + QStringLiteral("-shm"));
        };
        const QByteArray before = state();
        if (kind == QLatin1String("locked")) {
            // Another program holds the whole file, readers shut out.
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &locker), SQLITE_OK);
            QCOMPARE(sqlite3_exec(locker, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; create table holding (a int);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        } else if (kind == QLatin1String("write-locked")) {
            // Another workstation's write that does not end: reading works,
            // the start's first write would wait.
            holder = EmbeddedDatabase::connect(file);
            auto& b = static_cast<EmbeddedBackend&>(holder->backend());
            b.run(QStringLiteral("BEGIN IMMEDIATE"));
            b.run(QStringLiteral("create table holding (a int)"));
        }
        const auto databaseFiles = [this] {
            QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
            files.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".png")); });
            return files;
        };
        const QStringList filesBefore = databaseFiles();

        const Run run = workstation(file, dir_.path());

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QFileInfo(file).fileName()), qPrintable(run.err));
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QVERIFY2(run.ms < kBusyMs + 20000, qPrintable(QString::number(run.ms)));
        QCOMPARE(databaseFiles(), filesBefore); // no database made from nothing, no journal left
        // A second program's tool gets the same refusal.
        QProcess sql;
        sql.setProcessEnvironment(environment());
        sql.start(binary("qinglan-sql"), {QStringLiteral("--database"), file, QStringLiteral("select 1")});
        QVERIFY(sql.waitForFinished(60000));
        QCOMPARE(sql.exitCode(), 1);
        QCOMPARE(state(), before);
        QCOMPARE(databaseFiles(), filesBefore);
    }

    // A file another program holds is named within a few seconds of the
    // start, whatever the working time-out (30 s, not shortened here), and
    // the working connection keeps that time-out.
    void lockedFileIsRefusedWithinSeconds_data()
    {
        QTest::addColumn<bool>("readersShutOut");
        QTest::newRow("whole file locked") << true;
        QTest::newRow("write lock held") << false;
    }

    void lockedFileIsRefusedWithinSeconds()
    {
        QFETCH(bool, readersShutOut);
        const QString file = path(QStringLiteral("held-%1.db").arg(int(readersShutOut)));
        QVERIFY(QFile::copy(schemaDb_, file));
        QCOMPARE(EmbeddedDatabase::connect(file)->scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 30000);
        sqlite3* locker = nullptr;
        const auto unlock = qScopeGuard([&locker] { sqlite3_close(locker); });
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &locker), SQLITE_OK);
        QCOMPARE(sqlite3_exec(locker, readersShutOut ? "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; create table holding (a int);"
                                                     : "BEGIN IMMEDIATE; create table holding (a int);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("QINGLAN_BUSY_TIMEOUT_MS"));
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(binary("qinglan-pharmacy"), {QStringLiteral("--database"), file, QStringLiteral("--screenshot"),
                                             path(QStringLiteral("held.png"))});
        const Run run = finish(p);
        qInfo("refused after %lld ms", clock.elapsed());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("锁定")), qPrintable(run.err));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    // A disk with no room for the log's 32 KB index (or any other write): the
    // messages of both programs say the disk is full and which folder, and
    // never call the sound file damaged. The room is taken by the file size
    // limit of the started program.
    void fullDiskIsNotCalledDamage_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // FILE: the database
        QTest::addColumn<bool>("existing");
        QTest::newRow("workstation start") << "qinglan-pharmacy" << QStringList{"--database", "FILE", "--screenshot", "SHOT"} << true;
        QTest::newRow("qinglan-sql statement") << "qinglan-sql" << QStringList{"--database", "FILE", "select count(*) from caozuo"} << true;
        QTest::newRow("qinglan-sql --init") << "qinglan-sql" << QStringList{"--init", "demo", "--database", "FILE"} << false;
    }

    void fullDiskIsNotCalledDamage()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, existing);
        QTemporaryDir folder(dir_.filePath(QStringLiteral("full-XXXXXX")));
        const QString file = folder.filePath(QStringLiteral("pharmacy.db"));
        if (existing) {
            QVERIFY(QFile::copy(schemaDb_, file));
            EmbeddedDatabase::connect(file); // in WAL mode, closed: the next start makes its index
        }
        const QByteArray before = checksum(file);
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        arguments.replaceInStrings(QStringLiteral("SHOT"), folder.filePath(QStringLiteral("shot.png")));
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setChildProcessModifier([] {
            const rlimit room{16 * 1024, 16 * 1024};
            setrlimit(RLIMIT_FSIZE, &room);
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the program
        });
        p.start(binary(qPrintable(program)), arguments);
        const Run run = finish(p);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("磁盘已满")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(folder.path())), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("损坏")) && !run.err.contains(QStringLiteral("备份")), qPrintable(run.err));
        QCOMPARE(checksum(file), before);
    }

    void schemaOnlyDatabaseStarts()
    {
        // The tool's own advice for a new database: its queryset has no row.
        const QString file = path(QStringLiteral("fresh.db"));
        QVERIFY(QFile::copy(schemaDb_, file));
        QCOMPARE(scalar(file, QStringLiteral("select count(*) from queryset")), 0);
        const Run run = workstation(file, dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(scalar(file, QStringLiteral("select count(*) from queryset")), 1);
        QCOMPARE(scalar(file, QStringLiteral("select count(*) from addfieldjilu where jilu='fayang070805'")), 1);
    }

    void failedUpgradeWritesNoMarker()
    {
        // A step of the one-time list that the database refuses: the whole
        // upgrade is undone, the marker included, and is tried again later.
        const QString file = path(QStringLiteral("refusing.db"));
        QVERIFY(QFile::copy(schemaDb_, file));
        {
            auto c = EmbeddedDatabase::connect(file);
            auto& b = static_cast<EmbeddedBackend&>(c->backend());
            b.run(QStringLiteral("alter table queryset drop column tuifei"));
            b.run(QStringLiteral("drop table wardbalancetemp2"));
            b.run(QStringLiteral("create view wardbalancetemp2 as select 1 as x")); // cannot take a column
        }
        Run run = workstation(file, dir_.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(scalar(file, QStringLiteral("select count(*) from sysobjects where name='addfieldjilu'")), 0);
        const auto columns = EmbeddedDatabase::connect(file)->query(QStringLiteral("select * from queryset")).columns;
        QVERIFY(std::none_of(columns.begin(), columns.end(),
                             [](const ResultColumn& c) { return c.name == QLatin1String("tuifei"); }));
    }

    void workstationsStartingTogetherUpgradeOnce()
    {
        const int rounds = qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_ROUNDS") > 0
            ? qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_ROUNDS")
            : 3;
        for (int round = 0; round < rounds; ++round) {
            const QString file = path(QStringLiteral("together%1.db").arg(round));
            QVERIFY(QFile::copy(schemaDb_, file));
            {
                auto c = EmbeddedDatabase::connect(file);
                auto& b = static_cast<EmbeddedBackend&>(c->backend());
                b.run(QStringLiteral("alter table queryset drop column tuifei"));
                b.run(QStringLiteral("alter table queryset drop column is_draw"));
                b.run(QStringLiteral("drop table wardbalancetemp2"));
            }
            QProcess starts[4];
            for (QProcess& p : starts)
                startWorkstation(p, file, dir_.path());
            for (QProcess& p : starts) {
                const Run r = finish(p);
                QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(r.err)));
            }
            QCOMPARE(scalar(file, QStringLiteral("select count(*) from addfieldjilu")), 1);
            QCOMPARE(scalar(file, QStringLiteral("select count(*) from queryset")), 1);
            const auto columns = EmbeddedDatabase::connect(file)->query(QStringLiteral("select * from queryset")).columns;
            QCOMPARE(std::count_if(columns.begin(), columns.end(),
                                   [](const ResultColumn& c) { return c.name == QLatin1String("tuifei"); }),
                     1);
        }
    }

    // A workstation killed while it copied its log into the file (the
    // checkpoint at its close): the file's first page already gives the grown
    // size, the pages after it are still only in the log. SQLite completes the
    // copy from the log at the next open; the start must not refuse the file
    // as cut short.
    void killedDuringCheckpointStarts()
    {
        const QString file = path(QStringLiteral("checkpoint.db"));
        const QString crashed = path(QStringLiteral("crashed.db"));
        QVERIFY(QFile::copy(schemaDb_, file));
        {
            auto c = EmbeddedDatabase::connect(file);
            auto& b = static_cast<EmbeddedBackend&>(c->backend());
            b.run(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
            b.run(QStringLiteral("create table grown (x text)"));
            b.run(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
                                 "insert into grown select hex(randomblob(500)) from n"));
            // The state a kill leaves: the file and its log as they are now.
            QVERIFY(QFile::copy(file, crashed));
            QVERIFY(QFile::copy(file + QStringLiteral("-wal"), crashed + QStringLiteral("-wal")));
        }
        // The copy had written the first page only: the last page 1 of the log.
        const QByteArray wal = readFile(crashed + QStringLiteral("-wal"));
        const int pageSize = int(quint8(wal[8])) << 24 | int(quint8(wal[9])) << 16 | int(quint8(wal[10])) << 8 | quint8(wal[11]);
        QByteArray first;
        for (qsizetype at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize)
            if (wal.mid(at, 4) == QByteArray::fromHex("00000001"))
                first = wal.mid(at + 24, pageSize);
        QCOMPARE(first.size(), pageSize);
        QByteArray bytes = readFile(crashed);
        QVERIFY(qsizetype(first.mid(28, 4).toHex().toUInt(nullptr, 16)) * pageSize > bytes.size()); // looks cut short
        bytes.replace(0, pageSize, first);
        writeFile(crashed, bytes);

        const Run run = workstation(crashed, dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        auto c = EmbeddedDatabase::connect(crashed);
        QCOMPARE(c->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(c->scalar(QStringLiteral("select count(*) from grown")).toInt(), 2000);
    }

    void newDatabaseAppearsOnlyComplete_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // FILE: the new database
        QTest::addColumn<bool>("restartAsLeft");    // the next run on the file the kill left; --init wants none
        QTest::newRow("qinglan-sql --init demo")
            << "qinglan-sql" << QStringList{"--init", "demo", "--database", "FILE"} << false;
        QTest::newRow("first --demo start")
            << "qinglan-pharmacy" << QStringList{"--demo", "--database", "FILE", "--screenshot", "SHOT"} << true;
    }

    // A new database killed at random moments of its making: the target is
    // either absent or a whole database, and the next run succeeds.
    void newDatabaseAppearsOnlyComplete()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, restartAsLeft);
        const int kills = qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS") > 0
            ? qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS")
            : 10;
        const QString file = path(QStringLiteral("init.db"));
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        arguments.replaceInStrings(QStringLiteral("SHOT"), path(QStringLiteral("init.png")));
        const auto make = [&](QProcess& p) {
            p.setProcessEnvironment(environment());
            p.start(binary(qPrintable(program)), arguments);
        };
        // The kills fall anywhere in a measured whole run, the rename included.
        qint64 runMs = 0;
        {
            QFile::remove(file);
            QProcess p;
            QElapsedTimer clock;
            clock.start();
            make(p);
            QVERIFY(p.waitForFinished(120000));
            runMs = clock.elapsed();
        }
        int killedBefore = 0, whole = 0;
        for (int k = 0; k < kills; ++k) {
            QFile::remove(file);
            QProcess p;
            make(p);
            QVERIFY(p.waitForStarted());
            QThread::msleep(QRandomGenerator::global()->bounded(qint64(20), std::max<qint64>(runMs, 40)));
            if (p.state() == QProcess::Running) {
                ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                ++killedBefore;
            }
            p.waitForFinished(60000);
            if (QFileInfo::exists(file)) {
                ++whole;
                QCOMPARE(scalar(file, QStringLiteral("select count(*) from queryset")), 1);
                QVERIFY(scalar(file, QStringLiteral("select count(*) from caozuo")) > 0);
            }
        }
        qInfo("%s killed before it ended in %d of %d runs, the database whole after %d", qPrintable(program),
              killedBefore, kills, whole);
        if (!restartAsLeft)
            QFile::remove(file);
        QProcess p;
        make(p);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(scalar(file, QStringLiteral("select count(*) from caozuo")) > 0);
    }
};

QTEST_GUILESS_MAIN(DatabaseFilesTest)
#include "test_database_files.moc"
