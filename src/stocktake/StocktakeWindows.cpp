/*
 * Builds the five printed layouts as BandedReport values and previews them: the stock list, the
 * count sheet, the view result, the correction list and the stocktake report. Each build starts
 * from frame() with name, paper, title, info lines, operator and print time, then sets the
 * columns. It adds one row per dataset row with a running ID from 1 and collects per-row money in
 * vectors that totals() turns into page and overall footer lines. It ends with a count line of
 * rows and pages. Each print() only previews what its build() returns, and the row builds walk
 * their dataset from first() to eof().
 */
#include "StocktakeWindows.h"

#include "db/Dataset.h"
#include "db/Sql.h"
#include "domain/Money.h"
#include "domain/Stock.h"
#include "stocktake/core/Stocktake.h"
#include "ui/DisplayFormat.h"
#include "ui/Printing.h"

namespace {

constexpr Qt::Alignment kRight = Qt::AlignRight;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

QString price(const QVariant& v)
{
    // Prices always show two decimals.
    return DisplayFormat::value(v, QStringLiteral("0.00"));
}

// A quantity as it is, never cut: 95, 9.5, 0.3333333333333333.
QString quantity(double v)
{
    return Sql::number(v);
}

// (rows + perPage - 1) / perPage rounds up: one row more than a full page gives an extra page, and
// zero rows gives zero pages.
QString countLine(int rows, const char* what)
{
    return QString::asprintf("%s%d%s%d%s", "共", rows, what, (rows + BandedReport::kRowsPerPage - 1) / BandedReport::kRowsPerPage,
                             "页");
}

BandedReport frame(const char* name, QSizeF paper, const QString& title, const QStringList& info,
                   const ReportFooter& footer)
{
    BandedReport r;
    r.name = QLatin1String(name);
    r.paper = paper;
    r.title = title;
    r.info = info;
    r.operatorName = footer.operatorName;
    // The print time goes through Sql::dateTime, the same format the correction times use.
    r.printTime = Sql::dateTime(footer.printTime);
    return r;
}

// The current row's stock on hand in small units, in big units, and the
// cost of one small unit.
double onHand(const Dataset& rows)
{
    return Stock::onHand(rows.number(QStringLiteral("smallamount")), rows.number(QStringLiteral("saleamount")));
}

double inBigUnits(const Dataset& rows)
{
    return Stocktake::inBigUnits(onHand(rows), rows.number(QStringLiteral("standard")));
}

double unitCost(const Dataset& rows)
{
    return Stocktake::smallUnitCost(rows.number(QStringLiteral("costprice")), rows.number(QStringLiteral("standard")));
}

// Footer lines of every page from per-row values: "<label>" and each
// value's page sum, and the same over all rows.
void totals(BandedReport& r, const QString& pageLabel, const QString& allLabel, const QStringList& names,
            const QVector<QVector<double>>& perRow)
{
    QVector<QVector<double>> pages;
    for (const auto& values : perRow)
        pages << BandedReport::pageSums(values);
    for (int p = 0; p < r.pageCount(); ++p) {
        QString line = pageLabel;
        for (int v = 0; v < perRow.size(); ++v)
            line += QStringLiteral("   ") + names.value(v) + BandedReport::money(pages[v].value(p));
        // Each page gets one footer line holding all the sums for that page; the overall line
        // follows after the loop.
        r.pageLines << QStringList{line};
    }
    QString line = allLabel;
    for (int v = 0; v < perRow.size(); ++v) {
        double sum = 0;
        for (double x : perRow[v])
            sum += x;
        line += QStringLiteral("   ") + names.value(v) + BandedReport::money(sum);
    }
    r.totalLines << line;
}

} // namespace

Tprintkucun::Tprintkucun(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tprintkucun"));
}

