/*
 * Turns one column of a query into display strings for a drop-down: statement() builds the select,
 * and read() runs it, puts the optional first item ahead of the rows and formats each row.
 */
#include "PickList.h"

#include "db/Connection.h"
#include "db/DbError.h"

namespace {

// Looks the column up by name in the result; a missing column throws DbError instead of giving an
// empty item.
QString text(const ResultSet& rs, const QVector<QVariant>& row, const QString& field)
{
    const int c = rs.columnIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    return row.at(c).toString();
}

} // namespace

QString PickList::statement(const QString& table, const QString& field, const QString& condition)
{
    // The match is case-sensitive, so only a lower-case "select" makes the text a whole statement.
    if (table.contains(QLatin1String("select")))
        return table;
    return QStringLiteral("select [") + field + QStringLiteral("] from ") + table + QLatin1Char(' ') + condition;
}

QStringList PickList::read(Connection& db, const QString& firstItem, const QString& table, const QString& field,
                           const QString& condition)
{
    const ResultSet rs = db.query(statement(table, field, condition));
    QStringList items;
    if (!firstItem.isEmpty())
        items << firstItem;
    const qsizetype open = field.indexOf(QLatin1Char('['));
    if (open >= 0) {
        const QString first = field.left(open).trimmed();
        const qsizetype close = field.indexOf(QLatin1Char(']'), open);
        // For "name[code]", first is "name" and second is "code"; without a closing bracket,
        // second runs to the end of the text. Neither value is trimmed, unlike the single-field
        // case.
        const QString second = field.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        for (const auto& row : rs.rows)
            items << text(rs, row, first) + QLatin1Char('[') + text(rs, row, second) + QLatin1Char(']');
    } else {
        for (const auto& row : rs.rows)
            items << text(rs, row, field).trimmed();
    }
    return items;
}
