/*
 * Totals prescribed quantities per key from the outpatient and ward line tables. load() first
 * reads per-key, per-unit sums of whole amounts and notes the keys that need their lines, then
 * reads those lines in batches. total() prefers a key's lines and falls back to its sums, scaling
 * big-unit amounts by the reference's standard. references() supplies those references from the
 * ledger. load() must run before total() or lastUnit(), and each load() replaces what the previous
 * one read.
 */
#include "queries/core/PrescribedQuantities.h"

#include "queries/core/StockMovements.h"

#include "db/Connection.h"
#include "db/Sql.h"

#include <QSet>
#include <cmath>

namespace {

// The number of keys in each "in (...)" list of the one-by-one pass: 450 keys take three
// statements per table, with 200, 200 and 50 keys.
constexpr int kKeysPerStatement = 200;
// The order matters: ward rows are read after outpatient rows, so lastUnit_ ends on a ward line
// when the key has one.
const char* const kLineTables[] = {"recipe", "wardrecipe"};

} // namespace

void PrescribedQuantities::load(Connection& db, const QString& keyColumn, const QString& conditions,
                                const QHash<QString, Reference>* references)
{
    sums_.clear();
    lines_.clear();
    lastUnit_.clear();
    QStringList oneByOne;
    for (const char* table : kLineTables) {
        const ResultSet groups = db.query(
            QStringLiteral("select ") + keyColumn + QStringLiteral(", unit, sum(case when amount=floor(amount) then amount "
                                                                   "else 0 end), sum(case when amount<>floor(amount) "
                                                                   "then 1 else 0 end) from ")
            + QLatin1String(table) + QStringLiteral(" where ") + conditions + QStringLiteral(" group by ") + keyColumn
            + QStringLiteral(", unit"));
        for (const auto& row : groups.rows) {
            // A null key would read as an empty string and mix with a typed empty key, so its
            // groups are dropped.
            if (row[0].isNull())
                continue;
            const QString key = row[0].toString();
            // Both tables add into the same key and unit, so a key's sum covers its outpatient and
            // ward lines together.
            sums_[key][row[1].toString()] += row[2].toDouble();
            const bool fractional = row[3].toLongLong() > 0;
            // oneByOne keeps each key once, even when both tables or several units flag it.
            if ((fractional || (references && !references->contains(key))) && !oneByOne.contains(key))
                oneByOne << key;
        }
    }
    for (int from = 0; from < oneByOne.size(); from += kKeysPerStatement) {
        QStringList keys;
        for (const QString& key : oneByOne.mid(from, kKeysPerStatement))
            keys << Sql::quoted(key);
        for (const char* table : kLineTables) {
            const ResultSet rs = db.query(QStringLiteral("select ") + keyColumn + QStringLiteral(", unit, amount from ")
                                          + QLatin1String(table) + QStringLiteral(" where ") + conditions
                                          + QStringLiteral(" and ") + keyColumn + QStringLiteral(" in (")
                                          + keys.join(QLatin1Char(',')) + QLatin1Char(')'));
            for (const auto& row : rs.rows) {
                lines_[row[0].toString()].push_back({row[1].toString(), row[2].toDouble()});
                lastUnit_[row[0].toString()] = row[1].toString();
            }
        }
    }
}

qlonglong PrescribedQuantities::total(const QString& key, const std::optional<Reference>& reference) const
{
    // A line in the reference's big unit counts as standard small units. Every other unit, and
    // every line when there is no reference, counts as given.
    const auto multiple = [&](const QString& unit) {
        return reference && unit == reference->bigunit ? double(reference->standard) : 1.0;
    };
    qlonglong t = 0;
    const auto lines = lines_.constFind(key);
    // A key read one by one is combined line by line through StockMovements::add, and its grouped
    // sums are not used.
    if (lines != lines_.cend()) {
        for (const Line& line : *lines)
            t = StockMovements::add(t, line.amount * multiple(line.unit));
        return t;
    }
    const auto sums = sums_.constFind(key);
    if (sums == sums_.cend())
        return 0;
    // Example: with bigunit "box" and standard 10, the sums box 3 and tablet 5 give 3 x 10 + 5 =
    // 35.
    for (auto it = sums->cbegin(); it != sums->cend(); ++it)
        t += std::llround(it.value() * multiple(it.key()));
    return t;
}

QHash<QString, PrescribedQuantities::Reference> PrescribedQuantities::references(Connection& db, const QString& from,
                                                                                const QString& to,
                                                                                const QString& condition)
{
    const QString range = QStringLiteral("datetime between '") + from + QStringLiteral("' and '") + to + QLatin1Char('\'');
    const ResultSet rs = db.query(
        QStringLiteral("select medication, bigunit, smallunit, standard from taizhang where id in (select min(id) from "
                       "taizhang where ")
        + range + (condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition)
        + QStringLiteral(" group by medication)"));
    // Each drug's row is the one with the lowest id among its ledger rows in the range, because of
    // the min(id) subquery; rows with a null medication are skipped.
    QHash<QString, Reference> refs;
    for (const auto& row : rs.rows)
        if (!row[0].isNull())
            refs.insert(row[0].toString(), {row[1].toString(), row[2].toString(), row[3].toInt()});
    return refs;
}
