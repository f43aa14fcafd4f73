/*
 * Turns prescription lines, from an open dataset or a result set, into DispenseLine values and
 * checks them against the pharmacy's stock rows before dispensing. StockCheck::run makes two
 * passes, first each line alone and then each drug that recurs on later lines. Both passes add
 * notices to one StockFindings, and a Stop from either ends the run with dispensable cleared.
 * StockRules sets how big units and missing drugs are treated at the ward and outpatient counters.
 * checkDraw is a separate ward-draw pass that ends at the first problem.
 */
#include "StockCheck.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Stock.h"

namespace {

// A line from its fields.
template <class Field>
DispenseLine lineOf(const Field& field)
{
    // Any callable from a field name to a value works here, so the dataset, current-row and
    // result-set forms share one mapping. multiple passes through doses, so a null becomes one
    // dose.
    return {field("medication").toString(), field("amount").toDouble(), field("unit").toString(),
            doses(field("multiple"))};
}

// The first row's field of a result; null when there is no row or column.
QVariant firstRowField(const ResultSet& rs, const char* name)
{
    const int c = rs.columnIndex(QLatin1String(name));
    // A negative index marks a missing column; the null returned then reads as 0 or empty text in
    // lookupStock.
    return rs.rows.isEmpty() || c < 0 ? QVariant() : rs.rows.first()[c];
}

} // namespace

double doses(const QVariant& multiple)
{
    // Only null counts as one dose: a stored 0 stays 0, and text that is not a number converts to
    // 0.
    return multiple.isNull() ? 1.0 : multiple.toDouble();
}

QVector<DispenseLine> dispenseLines(const Dataset& lines)
{
    QVector<DispenseLine> out;
    out.reserve(lines.recordCount());
    for (int r = 0; r < lines.recordCount(); ++r)
        out.push_back(lineOf([&](const char* name) { return lines.valueAt(r, QLatin1String(name)); }));
    return out;
}

QVector<DispenseLine> dispenseLines(const ResultSet& lines)
{
    QVector<DispenseLine> out;
    out.reserve(lines.rows.size());
    for (const auto& row : lines.rows)
        out.push_back(lineOf([&](const char* name) {
            const int c = lines.columnIndex(QLatin1String(name));
            // A missing column gives null, which reads as amount 0, empty text, and multiple 1
            // through doses.
            return c < 0 ? QVariant() : row[c];
        }));
    return out;
}

DispenseLine currentDispenseLine(const Dataset& lines)
{
    return lineOf([&](const char* name) { return lines.value(QLatin1String(name)); });
}

qint64 StockRow::onHand() const
{
    // Stock::onHand works in doubles; the cast drops any fraction toward zero.
    return static_cast<qint64>(Stock::onHand(static_cast<double>(smallamount), static_cast<double>(saleamount)));
}

double StockRow::smallUnits(const DispenseLine& line) const
{
    return Units::smallUnits(unitOf(line.unit), line.amount, line.multiple, static_cast<double>(standard));
}

QString stockLookupSql(PharmacyKind kind, const QString& medication, const Session& session, const QString& columns)
{
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + Pharmacy::stockTable(kind)
        + QStringLiteral(" where medication=") + Sql::quoted(medication);
    const QString admin = session.adminLine();
    // adminLine is empty unless the session restricts stock to its user; when present it goes on
    // its own line after the medication condition.
    if (!admin.isEmpty())
        sql += QLatin1Char('\n') + admin;
    return sql;
}

std::optional<StockRow> lookupStock(PharmacyKind kind, const QString& medication, const Session& session)
{
    const ResultSet rs = session.db().query(stockLookupSql(kind, medication, session));
    // When several rows match, only the first is used.
    if (rs.rows.isEmpty())
        return std::nullopt;
    StockRow s;
    s.smallunit = firstRowField(rs, "smallunit").toString();
    s.bigunit = firstRowField(rs, "bigunit").toString();
    s.standard = firstRowField(rs, "standard").toLongLong();
    s.smallamount = firstRowField(rs, "smallamount").toLongLong();
    s.saleamount = firstRowField(rs, "saleamount").toLongLong();
    s.bigprice = firstRowField(rs, "bigprice").toDouble();
    return s;
}

StockRules StockRules::inpatient()
{
    StockRules r;
    r.wholeBigUnits = false;
    r.missingDrugEndsCheck = true;
    r.missingDrugTail = QStringLiteral("的药品在数据库中已经不存在！\r\n当前处方无法执行发药操作。\r\n"
                                       "请从库房中将此药品出库调拨至药房，然后再进行发药操作。");
    return r;
}

StockRules StockRules::outpatient()
{
    StockRules r;
    r.wholeBigUnits = true;
    r.missingDrugEndsCheck = false;
    r.missingDrugTail = QStringLiteral("的药品在数据库中已经不存在！当前处方无法执行发药操作。\r\n"
                                       "请补充该药库存量，然后再进行发药操作。");
    return r;
}

StockCheck::StockCheck(const Session& session, PharmacyKind kind, StockRules rules)
    : session_(session), kind_(kind), rules_(std::move(rules))
{
}

