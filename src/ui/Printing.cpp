#include "Printing.h"

#include "BandedReport.h"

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

Printing::ReportHandler& reportHandler()
{
    static Printing::ReportHandler h;
    return h;
}

// The print preview window over a document that paints itself.
void showPreview(const QString& name, const QPageLayout& layout, const std::function<void(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(name);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(name.isEmpty() ? QStringLiteral("打印预览") : name);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(*p); });
    dialog.exec();
}

// Everything is laid out in points (1/72 inch). Line heights follow the font
// sizes, not the device, so a job takes the same pages on screen, paper and PDF.
constexpr double kBodySize = 9;
constexpr double kTitleSize = 14;
constexpr double kLineFactor = 1.6;
constexpr double kCellPadding = 2;
constexpr double kGap = 6; // between the header, the grid and the page footer
constexpr double kMargin = 36;

} // namespace

QString Printing::fontFamily()
{
    // Prefer a CJK family that the machine has.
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

namespace {

QFont font(double size, bool bold = false)
{
    QFont f(Printing::fontFamily());
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size)))); // painter units are points
    f.setBold(bold);
    return f;
}

// A list of texts as printed lines: an entry holding line breaks gives
// several lines.
QStringList lines(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out += t.split(QLatin1Char('\n'));
    return out;
}

// The job's texts as printed lines.
struct Texts {
    explicit Texts(const PrintJob& job)
        : title(lines(job.title)), beforeGrid(lines(job.beforeGrid)), headerCenter(lines(job.headerCenter)),
          headerLeft(lines(job.headerLeft)), headerRight(lines(job.headerRight)), footerLeft(lines(job.footerLeft)),
          footerCenter(lines(job.footerCenter)), footerRight(lines(job.footerRight))
    {
    }
    QStringList title, beforeGrid, headerCenter, headerLeft, headerRight, footerLeft, footerCenter, footerRight;

    int headerLines() const
    {
        return static_cast<int>(std::max({headerCenter.size(), headerLeft.size(), headerRight.size()}));
    }
    // A header line that carries a centre text is as high as the title font.
    double headerLineHeight(int line) const
    {
        return (line < headerCenter.size() ? kTitleSize : kBodySize) * kLineFactor;
    }
    // The page number takes a line of its own under the footer texts.
    int footerLines() const
    {
        return static_cast<int>(std::max({footerLeft.size(), footerCenter.size(), footerRight.size()})) + 1;
    }
};

struct Layout {
    QSizeF page; // printable area
    double gridScale = 1; // < 1 when the grid is shrunk to the page width
    QVector<double> columnWidths;
    double headerHeight = 0;
    double firstPageExtra = 0; // title, text and picture above the grid
    QSizeF picture;
    double footerHeight = 0;
    double rowHeight = 0;
    int rowsFirstPage = 1;
    int rowsPerPage = 1;
    int pages = 1;

    int firstRow(int page) const { return page == 0 ? 0 : rowsFirstPage + (page - 1) * rowsPerPage; }
    int rowsOn(int page) const { return page == 0 ? rowsFirstPage : rowsPerPage; }
};

Layout layoutFor(const PrintJob& job, const Texts& texts, const QSizeF& page)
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
    for (int i = 0; i < texts.headerLines(); ++i)
        l.headerHeight += texts.headerLineHeight(i);
    l.firstPageExtra = texts.title.size() * kTitleSize * kLineFactor + texts.beforeGrid.size() * kBodySize * kLineFactor;
    l.footerHeight = texts.footerLines() * kBodySize * kLineFactor;
    if (!job.picture.isNull()) {
        // The page's width, or less where the picture would leave no room for a row.
        const double room = page.height() - l.headerHeight - l.footerHeight - 2 * kGap - l.firstPageExtra
                            - 3 * kBodySize * kLineFactor;
        l.picture = QSizeF(job.picture.size()).scaled(QSizeF(page.width(), std::max(1.0, room)), Qt::KeepAspectRatio);
        l.firstPageExtra += l.picture.height() + kGap;
    }
    l.rowHeight = kBodySize * l.gridScale * kLineFactor;

    // Each page holds the column captions and then as many rows as fit.
    const double body = page.height() - l.headerHeight - l.footerHeight - 2 * kGap;
    l.rowsPerPage = std::max(1, static_cast<int>(std::floor(body / l.rowHeight)) - 1);
    l.rowsFirstPage = std::max(1, static_cast<int>(std::floor((body - l.firstPageExtra) / l.rowHeight)) - 1);
    // The footer row needs a place after the last row.
    const int lines = static_cast<int>(job.rows.size()) + (job.footerRow.isEmpty() ? 0 : 1);
    l.pages = lines <= l.rowsFirstPage ? 1 : 1 + (lines - l.rowsFirstPage + l.rowsPerPage - 1) / l.rowsPerPage;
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

