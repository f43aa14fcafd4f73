/*
 * Checks that text in the embedded database is compared, sorted and matched case-insensitively
 * with a Chinese collation. Most cases run T-SQL statements through an external SQL tool on a
 * fresh copy of a fixture file and compare its printed output. Other cases call Collation::compare
 * directly and check its ASCII path against QCollator, and call Collation::like against a table of
 * patterns. A final case checks that a file whose tables lack the collation is rebuilt once on
 * connect. initTestCase must run first, because it builds the fixture that statements and
 * lookUpByNameUsesItsIndex read.
 */
#include "db/Connection.h"
#include "db/embedded/Collation.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QCollator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// Text compared and sorted as the hospital's SQL Server does it
// (Chinese_PRC_CI_AS). The statements run through qinglan-sql (its path comes
// from CTest in QINGLAN_SQL) on a copy of a schema database holding fifteen
// drugs, inserted out of order; each case gives the rows the server returns.

namespace {

// Code and name of each drug, in no particular order.
const char* const kDrugs[][2] = {
    {"wss", "维生素C片"},      {"amx", "阿莫西林胶囊"},       {"GC", "甘草"},         {"blf", "布洛芬片"},
    {"LRTD", "氯雷他定片"},    {"hms", "红霉素软膏"},         {"aspl", "阿司匹林肠溶片"}, {"zyfsx", "左氧氟沙星片"},
    {"jxz", "甲硝唑片"},       {"amlz", "奥美拉唑肠溶胶囊"}, {"mtss", "蒙脱石散"},    {"qms", "青霉素"},
    {"tbkw", "头孢克肟"},      {"xbdp", "硝苯地平片"},       {"dyxajf", "对乙酰氨基酚片"}};

// Result of one tool run; exitCode stays -1 when the process did not exit normally, and both
// output streams are decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program named by QINGLAN_SQL with the given arguments and waits up to 60 s; a hang
// stops the whole test run through qFatal rather than failing one case.
Run sqlTool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("QINGLAN_SQL"), args);
    if (!p.waitForFinished(60000))
        qFatal("qinglan-sql did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Builds the expected tool output, one row per line with a closing newline, e.g. {"code", "GC"}
// gives "code\nGC\n".
QString lines(const QStringList& rows)
{
    return rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reduces a comparison result to -1, 0 or 1 so that two comparers with different magnitudes can be
// checked against each other, e.g. sign(-7) = 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Every row of every table of the main schema with its row id.
QStringList allRows(EmbeddedBackend& db)
{
    QStringList out;
    // Tables are listed by name so the before and after snapshots line up table by table.
    for (const auto& t : db.run(QStringLiteral("select name from main.sqlite_master where type = 'table' order by name")).rows) {
        const QString table = t.value(0).toString();
        // The row id is included, so a rebuild that renumbered rows would change the snapshot; the
        // table name is quoted.
        for (const auto& row : db.run(QStringLiteral("select rowid, * from \"%1\" order by rowid").arg(table)).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Returns the CREATE TABLE text, or an empty string when no such table exists, since value(0) of
// an empty list is a default variant.
QString tableSql(EmbeddedBackend& db, const QString& table)
{
    return db.run(QStringLiteral("select sql from main.sqlite_master where type = 'table' and name = ?"), {table})
        .rows.value(0).value(0).toString();
}

} // namespace

class CollationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statements_data();
    void statements();
    void lookUpByNameUsesItsIndex();
    void asciiShortcutAgreesWithIcu();
    void likePatterns_data();
    void likePatterns();
    void earlierFileIsRebuiltOnce();

private:
    // Lives as long as the test object, so the fixture built in initTestCase stays on disk for
    // every later slot.
    QTemporaryDir dir_;
    QString fixture_;
};

void CollationTest::initTestCase()
{
    // Every other case runs this program, so a missing path stops the run here with a readable
    // message.
    QVERIFY2(QFileInfo(qEnvironmentVariable("QINGLAN_SQL")).isExecutable(), "QINGLAN_SQL names no program");
    fixture_ = dir_.filePath(QStringLiteral("drugs.db"));
    QCOMPARE(sqlTool({"--init", "schema", "--database", fixture_}).exitCode, 0);
    QStringList values;
    for (const auto& d : kDrugs)
        values << QStringLiteral("('%1', N'%2')").arg(QLatin1String(d[0]), QString::fromUtf8(d[1]));
    const Run r = sqlTool({"--database", fixture_,
                           QStringLiteral("insert into xiyaofang (code, medication) values ") + values.join(QLatin1Char(','))});
    // Only the error output of the insert is checked; a failing statement shows up there with its
    // message.
    QCOMPARE(r.err, QString());
}

void CollationTest::statements_data()
{
    // Statements run in order in one tool call; rows is the whole expected output: a header line,
    // then tab-separated rows, repeated for each result set.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("rows");

    QTest::newRow("order by name: pinyin")
        << QStringList{"select medication from xiyaofang order by medication"}
        << lines({"medication", "阿莫西林胶囊", "阿司匹林肠溶片", "奥美拉唑肠溶胶囊", "布洛芬片", "对乙酰氨基酚片", "甘草",
                  "红霉素软膏", "甲硝唑片", "氯雷他定片", "蒙脱石散", "青霉素", "头孢克肟", "维生素C片", "硝苯地平片",
                  "左氧氟沙星片"});
    // The two new names start with a digit and a Latin letter, so they sort ahead of every Chinese
    // name.
    QTest::newRow("digits, then Latin letters, then Chinese")
        << QStringList{"insert into xiyaofang (code, medication) values ('vc', 'VC泡腾片'), ('nacl', '0.9%氯化钠注射液')",
                       "select top 3 medication from xiyaofang order by medication"}
        << lines({"medication", "0.9%氯化钠注射液", "VC泡腾片", "阿莫西林胶囊"});
    QTest::newRow("five names inserted backwards, #temp table")
        << QStringList{"create table #five (medication nvarchar(50))",
                       "insert into #five values ('维生素C片'), ('氯雷他定片'), ('甘草'), ('布洛芬片'), ('阿莫西林胶囊')",
                       "select medication from #five order by medication"}
        << lines({"medication", "阿莫西林胶囊", "布洛芬片", "甘草", "氯雷他定片", "维生素C片"});
    // LRTD and GC sort as if lower case, landing between mtss and jxz and between hms and dyxajf.
    QTest::newRow("order by code: letter case ignored")
        << QStringList{"select code from xiyaofang order by code desc"}
        << lines({"code", "zyfsx", "xbdp", "wss", "tbkw", "qms", "mtss", "LRTD", "jxz", "hms", "GC", "dyxajf", "blf",
                  "aspl", "amx", "amlz"});
    QTest::newRow("= upper case finds lower case")
        << QStringList{"select medication from xiyaofang where code='AMX'"} << lines({"medication", "阿莫西林胶囊"});
    QTest::newRow("= full-width letters")
        << QStringList{"select medication from xiyaofang where code=N'ＡＭＸ'"} << lines({"medication", "阿莫西林胶囊"});
    QTest::newRow("= trailing blanks of the literal")
        << QStringList{"select code from xiyaofang where medication='甘草  '"} << lines({"code", "GC"});
    // Trailing blanks count on neither side of =, whether they are in the literal or in the stored
    // value.
    QTest::newRow("= trailing blanks of the stored value")
        << QStringList{"update xiyaofang set medication='甘草   ' where code='gc'",
                       "select code from xiyaofang where medication='甘草'"}
        << lines({"code", "GC"});
    // 14 is the fifteen rows less the single row whose code is amx.
    QTest::newRow("<> excludes every letter case")
        << QStringList{"select count(*) as n from xiyaofang where code<>'Amx'"} << lines({"n", "14"});
    QTest::newRow("in")
        << QStringList{"select code from xiyaofang where code in ('AMX', 'Blf', 'gc') order by code"}
        << lines({"code", "amx", "blf", "GC"});
    QTest::newRow("between: a pinyin range")
        << QStringList{"select medication from xiyaofang where medication between '阿' and '布' order by medication"}
        << lines({"medication", "阿莫西林胶囊", "阿司匹林肠溶片", "奥美拉唑肠溶胶囊"});
    QTest::newRow("min and max")
        << QStringList{"select min(medication) as a, max(medication) as z, min(code) as c from xiyaofang"}
        << lines({"a\tz\tc", "阿莫西林胶囊\t左氧氟沙星片\tamlz"});
    // After the insert, amx, AMX and 'Amx ' form one group of 3, and distinct still counts 15
    // codes and 15 names because trailing blanks and case do not count.
    QTest::newRow("group by and distinct: names differing in case and blanks")
        << QStringList{"insert into xiyaofang (code, medication) values ('AMX', '阿莫西林胶囊 '), ('Amx ', '阿莫西林胶囊')",
                       "select count(*) as n from xiyaofang group by code having count(*) > 1",
                       "select count(distinct code) as codes, count(distinct medication) as names from xiyaofang"}
        << lines({"n", "3", "codes\tnames", "15\t15"});
    // Upper-cased codes equal the originals, so the union keeps 15 rows, not 30.
    QTest::newRow("union: letter case ignored")
        << QStringList{"select count(*) as n from (select code from xiyaofang union select upper(code) from xiyaofang) u"}
        << lines({"n", "15"});
    QTest::newRow("join on codes differing in case")
        << QStringList{"create table #price (code nvarchar(20), price float)", "insert into #price values ('AMX ', 1.5)",
                       "select x.medication, p.price from xiyaofang x join #price p on p.code = x.code"}
        << lines({"medication\tprice", "阿莫西林胶囊\t1.5"});
    QTest::newRow("like with Chinese text")
        << QStringList{"select medication from xiyaofang where medication like '%霉素%' order by medication"}
        << lines({"medication", "红霉素软膏", "青霉素"});
    QTest::newRow("like: letter case ignored")
        << QStringList{"select medication from xiyaofang where code like 'A%' order by code"}
        << lines({"medication", "奥美拉唑肠溶胶囊", "阿莫西林胶囊", "阿司匹林肠溶片"});
    // Of the codes starting with a or b (amlz, amx, aspl, blf), amx is dropped because _M[X-Z]
    // matches it with case ignored.
    QTest::newRow("like: a set of letters")
        << QStringList{"select code from xiyaofang where code like '[a-b]%' and code not like '_M[X-Z]' order by code"}
        << lines({"code", "amlz", "aspl", "blf"});
    // The stored '甘草   ' still matches the pattern '甘草', while the pattern's own trailing blank
    // makes '蒙脱石散 ' find nothing.
    QTest::newRow("like: blanks after the value do not count, after the pattern they do")
        << QStringList{"update xiyaofang set medication='甘草   ' where code='gc'",
                       "select count(*) as n from xiyaofang where medication like '甘草'",
                       "select count(*) as n from xiyaofang where medication like '蒙脱石散 '"}
        << lines({"n", "1", "n", "0"});
    // The expression column m keeps the collation, so 'lrtd' finds LRTD and the literal's trailing
    // blank is ignored.
    QTest::newRow("select into: columns and expressions keep the collation")
        << QStringList{"select code, medication + '' as m into #copy from xiyaofang",
                       "select m from #copy where code='lrtd' and m='氯雷他定片 '"}
        << lines({"m", "氯雷他定片"});
    // The collation ignores case but not accents: CAFÉ finds only Café, and cafe finds only Cafe.
    QTest::newRow("create table and alter table add; accents count")
        << QStringList{"create table ypbm (code nvarchar(10))", "alter table ypbm add name nvarchar(20)",
                       "insert into ypbm values ('x1', 'Café'), ('x2', 'Cafe')",
                       "select code from ypbm where name='CAFÉ'", "select code from ypbm where name='cafe'"}
        << lines({"code", "x1", "code", "x2"});
    // int and datetime sort by value even though the two dates are written in different formats,
    // while the text column puts '10' before '9'.
    QTest::newRow("numbers and dates keep their own order")
        << QStringList{"create table t (n int, d datetime, s nvarchar(10))",
                       "insert into t values (10, '2026-1-5 8:00', '10'), (9, '2026-01-05 07:00', '9')",
                       "select n from t order by n", "select n from t order by d", "select s from t order by s"}
        << lines({"n", "9", "10", "n", "9", "10", "s", "10", "9"});
}

void CollationTest::statements()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, rows);
    // Each row gets its own copy, so updates and inserts of one case never reach another; the old
    // copy is removed first so that copy() has no existing file in its way.
    const QString file = dir_.filePath(QStringLiteral("case.db"));
    QFile::remove(file);
    QVERIFY(QFile::copy(fixture_, file));
    // All statements go to one invocation, so #temp tables made by one statement remain visible to
    // the next.
    const Run r = sqlTool(QStringList{"--database", file} + statements);
    // The error output is compared first so that a failing statement reports its message instead
    // of an output mismatch.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, rows);
}

void CollationTest::lookUpByNameUsesItsIndex()
{
    const Run r = sqlTool({"--database", fixture_, "explain query plan select code from xiyaofang where medication='甘草'",
                           "explain query plan select code from xiyaofang order by medication"});
    QCOMPARE(r.exitCode, 0);
    // SEARCH with (medication=?) means the equality is answered through the index, which holds
    // only if the index uses the same collation as the comparison.
    QVERIFY2(r.out.contains("SEARCH xiyaofang USING INDEX ix_xiyaofang_medication (medication=?)"), qPrintable(r.out));
    // The index is in the collation's order: ordering by name needs no sort.
    QVERIFY2(r.out.contains("SCAN xiyaofang USING INDEX ix_xiyaofang_medication"), qPrintable(r.out));
    // A TEMP B-TREE in the plan would mean a separate sort step.
    QVERIFY2(!r.out.contains("TEMP B-TREE"), qPrintable(r.out));
}

// Texts of printable ASCII alone are compared without ICU; they must come out
// as ICU's Chinese collation orders them.
void CollationTest::asciiShortcutAgreesWithIcu()
{
    // Reference order: QCollator for Chinese in China with case ignored.
    QCollator icu(QLocale(QLocale::Chinese, QLocale::China));
    icu.setCaseSensitivity(Qt::CaseInsensitive);
    // Printable ASCII with a few letters from each end of the alphabet, plus the blank, digits and
    // punctuation.
    const QString alphabet = QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{|}~");
    // A fixed seed makes a failing pair reproducible.
    QRandomGenerator random(17);
    const auto text = [&] {
        QString s;
        // Lengths run from 0 to 5, so empty texts are compared too.
        for (int n = random.bounded(6); n > 0; --n)
            s += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = text();
        // Every fourth pair sets a text against its upper case plus two blanks, which must compare
        // equal.
        const QString b = i % 4 == 0 ? a.toUpper() + QStringLiteral("  ") : text();
        QString ta = a, tb = b;
        // Only ICU gets the texts without trailing blanks; Collation::compare gets them as they
        // are and must ignore the blanks itself.
        while (ta.endsWith(QLatin1Char(' ')))
            ta.chop(1);
        while (tb.endsWith(QLatin1Char(' ')))
            tb.chop(1);
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        // Only the signs must agree, since the two comparers may return different magnitudes.
        QVERIFY2(sign(Collation::compare(ua.toStdString(), ub.toStdString())) == sign(icu.compare(ta, tb)),
                 qPrintable(QStringLiteral("'%1' vs '%2'").arg(a, b)));
    }
}

void CollationTest::likePatterns_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    // An empty escape column means the pattern has no escape character.
    QTest::addColumn<QString>("escape");
    QTest::addColumn<bool>("matches");
    QTest::newRow("% and _") << "阿莫西林胶囊" << "阿_西%" << "" << true;
    QTest::newRow("_ is one character") << "阿莫西林" << "阿_林" << "" << false;
    // % must give back characters: the first "ab" leaves "cabd" for _, so the match only succeeds
    // with % taking "abc".
    QTest::newRow("% backtracks") << "abcabd" << "%ab_" << "" << true;
    QTest::newRow("case and width") << "ａｂＣ" << "ABc" << "" << true;
    QTest::newRow("accent counts") << "café" << "cafe" << "" << false;
    QTest::newRow("escaped %") << "50%" << "50!%" << "!" << true;
    QTest::newRow("escaped % is no wildcard") << "500" << "50!%" << "!" << false;
    QTest::newRow("escaped [") << "[x]" << "![x]" << "!" << true;
    QTest::newRow("[ without ] is itself") << "a[b" << "a[b" << "" << true;
    QTest::newRow("negated set") << "b1" << "[^a]1" << "" << true;
    // With case ignored, [^a] also excludes A.
    QTest::newRow("negated set, case ignored") << "A1" << "[^a]1" << "" << false;
    QTest::newRow("empty value, %") << "" << "%" << "" << true;
}

