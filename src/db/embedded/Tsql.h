#pragma once

#include "db/Backend.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class EmbeddedBackend;

// The T-SQL compatibility layer of the embedded database: the statements the
// workstation writes for SQL Server, run on SQLite with SQL Server's results.
//
// A statement is first cut into tokens; string literals, [bracketed] names and
// comments are never rewritten. Statement forms that SQLite lacks (if exists,
// exec, truncate, select into, identity columns, sums grouped with OPTION
// (HASH GROUP)) are carried out step by step; everything else passes the
// table of token rules in Tsql.cpp and runs as one SQLite statement. A
// construct the layer cannot carry out raises a DbError that names it.
//
// Date-times are stored as canonical text "yyyy-MM-dd HH:mm:ss", with ".zzz"
// only when the milliseconds are not zero; a date without time is stored as
// midnight, "yyyy-MM-dd 00:00:00". Text of this form orders like the instants.
namespace Tsql {

struct Token {
    enum Kind { Space, Comment, Word, Quoted, String, Number, Variable, Temp, Punct };
    Kind kind;
    QString text;

    bool is(const char* word) const; // a Word equal to `word`, any letter case
    bool isPunct(const char* p) const { return kind == Punct && text == QLatin1String(p); }
    bool significant() const { return kind != Space && kind != Comment; }
};
using Tokens = QVector<Token>;

// Splits a statement into tokens; an unclosed quote or comment is a DbError.
Tokens tokenize(const QString& sql);
QString join(const Tokens& tokens);
// The statements of a text: its tokens cut at each ';' outside parentheses,
// without the empty ones.
QVector<Tokens> statements(const QString& tsql);

// A date-time as the embedded database stores it.
QString canonicalDateTime(const QDateTime& value);
// "2026-1-5", "2026/01/05 8:00", "2026-01-05 08:00:00.5" in canonical form;
// empty when the text is no date-time literal.
QString canonicalDateTimeLiteral(const QString& text);

// `createTable` (a create table statement, T-SQL or as SQLite keeps it) with
// every text column that names no collation declared with the hospital's
// (Collation.h); unchanged when it has no such column.
QString withTextCollation(const QString& createTable);

// An identity column (seed 1, step 1) added to a large table in parts, in
// the caller's transaction: the column, its index and the numbering of new
// rows at once, with the rows the condition `now` selects and the newest
// `newest` rows numbered; numberIdentityStep numbers the others later. Every
// row is numbered by its rowid, so the parts never collide and a table
// without gaps is numbered 1, 2, 3... in stored order, as the whole table at
// once would be; new rows continue after the highest number.
void addIdentityInParts(EmbeddedBackend& db, const QString& table, const QString& column, const QString& now,
                        qlonglong newest);
// Numbers up to `rows` rows of `table` still without their identity, the
// newest first, in one transaction; true while rows are left without one.
bool numberIdentityStep(EmbeddedBackend& db, const QString& table, const QString& column, qlonglong rows);

// Runs T-SQL statements (separated by ';') on one embedded connection.
class Engine {
public:
    explicit Engine(EmbeddedBackend& db) : db_(db) {}

    // Runs every statement; returns the rows of the last one that returned
    // rows. With `keyRows`, a plain select over one table also brings each
    // row's rowid (ResultSet::table, ResultSet::rowKeys).
    ResultSet run(const QString& tsql, bool keyRows);
    // The same, keyed, with the rows of a last plain select stepped as they
    // are asked for (the statements before it have run).
    std::unique_ptr<RowCursor> open(const QString& tsql);

private:
    ResultSet statement(Tokens tokens, bool keyRows);
    ResultSet ifExists(const Tokens& tokens, bool keyRows);
    void exec(const Tokens& tokens);
    void selectInto(const Tokens& tokens, int intoAt);
    ResultSet hashGroup(Tokens tokens, int optionAt);
    void createTable(const Tokens& tokens);
    void alterTableAdd(const Tokens& tokens, int addAt);
    // `editable`: the table whose rows are keyed, empty for read-only rows.
    ResultSet plain(Tokens tokens, const QString& editable);
    // `tokens` translated, with the rowid of `editable` in front when it
    // is a table: the table whose rows are keyed, empty when none.
    QString keyed(Tokens& tokens, const QString& editable);

    EmbeddedBackend& db_;
};

}
