/*
 * Runs T-SQL statements through a Connection on the embedded database and checks the rows, column
 * types, column names and error messages that come back. Each test builds its own Db helper. The
 * helper opens an empty database file in a fresh temporary directory and registers a recording
 * procedure named ZHYFAYAO, which stores the arguments it receives in the file-wide lastCallArgs.
 * A test creates its tables with exec, then reads results through query, rows or error.
 * Data-driven cases pair a _data slot, which fills QTest columns and rows, with a slot of the same
 * name that fetches one row per run.
 */
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

// The T-SQL the workstation sends, run on the embedded database. Each test
// starts from an empty database file and creates the few tables it needs
// with T-SQL types.

namespace {

// Written only by the ZHYFAYAO body registered in Db's constructor. It outlives every Db, so a
// test that reads it must clear it first, or it may see the values of an earlier call.
QVariantList lastCallArgs;

// Every connection of these tests records the values a ZHYFAYAO call receives.
class Db {
public:
    // Each Db gets its own file t.db in its own temporary directory, so no test sees another
    // test's tables; data-driven slots get a fresh database for every data row.
    Db() : connection_(EmbeddedDatabase::createEmpty(dir_.filePath(QStringLiteral("t.db"))))
    {
        // This overload is given no parameter list, so the recorder receives the arguments as the
        // statement wrote them; the lambda ignores the backend reference it is passed.
        backend().registerProcedure(QStringLiteral("ZHYFAYAO"),
                                    [](EmbeddedBackend&, const QVariantList& args) { lastCallArgs = args; });
    }
    Connection& c() { return *connection_; }
    // static_cast does no runtime check, so this relies on connection_ being the one opened by
    // EmbeddedDatabase::createEmpty in the constructor.
    EmbeddedBackend& backend() { return static_cast<EmbeddedBackend&>(connection_->backend()); }
    // Discards any result; statements whose outcome a test inspects go through query, rows or
    // error instead.
    void exec(const QString& sql) { connection_->execute(sql); }
    ResultSet query(const QString& sql) { return connection_->query(sql); }
    // The rows of a statement, each as its values joined by '|'.
    QStringList rows(const QString& sql)
    {
        // Flattens a result into strings so a whole result can be compared with one QCOMPARE; for
        // example, a row holding a, NULL and 3 becomes "a|NULL|3".
        QStringList out;
        for (const auto& row : query(sql).rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Returns the DbError message, or an empty string when the statement succeeds, so callers can
    // test for an expected refusal or, as execBindsDeclaredParameters does, treat empty as
    // success; exceptions of other types are not caught.
    QString error(const QString& sql)
    {
        try {
            // Uses query even for statements that return no rows; the result is discarded.
            query(sql);
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    }

private:
    // Declared before connection_ on purpose: members are built in declaration order, so the
    // directory exists when the initializer asks it for the file path, and destroyed in reverse,
    // so the connection closes before the directory is removed.
    QTemporaryDir dir_;
    // Owns the connection; c() dereferences it without a null check.
    std::unique_ptr<Connection> connection_;
};

} // namespace

// One QtTest case per slot; each slot ending in _data fills the table that the slot of the same
// name without the suffix then runs once per row.
class TsqlTest : public QObject {
    Q_OBJECT
private slots:
    void catalogLookups_data();
    void catalogLookups();
    void procedureVanishesWhenUnregistered();
    void settingsColumnStepRunsTwice();
    void ensureTableColumnCreatesThenAdds();
    void identityAddedToTableWithRows();
    void identityWithSeedAddedToGaplessTable();
    void identityInCreateTableAndCopies();
    void top_data();
    void top();
    void selectIntoKeepsTypesAndRows();
    void temporaryTableRoundTrip();
    void ifExistsDropsWorkingTable();
    void exec();
    void execBindsDeclaredParameters_data();
    void execBindsDeclaredParameters();
    void callRefusesAFloatThatIsNotFinite();
    void truncateEmptiesTable();
    void plusJoinsTextAddsNumbers_data();
    void plusJoinsTextAddsNumbers();
    void numberColumnComparedWithText_data();
    void numberColumnComparedWithText();
    void dateLiterals();
    void sumOfCaseWithChineseAliases();
    void sumsGroupedByHash_data();
    void sumsGroupedByHash();
    void lenLeavesTrailingBlanks();
    void insertSelectInParentheses();
    void literalsNamesAndCommentsUntouched();
    void unsupportedConstructsAreNamed_data();
    void unsupportedConstructsAreNamed();
    void traceCarriesStatementAsSent();
};

// Each row gives a catalog probe and how many rows it must return against the two tables
// catalogLookups creates, plus the ZHYFAYAO procedure that Db registers. The rows cover letter
// case in names, type 'P' against 'U', columns found through object_id or a sub-select on
// sysobjects, and object_id given a dbo. prefix or the bracketed N'' form.
void TsqlTest::catalogLookups_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("procedure") << "SELECT name FROM sysobjects WHERE  name = 'ZHYFAYAO' AND type = 'P'" << 1;
    QTest::newRow("procedure any case") << "SELECT name FROM sysobjects WHERE  name = 'zhyfayao' AND type = 'P'" << 1;
    QTest::newRow("procedure is no table") << "select name from sysobjects where name='ZHYFAYAO' and type='U'" << 0;
    QTest::newRow("missing procedure") << "select name from sysobjects where name='AllDrawX' and type='P'" << 0;
    QTest::newRow("table") << "select name from sysobjects where name='tdrecipetemp' and type='U'" << 1;
    QTest::newRow("table other case") << "select name from sysobjects where name='TDRecipeTemp' and type='U'" << 1;
    QTest::newRow("column by object_id") << "select * from syscolumns where name='yaofangadmin' and id=object_id('queryset') " << 1;
    QTest::newRow("missing column") << "select * from syscolumns where name='is_draw' and id=object_id('queryset') " << 0;
    QTest::newRow("column of another table") << "select * from syscolumns where name='admin' and id=object_id('queryset') " << 0;
    QTest::newRow("column by sub-select")
        << "select name from syscolumns where name='is_yfhj' and id in (select id from sysobjects where name='queryset')" << 1;
    QTest::newRow("object_id dbo.")
        << "select 1 from  sysobjects where  id = object_id('dbo.tdrecipetemp')  and   type = 'U'" << 1;
    QTest::newRow("object_id bracketed")
        << "select * from dbo.sysobjects where id = object_id(N'[dbo].[tdrecipetemp]') and OBJECTPROPERTY(id, N'IsUserTable') = 1" << 1;
    QTest::newRow("object_id of nothing") << "select 1 from sysobjects where id = object_id('dbo.nosuch')" << 0;
}

// Both tables are created for every data row, because every run starts from a new empty Db; the
// procedure rows need no setup since ZHYFAYAO is registered by the constructor.
void TsqlTest::catalogLookups()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    Db db;
    db.exec("create table queryset (is_yfhj bit, yaofangadmin bit)");
    db.exec("create table tdrecipetemp (admin nvarchar(16))");
    QCOMPARE(db.query(sql).rows.size(), rows);
}

// The procedure's visibility follows its registration: the same sysobjects lookup finds it, then
// finds nothing once it is unregistered, and procedureExists and Exec agree, Exec failing with the
// server's wording.
void TsqlTest::procedureVanishesWhenUnregistered()
{
    Db db;
    const QString lookUp = "SELECT name FROM sysobjects WHERE  name = 'ZHYFAYAO' AND type = 'P'";
    QCOMPARE(db.rows(lookUp), QStringList{"ZHYFAYAO"});
    db.backend().unregisterProcedure("ZHYFAYAO");
    QVERIFY(db.rows(lookUp).isEmpty());
    QVERIFY(!db.c().procedureExists("ZHYFAYAO"));
    QCOMPARE(db.error("Exec ZHYFAYAO 1"), QString("Could not find stored procedure 'ZHYFAYAO'."));
}

// The guarded ALTER and the NULL-filling UPDATE run twice, so the second round checks that the
// guard sees the column added in the first. The existing row keeps tongjishi 8 and gets is_yfhj 0
// from the first UPDATE, giving "8|0", and the added column reports its declared type bit.
void TsqlTest::settingsColumnStepRunsTwice()
{
    Db db;
    db.exec("create table queryset (tongjishi int)");
    db.exec("insert into queryset values (8)");
    const QString add = QString("if(not exists(select name from syscolumns where name='is_yfhj' and id in (select id from "
                                "sysobjects where name='queryset')))")
        + " alter table queryset add is_yfhj bit ";
    for (int round = 0; round < 2; ++round) {
        db.exec(add);
        db.exec("update queryset set is_yfhj=0 where is_yfhj is NULL");
    }
    QCOMPARE(db.rows("select tongjishi, is_yfhj from queryset"), QStringList{"8|0"});
    QCOMPARE(db.query("select is_yfhj from queryset").columns.first().declType, QString("bit"));
}

void TsqlTest::ensureTableColumnCreatesThenAdds()
{
    Db db;
    // Creates the table with the column when object_id finds no table, else reads the column names
    // from an empty-filter select * and adds the column only if it is absent; the return inside
    // the loop ends the lambda when the name is found.
    auto ensure = [&](const QString& table, const QString& column, const QString& type) {
        db.exec("if not exists (select 1 from  sysobjects where  id = object_id('dbo." + table
                + "')  and   type = 'U')   create table dbo." + table + "(" + column + " " + type + ")");
        const ResultSet rs = db.query("select * from " + table);
        for (const ResultColumn& c : rs.columns)
            if (c.name == column)
                return;
        db.exec("alter table dbo." + table + "   add " + column + " " + type);
    };
    // Traced: the first call creates weicaioutlog with status, the second finds the table and adds
    // xiaoqi, the third finds status and returns, and the fourth creates wardbalancetemp2. The
    // type strings carry extra blanks and "null", which must not appear in declType.
    ensure("weicaioutlog", "status", "nvarchar(10)                  null");
    ensure("weicaioutlog", "xiaoqi", "datetime                  null");
    ensure("weicaioutlog", "status", "nvarchar(10)                  null");
    ensure("wardbalancetemp2", "id", "int IDENTITY not null");
    const ResultSet rs = db.query("select * from weicaioutlog");
    QCOMPARE(rs.columns.size(), 2);
    QCOMPARE(rs.columns[0].declType, QString("nvarchar(10)"));
    QCOMPARE(rs.columns[1].declType, QString("datetime"));
    // IDENTITY and NOT NULL are left out of the reported type, which is just "int".
    QCOMPARE(db.query("select * from wardbalancetemp2").columns.first().declType, QString("int"));
}

// Numbers existing rows in stored order, not by rowid. Rows c, a, b get rowids 1 to 3, a is
// deleted, and adding the identity gives c 1 and b 2, although b's rowid is 3.
void TsqlTest::identityAddedToTableWithRows()
{
    Db db;
    db.exec("create table wardrecipe (medication nvarchar(50), amount int)");
    for (const char* m : {"c", "a", "b"})
        db.exec(QString("insert into wardrecipe values ('%1', 1)").arg(m));
    db.exec("delete from wardrecipe where medication='a'");
    db.exec("alter table dbo.wardrecipe   add id int IDENTITY not null");
    // Ordering by rowid shows the rows in the order they were stored.
    QCOMPARE(db.rows("select medication, id from wardrecipe order by rowid"), (QStringList{"c|1", "b|2"}));
    // New rows continue the numbering, with or without a column list.
    db.exec("insert into wardrecipe (medication, amount) values ('d', 2)");
    // Two values for three columns, without a column list; the identity still takes the next
    // number, 4 after d's 3.
    db.exec("insert into wardrecipe values ('e', 3)");
    QCOMPARE(db.rows("select medication, id from wardrecipe where id > 2 order by id"), (QStringList{"d|3", "e|4"}));
    // A dataset-style append gets its number too.
    db.exec("insert into wardrecipe (medication) values ('f')");
    QCOMPARE(db.rows("select id from wardrecipe where medication='f'"), QStringList{"5"});
}

// Rows never deleted from are numbered from seed by step in stored order too.
void TsqlTest::identityWithSeedAddedToGaplessTable()
{
    Db db;
    db.exec("create table wardbalancetemp1 (item nvarchar(50))");
    for (const char* m : {"c", "a", "b"})
        db.exec(QString("insert into wardbalancetemp1 values ('%1')").arg(m));
    // Seed 100, step 10: c, a and b get 100, 110 and 120 in stored order, and the next insert gets
    // 120 + 10 = 130.
    db.exec("alter table wardbalancetemp1 add id int IDENTITY(100,10) not null");
    QCOMPARE(db.rows("select item, id from wardbalancetemp1 order by rowid"), (QStringList{"c|100", "a|110", "b|120"}));
    db.exec("insert into wardbalancetemp1 (item) values ('d')");
    QCOMPARE(db.rows("select id from wardbalancetemp1 where item='d'"), QStringList{"130"});
}

void TsqlTest::identityInCreateTableAndCopies()
{
    Db db;
    // todayrecipe has seed 10 and step 5, so A gets 10 and B 15; recipe's identity has no seed or
    // step given.
    db.exec("create table todayrecipe (serialnumber nvarchar(50), id int IDENTITY(10,5) not null)");
    db.exec("create table recipe (serialnumber nvarchar(50), id int IDENTITY not null)");
    db.exec("insert into todayrecipe (serialnumber) values ('A')");
    db.exec("insert into todayrecipe (serialnumber) values ('B')");
    QCOMPARE(db.rows("select serialnumber, id from todayrecipe order by id"), (QStringList{"A|10", "B|15"}));
    // Rows copied between twin tables keep their numbers; the next new row
    // follows the highest.
    db.exec("insert into recipe select * from todayrecipe where serialnumber='B'");
    db.exec("insert into recipe (serialnumber) values ('C')");
    QCOMPARE(db.rows("select serialnumber, id from recipe order by id"), (QStringList{"B|15", "C|16"}));
    // Only the other columns: the identity numbers them as on SQL Server.
    db.exec("insert into recipe select serialnumber from todayrecipe where serialnumber='A'");
    QCOMPARE(db.rows("select id from recipe where serialnumber='A'"), QStringList{"17"});
}

// Each statement runs against three rows: a with 1, b with 2, c with 3. For example, descending
// order with top 2 keeps c and b, and times>1 ascending with top 1 keeps b. The last row checks
// that text inside a literal is not treated as TOP; no medication matches that literal, so the
// result is empty.
void TsqlTest::top_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("star, order by") << "select top 2 * from xiyaofang  order by times desc" << QStringList{"c|3", "b|2"};
    QTest::newRow("columns") << "select top 1  medication,times from xiyaofang where times>1 order by times"
                             << QStringList{"b|2"};
    QTest::newRow("distinct") << "select distinct top 2 medication from xiyaofang order by medication"
                              << QStringList{"a", "b"};
    QTest::newRow("in a sub-select")
        << "select medication from xiyaofang where times=(select top 1 times from xiyaofang order by times desc)"
        << QStringList{"c"};
    QTest::newRow("trailing comment") << "select top 1 medication from xiyaofang order by times -- the first"
                                      << QStringList{"a"};
    // The count may be written in parentheses; ascending times puts a first.
    QTest::newRow("parenthesised count") << "select top (1) medication from xiyaofang order by times" << QStringList{"a"};
    QTest::newRow("no top inside literal") << "select medication from xiyaofang where medication='select top 1'"
                                           << QStringList{};
}

