/*
 * Exercises the `--check` mode of the qinglan-sql program named by `QINGLAN_SQL` and the
 * in-process `DatabaseCheck::compare`. `initTestCase` must run first: it builds the two embedded
 * files in `dir_` and loads `needed_`, which both tests read. `embeddedFile` copies one base file
 * into its own folder and can damage the copy with SQL run through the same tool. It then checks
 * the output lines and the summary, and that the file and folder stay unchanged. `serverCatalog`
 * starts from a catalog that matches `needed_`, changes one piece chosen by the data tag, and
 * compares the findings, each prefixed `MISSING` or `NOTE`.
 */
#include "DatabaseCheck.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// qinglan-sql --check: the built tool on embedded files (whole, schema-only
// and damaged ones), and the comparison on a catalog shaped as SQL Server
// reports it. The SQL Server catalog queries themselves (INFORMATION_SCHEMA,
// sys.parameters, HAS_PERMS_BY_NAME) need a server: no ODBC driver here
// understands them.

namespace {

// Outcome of one tool run: `lines` keeps only the non-empty lines of standard output, and
// `exitCode` stays -1 when the process did not end normally.
struct Run {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

// A crash reports -1, so it never matches an expected 0 or 1; a run longer than 60 seconds aborts
// the whole test binary through `qFatal` rather than failing one row.
Run sqlTool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("QINGLAN_SQL"), args);
    if (!p.waitForFinished(60000))
        qFatal("qinglan-sql did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns an empty array when the file cannot be opened, so two unreadable files would still
// compare equal.
QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A catalog as SQL Server would report a database that has everything.
DatabaseCheck::Found serverWithEverything(const DatabaseCheck::Needed& needed)
{
    DatabaseCheck::Found f;
    f.kind = QStringLiteral("SQL Server");
    f.collation = QStringLiteral("Chinese_PRC_CI_AS");
    f.codePage = 936;
    // `t` is a copy, so `needed` keeps its own columns; text columns (non-empty collation) get
    // code page 936 and the rest 0, and keys are lowercased, which is why `serverCatalog` looks
    // tables and procedures up by lowercase names.
    for (DatabaseCheck::Table t : needed.tables) {
        for (DatabaseCheck::Column& c : t.columns)
            c.codePage = c.collation.isEmpty() ? 0 : 936;
        f.tables.insert(t.name.toLower(), t);
    }
    for (auto it = needed.procedures.cbegin(); it != needed.procedures.cend(); ++it)
        f.procedures.insert(it.key().toLower(), it.value());
    return f;
}

// Matches the column name exactly; `operator[]` adds an empty table for an unknown key, after
// which the loop finds nothing and `qFatal` ends the run.
DatabaseCheck::Column& column(DatabaseCheck::Found& f, const QString& table, const QString& name)
{
    for (DatabaseCheck::Column& c : f.tables[table].columns)
        if (c.name == name)
            return c;
    qFatal("no column %s.%s", qPrintable(table), qPrintable(name));
}

} // namespace

class DatabaseCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void embeddedFile_data();
    void embeddedFile();
    void serverCatalog_data();
    void serverCatalog();

private:
    // Holds demo.db and schema.db for every row; rows copy them and never change them in place.
    QTemporaryDir dir_;
    DatabaseCheck::Needed needed_;
};

void DatabaseCheckTest::initTestCase()
{
    // Every row launches this program, so a bad path stops the run here with one clear message.
    QVERIFY2(QFileInfo(qEnvironmentVariable("QINGLAN_SQL")).isExecutable(), "QINGLAN_SQL names no program");
    EmbeddedDatabase::create(dir_.filePath(QStringLiteral("demo.db")), true);
    EmbeddedDatabase::create(dir_.filePath(QStringLiteral("schema.db")), false);
    needed_ = DatabaseCheck::needed();
}