void CollationTest::likePatterns()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, escape);
    QFETCH(bool, matches);
    // An empty escape becomes a null QChar.
    QCOMPARE(Collation::like(value, pattern, escape.isEmpty() ? QChar() : escape.front()), matches);
}

// A file of the earlier version (demo hospital, a view of its own): its text
// columns lack the collation and its indexes are in byte order. The first
// opening rebuilds it without losing a row, row id, index, trigger or view;
// later openings leave it alone.
void CollationTest::earlierFileIsRebuiltOnce()
{
    // A directory of its own, so the shared fixture is not touched.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("earlier.db"));
    EmbeddedDatabase::create(path, true);
    {
        // Each connection is closed at the end of its scope, so the next connect opens the file
        // afresh.
        auto conn = EmbeddedDatabase::connect(path);
        // The cast gives access to run(); it relies on connect() returning an embedded backend.
        auto& db = static_cast<EmbeddedBackend&>(conn->backend());
        db.run(QStringLiteral("insert into xiyaofang (code, medication) values ('amx', '阿莫西林胶囊'), ('GC', '甘草')"));
        // A view of the file's own, which the rebuild must keep working.
        db.run(QStringLiteral("create view drugnames as select code, medication from xiyaofang"));
        // Editing the schema text drops the collate clause from every table, while the rows stay
        // as stored.
        db.run(QStringLiteral("PRAGMA writable_schema = ON"));
        db.run(QStringLiteral("update sqlite_master set sql = replace(sql, ' collate Chinese_PRC_CI_AS', '') "
                              "where type = 'table'"));
        db.run(QStringLiteral("PRAGMA writable_schema = OFF"));
    }
    QStringList before;
    {
        auto conn = EmbeddedDatabase::connect(path);
        auto& db = static_cast<EmbeddedBackend&>(conn->backend());
        // REINDEX rebuilds the indexes under the edited definitions, so they end up in byte order.
        db.run(QStringLiteral("REINDEX"));
        // user_version is reset to 0 only now, so this connection leaves the file alone and the
        // next one rebuilds it.
        db.run(QStringLiteral("PRAGMA user_version = 0"));
        QVERIFY(!tableSql(db, QStringLiteral("xiyaofang")).contains(QLatin1String("collate"), Qt::CaseInsensitive));
        // Without the collation, 'AMX' no longer finds amx.
        QVERIFY(db.run(QStringLiteral("select code from xiyaofang where code = 'AMX'")).rows.isEmpty());
        before = allRows(db);
    }
    // The schema brings more than a hundred rows of its own besides the two drugs, so the snapshot
    // covers a real amount of data.
    QVERIFY(before.size() > 100);

    auto conn = EmbeddedDatabase::connect(path);
    auto& db = static_cast<EmbeddedBackend&>(conn->backend());
    // The file must still pass SQLite's integrity check after the rebuild.
    QCOMPARE(db.run(QStringLiteral("PRAGMA integrity_check")).rows.value(0).value(0).toString(), QString("ok"));
    QCOMPARE(allRows(db), before);
    // Every nvarchar column of wardrecipe must carry the collate clause exactly once.
    const qlonglong textColumns = db.run(QStringLiteral("select count(*) from pragma_table_info('wardrecipe') "
                                                        "where type like 'nvarchar%'")).rows.value(0).value(0).toLongLong();
    QVERIFY(textColumns > 10);
    QCOMPARE(tableSql(db, QStringLiteral("wardrecipe")).count(QLatin1String("collate Chinese_PRC_CI_AS")), textColumns);
    // The view answers an upper-case code, so it reads through the rebuilt table.
    QCOMPARE(conn->query(QStringLiteral("select medication from drugnames where code = 'AMX'")).rows.value(0).value(0).toString(),
             QString("阿莫西林胶囊"));
    // Column 3 of explain query plan is the detail text of the step.
    const QString plan = db.run(QStringLiteral("explain query plan select code from xiyaofang where medication = '甘草'"))
                             .rows.value(0).value(3).toString();
    QVERIFY2(plan.contains(QLatin1String("USING INDEX ix_xiyaofang_medication")), qPrintable(plan));
    // The identity trigger numbers a new line after the highest number.
    const qlonglong top = db.run(QStringLiteral("select max(id) from wardrecipe")).rows.value(0).value(0).toLongLong();
    // The inserted row's id comes from the identity trigger, which must still exist after the
    // rebuild; the lookup by 'w9' also relies on case being ignored.
    conn->execute(QStringLiteral("insert into wardrecipe (serialnumber, medication) values ('W9', '甘草')"));
    QCOMPARE(conn->query(QStringLiteral("select id from wardrecipe where serialnumber = 'w9'")).rows.value(0).value(0).toLongLong(),
             top + 1);

    // Marked done: a table without the collation made now stays so.
    db.run(QStringLiteral("create table later (name nvarchar(10))"));
    // Closes the file; if the next connect rebuilt it again, the table later would gain the
    // collate clause.
    conn.reset();
    auto again = EmbeddedDatabase::connect(path);
    QCOMPARE(tableSql(static_cast<EmbeddedBackend&>(again->backend()), QStringLiteral("later")),
             QString("CREATE TABLE later (name nvarchar(10))"));
}

// Runs the test without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(CollationTest)
#include "test_collation.moc"
