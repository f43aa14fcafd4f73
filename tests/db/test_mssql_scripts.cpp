/*
 * Checks the T-SQL procedure scripts without a server, in four ways: the shape of each procedure
 * step, and the parameter headers of each create batch compared with expected lists and with the
 * embedded database's declarations. It also installs through a RecordingBackend that records
 * statements and answers existence lookups from a fixed set, and it runs sqlfluff's parser. The
 * helpers createBatches and parameters turn each step's CREATE batch into ordered "@Name type"
 * strings that several tests compare. A custom main raises QtTest's per-function timeout before
 * running the slots.
 */
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "db/mssql/MssqlScripts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The SQL Server scripts cannot run here: they are checked by what can run
// (sqlfluff's T-SQL parser), by the parameters the counters call them with,
// and by what an installation sends to a database that has some procedures.

namespace {

// The procedures the workstation calls.
const QStringList kCalled = {"ZHYFAYAO", "ZHYFAYAOFG", "MZHFAYAO", "MZHFAYAOFG", "MZHTuiYao", "MZHTuiYaoFG",
                             "YPHeDui", "WCHeDui", "BSTuiKu", "BSTuiKuFG", "AllDraw", "QYXinJiLu", "YPTaiZhang"};

// A database that only records: it has the procedures in `existing`.
class RecordingBackend : public Backend {
public:
    // The procedure names held in existing_ are the ones query reports as already present; every
    // other lookup finds nothing.
    explicit RecordingBackend(QSet<QString> existing) : existing_(std::move(existing)) {}
    // Every statement given to execute and every transaction marker, in the order sent; the
    // install test checks positions and counts in this list.
    QStringList sent;

    QString kind() const override { return QStringLiteral("mssql"); }
    // Nothing runs: the text is recorded and zero affected rows are reported.
    qint64 execute(const QString& sql, int) override
    {
        sent << sql;
        return 0;
    }
    ResultSet query(const QString& sql, int) override
    {
        // Only this existence-lookup shape is recognised, e.g. a query containing "name =
        // 'AllDraw' AND type = 'P'" with AllDraw in existing_ returns one row "AllDraw"; any other
        // query gets the name column and no rows.
        static const QRegularExpression lookUp(QStringLiteral("name = '(\\w+)' AND type = 'P'"));
        ResultSet rs;
        rs.columns = {{QStringLiteral("name"), QStringLiteral("nvarchar(128)")}};
        const auto m = lookUp.match(sql);
        if (m.hasMatch() && existing_.contains(m.captured(1)))
            rs.rows.push_back({m.captured(1)});
        return rs;
    }
    QString procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const override
    {
        return procedureCallText(name, params);
    }
    // Stubs that neither record nor return anything.
    void callProcedure(const QString&, const QVector<ProcParam>&, int) override {}
    QString updateRowStatement(const QString&, const QVariant&, const QVector<ResultColumn>&, const QVector<QVariant>&,
                               const QStringList&) const override { return {}; }
    QString deleteRowStatement(const QString&, const QVariant&, const QVector<ResultColumn>&,
                               const QVector<QVariant>&) const override { return {}; }
    QVariant lastInsertKey() override { return {}; }
    // The markers are recorded as literal strings so that a test can find "begin transaction" just
    // before a drop and create, and count how many transactions were opened.
    QString beginTransaction() override { sent << QStringLiteral("begin transaction"); return sent.last(); }
    QString commitTransaction() override { sent << QStringLiteral("commit transaction"); return sent.last(); }
    QString rollbackTransaction() override { sent << QStringLiteral("rollback transaction"); return sent.last(); }

private:
    QSet<QString> existing_;
};

// "@Flag int, @SerialNumber nvarchar(50), ..." of a CREATE PROCEDURE batch, as "@Flag int" pieces.
QStringList parameters(const QString& batch)
{
    // The header runs from "create procedure" (any case) to the first line holding only AS, e.g.
    // "CREATE PROCEDURE dbo.X @Flag INT, @Name NVARCHAR(10)\nAS\n" gives "@Flag int" and "@Name
    // nvarchar(10)", with the type lowercased.
    const qsizetype start = batch.indexOf(QRegularExpression(QStringLiteral("create procedure"),
                                                             QRegularExpression::CaseInsensitiveOption));
    const qsizetype end = batch.indexOf(QRegularExpression(QStringLiteral("\\n\\s*AS\\s*\\n")), start);
    QStringList out;
    // The size must be digits, so a type written as nvarchar(max) would come out as plain
    // "nvarchar".
    static const QRegularExpression param(QStringLiteral("(@\\w+)\\s+(\\w+(?:\\(\\d+\\))?)"));
    // Matching only the header keeps local variables declared in the body, which have the same "@x
    // type" shape, out of the list.
    auto it = param.globalMatch(batch.mid(start, end - start));
    while (it.hasNext()) {
        const auto m = it.next();
        out << m.captured(1) + QLatin1Char(' ') + m.captured(2).toLower();
    }
    return out;
}

// Maps each step name to its last batch, the CREATE one; the first batch is the drop guard.
// Duplicate names would collapse here, which everyCalledProcedureHasABodyAndAGuard rules out.
QMap<QString, QString> createBatches()
{
    QMap<QString, QString> out;
    for (const auto& step : MssqlScripts::procedureSteps(MssqlScripts::procedures()))
        out.insert(step.name, step.batches.last());
    return out;
}

} // namespace

class MssqlScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void everyCalledProcedureHasABodyAndAGuard();
    void parametersAreThoseTheCountersName_data();
    void parametersAreThoseTheCountersName();
    void embeddedProceduresDeclareTheScriptsParameters();
    void installSkipsWhatTheDatabaseHasUnlessReplacing();
    void goSplitsBatches();
    void scriptsParseUnderSqlfluffTsql();
};

void MssqlScriptsTest::everyCalledProcedureHasABodyAndAGuard()
{
    const auto steps = MssqlScripts::procedureSteps(MssqlScripts::procedures());
    QStringList names;
    for (const auto& step : steps) {
        names << step.name;
        // Re-runnable: every batch before the CREATE drops this procedure when it exists.
        QCOMPARE(step.batches.size(), 2);
        // The guard batch must test for the procedure and drop it, so that running the install
        // again does not fail on an existing object.
        QVERIFY2(step.batches.first().contains(QStringLiteral("IF OBJECT_ID(N'dbo.%1', N'P') IS NOT NULL").arg(step.name))
                     && step.batches.first().contains(QStringLiteral("DROP PROCEDURE dbo.%1;").arg(step.name)),
                 qPrintable(step.batches.first()));
        // One transaction that an error rolls back as a whole.
        QVERIFY2(step.batches.last().contains(QLatin1String("SET XACT_ABORT ON;")), qPrintable(step.name));
    }
    // Extra procedures are allowed, such as the shared YFKuCunYiDong; only a missing called one
    // fails.
    for (const QString& called : kCalled)
        QVERIFY2(names.contains(called), qPrintable(called + " has no T-SQL body"));
    // Set size equal to list size means no procedure name appears twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    // The shared movement comes first, so that the procedures that use it find it.
    QCOMPARE(names.first(), QString("YFKuCunYiDong"));
}