StockFindings StockCheck::run(const QVector<DispenseLine>& lines) const
{
    StockFindings found;
    // The || short-circuits, so the repeated-drug pass runs only when the line pass continued. A
    // Stop clears dispensable here; otherwise each pass clears it itself for what it finds.
    if (checkEachLine(lines, found) == Flow::Stop || checkRepeatedDrugs(lines, found) == Flow::Stop)
        found.dispensable = false;
    return found;
}

QString StockCheck::missingDrug(const QString& medication) const
{
    return QStringLiteral("当前处方中“") + medication + rules_.missingDrugTail;
}

// Each line over all its doses against the stock on hand, both in small
// units; the notice gives them in the line's own unit.
StockCheck::Flow StockCheck::checkEachLine(const QVector<DispenseLine>& lines, StockFindings& found) const
{
    using Units::LineUnit;
    for (const DispenseLine& line : lines) {
        const std::optional<StockRow> stock = lookupStock(kind_, line.medication, session_);
        if (!stock) {
            found.notices << missingDrug(line.medication);
            // Ward rules end everything here and leave it to run to clear dispensable; outpatient
            // rules refuse the line and go on to the rest.
            if (rules_.missingDrugEndsCheck)
                return Flow::Stop;
            found.dispensable = false;
            continue;
        }
        const LineUnit unit = stock->unitOf(line.unit);
        // A line in neither of the row's units is not checked in this pass.
        if (unit == LineUnit::Other)
            continue;
        const bool big = unit == LineUnit::Big;
        // A row without a standard holds no countable big units: such a line
        // is short rather than a division by zero.
        const bool noStandard = big && stock->standard == 0;
        // With 25 small units on hand and standard 10, a big-unit line sees 20 under outpatient
        // rules (25/10*10 in integers) and 25 under ward rules. A line of 2.2 big units, or 22
        // small units, is therefore short only at the outpatient counter.
        double available = static_cast<double>(stock->onHand());
        if (noStandard)
            available = 0;
        else if (big && rules_.wholeBigUnits)
            available = static_cast<double>(stock->onHand() / stock->standard * stock->standard);
        if (noStandard || stock->smallUnits(line) > available) {
            found.dispensable = false;
            // The notice gives the stock in the line's unit: 20 small units over standard 10 shows
            // 2.00, and a row without a standard shows 0.00.
            const double perLineUnit = big && !noStandard ? static_cast<double>(stock->standard) : 1.0;
            found.notices << QStringLiteral("当前药品：") + line.medication + QStringLiteral("”")
                    + QString::number(Units::lineQuantity(line.amount, line.multiple), 'f', 2) + line.unit
                    + QStringLiteral(",库存量：") + QString::number(available / perLineUnit, 'f', 2) + line.unit
                    + QStringLiteral(",不足支付，请先入库再发药！");
        }
    }
    return Flow::Continue;
}

// A drug on several lines: all its doses together, in small units, against the
// stock on hand. Checked at each line that has a later line of the same drug.
StockCheck::Flow StockCheck::checkRepeatedDrugs(const QVector<DispenseLine>& lines, StockFindings& found) const
{
    for (int l = 0; l < lines.size(); ++l) {
        // Each line is summed with the same drug on later lines, and the stock row used is that of
        // the last match. A line with no later match keeps stock empty and is skipped. With lines
        // A, B, A only the first A is checked; with three lines of A, the first two are each
        // checked and each may add a notice.
        const DispenseLine& first = lines[l];
        double total = 0;
        std::optional<StockRow> stock;
        for (int m = l + 1; m < lines.size(); ++m) {
            const DispenseLine& later = lines[m];
            if (later.medication != first.medication)
                continue;
            stock = lookupStock(kind_, later.medication, session_);
            if (!stock) {
                found.notices << missingDrug(later.medication);
                // Here a missing row ends the check whatever the rules, so under outpatient rules
                // a missing drug that appears twice stops the run.
                return Flow::Stop;
            }
            total += stock->smallUnits(later);
        }
        if (!stock)
            continue;
        total += stock->smallUnits(first);
        // The total is measured against the whole stock on hand, without the rounding to whole big
        // units used for single lines.
        if (total > static_cast<double>(stock->onHand())) {
            found.dispensable = false;
            found.notices << QStringLiteral("同处方中重名药品累计数量大于库存量，当前处方不能发药!");
        }
    }
    return Flow::Continue;
}

StockFindings checkDraw(const Session& session, PharmacyKind kind, const QVector<DrawNeed>& needs)
{
    StockFindings found;
    for (const DrawNeed& need : needs) {
        const ResultSet stock = session.db().query(
            stockLookupSql(kind, need.medication, session, QStringLiteral("medication,smallamount,saleamount")));
        if (stock.rows.isEmpty()) {
            found.notices << QStringLiteral("药房中没有找到药品---") + need.medication
                    + QStringLiteral("---的相关数据,可能该药品的信息已经被删除!");
            found.dispensable = false;
            // The first failing drug ends the check, and later drugs are not looked up.
            return found;
        }
        // Needs arrive already in small units, so no conversion is made here.
        const double onHand = Stock::onHand(firstRowField(stock, "smallamount").toDouble(),
                                            firstRowField(stock, "saleamount").toDouble());
        if (need.smallUnits > onHand) {
            found.notices << QStringLiteral("检测到药品---") + need.medication
                    + QStringLiteral("---的库存量小于当前需求数量.\n请药房调拨该药品后再次进行发药操作!");
            found.dispensable = false;
            return found;
        }
    }
    return found;
}
