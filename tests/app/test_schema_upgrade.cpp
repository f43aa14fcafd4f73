/*
 * Checks the schema upgrade run at start-up against an embedded database built to look like an
 * older installation. startUpgrade() calls the three steps in the order a start does: settings
 * columns, admin columns, then the full upgrade. The helper lists rebuild, statement by statement,
 * what each transaction sends; the traced tests compare the sent list against them, and the others
 * read the resulting tables. The clock is fixed before each test so dates the upgrade writes are
 * predictable, and each test gets its own database file.
 */
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/embedded/EmbeddedDatabase.h"

#include "Traced.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A database as an older installation left it: the settings, stock and ward
// tables without the columns the workstation adds, no wardbalancetemp2, no
// addfieldjilu.
const char* const kOldDatabase[] = {
    "create table queryset (tongjishi int null, tongjifen int null)",
    "insert into queryset (tongjishi, tongjifen) values (8, 0)",
    "create table xiyaofang (medication nvarchar(50) null, pihao nvarchar(16) null)",
    "insert into xiyaofang (medication, pihao) values ('阿莫西林胶囊', null)",
    "insert into xiyaofang (medication, pihao) values ('头孢氨苄片', '')",
    "insert into xiyaofang (medication, pihao) values ('维生素C片', '20250301')",
    "create table xiyaoku (medication nvarchar(50) null, pihao nvarchar(16) null)",
    "insert into xiyaoku (medication, pihao) values ('阿莫西林胶囊', '')",
    "create table zhongyaofang (medication nvarchar(50) null, pihao nvarchar(16) null)",
    "insert into zhongyaofang (medication, pihao) values ('当归', null)",
    "create table zhongyaoku (medication nvarchar(50) null, pihao nvarchar(16) null)",
    "insert into zhongyaoku (medication, pihao) values ('黄芪', 'H01')",
    "create table pandianexample (medication nvarchar(50) null)",
    "create table weicaioutlog (danhao nvarchar(20) null)",
    "insert into weicaioutlog (danhao) values ('WC001')",
    "create table wardrecipe (medication nvarchar(50) null)",
    "insert into wardrecipe (medication) values ('阿莫西林胶囊')",
    "insert into wardrecipe (medication) values ('头孢氨苄片')",
    "create table wardrecipetemp1 (medication nvarchar(50) null)",
    "create table wardbalancedetail (serialnumber nvarchar(50) null)",
    "create table wardbalancetemp1 (serialnumber nvarchar(50) null)",
};

// The expected statements of UpgradeSchema assume the two earlier steps have run, for example
// yaofangadmin already being present.
void startUpgrade(Connection& db)
{
    EnsureSettingsColumns(db);
    EnsureAdminColumns(db);
    UpgradeSchema(db);
}

// Runs select * and keeps only the result's column names, which works on an empty table too, as
// wardbalancetemp2 shows.
QStringList columnsOf(Connection& db, const QString& table)
{
    QStringList names;
    for (const ResultColumn& c : db.query(QStringLiteral("select * from ") + table).columns)
        names << c.name;
    return names;
}

// Rows of any query as values, for comparison against literal tables.
QVector<QVector<QVariant>> rows(Connection& db, const QString& sql)
{
    return db.query(sql).rows;
}

// Statements of every start, before the one-time list.
QStringList everyStart()
{
    // Each start opens a transaction and inserts a default settings row with both values 0 when
    // queryset is empty; the old database already has one row.
    QStringList s{"BEGIN IMMEDIATE",
                  "if not exists (select * from queryset) insert into queryset (tongjishi, tongjifen) values (0, 0)"};
    // For each of the three columns, a guarded add followed by turning its nulls into 0; both
    // statements go out on every start.
    for (const char* c : {"is_yfhj", "is_yflogin", "is_draw"}) {
        const QString col = QString::fromLatin1(c);
        s << "if(not exists(select name from syscolumns where name='" + col
                + "' and id in (select id from sysobjects where name='queryset'))) alter table queryset add " + col + " bit "
          << "update queryset set " + col + "=0 where " + col + " is NULL";
    }
    s << "COMMIT";
    return s;
}

// Opening of the upgrade transaction: blank batch numbers in the four stock tables become '0000',
// the marker table is made when missing, and the marker is looked up; what follows depends on that
// look-up.
QStringList upgradeHead()
{
    return {
        "BEGIN IMMEDIATE",
        "update xiyaofang set pihao='0000' where pihao is null or pihao=''",
        "update xiyaoku set pihao='0000' where pihao is null or pihao=''",
        "update zhongyaofang set pihao='0000' where pihao is null or pihao=''",
        "update zhongyaoku set pihao='0000' where pihao is null or pihao=''",
        "if not exists (select 1 from  sysobjects where  id = object_id('dbo.addfieldjilu')  and   type = 'U')   "
        "create table dbo.addfieldjilu(jilu nvarchar(30) null)",
        "select * from addfieldjilu where jilu='fayang070805'",
    };
}

