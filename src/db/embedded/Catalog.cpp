#include "Catalog.h"

#include "EmbeddedBackend.h"
#include "Tsql.h"
#include "db/Clock.h"
#include "db/DbError.h"

#include <sqlite3.h>

namespace {

// The id of an object: the same for a name in any letter case and stable
// across connections, so that ids read from sysobjects match object_id().
qint64 objectKey(const QString& name)
{
    // The lower-cased UTF-8 bytes are folded in by xor-then-multiply; 31 bits are kept so ids stay
    // positive, and 0 becomes 1 so no object has id 0.
    quint32 h = 2166136261u;
    for (const char c : name.toLower().toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    h &= 0x7fffffffu;
    return h ? h : 1;
}

// The pointer that install passes to sqlite3_create_function_v2 as user data.
EmbeddedBackend& backendOf(sqlite3_context* ctx)
{
    return *static_cast<EmbeddedBackend*>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // sqlite3_value_bytes is called after sqlite3_value_text, so it counts the bytes of that UTF-8
    // text; a NULL value gives a null QString.
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(v)) : QString();
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    const QByteArray m = message.toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

// The names of this connection's tables, views or procedures.
QStringList objectNames(EmbeddedBackend& db, const QString& type)
{
    // Procedures come from the backend's registry, not from sqlite_master.
    if (type == QLatin1String("procedure"))
        return db.procedureNames();
    QStringList names;
    for (const auto& row : db.run(QStringLiteral("select name from main.sqlite_master where type = ?"), {type}).rows)
        names << row.value(0).toString();
    return names;
}

void objectKeyFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, objectKey(textArg(argv[0])));
}

// object_id('dbo.T'), object_id(N'[dbo].[T]'): the id of a table, view or
// procedure, NULL when there is none of that name.
void objectIdFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Keeps what follows the last dot and strips one pair of brackets, so 'dbo.T' and '[dbo].[T]'
    // both give T.
    QString name = textArg(argv[0]).split(QLatin1Char('.')).last().trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    EmbeddedBackend& db = backendOf(ctx);
    try {
        // Tables and views match without case; the hash of the name as given equals the hash of
        // the stored name, because the hash lower-cases.
        const bool found = !db.run(QStringLiteral("select 1 from main.sqlite_master where type in ('table', 'view') "
                                                  "and name = ? collate nocase"),
                                   {name})
                                .rows.isEmpty()
            || db.hasProcedure(name);
        if (found)
            sqlite3_result_int64(ctx, objectKey(name));
        else
            sqlite3_result_null(ctx);
    } catch (const DbError& e) {
        // A lookup error becomes an error of the calling statement instead of an exception passing
        // through SQLite.
        resultError(ctx, e.message());
    }
}

// OBJECTPROPERTY(id, 'IsUserTable'): 1 when the object of that id is of the
// kind asked, 0 when it is not.
void objectPropertyFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The property is checked before the id, so an unknown property fails the statement even when
    // the id is NULL.
    const QString property = textArg(argv[1]).toLower();
    QString type;
    if (property == QLatin1String("isusertable"))
        type = QStringLiteral("table");
    else if (property == QLatin1String("isview"))
        type = QStringLiteral("view");
    else if (property == QLatin1String("isprocedure"))
        type = QStringLiteral("procedure");
    else {
        resultError(ctx, QStringLiteral("The embedded database does not support OBJECTPROPERTY '%1'.").arg(textArg(argv[1])));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 id = sqlite3_value_int64(argv[0]);
    try {
        // Each name of that kind is hashed and compared in turn, so the cost grows with the number
        // of objects.
        for (const QString& name : objectNames(backendOf(ctx), type))
            if (objectKey(name) == id) {
                sqlite3_result_int(ctx, 1);
                return;
            }
        sqlite3_result_int(ctx, 0);
    } catch (const DbError& e) {
        resultError(ctx, e.message());
    }
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, since the buffer is freed on return; this
    // function is registered as non-deterministic because each call reads the clock.
    const QByteArray now = Tsql::canonicalDateTime(Clock::now()).toUtf8();
    sqlite3_result_text(ctx, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

// LEN(text): its characters, trailing blanks not counted.
void lenFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* text = sqlite3_value_text(argv[0]);
    int size = sqlite3_value_bytes(argv[0]);
    // Trailing spaces are trimmed by bytes, then UTF-8 continuation bytes (10xxxxxx) are not
    // counted: '中a  ' keeps 4 bytes and gives 2.
    while (size > 0 && text[size - 1] == ' ')
        --size;
    sqlite3_int64 chars = 0;
    for (int i = 0; i < size; ++i)
        chars += (text[i] & 0xC0) != 0x80;
    sqlite3_result_int64(ctx, chars);
}

} // namespace

void Catalog::install(EmbeddedBackend& db)
{
    struct Function {
        const char* name;
        int args;
        int flags;
        void (*body)(sqlite3_context*, int, sqlite3_value**);
    };
    const Function functions[] = {
        {"qinglan_object_key", 1, SQLITE_DETERMINISTIC, objectKeyFunction},
        {"object_id", 1, 0, objectIdFunction},
        {"objectproperty", 2, 0, objectPropertyFunction},
        {"getdate", 0, 0, getdateFunction},
        {"len", 1, SQLITE_DETERMINISTIC, lenFunction},
    };
    // Every function gets &db as user data; a failed registration throws with SQLite's message.
    for (const Function& f : functions)
        if (sqlite3_create_function_v2(db.handle(), f.name, f.args, SQLITE_UTF8 | f.flags, &db, f.body, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db.handle())));

    // A temp table exists only on this connection; creating it a second time on the same
    // connection fails.
    db.run(QStringLiteral("create temp table qinglan_procedures (name text collate nocase primary key)"));
    // Tables become 'U', views 'V' and procedures 'P'; SQLite's own sqlite_ tables are left out,
    // with the underscore escaped so that it is not a wildcard.
    db.run(QStringLiteral(
        "create temp view sysobjects as "
        "select qinglan_object_key(name) as id, name collate nocase as name, "
        "case type when 'table' then 'U' else 'V' end as type "
        "from main.sqlite_master where type in ('table', 'view') and name not like 'sqlite\\_%' escape '\\' "
        "union all select qinglan_object_key(name), name, 'P' from temp.qinglan_procedures"));
    db.run(QStringLiteral(
        "create temp view syscolumns as "
        "select qinglan_object_key(m.name) as id, p.name collate nocase as name, p.cid + 1 as colid "
        "from main.sqlite_master m join pragma_table_info(m.name, 'main') p "
        "where m.type in ('table', 'view') and m.name not like 'sqlite\\_%' escape '\\'"));
    // Procedures registered before install are copied in.
    for (const QString& name : db.procedureNames())
        procedureAdded(db, name);
}

void Catalog::procedureAdded(EmbeddedBackend& db, const QString& name)
{
    // "insert or replace" keeps one row per name in any letter case, because of the nocase primary
    // key.
    db.run(QStringLiteral("insert or replace into temp.qinglan_procedures (name) values (?)"), {name});
}

void Catalog::procedureRemoved(EmbeddedBackend& db, const QString& name)
{
    db.run(QStringLiteral("delete from temp.qinglan_procedures where name = ?"), {name});
}
