/*
 * Decides whether a SELECT reads rows of a single table that could be written back, returning that
 * table's name or an empty string. scan splits the text into words and punctuation tagged with
 * parenthesis depth. editableTable rejects top-level set operations, joins, grouping, distinct,
 * into and aggregate calls before FROM, then takes the name after FROM without its schema prefix.
 * A comma after that name and its optional alias means several tables and also yields empty.
 */
#include "EditableStatement.h"

#include <QStringList>

namespace {

struct Word {
    QString text; // lower case for keywords; a name as written
    int depth = 0;
    bool punct = false;
};

// The words and punctuation of a statement with their parenthesis depth;
// string literals, bracketed names and comments are skipped or kept whole.
QVector<Word> scan(const QString& sql)
{
    QVector<Word> words;
    int depth = 0;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            int j = i + 1;
            // Doubled quotes are skipped; the whole literal becomes one "'" mark, so its contents
            // never read as keywords.
            while (j < sql.size() && !(sql[j] == QLatin1Char('\'') && (j + 1 >= sql.size() || sql[j + 1] != QLatin1Char('\''))))
                j += sql[j] == QLatin1Char('\'') ? 2 : 1;
            words.push_back({QStringLiteral("'"), depth, true});
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            // A "--" comment runs to the line's end and yields no word.
            while (i < sql.size() && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name keeps its inner text, spaces included; an unclosed bracket runs to
            // the end.
            const int j = sql.indexOf(QLatin1Char(']'), i);
            const int end = j < 0 ? sql.size() : j;
            words.push_back({sql.mid(i + 1, end - i - 1), depth, false});
            i = end + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('.')) {
            int j = i;
            while (j < sql.size()
                   && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('#')
                       || sql[j] == QLatin1Char('.')))
                ++j;
            words.push_back({sql.mid(i, j - i), depth, false});
            i = j;
        } else {
            // A ")" is tagged with the outer depth and "(" before the increase, so both sit at the
            // depth around them.
            if (c == QLatin1Char(')'))
                --depth;
            words.push_back({QString(c), depth, true});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    return words;
}

bool is(const Word& w, const char* keyword)
{
    return !w.punct && w.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool isName(const Word& w)
{
    // Words that may follow a table where an alias could stand, so they are not taken as one.
    static const QStringList reserved = {QStringLiteral("where"), QStringLiteral("order"), QStringLiteral("group"),
                                         QStringLiteral("join"), QStringLiteral("inner"), QStringLiteral("left"),
                                         QStringLiteral("right"), QStringLiteral("union"), QStringLiteral("having")};
    return !w.punct && !w.text.isEmpty() && !w.text[0].isDigit() && !reserved.contains(w.text.toLower());
}

} // namespace

QString editableTable(const QString& sql)
{
    const QVector<Word> w = scan(sql);
    if (w.isEmpty() || !is(w[0], "select"))
        return {};
    int from = -1;
    for (int i = 1; i < w.size(); ++i) {
        // Only top-level words count, so subqueries in the select list or where clause do not
        // disqualify.
        if (w[i].depth != 0)
            continue;
        for (const char* k : {"union", "except", "intersect", "join", "group", "having", "distinct", "into"})
            if (is(w[i], k))
                return {};
        if (from < 0) {
            // An aggregate call before FROM, e.g. count(*), makes the rows summaries.
            for (const char* k : {"sum", "count", "max", "min", "avg"})
                if (is(w[i], k) && i + 1 < w.size() && w[i + 1].text == QLatin1String("("))
                    return {};
            if (is(w[i], "from"))
                from = i;
        }
    }
    if (from < 0 || from + 1 >= w.size() || !isName(w[from + 1]))
        return {};
    QString table = w[from + 1].text;
    // dbo.T names T.
    const qsizetype dot = table.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        table = table.mid(dot + 1);
    int after = from + 2;
    if (after < w.size() && is(w[after], "as"))
        ++after;
    // E.g. "from Orders o, Items i" reaches "," after the alias and yields empty; in "from Orders
    // where ...", "where" is reserved and not taken as an alias.
    if (after < w.size() && isName(w[after]))
        ++after;
    if (after < w.size() && w[after].text == QLatin1String(","))
        return {};
    return table;
}
