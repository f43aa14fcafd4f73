/*
 * Translates the T-SQL that the workstation sends into SQLite and runs it on the embedded backend.
 * tokenize splits text into tokens whose texts join back to the exact input, and each rule
 * rewrites one statement's tokens in place: name rules first, then clause rules, then, once
 * collectScope has gathered the tables in play, rules that need column types. Engine splits a
 * batch at top-level semicolons and dispatches each statement on its first word to handlers for IF
 * EXISTS, EXEC, TRUNCATE, SELECT INTO, OPTION (HASH GROUP), CREATE TABLE and ALTER TABLE ADD, and
 * sends every other statement through plain. Identity columns are emulated by an index and an
 * after-insert trigger that numbers rows left null, and the word IDENTITY stays in the declared
 * type so later statements can find those columns.
 */
#include "Tsql.h"

#include "Collation.h"
#include "EmbeddedBackend.h"
#include "db/DbError.h"
#include "db/EditableStatement.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace Tsql {

// ---------------------------------------------------------------------------
// Tokens

bool Token::is(const char* word) const
{
    // Only Word tokens can match, so a bracketed [from], a quoted "select" or the string 'in'
    // never counts as that keyword; case is ignored, so SELECT and select both match.
    return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

namespace {

bool identStart(QChar c)
{
    // Any character beyond ASCII starts a name whether or not it is a letter, so names written in
    // Chinese lex as single Word tokens.
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7f;
}

bool identPart(QChar c)
{
    // Inside a name $, # and @ are allowed, so a#b stays one token, while a leading @ or # is
    // caught earlier by tokenize and makes a Variable or Temp token instead.
    return identStart(c) || c.isDigit() || c == QLatin1Char('$') || c == QLatin1Char('#') || c == QLatin1Char('@');
}

} // namespace

// Every character lands in exactly one token, spaces and comments included, so join(tokenize(s))
// gives s back unchanged; the rules rely on this to rewrite only the tokens they touch and leave
// the rest of a statement as written.
Tokens tokenize(const QString& sql)
{
    Tokens out;
    const int n = static_cast<int>(sql.size());
    int i = 0;
    // Each token copies the half-open slice [from, to) of the input.
    auto push = [&](Token::Kind kind, int from, int to) { out.push_back({kind, sql.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = sql[i];
        const QChar d = i + 1 < n ? sql[i + 1] : QChar();
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(Token::Space, start, i);
        } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
            // A line comment stops before the newline, which then becomes its own Space token; one
            // without a newline runs to the end of the text.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            push(Token::Comment, start, i);
        } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw DbError(QStringLiteral("Missing end comment mark '*/'."));
            i = end + 2;
            push(Token::Comment, start, i);
        } else if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && d == QLatin1Char('\''))) {
            // A string may start with N or n before the quote; the prefix stays in the token text
            // until nationalStrings removes it. It is only seen at the start of a token, so an'x'
            // lexes as the Word an followed by the string 'x'.
            i = c == QLatin1Char('\'') ? i + 1 : i + 2;
            for (;;) {
                if (i >= n)
                    throw DbError(QStringLiteral("Unclosed quotation mark after the character string '%1'.")
                                      .arg(sql.mid(start)));
                if (sql[i] == QLatin1Char('\'')) {
                    // Two quotes in a row are one quote inside the string, so 'it''s' is one
                    // String token; reaching the end without a closing quote throws.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Token::String, start, i);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // [name] and "name" both make Quoted tokens; a doubled closing character stays inside
            // the name, so [a]]b] is one token naming a]b.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            for (;;) {
                if (i >= n)
                    throw DbError(QStringLiteral("Unclosed quotation mark after the name %1.").arg(sql.mid(start)));
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Token::Quoted, start, i);
        } else if (c == QLatin1Char('@') || c == QLatin1Char('#')) {
            // @name makes a Variable and #name a Temp token; since @ and # are also name
            // characters, @@rowcount and ##t each stay a single token.
            ++i;
            while (i < n && identPart(sql[i]))
                ++i;
            push(c == QLatin1Char('@') ? Token::Variable : Token::Temp, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && d.isDigit())) {
            // Digits and dots are taken greedily, so 1.2.3 is a single Number token. An exponent
            // is taken only with digits after it: 2.5E-3 is one token, while in 1e the e starts a
            // separate Word.
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
            }
            push(Token::Number, start, i);
        } else if (identStart(c)) {
            while (i < n && identPart(sql[i]))
                ++i;
            push(Token::Word, start, i);
        } else {
            // Any other character is punctuation of one character, except these two-character
            // operators, so || written in a statement is one operator token.
            static const QStringList twoChar = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                                QStringLiteral("!="), QStringLiteral("!<"), QStringLiteral("!>"),
                                                QStringLiteral("||")};
            const QString pair = sql.mid(i, 2);
            // For example <> is one token, while => becomes = and > separately.
            i += twoChar.contains(pair) ? 2 : 1;
            push(Token::Punct, start, i);
        }
    }
    return out;
}

// The inverse of tokenize: token texts concatenated in order with nothing added, so a rule that
// blanks a token to an empty Space removes it from the output entirely.
QString join(const Tokens& tokens)
{
    QString out;
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

// ---------------------------------------------------------------------------
// Date-times

QString canonicalDateTime(const QDateTime& value)
{
    const QTime t = value.time();
    // Milliseconds appear only when non-zero: a time with 0 ms prints as HH:mm:ss, one with 5 ms
    // ends in .005. Two literals for the same moment therefore produce the same text.
    return value.toString(t.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString canonicalDateTimeLiteral(const QString& text)
{
    // The date separator may be -, / or . but must be the same twice (the \2 back-reference); the
    // time part is optional, as are its seconds and fraction. Text that does not match returns an
    // empty string rather than failing, so callers can tell a non-date from a bad date.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    const QString ms = m.captured(8);
    // The fraction is padded with zeros and cut to three digits: .5 becomes 500 ms, .05 becomes 50
    // ms and .123 stays 123 ms.
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(),
                     ms.isEmpty() ? 0 : (ms + QStringLiteral("00")).left(3).toInt());
    // Text of the right shape can still be no real date, such as month 13 or hour 25; that throws
    // with SQL Server's wording instead of returning empty.
    if (!date.isValid() || !time.isValid())
        throw DbError(QStringLiteral(
            "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."));
    return canonicalDateTime(QDateTime(date, time));
}

namespace {

// ---------------------------------------------------------------------------
// Token helpers

[[noreturn]] void unsupported(const QString& construct)
{
    // Always throws, so callers need no value after calling it.
    throw DbError(QStringLiteral("The embedded database does not support %1.").arg(construct));
}

// Skips spaces and comments and returns -1 past the end. nextSig(t, -1) gives a statement's first
// significant token, which is how every handler finds its head word.
int nextSig(const Tokens& t, int i)
{
    for (int j = i + 1; j < t.size(); ++j)
        if (t[j].significant())
            return j;
    return -1;
}

// Mirror of nextSig, returning -1 before the start.
int prevSig(const Tokens& t, int i)
{
    for (int j = i - 1; j >= 0; --j)
        if (t[j].significant())
            return j;
    return -1;
}

// Accepts -1 and out-of-range indexes, so results of nextSig and prevSig can be passed in
// unchecked.
bool isPunctAt(const Tokens& t, int i, const char* p)
{
    return i >= 0 && i < t.size() && t[i].isPunct(p);
}

bool isWordAt(const Tokens& t, int i, const char* w)
{
    return i >= 0 && i < t.size() && t[i].is(w);
}

// For each parenthesis the index of its partner, -1 for other tokens.
QVector<int> parens(const Tokens& t)
{
    // Only Punct tokens count, so parentheses inside strings, quoted names or comments are
    // ignored; a ) without an opener or an opener left unclosed throws a syntax error.
    QVector<int> match(t.size(), -1);
    QVector<int> open;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isPunct("(")) {
            open.push_back(i);
        } else if (t[i].isPunct(")")) {
            if (open.isEmpty())
                throw DbError(QStringLiteral("Incorrect syntax near ')'."));
            match[i] = open.back();
            match[open.back()] = i;
            open.pop_back();
        }
    }
    if (!open.isEmpty())
        throw DbError(QStringLiteral("Incorrect syntax near '('."));
    return match;
}

// Nesting depth of every token; a parenthesis has the depth outside it.
QVector<int> depths(const Tokens& t)
{
    // For f(a): f, ( and ) have depth 0 and a has depth 1; a closing parenthesis is decremented
    // before it is recorded so it gets its opener's depth.
    QVector<int> d(t.size());
    int depth = 0;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isPunct(")"))
            --depth;
        d[i] = depth;
        if (t[i].isPunct("("))
            ++depth;
    }
    return d;
}

// Where a select that starts at `first` names the table it makes
// (`select … into t from …`), -1 for a select that returns rows.
int selectIntoAt(const Tokens& t, int first)
{
    // Only tokens at depth 0 are looked at, so an into inside a subquery does not count, and the
    // search stops at the first top-level from, after which into cannot name a target.
    const QVector<int> depth = depths(t);
    for (int i = first + 1; i < t.size(); ++i) {
        if (depth[i] != 0)
            continue;
        if (t[i].is("from"))
            break;
        if (t[i].is("into"))
            return i;
    }
    return -1;
}

bool isKeyword(const Token& t)
{
    // A word in this set is never taken for a table, alias or column name: in from t where x = 1,
    // where is not read as t's alias.
    static const QSet<QString> words = {
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("and"),
        QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("in"), QStringLiteral("exists"),
        QStringLiteral("between"), QStringLiteral("like"), QStringLiteral("is"), QStringLiteral("null"),
        QStringLiteral("as"), QStringLiteral("on"), QStringLiteral("join"), QStringLiteral("inner"),
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("full"), QStringLiteral("outer"),
        QStringLiteral("cross"), QStringLiteral("group"), QStringLiteral("order"), QStringLiteral("by"),
        QStringLiteral("having"), QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("distinct"),
        QStringLiteral("set"), QStringLiteral("values"), QStringLiteral("into"), QStringLiteral("update"),
        QStringLiteral("insert"), QStringLiteral("delete"), QStringLiteral("case"), QStringLiteral("when"),
        QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("top"),
        QStringLiteral("limit"), QStringLiteral("desc"), QStringLiteral("asc"), QStringLiteral("with"),
        QStringLiteral("except"), QStringLiteral("intersect"), QStringLiteral("escape")};
    return t.kind == Token::Word && words.contains(t.text.toLower());
}