BandedReport Tprintkucun::build(Dataset& rows, const QString& pharmacy, const QString& order, bool bigUnits,
                                const ReportFooter& footer) const
{
    // Only the third info line is used here, for the order.
    BandedReport r = frame("Tprintkucun", QSizeF(210.6, 269.9), pharmacy + QStringLiteral("库存清单"),
                           {QString(), QString(), QStringLiteral("排序方式：") + order}, footer);
    // Each column is a caption, a heading text, a width and an alignment. Neighbouring columns
    // with the same heading, such as 成本 over 单价 and 金额, share that heading.
    r.columns = {
        {QStringLiteral("ID"), {}, 9, kCentre},
        {QStringLiteral("药品名称"), {}, 32},
        {QStringLiteral("产地"), {}, 23},
        {QStringLiteral("批  号"), {}, 16},
        {bigUnits ? QStringLiteral("库存量(大零)") : QStringLiteral("库存量(小零)"), {}, 22, kRight},
        {QStringLiteral("小零\n单位"), {}, 9, kCentre},
        {QStringLiteral("大零\n单位"), {}, 9, kCentre},
        {QStringLiteral("单价"), QStringLiteral("成     本"), 14, kRight},
        {QStringLiteral("金额"), QStringLiteral("成     本"), 17, kRight},
        {QStringLiteral("单价"), QStringLiteral("大     零"), 14, kRight},
        {QStringLiteral("金额"), QStringLiteral("大     零"), 17, kRight},
        {QStringLiteral("包装\n规格"), {}, 10, kRight},
    };
    QVector<double> cost, retail;
    for (rows.first(); !rows.eof(); rows.next()) {
        // Every amount is the stock in big units times the big-unit price,
        // whichever unit the quantity column shows.
        const double big = inBigUnits(rows);
        // Only the quantity column follows the unit choice; cost and retail below always use big
        // units.
        const double kucun = bigUnits ? big : onHand(rows);
        cost << big * rows.number(QStringLiteral("costprice"));
        retail << big * rows.number(QStringLiteral("bigprice"));
        // The ID counts the rows already added, so the first row is 1.
        r.rows << QStringList{QString::number(r.rows.size() + 1), rows.text(QStringLiteral("medication")),
                              rows.text(QStringLiteral("producingarea")), rows.text(QStringLiteral("pihao")),
                              quantity(kucun), rows.text(QStringLiteral("smallunit")),
                              rows.text(QStringLiteral("bigunit")), price(rows.value(QStringLiteral("costprice"))),
                              Money::text(cost.back()),
                              price(rows.value(QStringLiteral("bigprice"))),
                              Money::text(retail.back()),
                              rows.text(QStringLiteral("standard"))};
    }
    // The two unlabelled sums are cost then retail, on every page and over all rows.
    totals(r, QStringLiteral("当前页总计"), QStringLiteral("全部药品总计"), {}, {cost, retail});
    r.countLine = countLine(static_cast<int>(r.rows.size()), "种药品   共");
    return r;
}

void Tprintkucun::print(Dataset& rows, const QString& pharmacy, const QString& order, bool bigUnits,
                        const ReportFooter& footer)
{
    Printing::preview(build(rows, pharmacy, order, bigUnits, footer));
}

Tprintpan::Tprintpan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tprintpan"));
}

BandedReport Tprintpan::build(Dataset& rows, const QString& pharmacy, const QString& order,
                              const QString& withQuantity, bool bigUnits, const ReportFooter& footer) const
{
    BandedReport r = frame("Tprintpan", QSizeF(210.3, 269.9), pharmacy + QStringLiteral("盘点表"),
                           {withQuantity, QString(), QStringLiteral("排序方式：") + order}, footer);
    // Any text except "不附数量" prints quantities, so "附数量" does.
    const bool quantities = withQuantity != QStringLiteral("不附数量");
    const QString unit = bigUnits ? QStringLiteral("(大零)") : QStringLiteral("(小零)");
    r.columns = {
        {QStringLiteral("ID"), {}, 9, kCentre},
        {QStringLiteral("药品名称"), {}, 37},
        {QStringLiteral("产地"), {}, 28},
        {QStringLiteral("批  号"), {}, 18},
        {quantities ? QStringLiteral("库存量") + unit : QStringLiteral("大零价"), {}, 22, kRight},
        {QStringLiteral("盘点数") + unit, {}, 24},
        {QStringLiteral("小零单位"), {}, 16, kCentre},
        {QStringLiteral("包装规格"), {}, 16, kRight},
        {QStringLiteral("大零单位"), {}, 16, kCentre},
    };
    for (rows.first(); !rows.eof(); rows.next()) {
        const double kucun = bigUnits ? inBigUnits(rows) : onHand(rows);
        // The 盘点数 column is always left empty on the sheet.
        r.rows << QStringList{QString::number(r.rows.size() + 1), rows.text(QStringLiteral("medication")),
                              rows.text(QStringLiteral("producingarea")), rows.text(QStringLiteral("pihao")),
                              quantities ? quantity(kucun) : price(rows.value(QStringLiteral("bigprice"))), QString(),
                              rows.text(QStringLiteral("smallunit")), rows.text(QStringLiteral("standard")),
                              rows.text(QStringLiteral("bigunit"))};
    }
    r.countLine = countLine(static_cast<int>(r.rows.size()), "种药品   共");
    return r;
}

