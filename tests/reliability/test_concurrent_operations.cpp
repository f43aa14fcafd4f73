// Several workstations on one embedded database: real processes (this
// executable started with --worker) make the same call at the same moment,
// many times over. Each operation is a row of kOperations; whatever the
// interleaving, the database must end exactly as after one call.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "domain/Status.h"
#include "charging/core/Charging.h"
#include "stocktake/core/Stocktake.h"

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

// One write of the workstation as an operation of the suite. `prepare` readies
// the demo hospital for it (a stocktake under way, say) and returns the
// operation's values; `run` makes it with those values (given back as text by
// a worker) as the workstation does, through its procedure call or its own
// client code, and tells whether it took effect. A refusal is a DbError.
// `second` is what the second of two identical operations is told: the
// counter's stale-record refusal for a dispensing or return, "unchanged" for a
// stocktake step that finds it done, "ok" where the second call is a no-op
// (a transfer check) or its own operation (two loss reports are two losses).
struct Operation {
    const char* name;
    std::function<QVariantList(Connection&)> prepare;
    std::function<bool(Connection&, const QVariantList&)> run;
    QString second;
};

QVariantList firstRow(Connection& c, const QString& sql)
{
    const ResultSet rs = c.query(sql);
    return rs.rows.isEmpty() ? QVariantList() : QVariantList(rs.rows.first().begin(), rs.rows.first().end());
}

// A procedure call with named, typed parameters, as the counters make it.
std::function<bool(Connection&, const QVariantList&)> procedure(const char* name, const QStringList& parameters,
                                                                const QList<ProcParam::Type>& types)
{
    return [=](Connection& c, const QVariantList& values) {
        QVector<ProcParam> params;
        for (int i = 0; i < parameters.size(); ++i)
            params.push_back({parameters[i], types[i], 50, values.value(i)});
        c.callProcedure(QString::fromLatin1(name), params);
        return true;
    };
}

const QDateTime kNow(QDate(2026, 3, 12), QTime(11, 0));

// The Western pharmacy's stocktake with its counts entered: every count one
// below the book, a correction on the first drug. Returns its working table.
QString enteredStocktake(Connection& c)
{
    const QString table = *Stocktake::start(c, PharmacyKind::Western, QStringLiteral("孙晓梅"), std::nullopt, kNow);
    c.execute("update " + table + " set pandainvalue=pandainvalue-1 where smallamount-saleamount>0");
    Stocktake::finishEntry(c, PharmacyKind::Western);
    return table;
}

const QString kNotDispensable = QStringLiteral("refused: ") + Status::notDispensable();