// Columns: the base file in `dir_`, the SQL statements that damage the copy, the expected finding
// lines in printed order, and the exit code, which is 1 when any finding is `MISSING` and 0 when
// there are only notes.
void DatabaseCheckTest::embeddedFile_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("demo") << "demo.db" << QStringList() << QStringList() << 0;
    QTest::newRow("schema only") << "schema.db" << QStringList() << QStringList() << 0;
    QTest::newRow("table missing") << "schema.db" << QStringList{"drop table wardrecipe"}
                                   << QStringList{"MISSING table wardrecipe is missing (26 columns)"} << 1;
    QTest::newRow("column missing") << "demo.db" << QStringList{"alter table xiyaofang drop column pihao"}
                                    << QStringList{"MISSING column xiyaofang.pihao nvarchar(50) is missing"} << 1;
    QTest::newRow("column of another kind")
        << "schema.db"
        << QStringList{"drop table yishi", "create table yishi (doctor nvarchar(10), section nvarchar(16), popedom nvarchar(4))"}
        << QStringList{"MISSING column yishi.popedom is nvarchar(4); the workstation reads and writes it as int"} << 1;
    QTest::newRow("narrower text, another whole number")
        << "schema.db"
        << QStringList{"drop table caiwuliebei", "create table caiwuliebei (caiwu nvarchar(20), px int)"}
        << QStringList{"NOTE    column caiwuliebei.caiwu is nvarchar(20); the workstation writes up to 40 characters, "
                       "which the server refuses in a shorter column",
                       "NOTE    column caiwuliebei.px is int, not tinyint"}
        << 0;
    // The column finding comes before the table finding although the table is dropped first: the
    // expected order follows the tool's output, not the damage.
    QTest::newRow("each missing piece named")
        << "demo.db" << QStringList{"drop table yaofangjihua", "alter table caozuo drop column xyf"}
        << QStringList{"MISSING column caozuo.xyf bit is missing", "MISSING table yaofangjihua is missing (9 columns)"} << 1;
}