void TsqlTest::top()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    Db db;
    db.exec("create table xiyaofang (medication nvarchar(50), times int)");
    db.exec("insert into xiyaofang values ('a', 1)");
    db.exec("insert into xiyaofang values ('b', 2)");
    db.exec("insert into xiyaofang values ('c', 3)");
    QCOMPARE(db.rows(sql), rows);
}

// Each insert gives three values for four columns, so the identity numbers s1 1 and s2 2. TOP 1
// with a descending order copies only s2, keeping its id 2 and all four declared types; money 9 is
// read back as "9".
void TsqlTest::selectIntoKeepsTypesAndRows()
{
    Db db;
    db.exec("create table todaydata (serialnumber nvarchar(50), money float, time datetime, id int IDENTITY not null)");
    db.exec("insert into todaydata values ('s1', 2.5, '2026-01-05 08:00:00')");
    db.exec("insert into todaydata values ('s2', 9, '2026-01-06 08:00:00')");
    db.exec("select top 1 * into tddatatemp from todaydata order by serialnumber desc");
    const ResultSet rs = db.query("select * from tddatatemp");
    QStringList types;
    for (const ResultColumn& c : rs.columns)
        types << c.declType;
    QCOMPARE(types, (QStringList{"nvarchar(50)", "float", "datetime", "int"}));
    QCOMPARE(db.rows("select * from tddatatemp"), QStringList{"s2|9|2026-01-06 08:00:00|2"});
    // The copy keeps the identity of its source.
    db.exec("insert into tddatatemp (serialnumber) values ('s3')");
    // The copy's identity continues from the copied row's 2, so s3 gets 3.
    QCOMPARE(db.rows("select id from tddatatemp where serialnumber='s3'"), QStringList{"3"});
    // A second SELECT INTO aimed at the same name is refused with the server's message rather than
    // appending rows.
    QCOMPARE(db.error("select top 1 * into tddatatemp from todaydata"),
             QString("There is already an object named 'tddatatemp' in the database."));
}