// The name a Word, [bracketed] or "quoted" token stands for.
QString rawName(const Token& t)
{
    // A quoted name loses its brackets or quotes and its doubled closing characters: [a]]b] gives
    // a]b. A Word's text is already the name.
    if (t.kind == Token::Quoted) {
        const QChar close = t.text.front() == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        QString inner = t.text.mid(1, t.text.size() - 2);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    return t.text;
}

bool isName(const Token& t)
{
    return (t.kind == Token::Word && !isKeyword(t)) || t.kind == Token::Quoted;
}

QString quoteName(const QString& name)
{
    // Always double quotes, the SQLite form, with inner quotes doubled: #t becomes "#t" and a"b
    // becomes "a""b".
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString stringContent(const Token& t)
{
    // Strips the outer quotes and undoes doubling: 'it''s' gives it's. It expects a String token
    // whose text starts with the quote, as every one does after nationalStrings.
    QString inner = t.text.mid(1, t.text.size() - 2);
    inner.replace(QLatin1String("''"), QLatin1String("'"));
    return inner;
}

Token stringToken(const QString& content)
{
    // Inverse of stringContent: it's becomes 'it''s'.
    QString text = content;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return {Token::String, QLatin1Char('\'') + text + QLatin1Char('\'')};
}

// Splits [from, to) at the commas on the nesting level of `from`; each part is
// a half-open range of token indexes.
QVector<std::pair<int, int>> splitCommas(const Tokens& t, const QVector<int>& depth, int from, int to)
{
    // Commas deeper than the level of from, such as those inside a call, do not split: a, f(b, c),
    // d gives three parts. A non-empty range gives at least one part even without a comma; an
    // empty range gives none.
    QVector<std::pair<int, int>> parts;
    if (from >= to)
        return parts;
    // The level is the depth of the range's first token, so a range starting just inside a
    // parenthesis splits on commas at that inner level.
    const int level = depth[from];
    int start = from;
    for (int i = from; i < to; ++i) {
        if (depth[i] == level && t[i].isPunct(",")) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    parts.push_back({start, to});
    return parts;
}

// ---------------------------------------------------------------------------
// Types of values, from the declared column types

enum class Type { Unknown, Text, Number, Bit, DateTime };

Type classOf(const QString& declType)
{
    // The checks run in this order: char or text first, so nvarchar is Text; then date or a
    // leading time, so datetime and smalldatetime are DateTime; then bit; then numeric substrings,
    // so int, smallint and int IDENTITY are Number. An empty declared type, as SQLite reports for
    // an expression column, is Unknown.
    const QString d = declType.toLower();
    if (d.isEmpty())
        return Type::Unknown;
    if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text")))
        return Type::Text;
    if (d.contains(QLatin1String("date")) || d.startsWith(QLatin1String("time")))
        return Type::DateTime;
    if (d.startsWith(QLatin1String("bit")))
        return Type::Bit;
    static const char* numeric[] = {"int", "float", "real", "decimal", "numeric", "money", "double"};
    for (const char* n : numeric)
        if (d.contains(QLatin1String(n)))
            return Type::Number;
    return Type::Unknown;
}

bool numeric(Type t)
{
    // Bit counts as numeric, so a text literal compared with or written into a bit column is
    // converted too, with 'true' and 'false' accepted as 1 and 0.
    return t == Type::Number || t == Type::Bit;
}

// The tables a statement reads or writes, with their aliases.
struct Scope {
    // Backend asked for a table's columns on a cache miss.
    EmbeddedBackend& db;
    // An entry is stored even when the list is empty, so a name that is not a table is looked up
    // only once per statement.
    QHash<QString, QVector<ResultColumn>> columnsCache; // by lower-case table
    // Both table names and their aliases map to the table as written, so a qualifier resolves in
    // one look-up.
    QHash<QString, QString> tables;                     // lower-case alias or name -> table
    // Tables in the order they were first met; unqualified columns are searched in all of them.
    QStringList order;                                  // tables in scope

    const QVector<ResultColumn>& columns(const QString& table)
    {
        const QString key = table.toLower();
        auto it = columnsCache.find(key);
        // Each table is asked of the backend at most once per Scope.
        if (it == columnsCache.end())
            it = columnsCache.insert(key, db.tableColumns(table));
        return *it;
    }

    // A qualified column looks only in the table its qualifier names, taking an unknown qualifier
    // as a table name. An unqualified one searches every table in scope: a name in two tables with
    // different types gives Unknown rather than a guess, and a name found nowhere gives Unknown
    // too. A status column declared nvarchar(10) in two joined tables gives Text.
    Type column(const QString& qualifier, const QString& name)
    {
        auto typeIn = [&](const QString& table, bool* found) {
            for (const ResultColumn& c : columns(table))
                if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                    *found = true;
                    return classOf(c.declType);
                }
            *found = false;
            return Type::Unknown;
        };
        bool found = false;
        if (!qualifier.isEmpty())
            return typeIn(tables.value(qualifier.toLower(), qualifier), &found);
        std::optional<Type> type;
        for (const QString& table : std::as_const(order)) {
            const Type t = typeIn(table, &found);
            if (!found)
                continue;
            if (type && *type != t)
                return Type::Unknown;
            type = t;
        }
        return type.value_or(Type::Unknown);
    }
};

// Collects every table named after from, join, update or into, with aliases.
void collectScope(const Tokens& t, Scope& scope)
{
    // Every from, join, update and into in the statement is visited, subqueries included, so their
    // tables all enter one shared scope. A parenthesised derived table is skipped as a unit here,
    // though its own from is found when the outer loop reaches it.
    const QVector<int> match = parens(t);
    const QVector<int> depth = depths(t);
    for (int i = 0; i < t.size(); ++i) {
        if (!(t[i].is("from") || t[i].is("join") || t[i].is("update") || t[i].is("into")))
            continue;
        // Only a from clause is a comma-separated list of tables; after join, update or into just
        // one table is read.
        const bool list = t[i].is("from");
        int j = nextSig(t, i);
        while (j >= 0) {
            int after = j;
            if (t[j].isPunct("(")) {
                after = match[j];
            } else if (isName(t[j])) {
                const QString table = rawName(t[j]);
                // A name with no columns, such as the target of a select into that does not exist
                // yet, stays out of the scope and takes no alias.
                if (!scope.columns(table).isEmpty()) {
                    scope.tables.insert(table.toLower(), table);
                    if (!scope.order.contains(table, Qt::CaseInsensitive))
                        scope.order << table;
                    int k = nextSig(t, j);
                    if (isWordAt(t, k, "as"))
                        k = nextSig(t, k);
                    // The next name after the table, with or without as, is its alias; keywords
                    // are not names, so from t where does not make where an alias.
                    if (k >= 0 && isName(t[k])) {
                        scope.tables.insert(rawName(t[k]).toLower(), table);
                        after = k;
                    }
                }
            } else {
                break;
            }
            const int k = nextSig(t, after);
            // The list ends at anything but a comma on the from clause's own level.
            if (!list || !isPunctAt(t, k, ",") || depth[k] != depth[i])
                break;
            j = nextSig(t, k);
        }
    }
}

// ---------------------------------------------------------------------------
// Operands: a literal, a (qualified) column, a parenthesised group or a call.

struct Range {
    int first = -1;
    int last = -1;
    bool valid() const { return first >= 0; }
    bool single() const { return first == last; }
};

// Walks back from the token at end: a ) gives its group, or the whole call when a non-keyword word
// stands before the opener, so ltrim(x) is one operand while in (1, 2) is only the group; a name
// extends back over a.b.c; a literal is itself. Anything else gives an invalid range.
Range operandEndingAt(const Tokens& t, const QVector<int>& match, int end)
{
    if (end < 0)
        return {};
    if (t[end].isPunct(")")) {
        const int open = match[end];
        const int before = prevSig(t, open);
        if (before >= 0 && t[before].kind == Token::Word && !isKeyword(t[before]))
            return {before, end};
        return {open, end};
    }
    if (isName(t[end])) {
        int first = end;
        // Each step takes in one dot and the name before it.
        while (isPunctAt(t, prevSig(t, first), ".") && prevSig(t, prevSig(t, first)) >= 0
               && isName(t[prevSig(t, prevSig(t, first))]))
            first = prevSig(t, prevSig(t, first));
        return {first, end};
    }
    if (t[end].kind == Token::String || t[end].kind == Token::Number)
        return {end, end};
    return {};
}

// Walks forward from start, mirroring operandEndingAt: a ( gives its group, a Word directly
// followed by ( gives the whole call, a name extends over following dots and names, a literal is
// itself. A Quoted name followed by ( is not taken as a call.
Range operandStartingAt(const Tokens& t, const QVector<int>& match, int start)
{
    if (start < 0)
        return {};
    if (t[start].isPunct("("))
        return {start, match[start]};
    if (isName(t[start])) {
        int last = start;
        const int k = nextSig(t, start);
        if (t[start].kind == Token::Word && isPunctAt(t, k, "("))
            return {start, match[k]};
        while (isPunctAt(t, nextSig(t, last), ".") && nextSig(t, nextSig(t, last)) >= 0
               && isName(t[nextSig(t, nextSig(t, last))]))
            last = nextSig(t, nextSig(t, last));
        return {start, last};
    }
    if (t[start].kind == Token::String || t[start].kind == Token::Number)
        return {start, start};
    return {};
}

Type typeOf(const Tokens& t, const QVector<int>& match, Range r, Scope& scope);

// The result type comes from the function name alone for the listed text and number functions and
// getdate; cast gives its target type; isnull, ifnull, coalesce, max and min give the type of
// their first argument whose type is known, so coalesce(amount, 0) is amount's column type.
Type typeOfCall(const Tokens& t, const QVector<int>& match, Range r, Scope& scope)
{
    const QString name = t[r.first].text.toLower();
    static const QSet<QString> text = {QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("upper"),
                                       QStringLiteral("lower"), QStringLiteral("substring"), QStringLiteral("left"),
                                       QStringLiteral("right"), QStringLiteral("replace"), QStringLiteral("str"),
                                       QStringLiteral("char"), QStringLiteral("nchar")};
    static const QSet<QString> number = {QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"),
                                         QStringLiteral("len"), QStringLiteral("length"), QStringLiteral("abs"),
                                         QStringLiteral("round"), QStringLiteral("floor"), QStringLiteral("ceiling"),
                                         QStringLiteral("datediff"), QStringLiteral("year"), QStringLiteral("month"),
                                         QStringLiteral("day")};
    if (text.contains(name))
        return Type::Text;
    if (number.contains(name))
        return Type::Number;
    if (name == QLatin1String("getdate"))
        return Type::DateTime;
    if (name == QLatin1String("cast")) { // cast(x as nvarchar(10)): the type named
        const int open = nextSig(t, r.first);
        const QVector<int> depth = depths(t);
        // Searching from the end at the call's inner depth finds the as belonging to cast, not one
        // inside a nested call in its argument: cast(x as nvarchar(10)) reads nvarchar(10), which
        // classOf makes Text.
        for (int i = r.last - 1; i > open; --i)
            if (depth[i] == depth[open] + 1 && t[i].is("as"))
                return classOf(join(t.mid(i + 1, r.last - i - 1)).trimmed());
    }
    if (name == QLatin1String("isnull") || name == QLatin1String("ifnull") || name == QLatin1String("coalesce")
        || name == QLatin1String("max") || name == QLatin1String("min")) {
        const int open = nextSig(t, r.first);
        const QVector<int> depth = depths(t);
        // Each argument is a comma part at the call's inner level.
        for (auto [from, to] : splitCommas(t, depth, open + 1, r.last)) {
            const int s = nextSig(t, from - 1);
            if (s < 0 || s >= to)
                continue;
            const Range arg = operandStartingAt(t, match, s);
            // An argument counts only when one operand fills its whole part, so in coalesce(a + b,
            // 0) the first argument is skipped and the literal 0 gives Number.
            if (arg.valid() && nextSig(t, arg.last) == to) {
                const Type type = typeOf(t, match, arg, scope);
                if (type != Type::Unknown)
                    return type;
            }
        }
    }
    return Type::Unknown;
}

// A lone token is a literal or an unqualified column; a parenthesised group is Unknown for a
// subquery, the inner type for one operand, Text where it holds ||, Number where it holds
// arithmetic and Unknown otherwise; a call goes to typeOfCall; what remains is a qualified column.
Type typeOf(const Tokens& t, const QVector<int>& match, Range r, Scope& scope)
{
    if (!r.valid())
        return Type::Unknown;
    const Token& first = t[r.first];
    if (r.single()) {
        if (first.kind == Token::String)
            return Type::Text;
        if (first.kind == Token::Number)
            return Type::Number;
        if (isName(first))
            return scope.column(QString(), rawName(first));
        return Type::Unknown;
    }
    if (first.isPunct("(")) {
        const int inner = nextSig(t, r.first);
        // A subquery's type is not worked out; it counts as Unknown.
        if (isWordAt(t, inner, "select"))
            return Type::Unknown;
        const Range sub = operandStartingAt(t, match, inner);
        if (sub.valid() && nextSig(t, sub.last) == r.last)
            return typeOf(t, match, sub, scope);
        bool arithmetic = false;
        for (int i = r.first + 1; i < r.last; ++i) {
            // || returns Text before any arithmetic is seen; because plusOperator rewrites inner +
            // first, (a + b) of two text columns has already become (a || b) when an outer + asks
            // for its type.
            if (t[i].isPunct("||"))
                return Type::Text;
            if (t[i].kind == Token::Punct && QStringLiteral("+-*/%").contains(t[i].text))
                arithmetic = true;
        }
        return arithmetic ? Type::Number : Type::Unknown;
    }
    // A Word directly followed by ( is a function call.
    if (first.kind == Token::Word && isPunctAt(t, nextSig(t, r.first), "("))
        return typeOfCall(t, match, r, scope);
    // qualifier . column
    const int dot = prevSig(t, r.last);
    // The last token is the column and the name before the last dot its qualifier: for t.status
    // the table or alias t is looked up.
    return scope.column(rawName(t[prevSig(t, dot)]), rawName(t[r.last]));
}

// The literal a text value becomes where SQL Server converts it to a number:
// '' is 0, 'true'/'false' are 1/0 for bit, other text is an error.
QString numberFromText(const QString& text, Type target)
{
    // Surrounding spaces are ignored: ' 12 ' gives 12 and '' or '  ' gives 0. A leading + is
    // dropped, so '+3' gives 3, and an exponent is kept as written, so '1e3' stays 1e3. Any other
    // text that is no number throws SQL Server's conversion error naming int or bit.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("0");
    // For bit targets 'true' and 'false', in any case, give 1 and 0 before the number check.
    if (target == Type::Bit) {
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("1");
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("0");
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(s).hasMatch())
        throw DbError(QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                          .arg(text, target == Type::Bit ? QStringLiteral("bit") : QStringLiteral("int")));
    return s.startsWith(QLatin1Char('+')) ? s.mid(1) : s;
}

// A text literal written where SQL Server expects a date-time.
QString dateTimeFromText(const QString& text)
{
    // Blank text becomes midnight of SQL Server's base date, where an empty string converts; text
    // that is not a date of the accepted shape throws.
    if (text.trimmed().isEmpty())
        return QStringLiteral("1900-01-01 00:00:00");
    const QString canonical = canonicalDateTimeLiteral(text);
    if (canonical.isEmpty())
        throw DbError(QStringLiteral("Conversion failed when converting date and/or time from character string."));
    return canonical;
}

// A literal token converted to what a value of `type` holds, as SQL Server
// converts it implicitly.
void convertLiteral(Token& token, Type type)
{
    // Only String tokens are converted; numbers, names and other tokens are left alone, and Text
    // or Unknown types leave a string as it is.
    if (token.kind != Token::String)
        return;
    if (numeric(type))
        token = {Token::Number, numberFromText(stringContent(token), type)};
    else if (type == Type::DateTime)
        token = stringToken(dateTimeFromText(stringContent(token)));
}

// ---------------------------------------------------------------------------
// The rules. Each rewrites the tokens of one statement in place.

struct Context {
    // Each translated statement gets a fresh Context, so a column cache never outlives the
    // statement that filled it.
    EmbeddedBackend& db;
    // Filled by collectScope between the clause rules and the typed rules.
    Scope scope;
};

// N'text' is plain 'text'.
void nationalStrings(Tokens& t, Context&)
{
    // Drops the N or n before the quote; afterwards every String token starts with a quote, as
    // stringContent expects.
    for (Token& tok : t)
        if (tok.kind == Token::String && tok.text.front() != QLatin1Char('\''))
            tok.text.remove(0, 1);
}

// dbo.T and [dbo].T name the table T.
void ownerPrefix(Tokens& t, Context&)
{
    for (int i = 0; i < t.size(); ++i) {
        // The owner may be written dbo or [dbo], in any case.
        const bool owner = t[i].is("dbo") || (t[i].kind == Token::Quoted && rawName(t[i]).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0);
        // Only a dbo followed by a dot and not itself after a dot is an owner, so t.dbo, a column
        // named dbo, is left alone.
        if (owner && i + 1 < t.size() && t[i + 1].isPunct(".") && !isPunctAt(t, i - 1, ".")) {
            // Removes dbo and its dot; stepping back one index checks the token that moved into
            // place.
            t.remove(i, 2);
            --i;
        }
    }
}

// #name is a temporary table: a quoted SQLite name, created in the temp schema.
void temporaryNames(Tokens& t, Context&)
{
    // The # stays inside the quoted name, so isTemporary still recognises the table when
    // createTable or selectInto creates it in the temp schema.
    for (Token& tok : t)
        if (tok.kind == Token::Temp)
            tok = {Token::Quoted, quoteName(tok.text)};
}

// @variables would become unbound SQLite parameters that read as NULL.
void variables(Tokens& t, Context&)
{
    // Runs with the clause rules, which a procedure call never reaches, so @Name=value arguments
    // after exec are still accepted.
    for (const Token& tok : t)
        if (tok.kind == Token::Variable)
            unsupported(QStringLiteral("the variable %1").arg(tok.text));
}

// as '合计' names a column like as [合计].
void stringAliases(Tokens& t, Context&)
{
    // Only a string directly after as is rewritten: select sum(x) as 'n' becomes as "n", while a
    // string after = or in a list stays a string.
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("as"))
            continue;
        const int j = nextSig(t, i);
        if (j >= 0 && t[j].kind == Token::String)
            t[j] = {Token::Quoted, quoteName(stringContent(t[j]))};
    }
}

