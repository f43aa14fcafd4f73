/*
 * Turns each listed table into one string per row, cells joined by '|', in the order the database
 * returns them; a NULL cell reads as empty text.
 */
#include "TableSnapshot.h"

#include "db/Connection.h"

QStringList tableSnapshot(Connection& connection, const QStringList& tables)
{
    QStringList out;
    for (const QString& table : tables) {
        const ResultSet rs = connection.query(QStringLiteral("select * from %1").arg(table));
        for (const auto& row : rs.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}