const QList<Operation>& operations()
{
    static const QList<Operation> ops = {
        {"outpatient dispensing",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number from todaybalancedetail "
                                          "where status='已付' and item='西药费' order by serialnumber");
             return QVariantList{1, v.value(0), v.value(1), "王药师", "李护士"};
         },
         procedure("MZHFAYAO", {"@Flag", "@SerialNumber", "@Number", "@FayaoName", "@QuyaoName"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Char, ProcParam::Char}),
         kNotDispensable},
        {"ward dispensing",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number, id from wardbalancedetail "
                                          "where status='已付' and item='西药费' order by id");
             return QVariantList{1, v.value(0), v.value(1), v.value(2), "王药师", "李护士"};
         },
         procedure("ZHYFAYAO", {"@Flag", "@SerialNumber", "@Number", "@ID", "@FayaoName", "@QuyaoName"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Int, ProcParam::Char,
                    ProcParam::Char}),
         kNotDispensable},
        {"outpatient return",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 serialnumber, number from todaybalancedetail "
                                          "where status='已发' and item='西药费' order by serialnumber");
             return QVariantList{1, v.value(0), v.value(1), "王药师", "李护士", 0.0};
         },
         procedure("MZHTuiYao", {"@Flag", "@SerialNumber", "@Number", "@TuiyaoName", "@QuyaoName", "@UnitPrice"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::SmallInt, ProcParam::Char, ProcParam::Char,
                    ProcParam::Float}),
         QStringLiteral("refused: ") + Status::notReturnable()},
        {"ward bulk draw",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 section from wardrecipe where status='已付' and caiwu='西药费' "
                                          "order by section");
             return QVariantList{1, v.value(0), "王药师", "李护士"};
         },
         procedure("AllDraw", {"@Flag", "@Section", "@HeduiName", "@QuyaoName"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::Char, ProcParam::Char}),
         kNotDispensable},
        {"transfer check",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 chukudanhao1 from chukujilu where status='未核' "
                                          "and qiuhuodanwei='西药房' order by chukudanhao1");
             return QVariantList{1, "孙晓梅", v.value(0)};
         },
         // Lines are received only while unchecked: a second check of the
         // document changes nothing, and the goods are on the shelf once.
         procedure("YPHeDui", {"@Flag", "@HeduiName", "@ChuKuDanHao1"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::Char}),
         QStringLiteral("ok")},
        {"loss report",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 medication, costprice from xiyaofang "
                                          "where smallamount-saleamount>=10 order by code");
             return QVariantList{1, v.value(0), v.value(1), 3, "破损", "报损", "孙晓梅"};
         },
         procedure("BSTuiKu", {"@Flag", "@Medication", "@JiaGe", "@ShuLiang", "@YuanYin", "@LeiBie", "@Operator"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::Float, ProcParam::Int, ProcParam::Char,
                    ProcParam::Char, ProcParam::Char}),
         QStringLiteral("ok")},
        {"return to the warehouse",
         [](Connection& c) {
             QVariantList v = firstRow(c, "select top 1 medication, costprice from xiyaofang "
                                          "where smallamount-saleamount>=10 order by code desc");
             return QVariantList{1, v.value(0), v.value(1), 4, "近效期", "退库", "孙晓梅"};
         },
         procedure("BSTuiKu", {"@Flag", "@Medication", "@JiaGe", "@ShuLiang", "@YuanYin", "@LeiBie", "@Operator"},
                   {ProcParam::Int, ProcParam::Char, ProcParam::Float, ProcParam::Int, ProcParam::Char,
                    ProcParam::Char, ProcParam::Char}),
         QStringLiteral("ok")},
        {"stocktake start",
         [](Connection&) { return QVariantList{"孙晓梅"}; },
         [](Connection& c, const QVariantList& v) {
             return Stocktake::start(c, PharmacyKind::Western, v.value(0).toString(), std::nullopt, kNow).has_value();
         },
         QStringLiteral("unchanged")},
        {"stocktake correction",
         [](Connection& c) {
             const QString table = *Stocktake::start(c, PharmacyKind::Western, QStringLiteral("孙晓梅"), std::nullopt, kNow);
             QVariantList v = firstRow(c, "select top 1 medication, coalesce(pihao,'') from " + table + " order by code");
             return QVariantList{table, v.value(0), v.value(1)};
         },
         [](Connection& c, const QVariantList& v) {
             Stocktake::Correction k{v.value(0).toString(), QStringLiteral("西药房"), v.value(1).toString(),
                                     v.value(2).toString(), 7, QStringLiteral("复盘"), QStringLiteral("孙晓梅")};
             return Stocktake::correct(c, k, kNow);
         },
         QStringLiteral("ok")},
        {"stocktake apply",
         [](Connection& c) { return QVariantList{enteredStocktake(c)}; },
         [](Connection& c, const QVariantList& v) {
             return Stocktake::apply(c, PharmacyKind::Western, v.value(0).toString(), false, kNow);
         },
         QStringLiteral("unchanged")},
        {"charging submission",
         [](Connection& c) {
             // A patient entered at the charging window: the rows of one
             // submitted patient again in the working tables, as a new one.
             EnsureChargingWorkingTables(c);
             for (const auto& [work, day] : {std::pair{"tddatatemp", "todaydata"},
                                             std::pair{"tdbalancedetailtemp", "todaybalancedetail"},
                                             std::pair{"tdrecipetemp", "todayrecipe"}}) {
                 auto& raw = static_cast<EmbeddedBackend&>(c.backend());
                 raw.run(QStringLiteral("create temp table entered as select * from %1 where serialnumber='101-6-7'")
                             .arg(QLatin1String(day)));
                 raw.run(QStringLiteral("update entered set serialnumber='101-6-8'"));
                 raw.run(QStringLiteral("insert into %1 select * from entered").arg(QLatin1String(work)));
                 raw.run(QStringLiteral("drop table entered"));
             }
             return QVariantList{"101-6-8"};
         },
         [](Connection& c, const QVariantList& v) {
             return Charging::submit(c, v.value(0).toString()).outcome == Charging::Submission::Submitted;
         },
         QStringLiteral("unchanged")},
        {"settlement",
         [](Connection& c) {
             // The cashier's patients all served.
             const QString mine = "serialnumber in (select serialnumber from todaydata where operator='孙晓梅')";
             for (const char* table : {"todaydata", "todaybalancedetail", "todayrecipe"})
                 c.execute(QStringLiteral("update %1 set status='已发' where status='已付' and ").arg(QLatin1String(table))
                           + mine);
             return QVariantList{"孙晓梅"};
         },
         [](Connection& c, const QVariantList& v) {
             return Charging::settle(c, v.value(0).toString(), kNow) == Charging::Settlement::Settled;
         },
         // The second settlement finds nothing left and opens no empty period.
         QStringLiteral("unchanged")},
    };
    return ops;
}