void drawPage(QPainter& p, const PrintJob& job, const Texts& texts, const Layout& l, int page)
{
    const double width = l.page.width();
    // Page header: the centre lines and the side texts, line by line.
    double y = 0;
    for (int i = 0; i < texts.headerLines(); ++i) {
        const double h = texts.headerLineHeight(i);
        const QRectF line(0, y, width, h);
        p.setFont(font(kBodySize));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, texts.headerLeft.value(i));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, texts.headerRight.value(i));
        if (i < texts.headerCenter.size()) {
            p.setFont(font(kTitleSize, true));
            p.drawText(line, Qt::AlignCenter, texts.headerCenter[i]);
        }
        y += h;
    }
    y += kGap;

    if (page == 0) {
        p.setFont(font(kTitleSize, true));
        for (const QString& t : texts.title) {
            p.drawText(QRectF(0, y, width, kTitleSize * kLineFactor), Qt::AlignCenter, t);
            y += kTitleSize * kLineFactor;
        }
        p.setFont(font(kBodySize));
        for (const QString& t : texts.beforeGrid) {
            p.drawText(QRectF(0, y, width, kBodySize * kLineFactor), Qt::AlignLeft | Qt::AlignVCenter, t);
            y += kBodySize * kLineFactor;
        }
        if (!job.picture.isNull()) {
            p.drawImage(QRectF(QPointF((width - l.picture.width()) / 2, y), l.picture), job.picture);
            y += l.picture.height() + kGap;
        }
    }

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
    const int from = l.firstRow(page);
    const int to = std::min(rows, from + l.rowsOn(page));
    for (int r = from; r < to; ++r, y += l.rowHeight)
        drawGridRow(p, job, l, y, job.rows[r], RowKind::Data);
    if (!job.footerRow.isEmpty() && page == l.pages - 1)
        drawGridRow(p, job, l, y, job.footerRow, RowKind::Footer);
    p.restore();

    // Page footer at the bottom, the page number last.
    p.setFont(font(kBodySize));
    const double lineHeight = kBodySize * kLineFactor;
    y = l.page.height() - l.footerHeight;
    for (int i = 0; i < texts.footerLines() - 1; ++i, y += lineHeight) {
        const QRectF line(0, y, width, lineHeight);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, texts.footerLeft.value(i));
        p.drawText(line, Qt::AlignCenter, texts.footerCenter.value(i));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, texts.footerRight.value(i));
    }
    p.drawText(QRectF(0, y, width, lineHeight), Qt::AlignCenter,
               QStringLiteral("第 %1 页  共 %2 页").arg(page + 1).arg(l.pages));
}

}

QString PrintJob::documentName() const
{
    for (const QStringList* texts : {&title, &headerCenter})
        for (const QString& t : *texts)
            if (!t.trimmed().isEmpty())
                return t.trimmed();
    return {};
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
    showPreview(job.documentName(), a4(job), [&job](QPrinter& p) { render(job, p); });
}

void Printing::setReportHandler(ReportHandler h)
{
    reportHandler() = std::move(h);
}

void Printing::preview(const BandedReport& report)
{
    if (reportHandler()) {
        reportHandler()(report);
        return;
    }
    showPreview(report.title, report.pageLayout(), [&report](QPrinter& p) { report.render(p); });
}

int Printing::render(const PrintJob& job, QPrinter& printer)
{
    const Texts texts(job);
    const Layout l = layoutFor(job, texts, printer.pageLayout().paintRect(QPageLayout::Point).size());
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const double scale = printer.resolution() / 72.0;
    for (int page = 0; page < l.pages; ++page) {
        if (page > 0)
            printer.newPage();
        p.resetTransform();
        p.scale(scale, scale);
        drawPage(p, job, texts, l, page);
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
    printer.setDocName(job.documentName());
    return render(job, printer);
}

int Printing::pageCount(const PrintJob& job)
{
    return layoutFor(job, Texts(job), a4(job).paintRect(QPageLayout::Point).size()).pages;
}
