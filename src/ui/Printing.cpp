#include "Printing.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

Printing::Handler& handler()
{
    static Printing::Handler h;
    return h;
}

// Everything is laid out in points (1/72 inch). Line heights follow the font
// sizes, not the device, so a job takes the same pages on screen, paper and PDF.
constexpr double kBodySize = 9;
constexpr double kTitleSize = 14;
constexpr double kLineFactor = 1.6;
constexpr double kCellPadding = 2;
constexpr double kGap = 6; // between the header, the grid and the page footer
constexpr double kMargin = 36;

QString fontFamily()
{
    // The printouts are Chinese: prefer a CJK family that the machine has.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* candidate : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei", "SimSun",
                                      "Microsoft YaHei"})
            if (families.contains(QLatin1String(candidate)))
                return QString::fromLatin1(candidate);
        return QApplication::font().family();
    }();
    return family;
}

QFont font(double size, bool bold = false)
{
    QFont f(fontFamily());
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size)))); // painter units are points
    f.setBold(bold);
    return f;
}

struct Layout {
    QSizeF page; // printable area
    double gridScale = 1; // < 1 when the grid is shrunk to the page width
    QVector<double> columnWidths;
    double headerHeight = 0;
    double footerHeight = 0;
    double rowHeight = 0;
    int rowsPerPage = 1;
    int pages = 1;
};

int headerLines(const PrintJob& job)
{
    return static_cast<int>(std::max({job.headerCenter.size(), job.headerLeft.size(), job.headerRight.size()}));
}

double headerLineHeight(const PrintJob& job, int line)
{
    return (line < job.headerCenter.size() ? kTitleSize : kBodySize) * kLineFactor;
}

int footerLines(const PrintJob& job)
{
    // The page number takes a line of its own under the footer texts.
    return static_cast<int>(std::max({job.footerLeft.size(), job.footerCenter.size(), job.footerRight.size()})) + 1;
}

Layout layoutFor(const PrintJob& job, const QSizeF& page)
{
    Layout l;
    l.page = page;
    double total = 0;
    for (const PrintColumn& c : job.columns) {
        l.columnWidths << c.width * 0.75; // screen pixels at 96 dpi to points
        total += l.columnWidths.back();
    }
    if (job.fitToPageWidth && total > page.width()) {
        l.gridScale = page.width() / total;
        for (double& w : l.columnWidths)
            w *= l.gridScale;
    }
    for (int i = 0; i < headerLines(job); ++i)
        l.headerHeight += headerLineHeight(job, i);
    l.footerHeight = footerLines(job) * kBodySize * kLineFactor;
    l.rowHeight = kBodySize * l.gridScale * kLineFactor;

    const double body = page.height() - l.headerHeight - l.footerHeight - 2 * kGap;
    l.rowsPerPage = std::max(1, static_cast<int>(std::floor(body / l.rowHeight)) - 1); // less the captions
    const int rows = static_cast<int>(job.rows.size());
    const int footerRows = job.footerRow.isEmpty() ? 0 : 1;
    l.pages = std::max(1, (rows + footerRows + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

QPageLayout a4(const PrintJob& job)
{
    return QPageLayout(QPageSize(QPageSize::A4), job.orientation, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                       QPageLayout::Point);
}

enum class RowKind { Captions, Data, Footer };

void drawGridRow(QPainter& p, const PrintJob& job, const Layout& l, double y, const QStringList& texts,
                 RowKind kind)
{
    const bool captions = kind == RowKind::Captions;
    double x = 0;
    p.setFont(font(kBodySize * l.gridScale, kind != RowKind::Data));
    for (int c = 0; c < job.columns.size(); ++c) {
        const QRectF cell(x, y, l.columnWidths[c], l.rowHeight);
        p.drawRect(cell);
        const Qt::Alignment align =
            captions ? Qt::AlignCenter : (job.columns[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        p.drawText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0), align | Qt::TextSingleLine, texts.value(c));
        x += l.columnWidths[c];
    }
}

void drawPage(QPainter& p, const PrintJob& job, const Layout& l, int page)
{
    const double width = l.page.width();
    // Page header: the centre lines (title first) and the side texts line by line.
    double y = 0;
    for (int i = 0; i < headerLines(job); ++i) {
        const double h = headerLineHeight(job, i);
        const QRectF line(0, y, width, h);
        p.setFont(font(kBodySize));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, job.headerLeft.value(i));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, job.headerRight.value(i));
        if (i < job.headerCenter.size()) {
            p.setFont(font(kTitleSize, true));
            p.drawText(line, Qt::AlignCenter, job.headerCenter[i]);
        }
        y += h;
    }
    y += kGap;

    // The grid: captions, this page's rows, and the footer row after the last row.
    p.save();
    p.setClipRect(QRectF(0, y, width + 1, l.page.height() - y)); // columns past the page edge are cut
    p.setPen(QPen(Qt::black, 0.5));
    QStringList captions;
    for (const PrintColumn& c : job.columns)
        captions << c.caption;
    drawGridRow(p, job, l, y, captions, RowKind::Captions);
    y += l.rowHeight;
    const int rows = static_cast<int>(job.rows.size());
    const int from = page * l.rowsPerPage;
    const int to = std::min(rows, from + l.rowsPerPage);
    for (int r = from; r < to; ++r, y += l.rowHeight)
        drawGridRow(p, job, l, y, job.rows[r], RowKind::Data);
    if (!job.footerRow.isEmpty() && page == l.pages - 1)
        drawGridRow(p, job, l, y, job.footerRow, RowKind::Footer);
    p.restore();

    // Page footer at the bottom, the page number last.
    p.setFont(font(kBodySize));
    const double lineHeight = kBodySize * kLineFactor;
    y = l.page.height() - l.footerHeight;
    for (int i = 0; i < footerLines(job) - 1; ++i, y += lineHeight) {
        const QRectF line(0, y, width, lineHeight);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, job.footerLeft.value(i));
        p.drawText(line, Qt::AlignCenter, job.footerCenter.value(i));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, job.footerRight.value(i));
    }
    p.drawText(QRectF(0, y, width, lineHeight), Qt::AlignCenter,
               QStringLiteral("第 %1 页  共 %2 页").arg(page + 1).arg(l.pages));
}

}

void Printing::setHandler(Handler h)
{
    handler() = std::move(h);
}

void Printing::preview(const PrintJob& job)
{
    if (handler()) {
        handler()(job);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(a4(job));
    printer.setDocName(job.title);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(job.title.isEmpty() ? QStringLiteral("打印预览") : job.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* p) { render(job, *p); });
    dialog.exec();
}

int Printing::render(const PrintJob& job, QPrinter& printer)
{
    const Layout l = layoutFor(job, printer.pageLayout().paintRect(QPageLayout::Point).size());
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const double scale = printer.resolution() / 72.0;
    for (int page = 0; page < l.pages; ++page) {
        if (page > 0)
            printer.newPage();
        p.resetTransform();
        p.scale(scale, scale);
        drawPage(p, job, l, page);
    }
    p.end();
    return l.pages;
}

int Printing::renderPdf(const PrintJob& job, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(a4(job));
    printer.setDocName(job.title);
    return render(job, printer);
}

int Printing::pageCount(const PrintJob& job)
{
    return layoutFor(job, a4(job).paintRect(QPageLayout::Point).size()).pages;
}