// Removes duplicates through a temporary table. Three inserts hold two distinct names; SELECT
// DISTINCT INTO keeps two, the source is emptied, and the parenthesised INSERT SELECT puts them
// back. menzhen was never given, so its default(0) shows as 0. The name carries a timestamp-like
// suffix t.
void TsqlTest::temporaryTableRoundTrip()
{
    Db db;
    db.exec("create table caiwuhuizong(caiwu nvarchar(20) null,menzhen real default(0) null)");
    for (const char* c : {"西药费", "草药费", "西药费"})
        db.exec(QString("insert into caiwuhuizong(caiwu)values('%1')").arg(c));
    const QString t = "20260105080000";
    db.exec("select distinct caiwu into #temp_caiwu" + t + " from caiwuhuizong");
    db.exec("delete from caiwuhuizong");
    db.exec("insert into caiwuhuizong(caiwu)(select distinct caiwu from #temp_caiwu" + t + ")");
    db.exec("drop table #temp_caiwu" + t);
    QCOMPARE(db.rows("select caiwu, menzhen from caiwuhuizong order by caiwu"), (QStringList{"草药费|0", "西药费|0"}));
    // After the drop, only a fragment of the error text is checked, not the whole message.
    QVERIFY(db.error("select * from #temp_caiwu" + t).contains("no such table"));
    // Temporary tables stay out of sysobjects, as they live in tempdb on SQL Server.
    db.exec("select caiwu into #t from caiwuhuizong");
    QVERIFY(db.rows("select name from sysobjects where name='#t'").isEmpty());
}