// isnull(a, b) is SQLite's ifnull.
void isnullFunction(Tokens& t, Context&)
{
    // Only a call is renamed: isnull followed by (, so a column or alias named isnull stays.
    for (int i = 0; i < t.size(); ++i)
        if (t[i].is("isnull") && isPunctAt(t, nextSig(t, i), "("))
            t[i].text = QStringLiteral("ifnull");
}

// insert into T (c)(select ...): the select without its parentheses.
void insertSelectParentheses(Tokens& t, Context&)
{
    // Applies only when the statement's first word is insert.
    const int ins = nextSig(t, -1);
    if (!isWordAt(t, ins, "insert"))
        return;
    const QVector<int> match = parens(t);
    int j = nextSig(t, ins);
    if (isWordAt(t, j, "into"))
        j = nextSig(t, j);
    // The table name is one token, dbo. having already gone and a bracketed name being one Quoted
    // token.
    j = nextSig(t, j); // past the table
    // Up to two groups are looked at, an optional column list and then the parenthesised select:
    // in insert into T (a, b) (select a, b from U) the second group's parentheses are dropped.
    for (int round = 0; round < 2 && isPunctAt(t, j, "("); ++round) {
        const int close = match[j];
        if (isWordAt(t, nextSig(t, j), "select")) {
            // The opener becomes a space so the words on either side cannot run together and the
            // closer an empty Space; the token count stays the same.
            t[j] = {Token::Space, QStringLiteral(" ")};
            t[close] = {Token::Space, QString()};
            return;
        }
        j = nextSig(t, close);
    }
}

// select [distinct] top N ... : limit N at the end of that select.
void topClause(Tokens& t, Context&)
{
    // Every select is visited, subqueries included, and each TOP becomes a LIMIT at the end of its
    // own select: select top 5 a from t order by a becomes select  a from t order by a limit 5.
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("select"))
            continue;
        int top = nextSig(t, i);
        // TOP may follow distinct or all.
        if (isWordAt(t, top, "distinct") || isWordAt(t, top, "all"))
            top = nextSig(t, top);
        if (!isWordAt(t, top, "top"))
            continue;
        int n = nextSig(t, top);
        int last = n;
        // TOP (n) is accepted only with a single Number inside the parentheses.
        if (isPunctAt(t, n, "(")) {
            n = nextSig(t, n);
            last = nextSig(t, n);
            if (!isPunctAt(t, last, ")"))
                unsupported(QStringLiteral("TOP with an expression"));
        }
        if (n < 0 || t[n].kind != Token::Number)
            unsupported(QStringLiteral("TOP without a number"));
        const QString count = t[n].text;
        const int after = nextSig(t, last);
        // TOP n PERCENT and TOP n WITH TIES have no LIMIT counterpart and are refused.
        if (isWordAt(t, after, "percent") || isWordAt(t, after, "with"))
            unsupported(QStringLiteral("TOP ... %1").arg(t[after].text.toUpper()));
        // Depths are recomputed for each select because an earlier insertion shifts the tokens
        // after it.
        const QVector<int> depth = depths(t);
        const int level = depth[i];
        int end = i + 1;
        for (; end < t.size(); ++end) {
            // The select ends where the depth falls below its own, at the ) closing a subquery, or
            // at a semicolon on its level.
            if (depth[end] < level || (depth[end] == level && t[end].isPunct(";")))
                break;
            // With union, except or intersect on the same level the LIMIT would land after the
            // last part and bind the whole compound, so TOP there is refused.
            if (depth[end] == level && (t[end].is("union") || t[end].is("except") || t[end].is("intersect")))
                unsupported(QStringLiteral("TOP in a select joined by %1").arg(t[end].text.toUpper()));
        }
        // After the select's last token, so that a trailing comment cannot swallow it.
        const int at = prevSig(t, end) + 1;
        // Inserted before top..last are blanked: the insertion point lies after them, so their
        // indexes stay valid.
        t.insert(at, {Token::Word, QStringLiteral(" limit ") + count + QLatin1Char(' ')});
        // The TOP word becomes one space; its number and any parentheses become empty.
        for (int k = top; k <= last; ++k)
            t[k] = {Token::Space, k == top ? QStringLiteral(" ") : QString()};
    }
}