// What the writes can change: stock on hand (pharmacy and warehouse), ledger
// rows and its copies, prescription states, transfer lines, loss records,
// stocktakes with their working tables and corrections, the charging's
// working and day tables, the history tables and the settlements.
QStringList fingerprint(Connection& c)
{
    QStringList sql{
        "select count(*), sum(smallamount), sum(saleamount) from xiyaofang",
        "select count(*), sum(smallamount), sum(saleamount) from zhongyaofang",
        "select count(*), sum(smallamount), sum(storeamount) from xiyaoku",
        "select count(*), sum(smallamount), sum(storeamount) from zhongyaoku",
        "select count(*), sum(remain) from taizhang",
        "select status, count(*) from todaybalancedetail group by status order by status",
        "select status, count(*) from todayrecipe group by status order by status",
        "select status, count(*) from wardbalancedetail group by status order by status",
        "select status, count(*) from wardrecipe group by status order by status",
        "select status, coalesce(hedui,''), count(*) from chukujilu group by status, hedui order by status, hedui",
        "select count(*), sum(shuliang) from xiyaofangbaosuntuiku",
        "select temptablename, luru, success, cancel from pandianjilu order by temptablename",
        "select count(*), sum(pdchangevalue) from pdchangejilu",
        "select status, count(*), sum(totalprice) from todaydata group by status order by status",
        "select count(*) from data",
        "select count(*) from balancedetail",
        "select count(*) from recipe",
        "select count(*), sum(totalmoney), max(zhangmuhao) from jiezhangjilu",
    };
    // Working tables and ledger copies: their names and what they hold.
    for (const auto& row : c.query(QStringLiteral("select name from sqlite_master where type='table' order by name")).rows) {
        const QString table = row.first().toString();
        if (table.startsWith(QLatin1String("taizhangbak")))
            sql << "select '" + table + "', count(*) from " + table;
        else if (table.startsWith(QLatin1String("td")) && table.endsWith(QLatin1String("temp")))
            sql << "select '" + table + "', count(*) from " + table;
        else if (table.contains(QLatin1String("_temp_")))
            sql << "select '" + table + "', count(*), sum(pandainvalue) from " + table;
    }
    QStringList f;
    for (const QString& statement : std::as_const(sql)) {
        for (const auto& row : c.query(statement).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            f << cells.join(QLatin1Char('|'));
        }
    }
    return f;
}

// The operation's outcome as a worker prints it.
QString outcome(Connection& c, const Operation& op, const QVariantList& values)
{
    try {
        return op.run(c, values) ? QStringLiteral("ok") : QStringLiteral("unchanged");
    } catch (const DbError& e) {
        return QStringLiteral("refused: ") + e.message();
    }
}