// The guarded DROP first runs with no table present and must not fail; then it removes the copy
// made by SELECT INTO. The guard's closing parenthesis is followed directly by drop, with no blank
// between them.
void TsqlTest::ifExistsDropsWorkingTable()
{
    Db db;
    db.exec("create table xiyaofang (medication nvarchar(50), smallamount int, saleamount int)");
    db.exec("insert into xiyaofang values ('a', 10, 3)");
    const QString drop = "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[xiyaofang_temp_3]') and "
                         "OBJECTPROPERTY(id, N'IsUserTable') = 1)drop table [dbo].[xiyaofang_temp_3]";
    db.exec(drop); // nothing to drop
    db.exec("SELECT * INTO xiyaofang_temp_3 FROM xiyaofang ");
    QCOMPARE(db.rows("select count(*) from xiyaofang_temp_3"), QStringList{"1"});
    db.exec(drop);
    QVERIFY(db.rows("select name from sysobjects where name='xiyaofang_temp_3'").isEmpty());
    // The statement may follow on the next line.
    const QString create = "if(not exists(select name from sysobjects where name='kaidanchaxun' and type='U'))\n"
                           " create table kaidanchaxun(medication nvarchar(50),unit nchar(4),totalamount int)";
    // The guarded CREATE runs a second time after a row is inserted; its condition holds, so the
    // table and its row survive, giving "a|盒|3".
    db.exec(create);
    db.exec("insert into kaidanchaxun values('a','盒',3)");
    db.exec(create);
    QCOMPARE(db.rows("select * from kaidanchaxun"), QStringList{"a|盒|3"});
}

// Positional arguments reach the recorder converted from their literal forms. 1 arrives as a
// LongLong, the bare word xiyaofang_temp_3 as the string of that name, -2.5 as a double, 'it''s'
// with its doubled quote collapsed, N'中' without its prefix, and NULL as a null QVariant.
void TsqlTest::exec()
{
    Db db;
    // Clears values left by any earlier test, since lastCallArgs is shared.
    lastCallArgs.clear();
    db.exec("Exec ZHYFAYAO 1,xiyaofang_temp_3,-2.5,'it''s',N'中',NULL");
    QCOMPARE(lastCallArgs.size(), 6);
    QCOMPARE(lastCallArgs[0].typeId(), QMetaType::LongLong);
    QCOMPARE(lastCallArgs[0].toLongLong(), 1);
    QCOMPARE(lastCallArgs[1].toString(), QString("xiyaofang_temp_3"));
    QCOMPARE(lastCallArgs[2].toDouble(), -2.5);
    QCOMPARE(lastCallArgs[3].toString(), QString("it's"));
    QCOMPARE(lastCallArgs[4].toString(), QString("中"));
    QVERIFY(lastCallArgs[5].isNull());
    // For this recorder, which was registered without a parameter list, named arguments arrive as
    // their values in written order, with the names dropped.
    db.exec("EXEC ZHYFAYAO @Flag=0, @SerialNumber='S1'");
    QCOMPARE(lastCallArgs, (QVariantList{0LL, QString("S1")}));
    QCOMPARE(db.error("Exec YPTaiZhangX 1"), QString("Could not find stored procedure 'YPTaiZhangX'."));
}