void MssqlScriptsTest::parametersAreThoseTheCountersName_data()
{
    // Called with named parameters: names, order and types as the callers pass them.
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QStringList>("expected");
    // The ward and counter headers differ only by @ID int after @Number.
    const QStringList ward = {"@Flag int", "@SerialNumber nvarchar(50)", "@Number smallint", "@ID int",
                              "@FayaoName nvarchar(10)", "@QuyaoName nvarchar(10)"};
    const QStringList counter = {"@Flag int", "@SerialNumber nvarchar(50)", "@Number smallint",
                                 "@FayaoName nvarchar(10)", "@QuyaoName nvarchar(10)"};
    QTest::newRow("ZHYFAYAO") << "ZHYFAYAO" << ward;
    QTest::newRow("ZHYFAYAOFG") << "ZHYFAYAOFG" << ward;
    QTest::newRow("MZHFAYAO") << "MZHFAYAO" << counter;
    QTest::newRow("MZHFAYAOFG") << "MZHFAYAOFG" << counter;
    QTest::newRow("YPHeDui") << "YPHeDui"
                             << QStringList{"@Flag int", "@HeduiName nvarchar(10)", "@ChuKuDanHao1 nvarchar(20)"};
    QTest::newRow("WCHeDui") << "WCHeDui" << QStringList{"@HeduiName nvarchar(10)", "@ChuKuDanHao1 nvarchar(20)"};
    QTest::newRow("BSTuiKu") << "BSTuiKu"
                             << QStringList{"@Flag int", "@Medication nvarchar(40)", "@JiaGe float", "@ShuLiang int",
                                            "@YuanYin nvarchar(50)", "@LeiBie nvarchar(8)", "@Operator nvarchar(8)"};
    QTest::newRow("BSTuiKuFG") << "BSTuiKuFG"
                               << QStringList{"@Flag int", "@Medication nvarchar(40)", "@JiaGe float",
                                              "@ShuLiang float", "@YuanYin nvarchar(50)", "@LeiBie nvarchar(8)",
                                              "@Operator nvarchar(12)", "@admin nvarchar(16)"};
    // Called as "Exec NAME v1,v2,...": the number of values matters.
    QTest::newRow("MZHTuiYao") << "MZHTuiYao"
                               << QStringList{"@Flag int", "@SerialNumber nvarchar(50)", "@Number smallint",
                                              "@TuiYaoName nvarchar(10)", "@QuyaoName nvarchar(10)",
                                              "@UnitPrice float"};
    QTest::newRow("AllDraw") << "AllDraw"
                             << QStringList{"@Flag int", "@Section nvarchar(16)", "@HeduiName nvarchar(10)",
                                            "@QuyaoName nvarchar(10)"};
    QTest::newRow("QYXinJiLu") << "QYXinJiLu"
                               << QStringList{"@Flag int", "@TableName nvarchar(128)", "@AdminFlag int"};
    QTest::newRow("YPTaiZhang") << "YPTaiZhang" << QStringList{"@Flag int"};
}

void MssqlScriptsTest::parametersAreThoseTheCountersName()
{
    QFETCH(QString, procedure);
    QFETCH(QStringList, expected);
    const auto batches = createBatches();
    QVERIFY(batches.contains(procedure));
    // QStringList comparison is ordered, so a reordered header fails just as a renamed or retyped
    // parameter does.
    QCOMPARE(parameters(batches.value(procedure)), expected);
}

// The embedded database binds and checks a call by the same parameters as
// the server: names, order and types.
void MssqlScriptsTest::embeddedProceduresDeclareTheScriptsParameters()
{
    QTemporaryDir dir;
    // A fresh database file in the temporary directory, so its procedure list comes from the
    // embedded code alone.
    const auto connection = EmbeddedDatabase::createEmpty(dir.filePath("p.db"));
    // The connection was created by EmbeddedDatabase, so its backend is taken to be the embedded
    // one.
    const auto& embedded = static_cast<EmbeddedBackend&>(connection->backend());
    const auto batches = createBatches();
    // Both lists are sorted, so this checks that the embedded database has exactly the called
    // procedures, in any order; YFKuCunYiDong is not among them.
    QStringList names = embedded.procedureNames();
    names.sort();
    QStringList called = kCalled;
    called.sort();
    QCOMPARE(names, called);
    for (const QString& procedure : std::as_const(names)) {
        QStringList declared;
        for (const ProcedureParameter& p : embedded.procedureParameters(procedure)) {
            // Types go back to T-SQL spelling; anything that is not Int, SmallInt or Float is
            // taken as nvarchar of its size, e.g. size 50 gives "nvarchar(50)".
            const QString type = p.type == ProcParam::Int        ? QStringLiteral("int")
                : p.type == ProcParam::SmallInt                  ? QStringLiteral("smallint")
                : p.type == ProcParam::Float                     ? QStringLiteral("float")
                                                                 : QStringLiteral("nvarchar(%1)").arg(p.size);
            declared << p.name + QLatin1Char(' ') + type;
        }
        QCOMPARE(declared, parameters(batches.value(procedure)));
    }
}

