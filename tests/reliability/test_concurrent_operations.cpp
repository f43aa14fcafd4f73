// Several workstations on one embedded database: real processes (this
// executable started with --worker) make the same call at the same moment,
// many times over. Each operation is a row of kOperations; whatever the
// interleaving, the database must end exactly as after one call.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// One operation of a counter, as its procedure call. `find` picks the
// prescription (or document) from the demo hospital and returns the call's
// values in parameter order.
struct Operation {
    const char* name;
    const char* procedure;
    QStringList parameters;
    QList<ProcParam::Type> types;
    std::function<QVariantList(Connection&)> find;
};

QVariantList firstRow(Connection& c, const QString& sql)
{
    const ResultSet rs = c.query(sql);
    return rs.rows.isEmpty() ? QVariantList() : QVariantList(rs.rows.first().begin(), rs.rows.first().end());
}

const QList<Operation>& operations()
{
    static const QList<Operation> ops = {
        {"outpatient dispensing", "MZHFAYAO",
         {"@Flag", "@SerialNumber", "@Number", "@FayaoName", "@QuyaoName"},
         {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Char, ProcParam::Char},
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number from todaybalancedetail "
                                          "where status='已付' and item='西药费' order by serialnumber");
             return QVariantList{1, v.value(0), v.value(1), "王药师", "李护士"};
         }},
        {"ward dispensing", "ZHYFAYAO",
         {"@Flag", "@SerialNumber", "@Number", "@ID", "@FayaoName", "@QuyaoName"},
         {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Int, ProcParam::Char, ProcParam::Char},
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number, id from wardbalancedetail "
                                          "where status='已付' and item='西药费' order by id");
             return QVariantList{1, v.value(0), v.value(1), v.value(2), "王药师", "李护士"};
         }},
        {"outpatient return", "MZHTuiYao",
         {"@Flag", "@SerialNumber", "@Number", "@TuiyaoName", "@QuyaoName", "@Price"},
         {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Char, ProcParam::Char, ProcParam::Float},
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number from todaybalancedetail "
                                          "where status='已发' and item='西药费' order by serialnumber");
             return QVariantList{1, v.value(0), v.value(1), "王药师", "李护士", 0.0};
         }},
        {"ward bulk draw", "AllDraw",
         {"@Flag", "@Section", "@Checker", "@Nurse"},
         {ProcParam::Int, ProcParam::Char, ProcParam::Char, ProcParam::Char},
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 section from wardrecipe where status='已付' and caiwu='西药费' "
                                          "order by section");
             return QVariantList{1, v.value(0), "王药师", "李护士"};
         }},
    };
    return ops;
}

// What one call can change: stock on hand, ledger rows, prescription states.
QStringList fingerprint(Connection& c)
{
    QStringList f;
    for (const char* sql :
         {"select count(*), sum(smallamount), sum(saleamount) from xiyaofang",
          "select count(*), sum(smallamount), sum(saleamount) from zhongyaofang",
          "select count(*) from taizhang",
          "select status, count(*) from todaybalancedetail group by status order by status",
          "select status, count(*) from todayrecipe group by status order by status",
          "select status, count(*) from wardbalancedetail group by status order by status",
          "select status, count(*) from wardrecipe group by status order by status"}) {
        for (const auto& row : c.query(QString::fromUtf8(sql)).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            f << cells.join(QLatin1Char('|'));
        }
    }
    return f;
}

QVector<ProcParam> callOf(const Operation& op, const QVariantList& values)
{
    QVector<ProcParam> params;
    for (int i = 0; i < op.parameters.size(); ++i)
        params.push_back({op.parameters[i], op.types[i], 50, values.value(i)});
    return params;
}

// Worker: waits for the common start moment, makes the call, prints "ok" or
// the database's message.
int worker(const QStringList& args)
{
    const QString db = args.value(0);
    const Operation& op = operations().at(args.value(1).toInt());
    const qint64 startAt = args.value(2).toLongLong();
    const QVariantList values = QVariant(args.mid(3)).toList();
    try {
        auto c = EmbeddedDatabase::connect(db);
        while (QDateTime::currentMSecsSinceEpoch() < startAt)
            QThread::usleep(200);
        c->callProcedure(QString::fromLatin1(op.procedure), callOf(op, values));
        std::puts("ok");
    } catch (const DbError& e) {
        std::printf("refused: %s\n", qPrintable(e.message()));
    }
    return 0;
}

int rounds()
{
    const int n = qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_ROUNDS");
    return n > 0 ? n : 8;
}

} // namespace

class ConcurrentOperationsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString demo_;
    int copies_ = 0;

    QString copy()
    {
        const QString file = dir_.filePath(QStringLiteral("round%1.db").arg(++copies_));
        if (!QFile::copy(demo_, file))
            qFatal("cannot copy the demo database");
        return file;
    }

    // Starts `values.size()` workers together; their outputs.
    QStringList together(const QString& db, int op, const QList<QVariantList>& values,
                         const QString& busyMs = QString())
    {
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 800;
        std::vector<std::unique_ptr<QProcess>> workers;
        for (const QVariantList& v : values) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!busyMs.isEmpty())
                env.insert(QStringLiteral("QINGLAN_BUSY_TIMEOUT_MS"), busyMs);
            p->setProcessEnvironment(env);
            QStringList args{QStringLiteral("--worker"), db, QString::number(op), QString::number(startAt)};
            for (const QVariant& x : v)
                args << x.toString();
            p->start(QCoreApplication::applicationFilePath(), args);
            workers.push_back(std::move(p));
        }
        QStringList out;
        for (auto& p : workers) {
            p->waitForFinished(120000);
            out << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        demo_ = dir_.filePath(QStringLiteral("demo.db"));
        EmbeddedDatabase::create(demo_, true);
        EmbeddedDatabase::connect(demo_); // in WAL mode, as the workstations use it
    }

    void sameOperationTakesEffectOnce_data()
    {
        QTest::addColumn<int>("op");
        for (int i = 0; i < operations().size(); ++i)
            QTest::newRow(operations()[i].name) << i;
    }

    // Two workstations, the same call at the same moment: the database ends
    // as after one call (stock moved once, one ledger row per line).
    void sameOperationTakesEffectOnce()
    {
        QFETCH(int, op);
        const Operation& operation = operations()[op];
        QStringList expected;
        QVariantList values;
        {
            const QString reference = copy();
            auto c = EmbeddedDatabase::connect(reference);
            values = operation.find(*c);
            QVERIFY2(!values.value(1).toString().isEmpty(), "no prescription in the demo hospital");
            const QStringList before = fingerprint(*c);
            c->callProcedure(QString::fromLatin1(operation.procedure), callOf(operation, values));
            expected = fingerprint(*c);
            QVERIFY2(expected != before, "the call changes nothing: no test");
        }
        for (int round = 0; round < rounds(); ++round) {
            const QString db = copy();
            const QStringList out = together(db, op, {values, values});
            for (const QString& o : out)
                QVERIFY2(o == QLatin1String("ok"), qPrintable(o));
            auto c = EmbeddedDatabase::connect(db);
            QCOMPARE(fingerprint(*c), expected);
            c.reset();
            QFile::remove(db);
        }
        qInfo("%s: %d rounds of 2 workstations", operation.name, rounds());
    }

    // A workstation killed at a random moment of its call: after the restart
    // the file is sound and holds the whole operation or none of it, and the
    // operation done again gives the result of one call.
    void killedMidOperationLeavesAllOrNothing_data() { sameOperationTakesEffectOnce_data(); }

    void killedMidOperationLeavesAllOrNothing()
    {
        QFETCH(int, op);
        const Operation& operation = operations()[op];
        const int kills = qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS") > 0
            ? qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS")
            : 20;
        QStringList before, after;
        QVariantList values;
        {
            const QString reference = copy();
            auto c = EmbeddedDatabase::connect(reference);
            values = operation.find(*c);
            before = fingerprint(*c);
            c->callProcedure(QString::fromLatin1(operation.procedure), callOf(operation, values));
            after = fingerprint(*c);
        }
        const auto start = [&](QProcess& p, const QString& db) {
            QStringList args{QStringLiteral("--worker"), db, QString::number(op), QStringLiteral("0")};
            for (const QVariant& x : values)
                args << x.toString();
            p.start(QCoreApplication::applicationFilePath(), args);
        };
        // The kills fall in the last two thirds of a whole run of the worker,
        // where it opens the file and makes its call.
        qint64 runUs = 0;
        {
            const QString db = copy();
            QProcess p;
            QElapsedTimer clock;
            clock.start();
            start(p, db);
            QVERIFY(p.waitForFinished(60000));
            runUs = clock.nsecsElapsed() / 1000;
        }
        int none = 0, whole = 0;
        for (int k = 0; k < kills; ++k) {
            const QString db = copy();
            QProcess p;
            start(p, db);
            QVERIFY(p.waitForStarted());
            QThread::usleep(QRandomGenerator::global()->bounded(runUs / 3, runUs));
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            p.waitForFinished(60000);
            auto c = EmbeddedDatabase::connect(db);
            QCOMPARE(c->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const QStringList found = fingerprint(*c);
            QVERIFY2(found == before || found == after, qPrintable(found.join(QLatin1Char('\n'))));
            ++(found == before ? none : whole);
            c->callProcedure(QString::fromLatin1(operation.procedure), callOf(operation, values));
            QCOMPARE(fingerprint(*c), after);
            c.reset();
            QFile::remove(db);
        }
        qInfo("%s: %d kills, %d left nothing, %d the whole operation", operation.name, kills, none, whole);
    }

    // Two dispensings that need the same drug, more of it together than is on
    // hand: one takes effect, the other is refused naming the drug.
    void dispensingsBeyondStockOneRefused()
    {
        for (int round = 0; round < rounds(); ++round) {
            const QString db = copy();
            QList<QVariantList> calls;
            QString drug;
            {
                auto c = EmbeddedDatabase::connect(db);
                // Two waiting outpatient prescriptions; the second also gets
                // the first one's first line, a drug in its small unit.
                const QVariantList first = firstRow(*c,
                    "select top 1 a.medication, a.serialnumber, a.number, a.rowid from todayrecipe a, xiyaofang s "
                    "where a.status='已付' and s.medication=a.medication and a.unit=s.smallunit "
                    "and (select count(*) from xiyaofang t where t.medication=a.medication)=1 order by a.serialnumber");
                QVERIFY2(!first.isEmpty(), "no waiting prescription of a Western drug in its small unit");
                const QVariantList second = firstRow(*c,
                    "select top 1 serialnumber, number from todaybalancedetail where status='已付' and item='西药费' "
                    "and serialnumber<>'" + first[1].toString() + "' order by serialnumber");
                QVERIFY(!second.isEmpty());
                auto& raw = static_cast<EmbeddedBackend&>(c->backend());
                raw.run(QStringLiteral("create temp table copied as select * from todayrecipe where rowid=?"), {first[3]});
                raw.run(QStringLiteral("update copied set serialnumber=?, number=?"), {second[0], second[1]});
                raw.run(QStringLiteral("insert into todayrecipe select * from copied"));
                const QVariantList shared{first[0], first[1], first[2], second[0], second[1]};
                QVERIFY2(!shared.isEmpty(), "no two waiting prescriptions share a drug");
                drug = shared[0].toString();
                const double a = c->scalar("select sum(amount*coalesce(multiple,1)) from todayrecipe where serialnumber='"
                                           + shared[1].toString() + "' and medication='" + drug + "'").toDouble();
                const double b = c->scalar("select sum(amount*coalesce(multiple,1)) from todayrecipe where serialnumber='"
                                           + shared[3].toString() + "' and medication='" + drug + "'").toDouble();
                // Enough for the larger of the two, not for both.
                c->execute("update xiyaofang set smallamount=saleamount+" + QString::number(std::max(a, b))
                           + " where medication='" + drug + "'");
                QCOMPARE(c->scalar("select count(*) from xiyaofang where medication='" + drug + "'").toInt(), 1);
                calls << QVariantList{1, shared[1], shared[2], "王药师", "李护士"}
                      << QVariantList{1, shared[3], shared[4], "张药师", "赵护士"};
            }
            const QStringList out = together(db, 0, calls);
            QCOMPARE(out.count(QStringLiteral("ok")), 1);
            const QString refusal = out.value(out.indexOf(QStringLiteral("ok")) == 0 ? 1 : 0);
            QVERIFY2(refusal.startsWith(QLatin1String("refused")) && refusal.contains(drug), qPrintable(refusal));
            auto c = EmbeddedDatabase::connect(db);
            QVERIFY(c->scalar("select smallamount-saleamount from xiyaofang where medication='" + drug + "'").toDouble()
                    >= 0);
            QCOMPARE(c->scalar("select count(distinct serialnumber) from todayrecipe where medication='" + drug
                               + "' and status='已发' and serialnumber in ('" + calls[0][1].toString() + "','"
                               + calls[1][1].toString() + "')").toInt(),
                     1);
        }
    }

    // A workstation that finds the database busy past its time-out gets the
    // database's message, and nothing of its call is written.
    void busyPastTheTimeOutIsAMessage()
    {
        const QString db = copy();
        QVariantList values;
        QStringList before;
        auto holder = EmbeddedDatabase::connect(db);
        values = operations()[0].find(*holder);
        before = fingerprint(*holder);
        auto& b = static_cast<EmbeddedBackend&>(holder->backend());
        b.run(QStringLiteral("BEGIN IMMEDIATE"));
        const QStringList out = together(db, 0, {values}, QStringLiteral("500"));
        b.run(QStringLiteral("ROLLBACK"));
        // Refused at its open or at its call, whichever met the lock first.
        QVERIFY2(out.value(0).startsWith(QLatin1String("refused"))
                     && (out.value(0).contains(QLatin1String("database is locked"))
                         || out.value(0).contains(QStringLiteral("被其他程序锁定"))),
                 qPrintable(out.value(0)));
        QCOMPARE(fingerprint(*holder), before);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--worker") == 0) {
        QCoreApplication app(argc, argv);
        return worker(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    ConcurrentOperationsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_concurrent_operations.moc"