// A procedure declared as SQL Server declares it gets its values by position,
// then by name, as the parameter's type holds them; what does not fit is
// refused before the body runs.
void TsqlTest::execBindsDeclaredParameters_data()
{
    QTest::addColumn<QString>("values");   // of "Exec Probe ..."
    QTest::addColumn<QString>("received"); // the body's values joined by '|', or the refusal

    // Probe declares @Flag int, @Name char(20), @Price float and @Qty smallint in that order.
    // Named values are therefore put back in declaration order: @Qty=3, @Price=5, @Name='x',
    // @Flag=1 becomes 1|x|5|3.
    QTest::newRow("by position") << "1,'abc',2.5,3" << "1|abc|2.5|3";
    QTest::newRow("by name in any order") << "@Qty=3,@Price=5,@Name='x',@Flag=1" << "1|x|5|3";
    QTest::newRow("names in any letter case") << "@FLAG=1,@name='x',@PRICE=5,@qty=3" << "1|x|5|3";
    QTest::newRow("position, then names") << "1,'x',@Qty=3,@Price=5" << "1|x|5|3";
    QTest::newRow("null by name") << "1,NULL,@Qty=NULL,@Price=NULL" << "1|NULL|NULL|NULL";
    // The lowest values of int and smallint pass unchanged.
    QTest::newRow("int limits") << "-2147483648,'x',0,-32768" << "-2147483648|x|0|-32768";
    // Quoted numbers are converted for numeric parameters: ' 12 ' becomes 12 for @Flag, '2e3'
    // becomes 2000 for @Price, and '7' becomes 7 for @Qty.
    QTest::newRow("number as text") << "' 12 ','x','2e3','7'" << "12|x|2000|7";
    QTest::newRow("text that is no number goes as written") << "'A1','x','abc',1" << "A1|x|abc|1";
    // A fraction bound to the smallint @Qty reaches the body as 2.5, unrounded.
    QTest::newRow("fraction kept for the body") << "1,'x',1,2.5" << "1|x|1|2.5";
    // The 26 letters are cut to @Name's declared size of 20, ending at t.
    QTest::newRow("text cut to its size") << "1,'abcdefghijklmnopqrstuvwxyz',1,1" << "1|abcdefghijklmnopqrst|1|1";
    QTest::newRow("long number as text, as written") << "1,99999999999999999999,1,1" << "1|99999999999999999999|1|1";
    // The same 20-digit number becomes a double for @Price and prints as 1e+20.
    QTest::newRow("large float") << "1,'x',99999999999999999999,1" << "1|x|1e+20|1";

    const QString overflow = "Arithmetic overflow error converting expression to data type %1.";
    // Int holds -2147483648 to 2147483647 and smallint up to 32767, so 2147483648 and 32768
    // overflow; 1e400 exceeds a double. Each message names the target type.
    QTest::newRow("beyond 64 bits into int") << "99999999999999999999,'x',1,1" << overflow.arg("int");
    QTest::newRow("beyond int") << "2147483648,'x',1,1" << overflow.arg("int");
    QTest::newRow("beyond int as text") << "'-2147483649','x',1,1" << overflow.arg("int");
    QTest::newRow("float beyond int") << "1e19,'x',1,1" << overflow.arg("int");
    QTest::newRow("beyond smallint") << "1,'x',1,32768" << overflow.arg("smallint");
    QTest::newRow("beyond a float") << "1,'x',1e400,1" << overflow.arg("float");
    QTest::newRow("beyond a float as text") << "1,'x','-1e999',1" << overflow.arg("float");
    // Error rows follow the server's messages; the name check ignores letter case, and the repeat
    // message quotes the second spelling, '@flag'.
    QTest::newRow("unknown name") << "1,'x',1,@Count=1" << "@Count is not a parameter for procedure Probe.";
    QTest::newRow("name twice") << "@Flag=1,@Name='x',@flag=2,@Price=1,@Qty=1"
                                << "Parameter '@flag' was supplied multiple times.";
    QTest::newRow("by position and by name") << "1,'x',1,1,@Flag=2" << "Parameter '@Flag' was supplied multiple times.";
    // The third argument, 1, is positional after @Name= has been used, hence parameter number 3.
    QTest::newRow("position after a name")
        << "1,@Name='x',1,1"
        << "Must pass parameter number 3 and subsequent parameters as '@name = value'. After the form '@name = value' "
           "has been used, all subsequent parameters must be passed in the form '@name = value'.";
    QTest::newRow("missing") << "1,'x',@Qty=1"
                             << "Procedure or function 'Probe' expects parameter '@Price', which was not supplied.";
    // Five values for four parameters.
    QTest::newRow("too many") << "1,'x',1,1,1" << "Procedure or function Probe has too many arguments specified.";
}

// Registers Probe with its parameter list; got collects each value the body receives, converted by
// QVariant::toString. When error returns empty the collected values are compared, otherwise the
// refusal message is compared with the expected text.
void TsqlTest::execBindsDeclaredParameters()
{
    QFETCH(QString, values);
    QFETCH(QString, received);
    Db db;
    QStringList got;
    db.backend().registerProcedure(QStringLiteral("Probe"),
                                   {{"@Flag", ProcParam::Int},
                                    {"@Name", ProcParam::Char, 20},
                                    {"@Price", ProcParam::Float},
                                    {"@Qty", ProcParam::SmallInt}},
                                   [&](EmbeddedBackend&, const QVariantList& args) {
                                       for (const QVariant& v : args)
                                           got << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                                   });
    const QString error = db.error("Exec Probe " + values);
    QCOMPARE(error.isEmpty() ? got.join('|') : error, received);
}