void DatabaseCheckTest::embeddedFile()
{
    QFETCH(QString, base);
    QFETCH(QStringList, damage);
    QFETCH(QStringList, findings);
    QFETCH(int, exitCode);

    // A fresh folder per row, so the listing compared at the end shows only this copy and anything
    // the check might add beside it.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("pharmacy.db"));
    QVERIFY(QFile::copy(dir_.filePath(base), file));
    if (!damage.isEmpty()) {
        // The damage statements follow `--database file` as plain arguments; a failing statement
        // would make the row test nothing, so it must exit 0.
        const Run damaged = sqlTool(QStringList{"--database", file} + damage);
        QVERIFY2(damaged.exitCode == 0, qPrintable(damaged.err));
    }
    const QByteArray before = sha256(file);
    // `Hidden` is included so a hidden side file created next to the database would also change
    // the listing.
    const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    const Run r = sqlTool({"--database", file, "--check"});
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.lines.join('\n') + r.err));
    QVERIFY(!r.lines.isEmpty());
    // Every line except the last is a finding; the last is the summary.
    QCOMPARE(r.lines.mid(0, r.lines.size() - 1), findings);
    const QString summary = r.lines.last();
    QVERIFY2(summary.startsWith(QStringLiteral("Checked embedded file %1: 37 tables with 651 columns, 13 procedures "
                                               "(built into the program), the collation of the text columns, the rights; ")
                                    .arg(file)),
             qPrintable(summary));
    // Counts come from the prefixes, and `NOTE ` also matches the padded `NOTE    `. For example,
    // "narrower text, another whole number" expects "0 missing, 2 notes." and "each missing piece
    // named" expects "2 missing, 0 notes."
    QVERIFY2(findings.isEmpty() ? summary.endsWith(QStringLiteral("no finding."))
                                : summary.endsWith(QStringLiteral("%1 missing, %2 notes.")
                                                       .arg(findings.filter(QStringLiteral("MISSING ")).size())
                                                       .arg(findings.filter(QStringLiteral("NOTE ")).size())),
             qPrintable(summary));
    // Read-only: the file and its folder are as they were.
    QCOMPARE(sha256(file), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

// Rows give only the expected findings; the catalog change for each row is chosen by its tag in
// `serverCatalog`, so a renamed tag must be renamed in both places.
void DatabaseCheckTest::serverCatalog_data()
{
    QTest::addColumn<QStringList>("findings");
    const QString latin = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    QTest::newRow("everything") << QStringList();
    QTest::newRow("procedure missing")
        << QStringList{"MISSING procedure WCHeDui (@HeduiName nvarchar(10), @ChuKuDanHao1 nvarchar(20)) is missing "
                       "(qinglan-sql --install-procedures installs it)"};
    QTest::newRow("parameter missing")
        << QStringList{"MISSING procedure YPTaiZhang has no parameter @Flag int, which the workstation passes"};
    QTest::newRow("text for a number") << QStringList{"MISSING procedure YPTaiZhang: parameter @Flag is not int"};
    QTest::newRow("another number type") << QStringList{"NOTE procedure BSTuiKu: parameter @ShuLiang is not int"};
    QTest::newRow("shorter text parameter")
        << QStringList{"NOTE procedure WCHeDui: parameter @HeduiName holds 8 characters; the workstation passes up to "
                       "10, cut to 8"};
    QTest::newRow("parameter the workstation does not pass")
        << QStringList{"NOTE procedure YPTaiZhang has a parameter @Admin the workstation does not pass: the call fails "
                       "unless it has a default"};
    QTest::newRow("database in a Western collation")
        << QStringList{"MISSING collation " + latin + " of the database (code page 1252) cannot hold the Chinese text "
                       "the workstation writes in plain literals; the database needs a Chinese collation such as "
                       "Chinese_PRC_CI_AS"};
    QTest::newRow("narrow text in a Western code page")
        << QStringList{"MISSING column xiyaofang.medication (varchar(50)) has collation " + latin
                       + " (code page 1252), which cannot hold Chinese text"};
    // A narrow `varchar` column in code page 936 can hold the Chinese text, so no finding is
    // expected.
    QTest::newRow("narrow text in the Chinese code page") << QStringList();
    QTest::newRow("column in another collation")
        << QStringList{"NOTE column xiyaofang.medication has collation Chinese_PRC_CS_AS, not Chinese_PRC_CI_AS: text "
                       "compares differently, and joins with the workstation's working tables fail with a collation "
                       "conflict"};
    QTest::newRow("datetime as text")
        << QStringList{"MISSING column taizhang.datetime is nvarchar(30); the workstation reads and writes it as datetime"};
}

void DatabaseCheckTest::serverCatalog()
{
    QFETCH(QStringList, findings);
    DatabaseCheck::Found f = serverWithEverything(needed_);
    // The data tag picks which single change to make to the full catalog; an unknown tag leaves
    // the catalog whole.
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    const QString latin = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    if (row == "procedure missing") {
        f.procedures.remove(QStringLiteral("wchedui"));
    } else if (row == "parameter missing") {
        // Removes every parameter, but the expected text names only `@Flag`.
        f.procedures[QStringLiteral("yptaizhang")].clear();
    } else if (row == "text for a number") {
        // Replaces the first parameter with a size-10 character one; the expected text spells it
        // `@Flag` as `needed_` does, although the catalog holds `@flag`.
        f.procedures[QStringLiteral("yptaizhang")][0] = {QStringLiteral("@flag"), ProcParam::Char, 10};
    } else if (row == "another number type") {
        for (ProcedureParameter& p : f.procedures[QStringLiteral("bstuiku")])
            if (p.name == QLatin1String("@ShuLiang"))
                p.type = ProcParam::Float;
    } else if (row == "shorter text parameter") {
        // The workstation passes up to 10 characters, so a size of 8 gives the "cut to 8" note.
        f.procedures[QStringLiteral("wchedui")][0].size = 8;
    } else if (row == "parameter the workstation does not pass") {
        f.procedures[QStringLiteral("yptaizhang")].push_back({QStringLiteral("@Admin"), ProcParam::Char, 16});
    } else if (row == "database in a Western collation") {
        f.collation = latin;
        f.codePage = 1252;
        // Every text column moves to the Western collation as well, yet one database-level finding
        // is expected, not one per column.
        for (DatabaseCheck::Table& t : f.tables)
            for (DatabaseCheck::Column& c : t.columns)
                if (!c.collation.isEmpty())
                    c = {c.name, c.type, latin, 1252};
    } else if (row == "narrow text in a Western code page") {
        // Both the type and the collation change here, unlike the next row, where the column stays
        // in code page 936.
        column(f, "xiyaofang", "medication") = {QStringLiteral("medication"), QStringLiteral("varchar(50)"), latin, 1252};
    } else if (row == "narrow text in the Chinese code page") {
        column(f, "xiyaofang", "medication").type = QStringLiteral("varchar(50)");
    } else if (row == "column in another collation") {
        column(f, "xiyaofang", "medication").collation = QStringLiteral("Chinese_PRC_CS_AS");
    } else if (row == "datetime as text") {
        // The column keeps a Chinese collation, so the only finding is the type.
        column(f, "taizhang", "datetime") = {QStringLiteral("datetime"), QStringLiteral("nvarchar(30)"),
                                             QStringLiteral("Chinese_PRC_CI_AS"), 936};
    }
    QStringList got;
    for (const DatabaseCheck::Finding& finding : DatabaseCheck::compare(needed_, f))
        got << (finding.missing ? QStringLiteral("MISSING ") : QStringLiteral("NOTE ")) + finding.text;
    QCOMPARE(got, findings);
}

QTEST_GUILESS_MAIN(DatabaseCheckTest)
#include "test_database_check.moc"
