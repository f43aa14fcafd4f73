/*
 * Keeps the first row of queryset as column names paired by position with their values, and
 * matches a column name without regard to case. One rule, isOn, turns a value into a switch, both
 * for the stored row and for the single value that switchOn reads.
 */
#include "QuerySet.h"

#include "Connection.h"
#include "DbError.h"

QuerySet QuerySet::read(Connection& db)
{
    return QuerySet(db.query(QStringLiteral("select * from queryset")));
}

QuerySet::QuerySet(const ResultSet& rows)
{
    for (const ResultColumn& c : rows.columns)
        columns_ << c.name;
    // A table without rows leaves row_ empty, so every value() is invalid and every switch reads
    // as off.
    if (!rows.rows.isEmpty())
        row_ = rows.rows.first();
}

QVariant QuerySet::value(const QString& column) const
{
    for (qsizetype i = 0; i < columns_.size() && i < row_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0)
            return row_[i];
    return {};
}

bool QuerySet::on(const QString& column) const
{
    return isOn(value(column));
}

StatisticalDay QuerySet::statisticalDay() const
{
    return StatisticalDay::fromSettings(value(QStringLiteral("tongjishi")), value(QStringLiteral("tongjifen")));
}

bool QuerySet::switchOn(Connection& db, const QString& sql, const QString& column)
{
    const ResultSet rs = db.query(sql);
    if (rs.rows.isEmpty() || rs.rows.first().isEmpty())
        throw DbError(QStringLiteral("表 queryset 中没有设置记录，无法读取 ") + column + QStringLiteral("。"));
    return isOn(rs.rows.first().first());
}

bool QuerySet::isOn(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    return text.toDouble() != 0;
}