// A caller's double that is infinite or not a number never reaches a body.
void TsqlTest::callRefusesAFloatThatIsNotFinite()
{
    Db db;
    bool ran = false;
    db.backend().registerProcedure(QStringLiteral("Probe"), {{"@Flag", ProcParam::Int}, {"@Price", ProcParam::Float}},
                                   [&](EmbeddedBackend&, const QVariantList&) { ran = true; });
    for (const double price : {qQNaN(), qInf(), -qInf()}) {
        try {
            // Each call passes both parameters with values; the QFAIL is reached only if a
            // non-finite price is accepted.
            db.c().callProcedure("Probe", {{"@Flag", ProcParam::Int, 0, 1}, {"@Price", ProcParam::Float, 0, price}});
            QFAIL("a float that is not finite must be refused");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("Arithmetic overflow error converting expression to data type float."));
        }
    }
    // ran is still false, so none of the three refused calls reached the body.
    QVERIFY(!ran);
    // 1e308 is finite and within double range, so the same call with it is accepted and the body
    // runs.
    db.c().callProcedure("Probe", {{"@Flag", ProcParam::Int, 0, 1}, {"@Price", ProcParam::Float, 0, 1e308}});
    QVERIFY(ran);
}

void TsqlTest::truncateEmptiesTable()
{
    Db db;
    db.exec("create table yishipaihang(doctor nvarchar(10),totalamount int)");
    db.exec("insert into yishipaihang values('王',3)");
    db.exec("truncate table yishipaihang");
    QVERIFY(db.rows("select * from yishipaihang").isEmpty());
}

// Evaluated against one row: serialnumber S1, unit 盒, amount 3, standard 10. + joins when either
// side is text and adds when both are numbers: amount + standard gives 13, amount + '2' gives 5,
// and cast(amount as nvarchar(10)) makes S1 + '3' into S13.
void TsqlTest::plusJoinsTextAddsNumbers_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");
    QTest::newRow("column + text") << "serialnumber+'t'" << "S1t";
    QTest::newRow("text + column") << "'No.' + serialnumber" << "No.S1";
    QTest::newRow("chain") << "'[' + serialnumber + ']'" << "[S1]";
    QTest::newRow("qualified columns") << "r.serialnumber + r.unit" << "S1盒";
    QTest::newRow("numbers add") << "amount + standard" << "13";
    QTest::newRow("number text becomes a number") << "amount + '2'" << "5";
    QTest::newRow("two literals") << "'a' + 'b'" << "ab";
    // unit is not NULL here, so isnull returns 盒 as text and the + joins to 盒S1.
    QTest::newRow("isnull keeps the type") << "isnull(unit, '') + serialnumber" << "盒S1";
    QTest::newRow("cast to text") << "serialnumber + cast(amount as nvarchar(10))" << "S13";
    QTest::newRow("cast to number") << "cast(standard as float) + amount" << "13";
}

void TsqlTest::plusJoinsTextAddsNumbers()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    Db db;
    db.exec("create table recipe (serialnumber nvarchar(50), unit nvarchar(4), amount int, standard int)");
    db.exec("insert into recipe values ('S1', '盒', 3, 10)");
    QCOMPARE(db.rows("select " + expression + " from recipe r"), QStringList{value});
}

// Rows are zero with 0, five with 5, and null with no smallamount. Compared with an int column, ''
// acts as 0 and '5' as 5, so smallamount='' matches only zero and ''<>smallamount keeps only five,
// since NULL matches neither. A text column compared with '' is left as written and matches
// nothing.
void TsqlTest::numberColumnComparedWithText_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("'' is 0") << "smallamount=''" << QStringList{"zero"};
    // The IS NULL branch adds the row with no amount; order by rowid lists zero before null.
    QTest::newRow("stocktake filter") << " (smallamount is null or smallamount='') " << QStringList{"zero", "null"};
    QTest::newRow("text on the left") << "''<>smallamount" << QStringList{"five"};
    QTest::newRow("number text") << "smallamount='5'" << QStringList{"five"};
    QTest::newRow("text column unchanged") << "medication=''" << QStringList{};
}

void TsqlTest::numberColumnComparedWithText()
{
    QFETCH(QString, where);
    QFETCH(QStringList, rows);
    Db db;
    db.exec("create table t (medication nvarchar(50), smallamount int)");
    db.exec("insert into t values ('zero', 0)");
    db.exec("insert into t values ('five', 5)");
    db.exec("insert into t (medication) values ('null')");
    QCOMPARE(db.rows("select medication from t where " + where + " order by rowid"), rows);
}

// Datetime values written with one-digit parts, slashes or a fractional second are stored in one
// normalised form, and a date alone reads back with midnight. Row a writes '' into the int column
// number, which reads back as 0. Row d first stores '' and is then updated to a valid value.
// BETWEEN and range filters written in short forms compare against the stored values.
void TsqlTest::dateLiterals()
{
    Db db;
    db.exec("create table wardrecipe (medication nvarchar(50), time datetime, number int)");
    db.exec("insert into wardrecipe values ('a', '2026-1-5 8:00:00', '')");
    db.exec("insert into wardrecipe (medication, time) values ('b', '2026/1/5')");
    db.exec("insert into wardrecipe (medication, time) values ('c', '2026-01-06 07:59:59.5')");
    db.exec("insert into wardrecipe (medication, time) values ('d', '')");
    db.exec("update wardrecipe set time='2026-01-07' where medication='d'");
    QCOMPARE(db.rows("select medication, time, number from wardrecipe order by rowid"),
             (QStringList{"a|2026-01-05 08:00:00|0", "b|2026-01-05 00:00:00|NULL", "c|2026-01-06 07:59:59.500|NULL",
                          "d|2026-01-07 00:00:00|NULL"}));
    // Day periods written "yyyy-m-d" and statistics periods ending a second
    // before the cut-off.
    QCOMPARE(db.rows("select medication from wardrecipe where time between '2026-1-5 00:00:00' and '2026-1-5 23:59:59' order by medication"),
             (QStringList{"a", "b"}));
    QCOMPARE(db.rows("select medication from wardrecipe where (time between '2026-1-5 08:00:00'and '2026-1-6 7:59:59')"),
             QStringList{"a"});
    QCOMPARE(db.rows("select medication from wardrecipe where time>='2026-1-6' and time<'2026/1/7'"), QStringList{"c"});
    QCOMPARE(db.rows("select medication from wardrecipe where time='2026-1-7'"), QStringList{"d"});
    // A day the month does not have is refused with the out-of-range message; text that is not a
    // date at all gets the conversion-failed message instead.
    QCOMPARE(db.error("insert into wardrecipe (time) values ('2026-2-30')"),
             QString("The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."));
    QCOMPARE(db.error("update wardrecipe set time='soon'"),
             QString("Conversion failed when converting date and/or time from character string."));
}