// The admin step's look-ups; once all three columns exist, this list is sent unchanged, while on
// the first start each look-up is followed by its add.
QStringList adminChecks()
{
    return {
        "BEGIN IMMEDIATE",
        "select * from syscolumns where name='yaofangadmin' and id=object_id('queryset') ",
        "select * from syscolumns where name='admin' and id=object_id('xiyaofang') ",
        "select * from syscolumns where name='admin' and id=object_id('zhongyaofang') ",
        "COMMIT",
    };
}

// The rankings' working tables, made on every start when missing.
QStringList rankingTables()
{
    return {
        "BEGIN IMMEDIATE",
        "if(not exists(select name from sysobjects where name='kaidanchaxun' and type='U'))\n"
        " create table kaidanchaxun(medication nvarchar(50),unit nchar(4),totalamount int)",
        "if(not exists(select name from sysobjects where name='yishipaihang' and type='U'))\n"
        " create table yishipaihang(doctor nvarchar(10),totalamount int)",
        "COMMIT",
    };
}

// The marker, written last and only once however many workstations upgrade.
const QString kMarkerInsert = QStringLiteral(
    "if not exists (select * from addfieldjilu where jilu='fayang070805') insert into addfieldjilu(jilu) "
    "values('fayang070805')");

// Create-if-missing for one table with one column; the spacing is part of the expected text and
// must match character for character.
QString ensureTable(const QString& table, const QString& column, const QString& type)
{
    return "if not exists (select 1 from  sysobjects where  id = object_id('dbo." + table
        + "')  and   type = 'U')   create table dbo." + table + "(" + column + " " + type + ")";
}

// Wraps an add so it runs only when syscolumns has no such column on that table.
QString guardedAdd(const QString& table, const QString& column, const QString& alter)
{
    return "if(not exists(select name from syscolumns where name='" + column + "' and id=object_id('" + table + "'))) "
        + alter;
}

// The reconciliation report's tables, the last step: the old database has
// neither department nor category list; the working table is made on the
// first start and gets its order column.
QStringList reconciliationStep(bool first)
{
    // For each of the two list tables, its px column and the table itself are looked up; the old
    // database has neither table.
    QStringList s{"BEGIN IMMEDIATE"};
    for (const char* table : {"section", "caiwuliebei"})
        s << QStringLiteral("select * from syscolumns where name='px' and id=object_id('%1') ").arg(table)
          << QStringLiteral("select 1 from sysobjects where id=object_id('%1') and type='U'").arg(table);
    s << "if not exists (select 1 from  sysobjects where  id = object_id('dbo.caiwuhuizong')  and   type = 'U') "
         "create table dbo.caiwuhuizong(caiwu nvarchar(20) null,menzhen real default(0) null,zhuyuan real default(0) "
         "null,heji real default(0) null) "
      << "select * from syscolumns where name='px' and id=object_id('caiwuhuizong') ";
    // Only the first start also looks the working table up and adds px; later the px look-up finds
    // it and nothing follows.
    if (first)
        s << "select 1 from sysobjects where id=object_id('caiwuhuizong') and type='U'"
          << guardedAdd("caiwuhuizong", "px", "ALTER TABLE caiwuhuizong ADD [px] tinyint");
    s << "COMMIT";
    return s;
}

} // namespace

class SchemaUpgradeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Counter giving each database its own file, old1.db, old2.db and so on, in the shared dir_.
    int n_ = 0;

    std::unique_ptr<Connection> oldDatabase(QString* path = nullptr)
    {
        const QString file = dir_.filePath(QStringLiteral("old%1.db").arg(++n_));
        if (path)
            *path = file;
        // A fresh embedded file filled with the old-installation statements in order.
        auto db = EmbeddedDatabase::createEmpty(file);
        for (const char* s : kOldDatabase)
            db->execute(QString::fromUtf8(s));
        return db;
    }