// Comparisons between a typed column and a text literal convert the literal
// as SQL Server does: to a number for number columns ('' is 0), to a
// canonical date-time for date-time columns. A date literal in a range
// (<, <=, >, >=, between) is canonical whatever the other side.
void typedComparisons(Tokens& t, Context& ctx)
{
    // For each comparison operator with a lone string literal on one side, the literal is
    // converted by the other side's type: amount = '' against a float column becomes amount = 0,
    // and a slash-separated date against a date-time column becomes the dash-separated canonical
    // text with 00:00:00 added.
    const QVector<int> match = parens(t);
    static const QSet<QString> ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                      QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                      QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
    // A literal against a number, bit or date-time operand is converted and may throw; against
    // text or Unknown only a range comparison touches it, and then only when it reads as a date,
    // otherwise it stays as written.
    auto convert = [&](int literal, Type other, bool range) {
        if (literal < 0 || t[literal].kind != Token::String)
            return;
        if (numeric(other) || other == Type::DateTime) {
            convertLiteral(t[literal], other);
        } else if (range) {
            const QString canonical = canonicalDateTimeLiteral(stringContent(t[literal]));
            if (!canonical.isEmpty())
                t[literal] = stringToken(canonical);
        }
    };
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == Token::Punct && ops.contains(t[i].text)) {
            // = and the two not-equal forms are exact comparisons; the rest are ranges.
            const bool range = t[i].text != QLatin1String("=") && t[i].text != QLatin1String("<>")
                && t[i].text != QLatin1String("!=");
            const Range left = operandEndingAt(t, match, prevSig(t, i));
            const Range right = operandStartingAt(t, match, nextSig(t, i));
            if (!left.valid() || !right.valid())
                continue;
            // The right side is tried first; when both sides are literals the right one is typed
            // by the String on the left, which is Text and leaves it alone.
            if (right.single() && t[right.first].kind == Token::String)
                convert(right.first, typeOf(t, match, left, ctx.scope), range);
            else if (left.single() && t[left.first].kind == Token::String)
                convert(left.first, typeOf(t, match, right, ctx.scope), range);
        } else if (t[i].is("between")) {
            // In not between the subject stands before the not.
            int before = prevSig(t, i);
            if (isWordAt(t, before, "not"))
                before = prevSig(t, before);
            // The subject's type decides both bounds, as in a range comparison.
            const Type subject = typeOf(t, match, operandEndingAt(t, match, before), ctx.scope);
            const Range low = operandStartingAt(t, match, nextSig(t, i));
            if (!low.valid())
                continue;
            const int andAt = nextSig(t, low.last);
            if (!isWordAt(t, andAt, "and"))
                continue;
            const Range high = operandStartingAt(t, match, nextSig(t, andAt));
            // Each bound is converted only when it is a single token; a bound that is an
            // expression stays as written.
            if (low.single())
                convert(low.first, subject, true);
            if (high.valid() && high.single())
                convert(high.first, subject, true);
        }
    }
}

