#pragma once

#include "domain/StatisticalDay.h"

#include <QString>
#include <QVariant>
#include <QVector>

class Connection;
struct ResultSet;

// The one-row settings table queryset: its switches and the statistical
// day's cut-off. Every screen reads its settings through here, so that a
// switch means the same everywhere.
class QuerySet {
public:
    // Reads the row with "select * from queryset".
    static QuerySet read(Connection& db);
    explicit QuerySet(const ResultSet& rows);

    // A switch is on when it holds a number other than 0 or "true"; NULL, a
    // missing column and a table without rows are off.
    bool on(const QString& column) const;
    // The column's value; invalid when there is no such column or no row.
    QVariant value(const QString& column) const;
    // The statistical day from tongjishi and tongjifen.
    StatisticalDay statisticalDay() const;

    // One switch value, read by the statement the screen sends for it
    // ("select is_yflogin from queryset"). A table without rows cannot give
    // one: that is an error, not a switch that is off.
    static bool switchOn(Connection& db, const QString& sql, const QString& column);
    static bool isOn(const QVariant& value);

private:
    QVector<QString> columns_;
    QVector<QVariant> row_;
};