void Tprintpan::print(Dataset& rows, const QString& pharmacy, const QString& order, const QString& withQuantity,
                      bool bigUnits, const ReportFooter& footer)
{
    Printing::preview(build(rows, pharmacy, order, withQuantity, bigUnits, footer));
}

Tpandianviewreport::Tpandianviewreport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpandianviewreport"));
}

BandedReport Tpandianviewreport::build(Dataset& view, const QString& choice, const QString& pharmacy,
                                       const ReportFooter& footer) const
{
    BandedReport r = frame("Tpandianviewreport", QSizeF(210.3, 233.6), QStringLiteral("盘点结果"),
                           {QStringLiteral("查看方式：") + choice, QStringLiteral("药房名：") + pharmacy}, footer);
    r.columns = {
        {QStringLiteral("ID"), {}, 9, kCentre},
        {QStringLiteral("药品名称"), {}, 30},
        {QStringLiteral("批号"), {}, 16},
        {QStringLiteral("库存量(小零)"), {}, 22, kRight},
        {QStringLiteral("盘点量(小零)"), {}, 22, kRight},
        {QStringLiteral("差值（小零）"), {}, 22, kRight},
        {QStringLiteral("成本价(大)"), QStringLiteral("损益"), 16, kRight},
        {QStringLiteral("金额"), QStringLiteral("损益"), 17, kRight},
        {QStringLiteral("预警值"), {}, 12, kRight},
        {QStringLiteral("产地"), {}, 24},
    };
    QVector<double> book, counted, difference;
    for (view.first(); !view.eof(); view.next()) {
        // Counts here are in small units, so each is valued at the cost of one small unit; only
        // the difference is printed per row, while all three values are summed.
        const double cost = unitCost(view);
        book << view.number(QStringLiteral("kucunnum")) * cost;
        counted << view.number(QStringLiteral("pandainvalue")) * cost;
        difference << view.number(QStringLiteral("cazhi")) * cost;
        // kucunnum prints as plain text, while the counted and difference values go through
        // DisplayFormat.
        r.rows << QStringList{QString::number(r.rows.size() + 1), view.text(QStringLiteral("medication")),
                              view.text(QStringLiteral("pihao")), view.text(QStringLiteral("kucunnum")),
                              DisplayFormat::value(view.value(QStringLiteral("pandainvalue"))),
                              DisplayFormat::value(view.value(QStringLiteral("cazhi"))),
                              price(view.value(QStringLiteral("costprice"))),
                              Money::text(difference.back()),
                              view.text(QStringLiteral("alarm")), view.text(QStringLiteral("producingarea"))};
    }
    // Three labelled sums: the stock value on hand, the counted value and their difference, e.g.
    // 500.00, 480.00 and -20.00.
    totals(r, QStringLiteral("当前页："), QStringLiteral("全部页："),
           {QStringLiteral("成本原库存额"), QStringLiteral("盘点额"), QStringLiteral("差额")}, {book, counted, difference});
    r.countLine = countLine(static_cast<int>(r.rows.size()), "种药品   共");
    return r;
}

void Tpandianviewreport::print(Dataset& view, const QString& choice, const QString& pharmacy,
                               const ReportFooter& footer)
{
    Printing::preview(build(view, choice, pharmacy, footer));
}

Tpdchangereport::Tpdchangereport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpdchangereport"));
}