// Worker: waits for the common start moment, makes the operation, prints its
// outcome.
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
        std::puts(qPrintable(outcome(*c, op, values)));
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

    QString copy(const QString& from)
    {
        const QString file = dir_.filePath(QStringLiteral("round%1.db").arg(++copies_));
        if (!QFile::copy(from, file))
            qFatal("cannot copy a database");
        return file;
    }
    QString copy() { return copy(demo_); }

    // The demo hospital readied for an operation, the operation's values, and
    // the database after one call and after the same call made twice, one
    // after the other, with what the second call was told.
    struct Reference {
        QString base;
        QVariantList values;
        QStringList before, once, twice;
        QString second;
    };

    Reference reference(const Operation& op)
    {
        Reference r;
        r.base = copy();
        {
            auto c = EmbeddedDatabase::connect(r.base);
            r.values = op.prepare(*c);
        }
        auto c = EmbeddedDatabase::connect(copy(r.base));
        r.before = fingerprint(*c);
        const QString first = outcome(*c, op, r.values);
        if (first != QLatin1String("ok"))
            qFatal("%s: %s", op.name, qPrintable(first));
        r.once = fingerprint(*c);
        r.second = outcome(*c, op, r.values);
        r.twice = fingerprint(*c);
        return r;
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

    // Two workstations, the same operation at the same moment: the database
    // ends as after the two one after the other (stock moved once, one ledger
    // row per line), and the second is told what the operation's second call
    // is told: a dispensing or return is refused with the stale-record message.
    void sameOperationTakesEffectOnce()
    {
        QFETCH(int, op);
        const Operation& operation = operations()[op];
        const Reference r = reference(operation);
        QVERIFY2(r.once != r.before, "the operation changes nothing: no test");
        QCOMPARE(r.second, operation.second);
        for (int round = 0; round < rounds(); ++round) {
            const QString db = copy(r.base);
            QStringList out = together(db, op, {r.values, r.values});
            out.sort();
            QStringList expected{QStringLiteral("ok"), operation.second};
            expected.sort();
            QCOMPARE(out, expected);
            auto c = EmbeddedDatabase::connect(db);
            QCOMPARE(fingerprint(*c), r.twice);
            c.reset();
            QFile::remove(db);
        }
        qInfo("%s: %d rounds of 2 workstations", operation.name, rounds());
    }

    // A workstation killed at a random moment of its operation: after the
    // restart the file is sound and holds the whole operation or none of it,
    // and the operation done again gives the result of one call (of two, where
    // the killed one had finished).
    void killedMidOperationLeavesAllOrNothing_data() { sameOperationTakesEffectOnce_data(); }

    void killedMidOperationLeavesAllOrNothing()
    {
        QFETCH(int, op);
        const Operation& operation = operations()[op];
        const int kills = qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS") > 0
            ? qEnvironmentVariableIntValue("QINGLAN_RELIABILITY_KILLS")
            : 20;
        const Reference r = reference(operation);
        const auto start = [&](QProcess& p, const QString& db) {
            QStringList args{QStringLiteral("--worker"), db, QString::number(op), QStringLiteral("0")};
            for (const QVariant& x : r.values)
                args << x.toString();
            p.start(QCoreApplication::applicationFilePath(), args);
        };
        // The kills fall in the last two thirds of a whole run of the worker,
        // where it opens the file and makes its call.
        qint64 runUs = 0;
        {
            const QString db = copy(r.base);
            QProcess p;
            QElapsedTimer clock;
            clock.start();
            start(p, db);
            QVERIFY(p.waitForFinished(60000));
            runUs = clock.nsecsElapsed() / 1000;
        }
        int none = 0, whole = 0;
        for (int k = 0; k < kills; ++k) {
            const QString db = copy(r.base);
            QProcess p;
            start(p, db);
            QVERIFY(p.waitForStarted());
            QThread::usleep(QRandomGenerator::global()->bounded(runUs / 3, runUs));
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            p.waitForFinished(60000);
            auto c = EmbeddedDatabase::connect(db);
            QCOMPARE(c->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const QStringList found = fingerprint(*c);
            QVERIFY2(found == r.before || found == r.once, qPrintable(found.join(QLatin1Char('\n'))));
            const bool done = found == r.once;
            ++(done ? whole : none);
            QCOMPARE(outcome(*c, operation, r.values), done ? operation.second : QStringLiteral("ok"));
            QCOMPARE(fingerprint(*c), done ? r.twice : r.once);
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
        values = operations()[0].prepare(*holder);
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