// Text literals written into typed columns (update ... set, insert ... values)
// are converted as SQL Server converts them on assignment.
void typedWrites(Tokens& t, Context& ctx)
{
    // update T set c = 'x' and insert into T ... values (...) convert each value that is one lone
    // literal by the declared type of the column it lands in.
    const int first = nextSig(t, -1);
    const QVector<int> match = parens(t);
    const QVector<int> depth = depths(t);
    // Looks a column up in the statement's own table only, ignoring case; an unknown column gives
    // Unknown and nothing converts.
    auto typeIn = [&](const QString& table, const QString& column) {
        for (const ResultColumn& c : ctx.scope.columns(table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return classOf(c.declType);
        return Type::Unknown;
    };
    // A value that is one literal alone between from and to.
    auto convertValue = [&](int from, int to, Type type) {
        const int v = nextSig(t, from - 1);
        const int after = v < 0 ? -1 : nextSig(t, v);
        // Converts only when exactly one significant token fills [from, to): set amount = ''
        // becomes set amount = 0, while set amount = '' + x is left to plusOperator.
        if (v >= 0 && v < to && (after < 0 || after >= to))
            convertLiteral(t[v], type);
    };
    if (isWordAt(t, first, "update")) {
        const int table = nextSig(t, first);
        const int set = nextSig(t, table);
        if (table < 0 || !isName(t[table]) || !isWordAt(t, set, "set"))
            return;
        int end = set + 1;
        // The set list ends at where, from or ; on the set keyword's level.
        while (end < t.size() && !(depth[end] == depth[set] && (t[end].is("where") || t[end].is("from") || t[end].isPunct(";"))))
            ++end;
        for (auto [from, to] : splitCommas(t, depth, set + 1, end)) {
            const int col = nextSig(t, from - 1);
            int eq = nextSig(t, col);
            int name = col;
            // A qualified target such as t.amount is looked up by its last part in the updated
            // table.
            while (isPunctAt(t, eq, ".")) { // qualified target
                name = nextSig(t, eq);
                eq = nextSig(t, name);
            }
            if (col < 0 || !isPunctAt(t, eq, "=") || eq >= to)
                continue;
            // Each assignment's value is everything after the = up to the next top-level comma.
            convertValue(eq + 1, to, typeIn(rawName(t[table]), rawName(t[name])));
        }
    } else if (isWordAt(t, first, "insert")) {
        // into is optional after insert, as SQL Server allows.
        int table = nextSig(t, first);
        if (isWordAt(t, table, "into"))
            table = nextSig(t, table);
        if (table < 0 || !isName(t[table]))
            return;
        const QString tableName = rawName(t[table]);
        QStringList columns;
        int j = nextSig(t, table);
        // A parenthesised list that opens with select is the source, not a column list.
        if (isPunctAt(t, j, "(") && !isWordAt(t, nextSig(t, j), "select")) {
            for (auto [from, to] : splitCommas(t, depth, j + 1, match[j])) {
                const int c = nextSig(t, from - 1);
                columns << (c >= 0 && c < to ? rawName(t[c]) : QString());
            }
            j = nextSig(t, match[j]);
        } else {
            // Without a column list the values go to the non-identity columns in order, the same
            // list insertBesideIdentity later writes into the statement, so each value is typed by
            // the column that will receive it.
            for (const ResultColumn& c : ctx.scope.columns(tableName))
                if (!c.declType.contains(QLatin1String("identity"), Qt::CaseInsensitive))
                    columns << c.name;
        }
        // Only the values form is converted; insert ... select is left alone.
        if (!isWordAt(t, j, "values"))
            return;
        // Every row of a multi-row values list is converted; values beyond the known columns stay
        // as written.
        for (int row = nextSig(t, j); isPunctAt(t, row, "("); row = nextSig(t, nextSig(t, match[row]))) {
            const auto values = splitCommas(t, depth, row + 1, match[row]);
            for (int k = 0; k < values.size() && k < columns.size(); ++k)
                convertValue(values[k].first, values[k].second, typeIn(tableName, columns[k]));
            if (!isPunctAt(t, nextSig(t, match[row]), ","))
                break;
        }
    }
}

// insert into T values/select without a column list, T having an identity
// column: as on SQL Server the values fill the other columns, unless they
// are as many as all of T's columns (rows copied from a twin table).
void insertBesideIdentity(Tokens& t, Context& ctx)
{
    // For a table of five columns, one of them identity, insert into T values with four values
    // becomes insert into T ("a","b","c","d") values ..., while five values are left as they are
    // and go into all columns.
    const int ins = nextSig(t, -1);
    if (!isWordAt(t, ins, "insert"))
        return;
    int table = nextSig(t, ins);
    if (isWordAt(t, table, "into"))
        table = nextSig(t, table);
    if (table < 0 || !isName(t[table]))
        return;
    const int source = nextSig(t, table);
    if (source < 0 || !(t[source].is("values") || t[source].is("select")))
        return;
    // All columns as declared; identity columns keep the word IDENTITY in their declared type.
    const QVector<ResultColumn>& all = ctx.scope.columns(rawName(t[table]));
    QStringList others;
    for (const ResultColumn& c : all)
        if (!c.declType.contains(QLatin1String("identity"), Qt::CaseInsensitive))
            others << quoteName(c.name);
    // A table without an identity column needs nothing.
    if (others.size() == all.size())
        return;
    int supplied = 0;
    // For values only the first row is counted.
    if (t[source].is("values")) {
        const QVector<int> match = parens(t);
        const int row = nextSig(t, source);
        if (!isPunctAt(t, row, "("))
            return;
        supplied = static_cast<int>(splitCommas(t, depths(t), row + 1, match[row]).size());
    } else {
        // For a select source the number of result columns comes from describing the select.
        supplied = static_cast<int>(ctx.db.describe(join(t.mid(source))).size());
    }
    // Any other count is left for SQLite to accept or reject.
    if (supplied == others.size())
        t.insert(source, {Token::Word, QLatin1Char('(') + others.join(QLatin1Char(',')) + QStringLiteral(") ")});
}

// a + b joins text when both sides are text, as SQL Server's + does; numbers
// add. Where one side is text and the other's type cannot be told, the
// statement is refused rather than guessed.
void plusOperator(Tokens& t, Context& ctx)
{
    // Decides for each + whether it joins text or adds, from the types typeOf gives its two
    // operands.
    QVector<int> pluses;
    const QVector<int> depth = depths(t);
    for (int i = 0; i < t.size(); ++i)
        if (t[i].isPunct("+"))
            pluses << i;
    // Deepest + first and left to right within a level, the sort being stable, so an inner (a + b)
    // of text is rewritten to || before the outer + asks for its type; in a + b + c of text both
    // are rewritten, left one first.
    std::stable_sort(pluses.begin(), pluses.end(), [&](int a, int b) { return depth[a] > depth[b]; });
    // The rule changes token texts only, never their number or kind: the
    // parentheses are matched once for the whole statement.
    const QVector<int> match = parens(t);
    for (int i : pluses) {
        const int before = prevSig(t, i);
        // A + at the start, after an operator other than ), or after a keyword has no left
        // operand, as in select +1 or x * +2.
        if (before < 0 || (t[before].kind == Token::Punct && !t[before].isPunct(")")) || isKeyword(t[before]))
            continue; // unary plus
        const Range left = operandEndingAt(t, match, before);
        const Range right = operandStartingAt(t, match, nextSig(t, i));
        const Type lt = typeOf(t, match, left, ctx.scope);
        const Type rt = typeOf(t, match, right, ctx.scope);
        const QString expression = left.valid() && right.valid() ? join(t.mid(left.first, right.last - left.first + 1)).simplified()
                                                                 : t[i].text;
        // SQL Server adds days to a date-time with +, which SQLite's + does not, so it is refused.
        if (lt == Type::DateTime || rt == Type::DateTime)
            unsupported(QStringLiteral("date-time arithmetic with + (%1)").arg(expression));
        if (lt == Type::Text && rt == Type::Text) {
            const int outerLeft = prevSig(t, left.first);
            const int outerRight = nextSig(t, right.last);
            // || binds tighter than SQLite's arithmetic operators, whereas SQL Server's + ranks
            // with -, so a rewritten join beside -, *, / or % would regroup the expression and is
            // refused.
            const bool tighter = (outerLeft >= 0 && t[outerLeft].kind == Token::Punct
                                  && QStringLiteral("-*/%").contains(t[outerLeft].text))
                || (outerRight >= 0 && t[outerRight].kind == Token::Punct
                    && QStringLiteral("-*/%").contains(t[outerRight].text));
            if (tighter)
                unsupported(QStringLiteral("text joined with + next to arithmetic (%1)").arg(expression));
            // Only the operator text changes, so match and depth stay valid for the remaining
            // pluses.
            t[i].text = QStringLiteral("||");
        } else if ((lt == Type::Text && rt == Type::Unknown) || (lt == Type::Unknown && rt == Type::Text)) {
            // a + 'x' with an operand of no known type is refused, since a wrong guess would add
            // where SQL Server joins or the reverse.
            unsupported(QStringLiteral("+ between text and a value of unknown type (%1)").arg(expression));
        } else if (numeric(lt) || numeric(rt)) {
            // SQL Server turns the text side into a number.
            if (left.single() && t[left.first].kind == Token::String)
                convertLiteral(t[left.first], Type::Number);
            // A lone string on either side is converted: qty + '2' becomes qty + 2 and qty + ''
            // becomes qty + 0. Two Unknown sides leave the + as written.
            if (right.single() && t[right.first].kind == Token::String)
                convertLiteral(t[right.first], Type::Number);
        }
    }
}

using Rule = void (*)(Tokens&, Context&);

// Names first (every later rule sees plain names and strings), then the
// clauses, then the rules that need the types of the columns.
// SUM(CASE ... ELSE '' END) needs no rule: SQLite's sum counts '' as 0, as
// SQL Server does once it gives the '' branch the number type of the sum.
const Rule kNameRules[] = {
    nationalStrings, // N'text'
    ownerPrefix, // dbo. prefix
    temporaryNames, // #temporary table
};
// Run on every statement that is translated; variables comes first, so a statement naming an
// @variable is refused before anything is rewritten, and isnull is renamed before typeOfCall reads
// calls.
const Rule kClauseRules[] = {
    variables, // @variable
    stringAliases, // as 'alias'
    isnullFunction, // isnull()
    insertSelectParentheses, // insert into T (c)(select ...)
    topClause, // select top N
};
// Run after collectScope. typedWrites comes before insertBesideIdentity; both derive the same
// column list for an insert without one, so literals are typed by the columns that receive them.
const Rule kTypedRules[] = {
    typedComparisons, // comparison of a typed column with text
    typedWrites, // text written into a typed column
    insertBesideIdentity, // insert beside an identity column
    plusOperator, // + between text values
};

// Rules run in array order, each seeing the tokens the one before left.
template <size_t N>
void apply(const Rule (&rules)[N], Tokens& t, Context& ctx)
{
    for (const Rule rule : rules)
        rule(t, ctx);
}

// All clause and type rules, in place.
void translateTokens(Tokens& t, EmbeddedBackend& db)
{
    // The clause rules run before collectScope, so the scope is read from the statement with TOP
    // already turned into LIMIT; the typed rules then share that scope.
    Context ctx{db, Scope{db, {}, {}, {}}};
    apply(kClauseRules, t, ctx);
    collectScope(t, ctx.scope);
    apply(kTypedRules, t, ctx);
}

// The statement as SQLite text.
QString translate(Tokens t, EmbeddedBackend& db)
{
    // Takes the tokens by value, so the caller's copy stays as written.
    translateTokens(t, db);
    return join(t);
}

// ---------------------------------------------------------------------------
// Identity columns: numbered by a trigger after every insert that leaves
// them null, with an index so that the next number is found at once.

struct Identity {
    // The column the trigger numbers.
    QString column;
    // Seed and step default to 1, SQL Server's values for a bare IDENTITY.
    qlonglong seed = 1;
    qlonglong step = 1;
};

// After each inserted row whose column is null, the trigger sets it to the column's maximum plus
// step, or to seed when no row has a number yet: seed 100 and step 10 give 100, 110, 120. A row
// inserted with its own number keeps it, and the next null row continues after the largest. The
// index makes max() one look-up.
void installIdentity(EmbeddedBackend& db, const QString& table, const Identity& id, bool temp)
{
    const QString t = quoteName(table);
    const QString c = quoteName(id.column);
    // One name serves both the index and the trigger, e.g. "T_id_identity".
    const QString object = quoteName(table + QLatin1Char('_') + id.column + QStringLiteral("_identity"));
    const QString schema = temp ? QStringLiteral("temp.") : QStringLiteral("main.");
    // The schema prefix goes on the index name, as SQLite requires, so a temporary table's index
    // lands in temp.
    db.run(QStringLiteral("create index %1%2 on %3(%4)").arg(schema, object, t, c));
    // Because the trigger reads max() each time, a table emptied by delete numbers from seed
    // again.
    db.run(QStringLiteral("create %1trigger %2 after insert on %3 for each row when new.%4 is null begin "
                          "update %3 set %4 = coalesce((select max(%4) from %3) + %5, %6) where rowid = new.rowid; end")
               .arg(temp ? QStringLiteral("temp ") : QString(), object, t, c)
               .arg(id.step)
               .arg(id.seed));
}

// Reads "identity [(seed, step)]" in a column definition and rewrites the
// definition for SQLite: the identity column may be null until the trigger
// numbers it, so not null is left out.
std::optional<Identity> identityColumn(Tokens& def)
{
    // The last identity word wins; the column's name is the first significant token of the
    // definition.
    int at = -1;
    for (int i = 0; i < def.size(); ++i)
        if (def[i].is("identity"))
            at = i;
    if (at < 0)
        return std::nullopt;
    Identity id;
    const int name = nextSig(def, -1);
    id.column = rawName(def[name]);
    const int open = nextSig(def, at);
    // The word stays, upper-cased, in the declared type: SQLite takes int IDENTITY as the type
    // name, and other code finds identity columns by looking for that word in declType.
    def[at].text = QStringLiteral("IDENTITY");
    if (isPunctAt(def, open, "(")) {
        const QVector<int> match = parens(def);
        // identity(5, 2) gives seed 5 and step 2; anything other than two whole numbers, such as
        // identity(1), is refused.
        const QStringList args = join(def.mid(open + 1, match[open] - open - 1)).split(QLatin1Char(','));
        bool okSeed = false, okStep = false;
        if (args.size() == 2) {
            id.seed = args[0].trimmed().toLongLong(&okSeed);
            id.step = args[1].trimmed().toLongLong(&okStep);
        }
        if (!okSeed || !okStep)
            unsupported(QStringLiteral("IDENTITY(%1)").arg(args.join(QLatin1Char(','))));
        // The (seed, step) group is removed, leaving a type name SQLite reads.
        def.remove(open, match[open] - open + 1);
    }
    // Every null and not null in the definition is blanked, so id int identity(1,1) not null
    // becomes id int IDENTITY, which may hold null until the trigger numbers it.
    for (int i = 0; i < def.size(); ++i) {
        if (def[i].is("null")) {
            const int before = prevSig(def, i);
            if (isWordAt(def, before, "not"))
                def[before] = {Token::Space, QString()};
            def[i] = {Token::Space, QString()};
        }
    }
    return id;
}

// clustered/nonclustered mean nothing to SQLite.
void dropIndexKinds(Tokens& def)
{
    // In primary key clustered (id) only clustered goes.
    for (Token& tok : def)
        if (tok.is("clustered") || tok.is("nonclustered"))
            tok = {Token::Space, QString()};
}

bool isTemporary(const QString& table)
{
    // The # is still part of the name when it reaches here, from the #t written in the statement.
    return table.startsWith(QLatin1Char('#'));
}

// A text column, or one without a type (a select into of an expression),
// compares as the hospital's server does unless its definition names a
// collation: the collation goes after its last word. Table constraints and
// computed columns stay as they are.
void collateText(Tokens& def)
{
    // Definitions that are table constraints start with one of these words and are left alone.
    const int name = nextSig(def, -1);
    if (name < 0 || !isName(def[name]) || def[name].is("constraint") || def[name].is("primary")
        || def[name].is("unique") || def[name].is("check") || def[name].is("foreign"))
        return;
    // An explicit collate in the definition is kept as written.
    if (std::any_of(def.begin(), def.end(), [](const Token& x) { return x.is("collate"); }))
        return;
    const int type = nextSig(def, name);
    // The token after the name is its type: computed columns (as) and types that are not text get
    // no collation; a definition with no type at all gets it.
    if (type >= 0 && (def[type].is("as") || classOf(rawName(def[type])) != Type::Text))
        return;
    // Placed after the last significant token: name nvarchar(10) null becomes name nvarchar(10)
    // null collate followed by Collation::kName.
    def.insert(prevSig(def, static_cast<int>(def.size())) + 1,
               {Token::Word, QStringLiteral(" collate ") + QLatin1String(Collation::kName)});
}

} // namespace

// Adds the collation to each text column of a create table text, leaving everything else, spaces
// and comments included, as written.
QString withTextCollation(const QString& createTable)
{
    const Tokens t = tokenize(createTable);
    int open = 0;
    while (open < t.size() && !t[open].isPunct("("))
        ++open;
    // Text without a ( is returned unchanged.
    if (open == t.size())
        return createTable;
    const QVector<int> match = parens(t);
    QString out = join(t.mid(0, open + 1));
    int at = open + 1;
    // Each definition between the outer parentheses is rewritten on its own.
    for (auto [from, to] : splitCommas(t, depths(t), open + 1, match[open])) {
        Tokens def = t.mid(from, to - from);
        collateText(def);
        // The tokens from at to from are the separating comma and what surrounds it, copied as
        // written.
        out += join(t.mid(at, from - at)) + join(def);
        at = to;
    }
    return out + join(t.mid(at));
}

// Adds an identity column to an existing table without numbering every row at once: only the
// newest rows, or those the now condition picks, get a number here, equal to their rowid; the rest
// stay null for numberIdentityStep. With a largest rowid of 10000 and newest 500, rows 9501 to
// 10000 are numbered.
void addIdentityInParts(EmbeddedBackend& db, const QString& table, const QString& column, const QString& now,
                        qlonglong newest)
{
    const QString t = quoteName(table);
    const QString c = quoteName(column);
    // IDENTITY in the type marks the column the way identityColumn leaves one.
    db.run(QStringLiteral("alter table %1 add column %2 int IDENTITY").arg(t, c));
    // Numbered before the index is made, so the index is written once.
    db.run(QStringLiteral("update %1 set %2 = rowid where rowid > (select max(rowid) from %1) - ?1%3")
               .arg(t, c, now.isEmpty() ? QString() : QStringLiteral(" or (") + now + QLatin1Char(')')),
           {newest});
    // Seed 1 and step 1, so later inserts continue after the largest rowid-derived number.
    installIdentity(db, table, Identity{column, 1, 1}, isTemporary(table));
}

// Numbers up to rows null rows per call, working down from the highest unnumbered rowid, each
// batch in its own transaction, and returns whether any remain; a caller repeats it until false.
// With nulls at rowids 1 to 9500 and rows 1000, the first call numbers 8501 to 9500.
bool numberIdentityStep(EmbeddedBackend& db, const QString& table, const QString& column, qlonglong rows)
{
    const QString t = quoteName(table);
    const QString c = quoteName(column);
    const QString anyLeft = QStringLiteral("select 1 from %1 where %2 is null limit 1").arg(t, c);
    // Nothing left: no transaction at all.
    if (db.run(anyLeft).rows.isEmpty())
        return false;
    db.inTransaction([&] {
        // The index on the column holds the rows without a number in rowid order.
        const ResultSet top = db.run(QStringLiteral("select rowid from %1 where %2 is null order by rowid desc limit 1")
                                         .arg(t, c));
        if (top.rows.isEmpty())
            return;
        // Rows in the range that already carry a number are skipped by the is null test, so a
        // batch may number fewer than rows.
        const qlonglong last = top.rows[0][0].toLongLong();
        db.run(QStringLiteral("update %1 set %2 = rowid where %2 is null and rowid between ?1 and ?2").arg(t, c),
               {last - rows + 1, last});
    });
    // Asked again after the transaction, so the answer reflects the rows just numbered.
    return !db.run(anyLeft).rows.isEmpty();
}

// ---------------------------------------------------------------------------
// Statement forms

QVector<Tokens> statements(const QString& tsql)
{
    // Splits a batch into statements at semicolons on depth 0; a semicolon inside a string, quoted
    // name or comment belongs to that token and does not split. Parts holding only spaces or
    // comments are dropped, so a; ;b gives two statements.
    const Tokens all = tokenize(tsql);
    const QVector<int> depth = depths(all);
    QVector<Tokens> out;
    int start = 0;
    // The extra pass at i == size flushes the last statement, which needs no semicolon.
    for (int i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !(all[i].isPunct(";") && depth[i] == 0))
            continue;
        Tokens one = all.mid(start, i - start);
        start = i + 1;
        if (nextSig(one, -1) >= 0)
            out.push_back(std::move(one));
    }
    return out;
}