void MssqlScriptsTest::installSkipsWhatTheDatabaseHasUnlessReplacing()
{
    const auto steps = MssqlScripts::procedureSteps(MssqlScripts::procedures());
    const QString zhyCreate = createBatches().value("ZHYFAYAO");
    // Each pass uses a new recorder, so sent starts empty and the counts belong to that pass
    // alone.
    for (const bool replace : {false, true}) {
        // Two procedures are reported as present, so two steps are skipped without replace and
        // replaced with it.
        auto backend = std::make_unique<RecordingBackend>(QSet<QString>{"ZHYFAYAO", "AllDraw"});
        RecordingBackend& db = *backend;
        Connection connection(std::move(backend));
        const auto done = MssqlScripts::install(connection, replace);
        // install returns one entry per step, whether it was created, skipped or replaced.
        QCOMPARE(done.size(), steps.size());
        QStringList report;
        for (const auto& step : done)
            report << MssqlScripts::describe(step);
        QCOMPARE(report.contains("created YFKuCunYiDong"), true);
        QCOMPARE(report.contains("created ZHYFAYAOFG"), true);
        if (!replace) {
            QVERIFY(report.contains("skipped ZHYFAYAO: the database already has it (--replace replaces it)"));
            QVERIFY(report.contains("skipped AllDraw: the database already has it (--replace replaces it)"));
            QVERIFY(!db.sent.contains(zhyCreate));
            QVERIFY(!db.sent.join('\n').contains("DROP PROCEDURE dbo.ZHYFAYAO;"));
            // A skipped step opens no transaction, so there are two fewer transactions than steps.
            QCOMPARE(db.sent.count("begin transaction"), steps.size() - 2);
        } else {
            QVERIFY(report.contains("replaced ZHYFAYAO"));
            QVERIFY(report.contains("replaced AllDraw"));
            // Dropped and made again in one transaction.
            const qsizetype create = db.sent.indexOf(zhyCreate);
            // Requiring at least two earlier statements keeps the create - 2 index below in range.
            QVERIFY(create >= 2);
            // The order expected is begin, then the drop guard, then the create, then commit.
            QVERIFY(db.sent[create - 1].contains("DROP PROCEDURE dbo.ZHYFAYAO;"));
            QCOMPARE(db.sent[create - 2], QString("begin transaction"));
            QCOMPARE(db.sent[create + 1], QString("commit transaction"));
            // With replace, every step runs in its own transaction.
            QCOMPARE(db.sent.count("begin transaction"), steps.size());
        }
    }
}

void MssqlScriptsTest::goSplitsBatches()
{
    // A GO line is a separator whatever its case and surrounding spaces, even with a \r before the
    // newline; no empty batch appears for consecutive separators, and 'go' inside a statement does
    // not split.
    QCOMPARE(MssqlScripts::batches("select 1\nGO\n  go \r\nselect 2\ngo\n\nGO\nselect 'go'\n"),
             QStringList({"select 1\n", "select 2\n", "select 'go'\n\n"}));
    // Leading comment lines are passed over; a guard batch that only drops the procedure yields an
    // empty name.
    QCOMPARE(MssqlScripts::createdProcedure("-- comment\n-- more\nCREATE PROCEDURE dbo.AllDraw\n  @Flag int"),
             QString("AllDraw"));
    QCOMPARE(MssqlScripts::createdProcedure("IF OBJECT_ID(N'dbo.AllDraw') IS NOT NULL DROP PROCEDURE dbo.AllDraw;"),
             QString());
}

