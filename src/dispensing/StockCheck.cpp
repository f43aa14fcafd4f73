#include "StockCheck.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/Sql.h"

QVector<DispenseLine> dispenseLines(const Dataset& lines)
{
    QVector<DispenseLine> out;
    out.reserve(lines.recordCount());
    for (int r = 0; r < lines.recordCount(); ++r) {
        out.push_back({lines.valueAt(r, QStringLiteral("medication")).toString(),
                       lines.valueAt(r, QStringLiteral("amount")).toDouble(),
                       lines.valueAt(r, QStringLiteral("unit")).toString(),
                       lines.valueAt(r, QStringLiteral("multiple")).toDouble()});
    }
    return out;
}

QString stockLookupSql(PharmacyKind kind, const QString& medication, const Session& session)
{
    QString sql = QStringLiteral("select * from ") + Pharmacy::stockTable(kind) + QStringLiteral(" where medication='")
        + Sql::text(medication) + QLatin1Char('\'');
    const QString admin = session.adminLine();
    if (!admin.isEmpty())
        sql += QLatin1Char('\n') + admin;
    return sql;
}

std::optional<StockRow> lookupStock(PharmacyKind kind, const QString& medication, const Session& session)
{
    const ResultSet rs = session.db().query(stockLookupSql(kind, medication, session));
    if (rs.rows.isEmpty())
        return std::nullopt;
    const auto& row = rs.rows.first();
    const auto field = [&](const char* name) {
        const int c = rs.columnIndex(QLatin1String(name));
        return c < 0 ? QVariant() : row[c];
    };
    StockRow s;
    s.smallunit = field("smallunit").toString();
    s.bigunit = field("bigunit").toString();
    s.standard = field("standard").toLongLong();
    s.smallamount = field("smallamount").toLongLong();
    s.saleamount = field("saleamount").toLongLong();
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
    if (checkEachLine(lines, found) == Flow::Stop || checkRepeatedDrugs(lines, found) == Flow::Stop)
        found.dispensable = false;
    return found;
}

QString StockCheck::missingDrug(const QString& medication) const
{
    return QStringLiteral("当前处方中“") + medication + rules_.missingDrugTail;
}

// One dose of each line against the stock on hand, in the line's own unit.
StockCheck::Flow StockCheck::checkEachLine(const QVector<DispenseLine>& lines, StockFindings& found) const
{
    using Units::LineUnit;
    for (const DispenseLine& line : lines) {
        const std::optional<StockRow> stock = lookupStock(kind_, line.medication, session_);
        if (!stock) {
            found.notices << missingDrug(line.medication);
            if (rules_.missingDrugEndsCheck)
                return Flow::Stop;
            found.dispensable = false;
            continue;
        }
        const LineUnit unit = stock->unitOf(line.unit);
        if (unit == LineUnit::Other)
            continue;
        double available = static_cast<double>(stock->onHand());
        // A row without a standard holds no countable big units: such a line
        // is short rather than a division by zero.
        const bool noStandard = unit == LineUnit::Big && stock->standard == 0;
        if (noStandard)
            available = 0;
        else if (unit == LineUnit::Big && rules_.wholeBigUnits)
            available = static_cast<double>(stock->onHand() / stock->standard);
        else if (unit == LineUnit::Big)
            available /= static_cast<double>(stock->standard);
        if (noStandard || line.amount > available) {
            found.dispensable = false;
            found.notices << QStringLiteral("当前药品：") + line.medication + QStringLiteral("”")
                    + QString::number(line.amount, 'f', 2) + line.unit + QStringLiteral(",库存量：")
                    + QString::number(available, 'f', 2) + line.unit + QStringLiteral(",不足支付，请先入库再发药！");
        }
    }
    return Flow::Continue;
}

// A drug on several lines: all its doses together, in small units, against the
// stock on hand. Checked at each line that has a later line of the same drug.
StockCheck::Flow StockCheck::checkRepeatedDrugs(const QVector<DispenseLine>& lines, StockFindings& found) const
{
    const auto smallUnits = [](const StockRow& stock, const DispenseLine& line) {
        return Units::smallUnits(stock.unitOf(line.unit), line.amount, line.multiple,
                                 static_cast<double>(stock.standard));
    };
    for (int l = 0; l < lines.size(); ++l) {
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
                return Flow::Stop;
            }
            total += smallUnits(*stock, later);
        }
        if (!stock)
            continue;
        total += smallUnits(*stock, first);
        if (total > static_cast<double>(stock->onHand())) {
            found.dispensable = false;
            found.notices << QStringLiteral("同处方中重名药品累计数量大于库存量，当前处方不能发药!");
        }
    }
    return Flow::Continue;
}