// The CASE columns are built in a loop, each ending with a comma before the fixed columns. For
// doctor 王, the 现金 column sums 10.5 - 0.5 = 10, the 医保 column 20 - 1 = 19, and trueprice totals
// 30.5. For 李, no row matches 医保, so ELSE '' is summed and the value compares as 0. The quoted
// alias '合计' comes back without its quotes.
void TsqlTest::sumOfCaseWithChineseAliases()
{
    Db db;
    db.exec("create table todaybalancedetail (doctor nvarchar(10), jiesuanfangshi nvarchar(10), trueprice float, "
            "jiashou float, status nvarchar(4))");
    db.exec("insert into todaybalancedetail values ('王', '现金', 10.5, 0.5, '已发')");
    db.exec("insert into todaybalancedetail values ('王', '医保', 20, 1, '已付')");
    db.exec("insert into todaybalancedetail values ('李', '现金', 3, 0, '已发')");
    QString columns;
    for (const char* m : {"现金", "医保"})
        columns += QString("SUM(CASE todaybalancedetail.jiesuanfangshi  WHEN '%1' THEN "
                           "todaybalancedetail.trueprice-todaybalancedetail.jiashou  ELSE '' END) AS %1,")
                       .arg(m);
    const ResultSet rs = db.query("SELECT doctor AS 开单医师, " + columns
                                  + " SUM(jiashou) AS 诊断费 ,SUM(trueprice) AS '合计' FROM todaybalancedetail where "
                                    "(status='已发' or status='已付')\n GROUP BY doctor ORDER BY doctor ");
    QStringList names;
    for (const ResultColumn& c : rs.columns)
        names << c.name;
    QCOMPARE(names, (QStringList{"开单医师", "现金", "医保", "诊断费", "合计"}));
    QCOMPARE(rs.rows.size(), 2);
    // ORDER BY doctor puts 李 in the first row and 王 in the second.
    QCOMPARE(rs.rows[0][0].toString(), QString("李"));
    QCOMPARE(rs.rows[0][2].toDouble(), 0.0);
    QCOMPARE(rs.rows[1][1].toDouble(), 10.0);
    QCOMPARE(rs.rows[1][2].toDouble(), 19.0);
    QCOMPARE(rs.rows[1][4].toDouble(), 30.5);
}

// A grouping by hash gives the groups, sums and column names the same
// statement gives SQLite's grouping: keys by the collation (case, width and
// trailing blanks alike) unless grouped as written, integer sums while every
// value is an integer, NULL over no value, a NULL key a group of its own.
void TsqlTest::sumsGroupedByHash_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("by the collation") << "select name, sum(qty) as qty, sum(whole) from t group by name";
    QTest::newRow("as written") << "select name collate Chinese_PRC_BIN as name, sum(qty), sum(whole) from t "
                                   "group by name collate Chinese_PRC_BIN";
    QTest::newRow("two keys, a condition, a case") << "select name, unit as tag, sum(case when qty<>floor(qty) then 1 "
                                                      "else 0 end) as fractional, sum(whole) from t where qty>0 "
                                                      "group by name, unit";
    QTest::newRow("a constant beside the key") << "select name, '' as tag, sum(whole) as w from t group by name";
    QTest::newRow("a key computed") << "select case when unit is null then 'B' else 'S' end as tag, sum(qty) from t "
                                       "group by case when unit is null then 'B' else 'S' end";
    QTest::newRow("from a derived table") << "select name, sum(q) from (select name, qty*2 as q from t) d group by name";
}

void TsqlTest::sumsGroupedByHash()
{
    QFETCH(QString, sql);
    Db db;
    db.exec("create table t (name nvarchar(20), unit nvarchar(4), qty float, whole int)");
    // Several rows go in one INSERT; the NULL name, the NULL unit and the NULL qty and whole give
    // the NULL cases.
    db.exec("insert into t values ('Abc', '盒', 1.5, 1), ('ABC', '盒', 2, 2), ('abc  ', '粒', 3, NULL), "
            "('ＡＢＣ', '盒', -1, 4), ('阿莫西林', '盒', 2, 5), ('阿莫西林 ', NULL, 0.25, 6), (NULL, '盒', 7, 7), "
            "('维生素', '片', NULL, NULL)");
    // Which spelling names a merged group is the database's choice: the
    // names are compared as the collation compares them.
    const auto shown = [&](const ResultSet& rs) {
        QStringList out;
        for (const auto& row : rs.rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? QStringLiteral("NULL") : v.typeId() == QMetaType::QString
                               ? v.toString().trimmed().toUpper().normalized(QString::NormalizationForm_KC)
                               : v.toString() + QLatin1Char(':') + QLatin1String(v.metaType().name()));
            out << values.join(QLatin1Char('|'));
        }
        // Sorting removes any dependence on the order in which each grouping emits its groups.
        out.sort();
        return out;
    };
    const ResultSet sorted = db.query(sql);
    const ResultSet hashed = db.query(sql + " option (hash group)");
    QCOMPARE(shown(hashed), shown(sorted));
    // Guards against both forms returning nothing, which would make the comparison above pass
    // vacuously.
    QVERIFY(!shown(hashed).isEmpty());
    QStringList sortedNames, hashedNames;
    for (const ResultColumn& c : sorted.columns)
        sortedNames << c.name;
    for (const ResultColumn& c : hashed.columns)
        hashedNames << c.name;
    QCOMPARE(hashedNames, sortedNames);
}