BandedReport Tpdchangereport::build(Dataset& corrections, const QString& pharmacy, const ReportFooter& footer) const
{
    BandedReport r = frame("Tpdchangereport", QSizeF(210.3, 233.6), QStringLiteral("盘点更改清单"),
                           {QString(), QStringLiteral("药房名：") + pharmacy}, footer);
    r.columns = {
        {QStringLiteral("ID"), {}, 9, kCentre},
        {QStringLiteral("药品名称"), {}, 32},
        {QStringLiteral("批号"), {}, 15},
        {QStringLiteral("库存量"), {}, 14, kRight},
        {QStringLiteral("原盘点量"), {}, 15, kRight},
        {QStringLiteral("现盘点量"), {}, 15, kRight},
        {QStringLiteral("成本价"), QStringLiteral("现盘点损益"), 14, kRight},
        {QStringLiteral("金额"), QStringLiteral("现盘点损益"), 16, kRight},
        {QStringLiteral("更改原因"), {}, 31},
        {QStringLiteral("更改时间"), {}, 33},
    };
    // Money is per big unit and counts are in small units: both the gain or
    // loss of a row and the value of the new counts divide by the pack size.
    QVector<double> counted;
    for (corrections.first(); !corrections.eof(); corrections.next()) {
        const double cost = unitCost(corrections);
        const double changed = corrections.number(QStringLiteral("pdchangevalue"));
        // Only the value of the new counts is summed. For 20 on hand, a new count of 18 and 1.5
        // per small unit, the row shows -3.00 and adds 27.00 to the totals.
        counted << changed * cost;
        r.rows << QStringList{QString::number(r.rows.size() + 1), corrections.text(QStringLiteral("medication")),
                              corrections.text(QStringLiteral("pihao")), quantity(onHand(corrections)),
                              DisplayFormat::value(corrections.value(QStringLiteral("pandainvalue"))),
                              DisplayFormat::value(corrections.value(QStringLiteral("pdchangevalue"))),
                              price(corrections.value(QStringLiteral("costprice"))),
                              Money::text((changed - onHand(corrections)) * cost),
                              corrections.text(QStringLiteral("changereason")),
                              Sql::dateTime(corrections.value(QStringLiteral("changetime")).toDateTime())};
    }
    totals(r, QStringLiteral("当前页总计"), QStringLiteral("全部药品总计"), {}, {counted});
    r.countLine = countLine(static_cast<int>(r.rows.size()), "条记录   共");
    return r;
}

void Tpdchangereport::print(Dataset& corrections, const QString& pharmacy, const ReportFooter& footer)
{
    Printing::preview(build(corrections, pharmacy, footer));
}

Tpandianreport::Tpandianreport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpandianreport"));
}

BandedReport Tpandianreport::build(Connection& db, const QString& table, const QString& pharmacy,
                                   const ReportFooter& footer) const
{
    BandedReport r = frame("Tpandianreport", QSizeF(211.7, 91.5), QStringLiteral("盘点报告"),
                           {QString(), QStringLiteral("药房名：") + pharmacy}, footer);
    r.columns = {
        {QStringLiteral("盘点开始时间"), {}, 34},
        {QStringLiteral("库存成本总值(元)"), {}, 32, kRight},
        {QStringLiteral("盘点成本总值(元)"), {}, 32, kRight},
        {QStringLiteral("损益(元)"), {}, 28, kRight},
        {QStringLiteral("更改次数"), {}, 20, kRight},
        {QStringLiteral("盘点结束时间"), {}, 34},
    };
    // One row per summary: the gain or loss is counted value minus value on hand, e.g. 980 counted
    // against 1000 on hand gives -20.
    for (const Stocktake::Summary& s : Stocktake::summaries(db, table))
        r.rows << QStringList{Sql::dateTime(s.started), Money::text(s.onHandValue), Money::text(s.countedValue),
                              Money::text(s.countedValue - s.onHandValue), QString::number(s.corrections),
                              Sql::dateTime(s.applied)};
    // The count line always says one record on one page, whatever the number of summaries.
    r.countLine = QString::asprintf("%s%d%s%d%s", "共", 1, "条记录   共", 1, "页");
    return r;
}

void Tpandianreport::print(Connection& db, const QString& table, const QString& pharmacy, const ReportFooter& footer)
{
    Printing::preview(build(db, table, pharmacy, footer));
}