namespace {

// Where a select ends in OPTION (HASH GROUP): the index of the word option,
// -1 for any other statement.
int hashGroupAt(const Tokens& t)
{
    // Only option (hash group) as the last tokens of the statement, on depth 0, counts; any other
    // option clause returns -1 and is left to the plain path.
    const QVector<int> depth = depths(t);
    for (int i = nextSig(t, -1); i >= 0; i = nextSig(t, i)) {
        if (depth[i] != 0 || !t[i].is("option"))
            continue;
        const int open = nextSig(t, i);
        const int hash = nextSig(t, open);
        const int group = nextSig(t, hash);
        const int close = nextSig(t, group);
        if (isPunctAt(t, open, "(") && isWordAt(t, hash, "hash") && isWordAt(t, group, "group")
            && isPunctAt(t, close, ")") && nextSig(t, close) < 0)
            return i;
    }
    return -1;
}

// How the values of a grouping key are told apart once grouped as stored.
enum class KeyOrder { Collated, AsWritten };

// One value of a key column, as SQLite stepped it.
struct KeyValue {
    // The value is copied out because a sqlite3_value from a row is only valid until the next
    // step.
    int type = SQLITE_NULL;
    qlonglong integer = 0;
    double number = 0;
    std::string text;
};

// Rank first: NULL, then numbers, then text and blobs. Numbers compare as doubles, so the integer
// 2 and the real 2.0 are equal; text compares by Collation::compare, or by
// Collation::compareAsWritten for AsWritten keys.
int compareKeys(const KeyValue& a, const KeyValue& b, KeyOrder order)
{
    // NULL before numbers before text, as SQLite orders mixed values.
    const auto rank = [](int type) { return type == SQLITE_NULL ? 0 : type == SQLITE_TEXT || type == SQLITE_BLOB ? 2 : 1; };
    if (rank(a.type) != rank(b.type))
        return rank(a.type) - rank(b.type);
    if (rank(a.type) == 0)
        return 0;
    if (rank(a.type) == 1)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    return order == KeyOrder::AsWritten ? Collation::compareAsWritten(a.text, b.text)
                                        : Collation::compare(a.text, b.text);
}

// A sum as SQL's sum() gives it: NULL over no value, an integer while every
// value is one.
struct Sum {
    // any stays false while every value is NULL, giving NULL; real turns on at the first
    // non-integer value. whole and value run side by side, so the sum can switch to the double
    // total without re-reading rows: 1 and 2 give the integer 3, 1 and 2.5 the double 3.5.
    bool any = false, real = false;
    qlonglong whole = 0;
    double value = 0;

    void add(sqlite3_value* v)
    {
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            return;
        any = true;
        // Any other non-null type, text included, adds its double reading and makes the result a
        // double.
        if (type == SQLITE_INTEGER) {
            const qlonglong i = sqlite3_value_int64(v);
            whole += i;
            value += static_cast<double>(i);
        } else {
            real = true;
            value += sqlite3_value_double(v);
        }
    }
    // Combines the partial sums of two groups that the collation merges.
    void add(const Sum& other)
    {
        any = any || other.any;
        real = real || other.real;
        whole += other.whole;
        value += other.value;
    }
    QVariant result() const
    {
        if (!any)
            return {};
        return real ? QVariant(value) : QVariant(whole);
    }
};

// One group as stored: its key values as first seen and one Sum per sum column.
struct HashGroup {
    QVector<KeyValue> keys;
    std::vector<Sum> sums;
};

} // namespace

// select K, …, sum(E), … from … group by K, … option (hash group): SQLite has
// no hash aggregate and sorts every row to group them. Here the rows are
// stepped once, ungrouped, and summed in a hash by their keys as stored;
// those groups are then merged by each key's collation (a key ending in
// "collate Chinese_PRC_BIN" as written, any other text key as the hospital's
// collation), as one grouping by the collation gives them.
ResultSet Engine::hashGroup(Tokens t, int optionAt)
{
    // The option clause is cut off; what remains is parsed as select list, from ... and group by.
    t.resize(optionAt);
    const QVector<int> depth = depths(t);
    const QVector<int> match = parens(t);
    const int first = nextSig(t, -1);
    int from = -1, group = -1;
    // Only top-level tokens; having or order by after the group by is refused, since rows come out
    // grouped, in key order and with no further filtering.
    for (int i = nextSig(t, first); i >= 0; i = nextSig(t, i)) {
        if (depth[i] != 0)
            continue;
        if (from < 0 && t[i].is("from"))
            from = i;
        else if (from >= 0 && t[i].is("group") && isWordAt(t, nextSig(t, i), "by"))
            group = i;
        else if (group >= 0 && (t[i].is("having") || t[i].is("order")))
            unsupported(QStringLiteral("OPTION (HASH GROUP) with HAVING or ORDER BY"));
    }
    if (from < 0 || group < 0)
        unsupported(QStringLiteral("OPTION (HASH GROUP) without FROM and GROUP BY"));
    if (isWordAt(t, nextSig(t, first), "distinct") || isWordAt(t, nextSig(t, first), "top"))
        unsupported(QStringLiteral("OPTION (HASH GROUP) with DISTINCT or TOP"));

    // The select list: keys and sums, each keeping its alias.
    Tokens ungrouped = t.mid(0, first + 1);
    // Positions in the select list of key items and of sum items.
    QVector<int> keyColumns, sumColumns;
    QVector<KeyOrder> orders;
    // Constants in the select list, which the group by does not list.
    qsizetype constants = 0;
    const auto items = splitCommas(t, depth, first + 1, from);
    for (int n = 0; n < items.size(); ++n) {
        const auto [start, end] = items[n];
        if (n > 0)
            ungrouped << Token{Token::Punct, QStringLiteral(",")};
        const int head = nextSig(t, start - 1);
        const int open = nextSig(t, head);
        // Only a sum whose parentheses close inside this item; its argument goes into the
        // ungrouped select in parentheses, keeping any alias: sum(price) as p becomes (price) as
        // p.
        if (isWordAt(t, head, "sum") && isPunctAt(t, open, "(") && match[open] < end) {
            // A subquery inside sum is refused with SQL Server's own error.
            for (int i = open + 1; i < match[open]; ++i)
                if (t[i].is("select"))
                    throw DbError(QStringLiteral("Cannot perform an aggregate function on an expression containing an "
                                                 "aggregate or a subquery."));
            ungrouped << Token{Token::Space, QStringLiteral(" ")} << t.mid(open, end - open);
            sumColumns << n;
            continue;
        }
        // Only sums can be added up after the fact; other aggregates are refused.
        if (isWordAt(t, head, "count") || isWordAt(t, head, "min") || isWordAt(t, head, "max")
            || isWordAt(t, head, "avg"))
            unsupported(QStringLiteral("OPTION (HASH GROUP) with an aggregate other than SUM"));
        // A constant (with its alias) is the same in every group and no
        // grouping key of its own.
        const int afterHead = nextSig(t, head);
        // A literal alone, with as, or followed only by an alias is a constant; it still becomes a
        // key column but is not expected in the group by. select section, 'x' as k, sum(p) ...
        // group by section has two key items, one of them constant.
        if ((t[head].kind == Token::String || t[head].kind == Token::Number)
            && (afterHead < 0 || afterHead >= end || t[afterHead].is("as") || afterHead == prevSig(t, end)))
            ++constants;
        // Keys compare by the hospital's collation unless the item itself names the binary one.
        KeyOrder order = KeyOrder::Collated;
        for (int i = start; i < end; ++i)
            if (depth[i] == depth[start] && t[i].is("collate") && isWordAt(t, nextSig(t, i), Collation::kBinaryName))
                order = KeyOrder::AsWritten;
        ungrouped << t.mid(start, end - start);
        keyColumns << n;
        orders << order;
    }
    const int by = nextSig(t, group);
    // Only the count is checked: the group by must list as many items as the non-constant keys,
    // not necessarily the same ones.
    if (splitCommas(t, depth, by + 1, t.size()).size() != keyColumns.size() - constants)
        unsupported(QStringLiteral("OPTION (HASH GROUP) whose GROUP BY is not the select list's other columns"));
    // From up to group by keeps the joins and the where clause; group by itself is dropped.
    ungrouped << Token{Token::Space, QStringLiteral(" ")} << t.mid(from, group - from);
    // The name rules have already run in statement; here the clause and typed rules.
    translateTokens(ungrouped, db_);

    const QByteArray text = join(ungrouped).toUtf8();
    sqlite3_stmt* raw = nullptr;
    // Prepared directly rather than through the backend's run so each row's values are read and
    // summed while stepping, without keeping the ungrouped rows.
    if (sqlite3_prepare_v2(db_.handle(), text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db_.handle())));
    // Finalizes on every exit, a throw included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);

    ResultSet rs;
    // The ungrouped select has one column per select item, so column c is item c.
    for (int c = 0; c < sqlite3_column_count(raw); ++c) {
        const auto [start, end] = items[c];
        if (!sumColumns.contains(c)) {
            rs.columns.push_back({QString::fromUtf8(sqlite3_column_name(raw, c)),
                                  QString::fromUtf8(sqlite3_column_decltype(raw, c))});
            continue;
        }
        // A sum without alias is named as written, as SQLite names it.
        const int close = match[nextSig(t, nextSig(t, start - 1))];
        // The token after the sum's ), when still inside the item, is its alias or as.
        const int alias = nextSig(t, close);
        // Without alias SQLite would name the column after (price), so the item's own text such as
        // sum(price) is used; sum columns carry no declared type.
        rs.columns.push_back({alias >= 0 && alias < end ? QString::fromUtf8(sqlite3_column_name(raw, c))
                                                        : join(t.mid(start, end - start)).trimmed(),
                              QString()});
    }

    // Grouped as stored: the key columns' types and bytes make the hash key.
    std::unordered_map<std::string, int> index;
    // Groups in the order their first row came.
    std::vector<HashGroup> groups;
    std::string key;
    int rc;
    // The current row's key values, reused across rows.
    std::vector<sqlite3_value*> keys(keyColumns.size());
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        key.clear();
        for (int k = 0; k < keyColumns.size(); ++k) {
            sqlite3_value* value = keys[k] = sqlite3_column_value(raw, keyColumns[k]);
            const int type = sqlite3_value_type(value);
            // The key bytes are the type, then numbers as a double, so 2 and 2.0 meet in one
            // group, and text or blobs as length then bytes, so the keys 'ab','c' and 'a','bc'
            // stay apart.
            key += static_cast<char>(type);
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                const double v = sqlite3_value_double(value);
                key.append(reinterpret_cast<const char*>(&v), sizeof v);
            } else if (type != SQLITE_NULL) {
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                const int size = sqlite3_value_bytes(value);
                key.append(reinterpret_cast<const char*>(&size), sizeof size).append(bytes, static_cast<size_t>(size));
            }
        }
        // The position the group would take if new; existing keys keep theirs.
        auto [at, added] = index.try_emplace(key, static_cast<int>(groups.size()));
        if (added) {
            HashGroup g;
            for (sqlite3_value* value : keys) {
                KeyValue v;
                v.type = sqlite3_value_type(value);
                if (v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT) {
                    // Both readings are kept; the output uses the one that matches the stored
                    // type.
                    v.integer = sqlite3_value_int64(value);
                    v.number = sqlite3_value_double(value);
                } else if (v.type != SQLITE_NULL) {
                    v.text.assign(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                  static_cast<size_t>(sqlite3_value_bytes(value)));
                }
                g.keys << v;
            }
            // One Sum per sum column, all starting empty.
            g.sums.resize(sumColumns.size());
            groups.push_back(std::move(g));
        }
        // Taken after any push_back, so the pointer is into the group's current storage.
        Sum* sums = groups[static_cast<size_t>(at->second)].sums.data();
        for (int s = 0; s < sumColumns.size(); ++s)
            sums[s].add(sqlite3_column_value(raw, sumColumns[s]));
    }
    // A step that fails, such as on a conversion error, fails the whole query.
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db_.handle())));

    // Merged by the keys' collations: equal keys sort next to each other.
    const auto compare = [&](const HashGroup& a, const HashGroup& b) {
        // Keys compare one after another; the first difference decides.
        for (int k = 0; k < orders.size(); ++k)
            if (const int c = compareKeys(a.keys[k], b.keys[k], orders[k]); c != 0)
                return c;
        return 0;
    };
    // Groups stored with different bytes but equal under their collations end up next to each
    // other; the sort being stable, the earliest-seen group stays first among equals and its key
    // values are the ones reported.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const HashGroup& a, const HashGroup& b) { return compare(a, b) < 0; });
    // Each run of equal groups becomes one row, and rows come out in key order.
    for (size_t i = 0; i < groups.size();) {
        HashGroup merged = groups[i];
        size_t j = i + 1;
        // Compared with the run's first group, whose keys the merged row keeps.
        for (; j < groups.size() && compare(groups[j], merged) == 0; ++j)
            for (size_t s = 0; s < merged.sums.size(); ++s)
                merged.sums[s].add(groups[j].sums[s]);
        // One value per select item, placed at the item's own position.
        QVector<QVariant> row(items.size());
        for (int k = 0; k < keyColumns.size(); ++k) {
            const KeyValue& v = merged.keys[k];
            // A key stored as text comes back as a string, a blob as its bytes read as UTF-8.
            row[keyColumns[k]] = v.type == SQLITE_NULL      ? QVariant()
                : v.type == SQLITE_INTEGER                  ? QVariant(v.integer)
                : v.type == SQLITE_FLOAT                    ? QVariant(v.number)
                                                            : QVariant(QString::fromUtf8(v.text.data(),
                                                                                         static_cast<qsizetype>(v.text.size())));
        }
        // A sum over only NULLs reports NULL.
        for (int s = 0; s < sumColumns.size(); ++s)
            row[sumColumns[s]] = merged.sums[s].result();
        rs.rows.push_back(std::move(row));
        i = j;
    }
    return rs;
}