private slots:
    // A fixed now for each test, cleared after it, so the xiaoqi default the upgrade writes can be
    // compared to a fixed value.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void firstStartSendsEveryStatementInOrder()
    {
        auto db = oldDatabase();
        const QStringList sent = traced(*db, [&] { startUpgrade(*db); });

        QStringList expected = everyStart();
        // On the first start all three admin look-ups miss, so each is followed by its guarded
        // add, and yaofangadmin also gets its nulls set to 0 before the next look-up.
        expected << "BEGIN IMMEDIATE" << adminChecks()[1]
                 << guardedAdd("queryset", "yaofangadmin", "ALTER TABLE queryset ADD [yaofangadmin] bit")
                 << "update queryset set yaofangadmin=0" << adminChecks()[2]
                 << guardedAdd("xiyaofang", "admin", "ALTER TABLE xiyaofang ADD [admin] nvarchar(16)")
                 << adminChecks()[3]
                 << guardedAdd("zhongyaofang", "admin", "ALTER TABLE zhongyaofang ADD [admin] nvarchar(16)") << "COMMIT";
        expected << upgradeHead();
        // Per column: create the table if missing, read its columns with a select that returns no
        // rows, then add the column only when add is true.
        const auto ensure = [&](const QString& table, const QString& column, const QString& type, bool add) {
            expected << ensureTable(table, column, type) << "select * from " + table + " where 1=0";
            if (add)
                expected << guardedAdd(table, column, "alter table dbo." + table + "   add " + column + " " + type);
        };
        ensure("pandianexample", "admin", "nvarchar(16)  null", true);
        // yaofangadmin came with the admin columns step just before.
        ensure("queryset", "yaofangadmin", "bit null", false);
        for (const char* c : {"yaofangpandian", "kufangpandian", "yaofangjunjia", "typeselect", "chukujia",
                              "yaofangbaosun", "chufangsishe", "jiajialu", "tuiyao", "tuifei"})
            ensure("queryset", QString::fromLatin1(c), "bit null", true);
        // Defaults for the new settings columns, applied only to the row where jiajialu is still
        // null.
        expected << "update queryset set chufangsishe=1,yaofangbaosun=0,yaofangpandian=0,kufangpandian=0,"
                    "yaofangjunjia=1,typeselect=0,chukujia=0,jiajialu=0 where jiajialu is null";
        ensure("weicaioutlog", "status", "nvarchar(10)                  null", true);
        ensure("weicaioutlog", "xiaoqi", "datetime                  null", true);
        ensure("weicaioutlog", "hedui", "nvarchar(10)                  null", true);
        // The four existing ward tables get an id column; wardbalancetemp2 does not exist yet.
        for (const char* t : {"wardrecipe", "wardrecipetemp1", "wardbalancedetail", "wardbalancetemp1"})
            ensure(QString::fromLatin1(t), "id", "int IDENTITY not null", true);
        // The missing table is created with its one column, so nothing is added.
        ensure("wardbalancetemp2", "id", "int IDENTITY not null", false);
        // The expected xiaoqi lies 730 days after the clock set in init(); then the marker is
        // written, the transaction commits, and the last two steps follow.
        expected << "update weicaioutlog set status='未核' where status is null"
                 << "update weicaioutlog set xiaoqi='2028-02-29 09:30:00' where xiaoqi is null"
                 << kMarkerInsert << "COMMIT" << reconciliationStep(true);
        expected << rankingTables();

        // Compared one by one up to the shorter length so a failure names the first differing
        // statement; the lengths are compared after.
        for (int i = 0; i < std::min(sent.size(), expected.size()); ++i)
            QCOMPARE(sent.at(i), expected.at(i));
        QCOMPARE(sent.size(), expected.size());
    }

    void firstStartChangesTheDatabase()
    {
        auto db = oldDatabase();
        startUpgrade(*db);

        // QVERIFY2 prints the name of the missing column.
        for (const char* c : {"is_yfhj", "is_yflogin", "is_draw", "yaofangadmin", "chufangsishe", "tuifei"})
            QVERIFY2(columnsOf(*db, "queryset").contains(QString::fromLatin1(c)), c);
        // The one-time update sets chufangsishe and yaofangjunjia to 1 and the other new settings
        // to 0; the three every-start columns and yaofangadmin are 0 from their own null repairs.
        QCOMPARE(rows(*db, "select is_yfhj, is_yflogin, is_draw, yaofangadmin, chufangsishe, yaofangbaosun, "
                           "yaofangpandian, kufangpandian, yaofangjunjia, typeselect, chukujia, jiajialu from queryset"),
                 (QVector<QVector<QVariant>>{{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}));
        QVERIFY(columnsOf(*db, "xiyaofang").contains("admin"));
        QVERIFY(columnsOf(*db, "zhongyaofang").contains("admin"));
        QVERIFY(columnsOf(*db, "pandianexample").contains("admin"));

        // Empty batch numbers read '0000'; a real one stays.
        QCOMPARE(rows(*db, "select pihao from xiyaofang"),
                 (QVector<QVector<QVariant>>{{"0000"}, {"0000"}, {"20250301"}}));
        QCOMPARE(rows(*db, "select pihao from xiyaoku"), (QVector<QVector<QVariant>>{{"0000"}}));
        QCOMPARE(rows(*db, "select pihao from zhongyaofang"), (QVector<QVector<QVariant>>{{"0000"}}));
        // zhongyaoku's 'H01' is kept; only null or empty values change.
        QCOMPARE(rows(*db, "select pihao from zhongyaoku"), (QVector<QVector<QVariant>>{{"H01"}}));

        const auto log = rows(*db, "select status, xiaoqi, hedui from weicaioutlog");
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][0].toString(), QStringLiteral("未核"));
        // Compared by prefix so a longer stored form of the time still matches.
        QVERIFY(log[0][1].toString().startsWith("2028-02-29 09:30:00"));
        // hedui gets no default, so it stays null.
        QVERIFY(log[0][2].isNull());

        // Rows already in a ward table are numbered; the missing table has
        // exactly the one column.
        QCOMPARE(rows(*db, "select medication, id from wardrecipe order by id"),
                 (QVector<QVector<QVariant>>{{"阿莫西林胶囊", 1}, {"头孢氨苄片", 2}}));
        // A table the upgrade creates has only its id column; nothing is added to it.
        QCOMPARE(columnsOf(*db, "wardbalancetemp2"), QStringList{"id"});
        QCOMPARE(rows(*db, "select jilu from addfieldjilu"), (QVector<QVector<QVariant>>{{"fayang070805"}}));
    }

    // A large ward table at the first start: the rows the dispensing
    // procedures act on (waiting) and the newest are numbered at once, the
    // others by later steps, each row by its place, as a whole numbering
    // would give them.
    void largeWardTableIsNumberedInParts()
    {
        auto db = oldDatabase();
        db->execute("drop table wardbalancedetail");
        // Rebuilt with a status column so that some rows count as waiting.
        db->execute("create table wardbalancedetail (serialnumber nvarchar(50) null, status nvarchar(10) null)");
        // Forty rows W1 to W40; every seventh, W7, W14, W21, W28 and W35, gets the waiting status,
        // five in all.
        for (int i = 1; i <= 40; ++i)
            db->execute(QStringLiteral("insert into wardbalancedetail (serialnumber, status) values ('W%1', '%2')")
                            .arg(i)
                            .arg(i % 7 == 0 ? QStringLiteral("已付") : QStringLiteral("已发")));
        EnsureSettingsColumns(*db);
        EnsureAdminColumns(*db);
        // With largeTable 10 this 40-row table is numbered in parts while the two-row wardrecipe
        // is numbered whole; newest 8 covers W33 to W40.
        UpgradeSchema(*db, {.largeTable = 10, .newest = 8});

        // Waiting W7...W35 and the newest W33...W40 have their numbers; the rest waits.
        QCOMPARE(rows(*db, "select serialnumber, id from wardbalancedetail where id is not null order by id"),
                 (QVector<QVector<QVariant>>{{"W7", 7}, {"W14", 14}, {"W21", 21}, {"W28", 28}, {"W33", 33},
                                             {"W34", 34}, {"W35", 35}, {"W36", 36}, {"W37", 37}, {"W38", 38},
                                             {"W39", 39}, {"W40", 40}}));
        // The five waiting rows and the eight newest, W35 counted once, give the 12 numbered rows
        // above, so 28 of the 40 still lack an id and none of them is waiting.
        QCOMPARE(rows(*db, "select count(*) from wardbalancedetail where status='已付' and id is null"),
                 (QVector<QVector<QVariant>>{{0}}));
        // A prescription charged meanwhile comes after the highest number.
        db->execute("insert into wardbalancedetail (serialnumber, status) values ('W41', '已付')");
        // W41 gets 41, one past the highest number given so far, 40.
        QCOMPARE(rows(*db, "select id from wardbalancedetail where serialnumber='W41'"), (QVector<QVector<QVariant>>{{41}}));
        // The small table was numbered whole by the one-time list.
        QCOMPARE(rows(*db, "select count(*) from wardrecipe where id is null"), (QVector<QVector<QVariant>>{{0}}));

        int steps = 0;
        // Each call numbers one more part and returns whether it did; the counter stops an endless
        // loop.
        while (NumberWardRows(*db, 10))
            QVERIFY(++steps < 10);
        QCOMPARE(steps, 3); // 28 rows in steps of ten row places, the fourth finds none left
        // At the end all 41 rows have distinct ids, and each id equals the number after W.
        QCOMPARE(rows(*db, "select count(*), count(distinct id), sum(case when id = cast(substr(serialnumber, 2) as int) "
                           "then 1 else 0 end) from wardbalancedetail"),
                 (QVector<QVector<QVariant>>{{41, 41, 41}}));
        // With nothing left, a call with the default step also returns false.
        QVERIFY(!NumberWardRows(*db));
    }

    void laterStartsOnlyRepairAndLookForTheMarker()
    {
        auto db = oldDatabase();
        startUpgrade(*db);
        db->execute("update xiyaofang set pihao='' where medication='维生素C片'");
        db->execute("insert into weicaioutlog (danhao) values ('WC002')");

        // The second start finds everything: the every-start list, the admin look-ups, the upgrade
        // head followed directly by COMMIT because the marker is found, the reconciliation step
        // without its add, and the ranking tables.
        const QStringList sent = traced(*db, [&] { startUpgrade(*db); });
        QCOMPARE(sent, everyStart() + adminChecks() + upgradeHead() + QStringList{"COMMIT"} + reconciliationStep(false)
                           + rankingTables());
        // The every-start repair still runs, so the batch number blanked before reads '0000'
        // again.
        QCOMPARE(rows(*db, "select pihao from xiyaofang where medication='维生素C片'"),
                 (QVector<QVector<QVariant>>{{"0000"}}));
        // The one-time list does not run again: the new log row keeps its nulls.
        QCOMPARE(rows(*db, "select status from weicaioutlog where danhao='WC002'"),
                 (QVector<QVector<QVariant>>{{QVariant()}}));
        // Still one marker row.
        QCOMPARE(rows(*db, "select count(*) from addfieldjilu"), (QVector<QVector<QVariant>>{{1}}));
    }

    void completeDatabaseWithoutMarkerKeepsItsValues()
    {
        // Every column there, the marker missing (a database that other
        // workstations already upgraded without writing it).
        auto db = oldDatabase();
        startUpgrade(*db);
        // Removing the marker makes the next start run the one-time list again on a complete
        // database.
        db->execute("delete from addfieldjilu");
        db->execute("update queryset set chufangsishe=0, yaofangbaosun=1, yaofangpandian=1, kufangpandian=1, "
                    "yaofangjunjia=0, typeselect=1, chukujia=1, jiajialu=1, yaofangadmin=1, is_yfhj=1");
        db->execute("update weicaioutlog set status='已核', xiaoqi='2027-05-01'");
        db->execute("insert into weicaioutlog (danhao) values ('WC002')");

        const QStringList sent = traced(*db, [&] { startUpgrade(*db); });
        // Past the settings columns step (whose adds carry their own test),
        // nothing is added: every look-up finds its column.
        QCOMPARE(sent.mid(0, everyStart().size()), everyStart());
        // The every-start prefix is skipped because its guarded statements contain alter table in
        // their text even when nothing is added.
        for (const QString& s : sent.mid(everyStart().size()))
            QVERIFY2(!s.contains("alter table", Qt::CaseInsensitive), qPrintable(s));
        // From the marker on, the tail matches a later start's: marker, COMMIT, the reconciliation
        // step without its add, the ranking tables.
        const int marker = static_cast<int>(sent.indexOf(kMarkerInsert));
        QCOMPARE(sent.mid(marker), (QStringList{kMarkerInsert, "COMMIT"} + reconciliationStep(false) + rankingTables()));

        // The defaults update found jiajialu not null and changed nothing.
        QCOMPARE(rows(*db, "select is_yfhj, yaofangadmin, chufangsishe, yaofangbaosun, yaofangpandian, kufangpandian, "
                           "yaofangjunjia, typeselect, chukujia, jiajialu from queryset"),
                 (QVector<QVector<QVariant>>{{1, 1, 0, 1, 1, 1, 0, 1, 1, 1}}));
        // Only the new row, whose status and xiaoqi are null, gets the defaults; the old row keeps
        // its values.
        const auto log = rows(*db, "select danhao, status, xiaoqi from weicaioutlog order by danhao");
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0][1].toString(), QStringLiteral("已核"));
        QVERIFY(log[0][2].toString().startsWith("2027-05-01"));
        QCOMPARE(log[1][1].toString(), QStringLiteral("未核"));
        QVERIFY(log[1][2].toString().startsWith("2028-02-29 09:30:00"));
    }
};

QTEST_GUILESS_MAIN(SchemaUpgradeTest)
#include "test_schema_upgrade.moc"
