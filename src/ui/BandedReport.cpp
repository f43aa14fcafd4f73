/*
 * Lays out a BandedReport in millimetres and draws it onto a printer or a PDF file. geometry()
 * works out once per render the heights of the header, the column headings and the footer from the
 * report's texts, the height of a row so that up to 45 rows fill the body, and a scale that
 * shrinks the columns to the page width. render() then calls drawPage() for each page: header,
 * headings, that page's rows and footer. pageSums() and money() produce the figures the footers
 * print.
 */
#include "BandedReport.h"

#include "Printing.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// Everything is laid out in millimetres.
constexpr double kMargin = 8;
constexpr double kTitleHeight = 9;
constexpr double kLineHeight = 4.5;
constexpr double kMaxRowHeight = 5;
constexpr double kPadding = 0.8;

QFont font(double heightMm, bool bold = false)
{
    QFont f(Printing::fontFamily());
    // Pixel size is in painter units of 0.1 mm, so a 3 mm font gets 30; the floor of 1 keeps a
    // very small row height from giving a zero-sized font.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(heightMm * 10)))); // painter units are 0.1 mm
    f.setBold(bold);
    return f;
}

struct Geometry {
    double width = 0, height = 0;
    double headerHeight = 0; // title and information labels
    double headingHeight = 0; // column headings (with bands)
    double footerHeight = 0;
    double rowHeight = 0;
    // Multiplies every column width. For example, columns totalling 250 mm on a 194 mm wide area
    // give 0.776.
    double scale = 1; // columns shrunk to the page width
};

bool hasBands(const BandedReport& r)
{
    return std::any_of(r.columns.begin(), r.columns.end(), [](const BandedColumn& c) { return !c.band.isEmpty(); });
}

// The line count of the tallest caption: a caption holding one "\n" counts 2.
int headingLines(const BandedReport& r)
{
    int lines = 1;
    for (const BandedColumn& c : r.columns)
        lines = std::max(lines, static_cast<int>(c.caption.count(QLatin1Char('\n'))) + 1);
    return lines;
}

Geometry geometry(const BandedReport& r)
{
    Geometry g;
    g.width = r.paper.width() - 2 * kMargin;
    g.height = r.paper.height() - 2 * kMargin;
    g.headerHeight = kTitleHeight + (r.info.isEmpty() ? 0 : kLineHeight);
    g.headingHeight = (headingLines(r) + (hasBands(r) ? 1 : 0)) * kLineHeight;
    // Footer lines are the two fixed lines, plus the most page lines any page has, plus the total
    // lines. One page line and two totals give 5 lines, or 22.5 mm.
    int footer = 2; // operator and time with the count line, then the page label
    for (int p = 0; p < r.pageLines.size(); ++p)
        footer = std::max<int>(footer, 2 + r.pageLines[p].size() + r.totalLines.size());
    // Covers a report without pageLines.
    footer = std::max<int>(footer, 2 + r.totalLines.size());
    g.footerHeight = footer * kLineHeight;
    const double body = g.height - g.headerHeight - g.headingHeight - g.footerHeight;
    // The body is divided among at most 45 rows, between 0.5 and 5 mm each. A 200 mm body gives
    // 4.44 mm for 45 rows; 10 rows would give 20 mm, capped at 5.
    const int rows = std::max(1, std::min<int>(BandedReport::kRowsPerPage, r.rows.size()));
    g.rowHeight = std::max(0.5, std::min(kMaxRowHeight, body / rows));
    double total = 0;
    for (const BandedColumn& c : r.columns)
        total += c.width;
    g.scale = total > g.width ? g.width / total : 1;
    return g;
}

// The painter works in tenths of a millimetre so that fonts, given in whole
// painter units, come in fine steps; the layout is in millimetres.
QRectF mm(double x, double y, double w, double h)
{
    // Geometry in millimetres becomes painter coordinates here, since render() scales the painter
    // to 0.1 mm units.
    return QRectF(x * 10, y * 10, w * 10, h * 10);
}

void text(QPainter& p, double x, double y, double w, double h, Qt::Alignment align, const QString& t)
{
    p.drawText(mm(x, y, w, h), int(align), t);
}

void cell(QPainter& p, double x, double y, double w, double h, const QString& t, Qt::Alignment align)
{
    p.drawRect(mm(x, y, w, h));
    text(p, x + kPadding, y, w - 2 * kPadding, h, align | Qt::AlignVCenter, t);
}