// Statements run in order, each finished before the next starts; the result is that of the last
// statement returning columns, so a trailing statement without columns does not hide an earlier
// select.
ResultSet Engine::run(const QString& tsql, bool keyRows)
{
    ResultSet result;
    for (Tokens& one : statements(tsql)) {
        ResultSet rs = statement(std::move(one), keyRows);
        if (!rs.columns.isEmpty())
            result = std::move(rs);
    }
    return result;
}

// All statements but the last run to completion first; the last, when it is a plain select, is
// stepped as a cursor by the backend instead of being read into memory at once.
std::unique_ptr<RowCursor> Engine::open(const QString& tsql)
{
    QVector<Tokens> all = statements(tsql);
    ResultSet result;
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        ResultSet rs = statement(std::move(all[i]), true);
        if (!rs.columns.isEmpty())
            result = std::move(rs);
    }
    // An empty batch yields a cursor over an empty result.
    if (!all.isEmpty()) {
        Tokens t = std::move(all.last());
        // Decided on the statement as written, before any rule changes it, as statement does.
        const QString editable = editableTable(join(t));
        Context names{db_, Scope{db_, {}, {}, {}}};
        apply(kNameRules, t, names);
        const int first = nextSig(t, -1);
        // Select into and hash-grouped selects have handlers of their own and go through
        // statement.
        if (first >= 0 && t[first].is("select") && selectIntoAt(t, first) < 0 && hashGroupAt(t) < 0) {
            const QString keyedTable = keyed(t, editable);
            // keyed has translated the tokens and, for an editable table, put the rowid first.
            return db_.step(join(t), keyedTable);
        }
        // An if exists, exec or other last statement runs like the ones before; its rows, if any,
        // replace the result.
        ResultSet rs = statement(std::move(t), true);
        if (!rs.columns.isEmpty())
            result = std::move(rs);
    }
    // Rows already read, wrapped as a cursor.
    return std::make_unique<ReadRows>(std::move(result));
}

// Runs one statement: name rules first, then dispatch by its head word to a handler; anything not
// claimed goes to plain.
ResultSet Engine::statement(Tokens t, bool keyRows)
{
    // Whether its rows can be edited is decided on the statement as written.
    const QString editable = keyRows ? editableTable(join(t)) : QString();
    // Name rules only; the handlers translate the parts they run.
    Context names{db_, Scope{db_, {}, {}, {}}};
    apply(kNameRules, t, names);
    const int first = nextSig(t, -1);
    if (first < 0)
        return {};
    const Token& head = t[first];
    // if [not] exists (...) statement.
    if (head.is("if"))
        return ifExists(t, keyRows);
    if (head.is("exec") || head.is("execute")) {
        exec(t);
        return {};
    }
    if (head.is("truncate")) {
        // Exactly truncate table T is accepted and run as delete from T; since identity numbers
        // come from max() plus step, an emptied table numbers from seed again, as after a truncate
        // on SQL Server.
        const int table = nextSig(t, nextSig(t, first));
        if (!isWordAt(t, nextSig(t, first), "table") || table < 0 || nextSig(t, table) >= 0)
            unsupported(QStringLiteral("this form of TRUNCATE"));
        // The token text is used after the name rules, so #t arrives already quoted.
        db_.run(QStringLiteral("delete from ") + t[table].text);
        return {};
    }
    // A select with a top-level into creates a table; one ending in option (hash group) is grouped
    // here; other selects go to plain.
    if (head.is("select")) {
        if (const int into = selectIntoAt(t, first); into >= 0) {
            selectInto(t, into);
            return {};
        }
        if (const int option = hashGroupAt(t); option >= 0)
            return hashGroup(std::move(t), option);
    }
    // Other create statements, such as create index, go through plain.
    if (head.is("create") && isWordAt(t, nextSig(t, first), "table")) {
        createTable(t);
        return {};
    }
    // Only alter table T add has a handler; other alter table forms go through plain.
    if (head.is("alter") && isWordAt(t, nextSig(t, first), "table")) {
        const int add = nextSig(t, nextSig(t, nextSig(t, first)));
        if (isWordAt(t, add, "add")) {
            alterTableAdd(t, add);
            return {};
        }
    }
    return plain(std::move(t), editable);
}

// if [not] exists (select ...) statement, also written if(not exists(...)).
ResultSet Engine::ifExists(const Tokens& t, bool keyRows)
{
    // Starts after if. Each ( before exists counts as a wrapper and each not flips the sense:
    // if(not exists(select ...)) delete ... has one wrapper and negates, while if not not exists
    // does not.
    int j = nextSig(t, nextSig(t, -1));
    int wrappers = 0;
    bool negate = false;
    for (; j >= 0; j = nextSig(t, j)) {
        if (t[j].isPunct("("))
            ++wrappers;
        else if (t[j].is("not"))
            negate = !negate;
        else
            break;
    }
    // Any other condition is refused.
    if (!isWordAt(t, j, "exists"))
        unsupported(QStringLiteral("IF with a condition other than [NOT] EXISTS (...)"));
    const int open = nextSig(t, j);
    if (!isPunctAt(t, open, "("))
        unsupported(QStringLiteral("EXISTS without a parenthesised select"));
    const QVector<int> match = parens(t);
    int end = match[open];
    // Each wrapper must close right after the exists group.
    for (int w = 0; w < wrappers; ++w) {
        end = nextSig(t, end);
        if (!isPunctAt(t, end, ")"))
            unsupported(QStringLiteral("IF with a condition other than [NOT] EXISTS (...)"));
    }
    // Everything after the condition is the single statement it controls.
    const Tokens body = t.mid(end + 1);
    const int bodyStart = nextSig(body, -1);
    if (bodyStart < 0)
        throw DbError(QStringLiteral("Incorrect syntax near the end of the IF statement: no statement follows."));
    if (body[bodyStart].is("begin"))
        unsupported(QStringLiteral("IF with a BEGIN ... END block"));
    const auto has = [&](const char* word) {
        return std::any_of(body.begin(), body.end(), [&](const Token& x) { return x.is(word); });
    };
    // A body with else is refused unless it also holds case, whose else belongs to an expression.
    if (has("else") && !has("case"))
        unsupported(QStringLiteral("IF ... ELSE"));
    // The inner select is translated on its own and run inside SQLite's exists(...), which yields
    // 1 or 0.
    const QString condition = translate(t.mid(open + 1, match[open] - open - 1), db_);
    const bool exists = db_.run(QStringLiteral("select exists(") + condition + QStringLiteral(")")).rows.value(0).value(0).toInt() != 0;
    // Condition not met: the statement returns nothing.
    if (exists == negate)
        return {};
    // The body goes through statement again; reapplying the name rules changes nothing, as no N
    // prefix, dbo. or # token is left.
    return statement(body, keyRows);
}