void TsqlTest::lenLeavesTrailingBlanks()
{
    Db db;
    // len drops trailing blanks, so 'S12t  ' gives 4; the four Chinese characters also count as 4;
    // '' gives 0 and NULL stays NULL.
    QCOMPARE(db.rows("select len('S12t  '), len('阿莫西林'), len(''), len(NULL)"), QStringList{"4|4|0|NULL"});
}

void TsqlTest::insertSelectInParentheses()
{
    Db db;
    db.exec("create table balancedetail (caiwu nvarchar(20))");
    db.exec("create table caiwuhuizong (caiwu nvarchar(20), px int)");
    db.exec("insert into balancedetail values ('西药费')");
    db.exec("insert into balancedetail values ('西药费')");
    // The parenthesised SELECT DISTINCT folds the two identical rows into one; px is left NULL.
    db.exec("insert into caiwuhuizong (caiwu)(select distinct caiwu from balancedetail)");
    db.exec("insert into caiwuhuizong(caiwu)values('西药诊断费')");
    QCOMPARE(db.rows("select caiwu from caiwuhuizong order by rowid"), (QStringList{"西药费", "西药诊断费"}));
}

// Checks that literals, bracketed names, schema prefixes and comments pass through unrewritten.
// The doubled quotes in the inserted text read back as single quotes, and the trailing -- comment
// holding IF EXISTS ... DROP is not run, since section is read afterwards. The top 1 inside the
// block comment and inside the LIKE pattern is not treated as TOP.
void TsqlTest::literalsNamesAndCommentsUntouched()
{
    Db db;
    db.exec("create table [dbo].[section] ([section] nvarchar(50), [time] datetime)");
    db.exec("insert into section values ('dbo.x + ''top 1'' N''y''', '2026-1-5') -- if exists (select 1) drop table section");
    QCOMPARE(db.rows("select [section] /* select top 1 */ from dbo.section where section like '%top 1%'"),
             QStringList{"dbo.x + 'top 1' N'y'"});
    QCOMPARE(db.rows("select section.[time] from section"), QStringList{"2026-01-05 00:00:00"});
}

// Each row pairs a statement with a fragment that must appear in the error, so the message names
// the construct that was refused. Table t has a single text column a. The hash-group rows cover
// aggregates other than SUM, HAVING, and select items that are neither key nor aggregate.
void TsqlTest::unsupportedConstructsAreNamed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("construct");
    QTest::newRow("if with another condition") << "if 1=1 drop table t" << "IF with a condition other than";
    QTest::newRow("if else") << "if exists (select 1) drop table t else drop table u" << "IF ... ELSE";
    QTest::newRow("top percent") << "select top 10 percent * from t" << "TOP ... PERCENT";
    QTest::newRow("top in union") << "select top 1 a from t union select a from t" << "TOP in a select joined by UNION";
    QTest::newRow("text + unknown") << "select a + (select max(a) from t) from t" << "+ between text and a value of unknown type";
    QTest::newRow("variable") << "select @@identity" << "the variable @@identity";
    QTest::newRow("variable argument") << "exec ZHYFAYAO @x" << "a variable as a procedure argument";
    QTest::newRow("unknown property") << "select OBJECTPROPERTY(1, 'IsTrigger')" << "OBJECTPROPERTY 'IsTrigger'";
    QTest::newRow("hash group of a count") << "select a, count(*) from t group by a option (hash group)"
                                           << "OPTION (HASH GROUP) with an aggregate other than SUM";
    QTest::newRow("hash group with having") << "select a, sum(1) from t group by a having sum(1)>1 option (hash group)"
                                            << "OPTION (HASH GROUP) with HAVING or ORDER BY";
    QTest::newRow("hash group by fewer keys") << "select a, a+'x', sum(1) from t group by a option (hash group)"
                                              << "GROUP BY is not the select list's other columns";
    // As the server refuses it, with or without the hint.
    QTest::newRow("sum of a subquery")
        << "select a, sum(case when a in (select a from t) then 1 else 0 end) from t group by a option (hash group)"
        << "Cannot perform an aggregate function on an expression containing an aggregate or a subquery.";
}

void TsqlTest::unsupportedConstructsAreNamed()
{
    QFETCH(QString, sql);
    QFETCH(QString, construct);
    Db db;
    db.exec("create table t (a nvarchar(10))");
    const QString error = db.error(sql);
    // QVERIFY2 prints the actual message when the fragment is missing.
    QVERIFY2(error.contains(construct), qPrintable(error));
}

// statementSent carries each statement exactly as the caller wrote it, here still holding dbo. and
// TOP. It is emitted for exec as well as query, in call order.
void TsqlTest::traceCarriesStatementAsSent()
{
    Db db;
    QStringList sent;
    connect(&db.c(), &Connection::statementSent, this, [&](const QString& s) { sent << s; });
    db.exec("create table dbo.t (a nvarchar(10))");
    db.query("select top 1 * from dbo.t");
    QCOMPARE(sent, (QStringList{"create table dbo.t (a nvarchar(10))", "select top 1 * from dbo.t"}));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TsqlTest)
#include "test_tsql.moc"