void drawPage(QPainter& p, const BandedReport& r, const Geometry& g, int page)
{
    // Page header: the title and the information labels.
    p.setFont(font(5.5, true));
    text(p, 0, 0, g.width, kTitleHeight, Qt::AlignCenter, r.title);
    double y = kTitleHeight;
    if (!r.info.isEmpty()) {
        p.setFont(font(3.2));
        const double w = g.width / r.info.size();
        for (int i = 0; i < r.info.size(); ++i)
            text(p, i * w, y, w, kLineHeight, Qt::AlignLeft | Qt::AlignVCenter, r.info[i]);
        y += kLineHeight;
    }

    // Column headings: a band's heading over its columns, the others over
    // the band's line and their own.
    p.setPen(QPen(Qt::black, 2)); // 0.2 mm
    p.setFont(font(3.0, true));
    const bool bands = hasBands(r);
    const double ownHeight = headingLines(r) * kLineHeight;
    double x = 0;
    // c advances inside the body. An unbanded column spans the whole heading height. A banded run
    // gets one band cell, with each member's caption under it.
    for (int c = 0; c < r.columns.size();) {
        const BandedColumn& col = r.columns[c];
        const double w = col.width * g.scale;
        if (col.band.isEmpty()) {
            cell(p, x, y, w, g.headingHeight, col.caption, Qt::AlignHCenter);
            x += w;
            ++c;
            continue;
        }
        int last = c;
        double bandWidth = 0;
        // Only adjacent columns with an equal band join. The same band name further on starts a
        // new band cell.
        while (last < r.columns.size() && r.columns[last].band == col.band)
            bandWidth += r.columns[last++].width * g.scale;
        cell(p, x, y, bandWidth, kLineHeight, col.band, Qt::AlignHCenter);
        for (; c < last; ++c) {
            const double cw = r.columns[c].width * g.scale;
            cell(p, x, y + kLineHeight, cw, ownHeight, r.columns[c].caption, Qt::AlignHCenter);
            x += cw;
        }
    }
    // With bands, headingHeight is ownHeight plus the band's line.
    y += bands ? g.headingHeight : ownHeight;

    // Detail rows.
    p.setFont(font(std::min(3.0, g.rowHeight * 0.72)));
    const int from = r.firstRow(page);
    for (int row = from; row < from + r.rowsOn(page); ++row, y += g.rowHeight) {
        x = 0;
        for (int c = 0; c < r.columns.size(); ++c) {
            const double w = r.columns[c].width * g.scale;
            // QStringList::value gives an empty text for a row shorter than the columns. Vertical
            // alignment is masked off because cell() always centres vertically.
            cell(p, x, y, w, g.rowHeight, r.rows[row].value(c), r.columns[c].alignment & Qt::AlignHorizontal_Mask);
            x += w;
        }
    }

    // Page footer at the bottom of the page.
    p.setFont(font(3.2));
    const QStringList lines = r.footerLines(page);
    // The footer is anchored to the page bottom, whatever the number of rows.
    y = g.height - g.footerHeight;
    for (const QString& line : lines) {
        text(p, 0, y, g.width, kLineHeight, Qt::AlignLeft | Qt::AlignVCenter, line);
        y += kLineHeight;
    }
    // The operator, print time and count line share one line, told apart only by their alignment.
    text(p, 0, y, g.width, kLineHeight, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("库管员：") + r.operatorName);
    text(p, 0, y, g.width, kLineHeight, Qt::AlignCenter, QStringLiteral("打印时间：") + r.printTime);
    text(p, 0, y, g.width, kLineHeight, Qt::AlignRight | Qt::AlignVCenter, r.countLine);
    text(p, 0, y + kLineHeight, g.width, kLineHeight, Qt::AlignCenter, r.pageLabel(page));
}

} // namespace

int BandedReport::pageCount() const
{
    return std::max<int>(1, (rows.size() + kRowsPerPage - 1) / kRowsPerPage);
}

QString BandedReport::pageLabel(int page) const
{
    return QString::asprintf("%s%d%s", "当前第", page + 1, "页");
}

int BandedReport::rowsOn(int page) const
{
    // A page past the end gets 0 rows. 100 rows leave 10 on page 2.
    return std::clamp<int>(rows.size() - firstRow(page), 0, kRowsPerPage);
}

QStringList BandedReport::footerLines(int page) const
{
    // A page without its own entry in pageLines gets only the totals.
    return pageLines.value(page) + totalLines;
}

QPageLayout BandedReport::pageLayout() const
{
    // geometry() subtracts these same margins from the paper, so its coordinates start inside
    // them.
    return QPageLayout(QPageSize(paper, QPageSize::Millimeter, name, QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Millimeter);
}

int BandedReport::render(QPrinter& printer) const
{
    const Geometry g = geometry(*this);
    QPainter p;
    // If the painter cannot begin on the printer, nothing is drawn and 0 pages are reported.
    if (!p.begin(&printer))
        return 0;
    // Dots per inch divided by 254 tenths of a millimetre per inch; 1200 dpi gives about 4.72.
    const double scale = printer.resolution() / 254.0; // device pixels per 0.1 mm
    const int pages = pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        // Resetting first keeps the scale from compounding from page to page.
        p.resetTransform();
        p.scale(scale, scale);
        drawPage(p, *this, g, page);
    }
    p.end();
    return pages;
}

int BandedReport::renderPdf(const QString& path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(pageLayout());
    printer.setDocName(title);
    return render(printer);
}

QVector<double> BandedReport::pageSums(const QVector<double>& perRow)
{
    // One sum per page, rounded up: 50 rows give two sums, rows 0–44 and 45–49. An empty input
    // gives no sums, although pageCount() reports one page.
    QVector<double> sums((perRow.size() + kRowsPerPage - 1) / kRowsPerPage, 0.0);
    for (int i = 0; i < perRow.size(); ++i)
        sums[i / kRowsPerPage] += perRow[i];
    return sums;
}

QString BandedReport::money(double value)
{
    // Two decimals with a minimum width of 3, so 5 prints "5.00元".
    return QString::asprintf("%3.2f", value) + QStringLiteral("元");
}