void MssqlScriptsTest::scriptsParseUnderSqlfluffTsql()
{
    const QString sqlfluff = QStandardPaths::findExecutable("sqlfluff");
    // A missing sqlfluff fails the test rather than skipping it.
    QVERIFY2(!sqlfluff.isEmpty(), "sqlfluff is not installed (scripts/build.sh installs Debian's sqlfluff)");
    QTemporaryDir dir;
    {
        // Plain T-SQL files: no templating, and no file too large to parse
        // (sqlfluff skips a large file silently otherwise).
        QFile config(dir.filePath(".sqlfluff"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The configuration sits in the same directory as the scripts so that the parse of each
        // file uses it; a zero byte limit stops large files from being skipped.
        config.write("[sqlfluff]\ndialect = tsql\ntemplater = raw\nlarge_file_skip_byte_limit = 0\n");
    }
    // One file per procedure, with its guard: sqlfluff's parse time grows
    // faster than the length of a file. Two at a time.
    QStringList files;
    // files and texts are built in step order and indexed together; each text is the guard and the
    // create batch, each followed by a GO line.
    for (const auto& step : MssqlScripts::procedureSteps(MssqlScripts::procedures()))
        files << step.name + ".sql";
    QStringList texts;
    for (const auto& step : MssqlScripts::procedureSteps(MssqlScripts::procedures()))
        texts << step.batches.join("GO\n") + "GO\n";
    // The schema script goes last, under its own name.
    files << "Schema.sql";
    texts << MssqlScripts::schema();
    for (int i = 0; i < files.size(); ++i) {
        QFile f(dir.filePath(files[i]));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texts[i].toUtf8());
    }
    // Waits with no time limit, scans the merged output for unparsable segments or parse-error
    // rows, then checks the exit code, then requires a create statement in the tree, so an empty
    // parse does not pass.
    auto check = [&](QProcess& p, const QString& name) {
        QVERIFY2(p.waitForFinished(-1), qPrintable(name));
        const QString out = QString::fromUtf8(p.readAll());
        QStringList problems;
        for (const QString& line : out.split('\n'))
            if (line.contains("unparsable", Qt::CaseInsensitive) || line.contains("| PRS |"))
                problems << line.trimmed();
        QVERIFY2(problems.isEmpty(), qPrintable(name + ":\n" + problems.join('\n')));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(name + ": sqlfluff exit " + QString::number(p.exitCode()) + "\n" + out.right(2000)));
        // The file was really parsed: its procedure or tables are in the tree.
        QVERIFY2(out.contains("create_procedure_statement") || out.contains("create_table_statement"),
                 qPrintable(name));
    };
    // Two sqlfluff processes run per pass; with an odd number of files the last pass starts and
    // checks only a.
    for (int i = 0; i < files.size(); i += 2) {
        QProcess a, b;
        for (QProcess* p : {&a, &b})
            p->setProcessChannelMode(QProcess::MergedChannels);
        a.start(sqlfluff, {"parse", dir.filePath(files[i])});
        if (i + 1 < files.size())
            b.start(sqlfluff, {"parse", dir.filePath(files[i + 1])});
        check(a, files[i]);
        if (i + 1 < files.size())
            check(b, files[i + 1]);
    }
}

// sqlfluff needs minutes for all scripts on a busy machine: more than
// QtTest's five minutes a function.
int main(int argc, char** argv)
{
    // Set only when not already given, so a caller's value wins; 1700000 ms is about 28 minutes.
    // It must be set before qExec runs the test functions.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1700000");
    // A hand-written main replaces QTEST_GUILESS_MAIN so that the environment can be set before
    // qExec.
    QCoreApplication app(argc, argv);
    MssqlScriptsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_mssql_scripts.moc"