// Exec P a, 'b', @Name=c, ...: the embedded procedure P with the values by
// position, then by name. A bare word is text, as SQL Server reads it in a
// procedure call. A number beyond 64 bits (or a double's range) goes as
// written: the parameter's type decides whether it fits.
void Engine::exec(const Tokens& t)
{
    // The procedure name follows exec or execute; arguments run from after the name to the end,
    // split at top-level commas. exec P 1, 'A', @Name='B' gives 1 as an integer, A as text and B
    // as text named @Name.
    const int name = nextSig(t, nextSig(t, -1));
    if (name < 0 || !isName(t[name]))
        unsupported(QStringLiteral("EXEC without a procedure name"));
    QVector<ProcedureArgument> args;
    const int argsStart = name + 1;
    if (nextSig(t, name) >= 0) {
        const QVector<int> depth = depths(t);
        // A part that is empty, as in a,,b, fails as a syntax error.
        for (auto [from, to] : splitCommas(t, depth, argsStart, static_cast<int>(t.size()))) {
            ProcedureArgument arg;
            int v = nextSig(t, from - 1);
            // @Name=value names its parameter; a variable given as the value itself is refused.
            if (v >= 0 && v < to && t[v].kind == Token::Variable) {
                const int eq = nextSig(t, v);
                if (!isPunctAt(t, eq, "=") || eq >= to)
                    unsupported(QStringLiteral("a variable as a procedure argument (%1)").arg(t[v].text));
                arg.name = t[v].text;
                v = nextSig(t, eq);
            }
            if (v < 0 || v >= to)
                throw DbError(QStringLiteral("Incorrect syntax near ','."));
            const QString argument = join(t.mid(from, to - from)).trimmed();
            const bool negative = isPunctAt(t, v, "-");
            const bool sign = negative || isPunctAt(t, v, "+");
            if (sign)
                v = nextSig(t, v);
            const int after = v < 0 ? -1 : nextSig(t, v);
            // Each value must be one token, a number optionally signed: 1+2, f(x) or -'a' are
            // refused.
            if (v < 0 || v >= to || (after >= 0 && after < to) || t[v].kind == Token::Punct
                || (sign && t[v].kind != Token::Number))
                unsupported(QStringLiteral("the procedure argument %1").arg(argument));
            const Token& tok = t[v];
            if (tok.kind == Token::Number) {
                const QString text = (negative ? QStringLiteral("-") : QString()) + tok.text;
                bool fits = false;
                // A decimal point or exponent makes a double, otherwise a 64-bit integer; a number
                // too large for either goes as its text, e.g. 99999999999999999999.
                const QVariant n = text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                    ? QVariant(text.toDouble(&fits))
                    : QVariant(text.toLongLong(&fits));
                arg.value = fits ? n : QVariant(text);
            } else if (tok.kind == Token::String) {
                // A string arrives as its content, quotes removed.
                arg.value = stringContent(tok);
            } else if (tok.is("null")) {
                arg.value = QVariant();
            } else if (tok.is("default") || tok.is("output")) {
                unsupported(QStringLiteral("%1 in a procedure call").arg(tok.text.toUpper()));
            } else {
                // A bare word or [name] is its name as text: exec P abc passes abc.
                arg.value = rawName(tok);
            }
            args.push_back(arg);
        }
    }
    // The arguments go in the order written, each with its name where one was given.
    db_.callProcedure(rawName(t[name]), args);
}

// select <list> into T from ...: T gets the columns of the select with their
// declared types, then its rows. #T is a temporary table.
void Engine::selectInto(const Tokens& t, int intoAt)
{
    // select ... into T from ... loses its into T; the rest is translated once and used both to
    // describe the columns and to copy the rows.
    const int target = nextSig(t, intoAt);
    if (target < 0 || !isName(t[target]))
        unsupported(QStringLiteral("SELECT INTO without a table name"));
    const QString table = rawName(t[target]);
    Tokens source = t;
    // Removes into and the target name.
    source.remove(intoAt, target - intoAt + 1);
    const QString select = translate(source, db_);
    db_.inTransaction([&] {
        // An existing table of that name is refused before anything is created.
        if (!db_.tableColumns(table).isEmpty())
            throw DbError(QStringLiteral("There is already an object named '%1' in the database.").arg(table));
        QStringList defs;
        QVector<Identity> identities;
        for (const ResultColumn& c : db_.describe(select)) {
            // Each result column keeps its declared type, so a column copied from an identity
            // column, declared with IDENTITY, becomes an identity column of the new table; an
            // expression column has no type and gets the text collation.
            Tokens def = tokenize(quoteName(c.name) + QLatin1Char(' ') + c.declType);
            if (auto id = identityColumn(def))
                identities << *id;
            collateText(def);
            defs << join(def).trimmed();
        }
        const bool temp = isTemporary(table);
        // Create, copy and numbering run in one transaction, so a failure leaves no half-made
        // table.
        db_.run(QStringLiteral("create %1table %2 (%3)")
                    .arg(temp ? QStringLiteral("temp ") : QString(), quoteName(table), defs.join(QStringLiteral(", "))));
        // Rows first, numbering after: into a table without index or trigger
        // SQLite copies a whole table page by page. Rows that came without a
        // number are numbered in the order they were copied.
        db_.run(QStringLiteral("insert into ") + quoteName(table) + QLatin1Char(' ') + select);
        // For each identity column, index and trigger first, then the rows copied with a null
        // number are numbered after the largest copied one.
        for (const Identity& id : std::as_const(identities)) {
            installIdentity(db_, table, id, temp);
            // Numbers continue from the largest copied one by step: copied numbers 1 to 5 and two
            // nulls give 6 and 7. With no copied number the start is seed minus step, so seed 1
            // and step 1 give 1, 2, 3.
            db_.run(QStringLiteral("update %1 set %2 = n.last + n.rn * %3 from (select rowid as rid, row_number() over "
                                   "(order by rowid) as rn, (select coalesce(max(%2), %4) from %1) as last from %1 "
                                   "where %2 is null) as n where %1.rowid = n.rid")
                        .arg(quoteName(table), quoteName(id.column))
                        .arg(id.step)
                        .arg(id.seed - id.step));
        }
    });
}

// create table T (...): identity columns get their numbering; #T is temporary.
void Engine::createTable(const Tokens& t)
{
    const int first = nextSig(t, -1);
    // The name after create table; a bracketed or quoted name is read through rawName.
    const int name = nextSig(t, nextSig(t, first));
    if (name < 0 || !isName(t[name]))
        unsupported(QStringLiteral("CREATE TABLE without a table name"));
    const QString table = rawName(t[name]);
    const int open = nextSig(t, name);
    if (!isPunctAt(t, open, "("))
        unsupported(QStringLiteral("CREATE TABLE without a column list"));
    const QVector<int> match = parens(t);
    const int close = match[open];
    const int rest = nextSig(t, close);
    if (rest >= 0) {
        // "on [PRIMARY]": the file group, nothing for SQLite.
        const int group = nextSig(t, rest);
        // Only on followed by one name, the file group, may follow the column list; anything else
        // is refused.
        if (!(t[rest].is("on") && group >= 0 && isName(t[group]) && nextSig(t, group) < 0))
            unsupported(QStringLiteral("CREATE TABLE ... %1").arg(join(t.mid(rest)).trimmed()));
    }
    const QVector<int> depth = depths(t);
    QStringList defs;
    QVector<Identity> identities;
    // Each definition is cleaned separately: clustered words dropped, identity read, text
    // collation added.
    for (auto [from, to] : splitCommas(t, depth, open + 1, close)) {
        Tokens def = t.mid(from, to - from);
        dropIndexKinds(def);
        if (auto id = identityColumn(def))
            identities << *id;
        collateText(def);
        defs << join(def).trimmed();
    }
    const bool temp = isTemporary(table);
    // The table and its identity triggers are made in one transaction.
    db_.inTransaction([&] {
        db_.run(QStringLiteral("create %1table %2(%3)")
                    .arg(temp ? QStringLiteral("temp ") : QString(), quoteName(table), defs.join(QStringLiteral(", "))));
        for (const Identity& id : std::as_const(identities))
            installIdentity(db_, table, id, temp);
    });
}

// alter table T add C type [, ...]: an identity column is numbered for the
// rows already there, in the order they were stored.
void Engine::alterTableAdd(const Tokens& t, int addAt)
{
    // The name is the third significant token: alter table T.
    const int name = nextSig(t, nextSig(t, nextSig(t, -1)));
    const QString table = rawName(t[name]);
    int from = addAt + 1;
    // The word column after add is optional.
    if (isWordAt(t, nextSig(t, addAt), "column"))
        from = nextSig(t, addAt) + 1;
    if (isWordAt(t, nextSig(t, from - 1), "constraint"))
        unsupported(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT"));
    const QVector<int> depth = depths(t);
    db_.inTransaction([&] {
        // Each definition is added with its own alter table, one column per statement as SQLite
        // allows.
        for (auto [start, end] : splitCommas(t, depth, from, static_cast<int>(t.size()))) {
            Tokens def = t.mid(start, end - start);
            const auto id = identityColumn(def);
            collateText(def);
            db_.run(QStringLiteral("alter table ") + quoteName(table) + QStringLiteral(" add column ") + join(def).trimmed());
            if (!id)
                continue;
            const QString q = quoteName(table);
            const QString c = quoteName(id->column);
            // Rows stored without gaps (no row ever deleted) take their number
            // straight from the rowid; otherwise from their rank, which costs a
            // sort and a join on the large ward tables.
            const auto span = db_.run(QStringLiteral("select count(*), min(rowid), max(rowid) from ") + q).rows.first();
            const qlonglong rows = span[0].toLongLong();
            // Rows stored without gaps take seed plus their rowid offset times step, so rowids 5
            // to 7 with seed 100 and step 10 give 100, 110, 120. An empty table is left for the
            // trigger.
            if (rows > 0 && span[2].toLongLong() - span[1].toLongLong() + 1 == rows)
                db_.run(QStringLiteral("update %1 set %2 = %3 + (rowid - %4) * %5")
                            .arg(q, c)
                            .arg(id->seed)
                            .arg(span[1].toLongLong())
                            .arg(id->step));
            else if (rows > 0)
                db_.run(QStringLiteral("update %1 set %2 = %3 + (n.rn - 1) * %4 from (select rowid as rid, row_number() "
                                       "over (order by rowid) as rn from %1) as n where %1.rowid = n.rid")
                            .arg(q, c)
                            .arg(id->seed)
                            .arg(id->step));
            // Index and trigger come after the numbering, so the index is built over finished
            // numbers.
            installIdentity(db_, table, *id, isTemporary(table));
        }
    });
}

// Any other statement: the rules, then SQLite. A plain select over one table
// brings the rowid of each row so that an edited row is found again exactly.
QString Engine::keyed(Tokens& t, const QString& editable)
{
    // Always translates, even when no key is wanted.
    translateTokens(t, db_);
    const int first = nextSig(t, -1);
    // Only a select over a name the backend reports as a table gets keyed; an empty editable means
    // no key.
    if (editable.isEmpty() || !t[first].is("select") || !db_.isTable(editable))
        return {};
    // The rowid comes first under __rowkey, so plain can take it off each row.
    t.insert(first + 1, {Token::Word, QStringLiteral(" rowid as __rowkey,")});
    return editable;
}

ResultSet Engine::plain(Tokens t, const QString& editable)
{
    // Runs the translated statement.
    const QString keyedTable = keyed(t, editable);
    ResultSet rs = db_.run(join(t));
    // Only when SQLite's first column really is __rowkey: the result names its table, loses that
    // column, and each row's first value moves into rowKeys, one per row.
    if (!keyedTable.isEmpty() && !rs.columns.isEmpty() && rs.columns.first().name == QLatin1String("__rowkey")) {
        rs.table = keyedTable;
        rs.columns.removeFirst();
        rs.rowKeys.reserve(rs.rows.size());
        for (auto& row : rs.rows)
            rs.rowKeys.push_back(row.takeFirst());
    }
    return rs;
}

}
