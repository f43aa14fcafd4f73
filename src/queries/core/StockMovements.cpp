#include "queries/core/StockMovements.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "domain/Money.h"
#include "domain/Status.h"
#include "domain/Stock.h"

#include <QSet>
#include <cmath>

namespace {

// What one source table contributes: its rows, the record's tag and quantity
// and, for the settled lines, which records the big-unit count keeps.
struct Statement {
    QString table;
    QString tag;
    QString value;
    QString kept; // empty: every record is kept
    QString notKeptCandidates; // a condition every record not kept meets, quick to search
    QStringList conditions;
};

QString quoted(const QDateTime& t)
{
    return QLatin1Char('\'') + Sql::dateTime(t) + QLatin1Char('\'');
}

QString where(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

constexpr int kNamesPerStatement = 200;

// Reads one source table into `source`: sums of the whole quantities per drug
// and tag, and every record of the drugs that have a fractional one.
void read(Connection& db, const Statement& s, StockMovements::Source& source)
{
    const QString v = s.value;
    // Each record's quantity summed per drug and tag, with a count of the
    // fractional quantities: a drug with one is folded record by record below,
    // so the sums serve only where every quantity is whole. The servers group
    // by hash; the embedded database has none of its own and would sort the
    // million lines to group them. A constant tag is no grouping key (SQL
    // Server groups by columns only).
    const QString keys
        = s.tag == QLatin1String("''") ? QStringLiteral("medication") : QStringLiteral("medication, ") + s.tag;
    QStringList fractional;
    const ResultSet groups = db.query(
        QStringLiteral("select medication, ") + s.tag + QStringLiteral(" as tag, sum(") + v
        + QStringLiteral(") as quantity, sum(case when ") + v + QStringLiteral("<>floor(") + v
        + QStringLiteral(") then 1 else 0 end) as fractional from ") + s.table + where(s.conditions)
        + QStringLiteral(" group by ") + keys + QStringLiteral(" option (hash group)"));
    for (const auto& row : groups.rows) {
        // A null name or unit is never equal to the stock row's text.
        if (row[0].isNull() || row[1].isNull())
            continue;
        StockMovements::Group& g = source.groups[row[0].toString()][row[1].toString()];
        g.sum = g.keptSum = row[2].toDouble();
        if (row[3].toLongLong() > 0 && !fractional.contains(row[0].toString()))
            fractional << row[0].toString();
    }
    if (!s.kept.isEmpty()) {
        // The few records not kept, found through their serial numbers, so that
        // the check runs on those records only rather than on every line.
        QStringList notKept = s.conditions;
        notKept << s.notKeptCandidates
                << QStringLiteral("case when ") + s.kept + QStringLiteral(" then 1 else 0 end=0");
        const ResultSet off = db.query(QStringLiteral("select medication, ") + s.tag + QStringLiteral(" as tag, sum(") + v
                                       + QStringLiteral(") as quantity from ") + s.table + where(notKept)
                                       + QStringLiteral(" group by ") + keys);
        for (const auto& row : off.rows) {
            if (row[0].isNull() || row[1].isNull())
                continue;
            const auto drug = source.groups.find(row[0].toString());
            if (drug == source.groups.end() || !drug->contains(row[1].toString()))
                continue;
            StockMovements::Group& g = (*drug)[row[1].toString()];
            g.keptSum = g.sum - row[2].toDouble();
        }
    }

    for (int from = 0; from < fractional.size(); from += kNamesPerStatement) {
        QStringList names;
        for (const QString& name : fractional.mid(from, kNamesPerStatement))
            names << Sql::quoted(name);
        QStringList conditions = s.conditions;
        conditions << QStringLiteral("medication in (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
        const ResultSet records = db.query(
            QStringLiteral("select medication, ") + s.tag + QStringLiteral(" as tag, ") + v + QStringLiteral(" as value, ")
            + (s.kept.isEmpty() ? QStringLiteral("1") : QStringLiteral("case when ") + s.kept + QStringLiteral(" then 1 else 0 end"))
            + QStringLiteral(" as kept from ") + s.table + where(conditions));
        for (const auto& row : records.rows) {
            if (row[1].isNull())
                continue;
            source.records[row[0].toString()].push_back({row[1].toString(), row[2].toDouble(), row[3].toInt() != 0});
        }
    }
}

} // namespace

QString StockMovements::stockQuery(PharmacyKind kind)
{
    return QStringLiteral("select * from ") + Pharmacy::stockTable(kind);
}

QStringList StockMovements::stockConditions(const QString& code, const std::optional<QString>& admin)
{
    QStringList lines;
    if (!code.isEmpty())
        lines << QStringLiteral("where code like '%") + Sql::text(code) + QStringLiteral("%'");
    if (admin)
        lines << (lines.isEmpty() ? QStringLiteral("where") : QStringLiteral("and")) + QStringLiteral(" admin='")
                     + Sql::text(*admin) + QLatin1Char('\'');
    return lines;
}

QString StockMovements::stockOrder()
{
    return QStringLiteral("order by code");
}

std::optional<double> StockMovements::stockValue(double onHand, double bigprice, double standard)
{
    if (onHand == 0)
        return 0.0;
    const std::optional<double> price = Stock::smallUnitPrice(bigprice, standard);
    if (!price)
        return std::nullopt;
    return Money::cents(onHand * *price);
}

qlonglong StockMovements::add(qlonglong total, double value)
{
    return static_cast<qlonglong>(std::trunc(static_cast<double>(total) + value));
}

void StockMovements::load(Connection& db, const Query& q)
{
    includeToday_ = q.includeToday;
    receipts_ = settled_ = today_ = ward_ = losses_ = Source{};

    QStringList listed;
    if (!q.stockConditions.isEmpty())
        listed << QStringLiteral("medication in (select medication from ") + Pharmacy::stockTable(q.kind)
                + QLatin1Char('\n') + q.stockConditions.join(QLatin1Char('\n')) + QLatin1Char(')');
    QString statTime;
    if (q.period) {
        const Period statistical = q.period->statistical.period(q.period->first, q.period->last);
        statTime = quoted(statistical.start) + QStringLiteral(" and ") + quoted(statistical.end);
    }
    const QString dispensed = Status::is(QStringLiteral("status"), Status::dispensed());
    const QString items = Pharmacy::anyItemCondition(QStringLiteral("caiwu"));

    Statement receipts{QStringLiteral("chukujilu"),
                       QStringLiteral("case when unittype=0 or unittype is null then 'B' else 'S' end"),
                       QStringLiteral("storenum"), QString(), QString(), listed};
    receipts.conditions << Pharmacy::nameCondition(QStringLiteral("qiuhuodanwei"), q.kind)
                        << Status::is(QStringLiteral("status"), Status::transferChecked()) << QStringLiteral("not tuiku=1");
    if (q.period) {
        const PeriodText days = PeriodText::wholeDays(q.period->first, q.period->last);
        receipts.conditions << QStringLiteral("chukuriqi between '") + days.start + QStringLiteral("' and '")
                + days.end + QLatin1Char('\'');
    }
    read(db, receipts, receipts_);

    // A settled serial number whose twin with "t" appended is itself settled
    // has been charged back: its big-unit lines do not count. Those lines are
    // found through the serial numbers' index, the twins' numbers cut by
    // their last character.
    Statement settled{QStringLiteral("recipe"), QStringLiteral("unit"), QStringLiteral("amount"),
                      QStringLiteral("not serialnumber+'t' in (select serialnumber from balancedetail where "
                                     "serialnumber like '%t')"),
                      QStringLiteral("(serialnumber is null or serialnumber in (select substring(serialnumber, 1, "
                                     "len(serialnumber)-1) from balancedetail where serialnumber like '%t'))"),
                      listed};
    // The item condition before the status: SQLite then reads the lines in
    // one pass rather than through the name index, row by row.
    settled.conditions << items << dispensed;
    if (q.period)
        settled.conditions << QStringLiteral("jiezhangtime between ") + statTime;
    read(db, settled, settled_);

    if (q.includeToday) {
        Statement today{QStringLiteral("todayrecipe"), QStringLiteral("unit"), QStringLiteral("amount"), QString(),
                        QString(), listed};
        today.conditions << items << dispensed;
        read(db, today, today_);
    }

    Statement ward{QStringLiteral("wardrecipe"), QStringLiteral("unit"), QStringLiteral("amount"), QString(), QString(),
                   listed};
    ward.conditions << items << dispensed;
    if (q.period)
        ward.conditions << QStringLiteral("time between ") + statTime;
    read(db, ward, ward_);

    // Losses and returns to the warehouse of both pharmacies share one table.
    Statement losses{QStringLiteral("xiyaofangbaosuntuiku"), QStringLiteral("''"), QStringLiteral("shuliang"),
                     QString(), QString(), listed};
    if (q.period)
        losses.conditions << QStringLiteral("time between ") + statTime;
    read(db, losses, losses_);
}

qlonglong StockMovements::total(const Source& source, const QString& medication, qlonglong start,
                                const std::function<double(const QString&)>& multiple, bool keptOnly) const
{
    qlonglong t = start;
    const auto records = source.records.constFind(medication);
    if (records != source.records.cend()) {
        for (const Record& r : *records) {
            const double m = multiple(r.tag);
            if (m != 0 && (r.kept || !keptOnly))
                t = add(t, r.value * m);
        }
        return t;
    }
    const auto groups = source.groups.constFind(medication);
    if (groups == source.groups.cend())
        return t;
    for (auto g = groups->cbegin(); g != groups->cend(); ++g) {
        const double m = multiple(g.key());
        if (m != 0)
            t += std::llround((keptOnly ? g->keptSum : g->sum) * m);
    }
    return t;
}

StockMovements::Figures StockMovements::figures(const QString& medication, const QString& bigunit,
                                                const QString& smallunit, int standard) const
{
    const double big = standard;
    const auto inBig = [&](const QString& tag) { return tag == bigunit ? big : 0.0; };
    const auto inSmall = [&](const QString& tag) { return tag == smallunit ? 1.0 : 0.0; };
    // A drug whose two unit names are the same is counted in the big unit only.
    const bool twoUnits = bigunit != smallunit;

    Figures f;
    f.received = total(receipts_, medication, 0,
                       [&](const QString& tag) { return tag == QLatin1String("B") ? big : 1.0; }, false);

    qlonglong out = total(settled_, medication, 0, inBig, true);
    if (twoUnits)
        out += total(settled_, medication, 0, inSmall, false);
    if (includeToday_) {
        out = total(today_, medication, out, inBig, false);
        if (twoUnits)
            out += total(today_, medication, 0, inSmall, false);
    }
    out = total(ward_, medication, out, inBig, false);
    if (twoUnits)
        out += total(ward_, medication, 0, inSmall, false);
    f.dispensed = out;

    f.lost = total(losses_, medication, 0, [](const QString&) { return 1.0; }, false);
    return f;
}
