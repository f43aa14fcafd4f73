#include "Printing.h"

#include "BandedReport.h"
#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <numeric>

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

constexpr auto kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// The job's texts as printed lines.
struct Texts {
    explicit Texts(const PrintJob& job)
        : title(lines(job.title)), beforeGrid(lines(job.beforeGrid)), headerCenter(lines(job.headerCenter)),
          headerLeft(lines(job.headerLeft)), headerRight(lines(job.headerRight)), footerLeft(lines(job.footerLeft)),
          footerCenter(lines(job.footerCenter)), footerRight(lines(job.footerRight)), heading(job.heading)
    {
        if (title.isEmpty() && headerCenter.isEmpty() && !heading.title.isEmpty()
            && !(headerLeft + headerRight + beforeGrid).join(QLatin1Char('\n')).contains(heading.title))
            title = QStringList{heading.title};
    }
    QStringList title, beforeGrid, headerCenter, headerLeft, headerRight, footerLeft, footerCenter, footerRight;
    PrintHeading heading;

    // The heading line takes its place on every page, whatever it leaves out there.
    bool hasHeadingLine() const { return !heading.isEmpty(); }

    // The heading line of a page, left and right: the entries that the
    // page's own texts do not already say.
    std::pair<QString, QString> headingLine(bool firstPage) const
    {
        QStringList said = headerCenter + headerLeft + headerRight + footerLeft + footerCenter + footerRight;
        if (firstPage)
            said += title + beforeGrid;
        const QString page = said.join(QLatin1Char('\n'));
        const auto entries = [&page](std::initializer_list<std::pair<QString, QString>> items) {
            QStringList out;
            for (const auto& [text, key] : items)
                if (!key.isEmpty() && !page.contains(key))
                    out << text;
            return out.join(QStringLiteral("    "));
        };
        const QString at = heading.printedAt.isValid() ? heading.printedAt.toString(QLatin1String(kTimeFormat)) : QString();
        const QString by = heading.printedBy.isEmpty() ? QString() : QStringLiteral("打印人：") + heading.printedBy;
        return {entries({{heading.title, heading.title}, {heading.period, heading.period}}),
                entries({{heading.pharmacy, heading.pharmacy}, {by, by}, {QStringLiteral("打印时间：") + at, at}})};
    }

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

constexpr double kFloorSize = 7;   // the smallest type a grid is shrunk to before its columns are split
constexpr double kSmallestSize = 4; // a grid fitted to the page width at any cost stops here

// Each column's width in points with the grid's type at `size`: its widest
// text, the caption and the footer in bold.
QVector<double> columnWidths(const PrintJob& job, double size)
{
    const QFontMetricsF body(font(size)), bold(font(size, true));
    QVector<double> widths;
    for (int c = 0; c < job.columns.size(); ++c)
        widths << std::max(bold.horizontalAdvance(job.columns[c].caption), bold.horizontalAdvance(job.footerRow.value(c)));
    for (const QStringList& row : job.rows)
        for (int c = 0; c < widths.size() && c < row.size(); ++c)
            widths[c] = std::max(widths[c], body.horizontalAdvance(row[c]));
    for (double& w : widths)
        w = std::ceil(w + 2 * kCellPadding + 1);
    return widths;
}

double sum(const QVector<double>& widths)
{
    return std::accumulate(widths.cbegin(), widths.cend(), 0.0);
}

struct Layout {
    QSizeF page; // printable area
    double gridSize = kBodySize; // the grid's type
    QVector<double> columnWidths;
    // The columns each page shows, left to right: one part when the grid
    // fits the page's width, else the key columns and the next columns.
    QVector<QVector<int>> parts;
    double headerHeight = 0;
    double firstPageExtra = 0; // title, text and picture above the grid
    QSizeF picture;
    double footerHeight = 0;
    double rowHeight = 0;
    int rowsFirstPage = 1;
    int rowsPerPage = 1;
    int blocks = 1; // pages of rows, each printed once per part
    int pages = 1;

    int block(int page) const { return page / static_cast<int>(parts.size()); }
    int part(int page) const { return page % static_cast<int>(parts.size()); }
    int firstRow(int block) const { return block == 0 ? 0 : rowsFirstPage + (block - 1) * rowsPerPage; }
    int rowsOn(int block) const { return block == 0 ? rowsFirstPage : rowsPerPage; }
};

// The grid's type and columns on a page `width` wide: the body size when the
// grid fits, else the largest size down to the floor that fits, else the
// floor with the columns split over pages.
void fitColumns(const PrintJob& job, double width, Layout& l)
{
    const double smallest = job.fitToPageWidth ? kSmallestSize : kFloorSize;
    for (l.gridSize = kBodySize;; --l.gridSize) {
        l.columnWidths = columnWidths(job, l.gridSize);
        if (sum(l.columnWidths) <= width || l.gridSize <= smallest)
            break;
    }
    QVector<int> all;
    for (int c = 0; c < job.columns.size(); ++c)
        all << c;
    if (sum(l.columnWidths) <= width) {
        l.parts = {all};
        return;
    }
    if (job.fitToPageWidth) {
        // Narrower still, in proportion: the whole grid on the page's width.
        const double scale = width / sum(l.columnWidths);
        for (double& w : l.columnWidths)
            w *= scale;
        l.parts = {all};
        return;
    }
    QVector<int> keys;
    double keysWidth = 0;
    for (int c : std::as_const(all))
        if (job.columns[c].key) {
            keys << c;
            keysWidth += l.columnWidths[c];
        }
    if (keysWidth > width / 2) { // keys that would crowd out the rest are not repeated
        keys.clear();
        keysWidth = 0;
    }
    const double room = width - keysWidth;
    QVector<int> part = keys;
    double used = 0;
    for (int c : std::as_const(all)) {
        if (keys.contains(c))
            continue;
        // A column wider than a page on its own is drawn on a page of its own, cut at its edge.
        l.columnWidths[c] = std::min(l.columnWidths[c], room);
        if (part.size() > keys.size() && used + l.columnWidths[c] > room) {
            l.parts << part;
            part = keys;
            used = 0;
        }
        part << c;
        used += l.columnWidths[c];
    }
    l.parts << part;
}

Layout layoutFor(const PrintJob& job, const Texts& texts, const QSizeF& page)
{
    Layout l;
    l.page = page;
    fitColumns(job, page.width(), l);
    if (texts.hasHeadingLine())
        l.headerHeight += kBodySize * kLineFactor + kGap;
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
    l.rowHeight = l.gridSize * kLineFactor;

    // Each page holds the column captions and then as many rows as fit.
    const double body = page.height() - l.headerHeight - l.footerHeight - 2 * kGap;
    l.rowsPerPage = std::max(1, static_cast<int>(std::floor(body / l.rowHeight)) - 1);
    l.rowsFirstPage = std::max(1, static_cast<int>(std::floor((body - l.firstPageExtra) / l.rowHeight)) - 1);
    // The footer row needs a place after the last row.
    const int lines = static_cast<int>(job.rows.size()) + (job.footerRow.isEmpty() ? 0 : 1);
    l.blocks = lines <= l.rowsFirstPage ? 1 : 1 + (lines - l.rowsFirstPage + l.rowsPerPage - 1) / l.rowsPerPage;
    l.pages = l.blocks * static_cast<int>(l.parts.size());
    return l;
}

// The printable area of an A4 page in points.
QSizeF printable(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                       QPageLayout::Point)
        .paintRect(QPageLayout::Point)
        .size();
}

enum class RowKind { Captions, Data, Footer };

void drawGridRow(QPainter& p, const PrintJob& job, const Layout& l, const QVector<int>& part, double y,
                 const QStringList& texts, RowKind kind)
{
    const bool captions = kind == RowKind::Captions;
    double x = 0;
    p.setFont(font(l.gridSize, kind != RowKind::Data));
    for (int c : part) {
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
    double y = 0;
    if (texts.hasHeadingLine()) {
        // What the printout is, over a rule.
        const auto [left, right] = texts.headingLine(l.block(page) == 0);
        const QRectF line(0, y, width, kBodySize * kLineFactor);
        p.setFont(font(kBodySize));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, left);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
        y += line.height();
        p.save();
        p.setPen(QPen(Qt::black, 0.5));
        p.drawLine(QPointF(0, y + 1), QPointF(width, y + 1));
        p.restore();
        y += kGap;
    }
    // Page header: the centre lines and the side texts, line by line.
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

    const int block = l.block(page);
    if (block == 0) {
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
    p.setClipRect(QRectF(0, y, width + 1, l.page.height() - y)); // a column wider than the page is cut
    p.setPen(QPen(Qt::black, 0.5));
    const QVector<int>& part = l.parts[l.part(page)];
    QStringList captions;
    for (const PrintColumn& c : job.columns)
        captions << c.caption;
    drawGridRow(p, job, l, part, y, captions, RowKind::Captions);
    y += l.rowHeight;
    const int rows = static_cast<int>(job.rows.size());
    const int from = l.firstRow(block);
    const int to = std::min(rows, from + l.rowsOn(block));
    for (int r = from; r < to; ++r, y += l.rowHeight)
        drawGridRow(p, job, l, part, y, job.rows[r], RowKind::Data);
    if (!job.footerRow.isEmpty() && block == l.blocks - 1)
        drawGridRow(p, job, l, part, y, job.footerRow, RowKind::Footer);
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

bool PrintHeading::isEmpty() const
{
    return title.isEmpty() && period.isEmpty() && pharmacy.isEmpty() && printedBy.isEmpty() && !printedAt.isValid();
}

QString PrintJob::documentName() const
{
    for (const QStringList* texts : {&title, &headerCenter})
        for (const QString& t : *texts)
            if (!t.trimmed().isEmpty())
                return t.trimmed();
    return heading.title.trimmed();
}

QString Printing::pharmacyText(std::optional<PharmacyKind> kind)
{
    return kind ? Pharmacy::name(*kind)
                : Pharmacy::name(PharmacyKind::Western) + QStringLiteral("、") + Pharmacy::name(PharmacyKind::Herbal);
}

QString Printing::periodText(const Period& period)
{
    const QString to = QStringLiteral(" 至 ");
    if (period.start.time() == QTime(0, 0) && period.end.time() >= QTime(23, 59, 59))
        return period.start.date().toString(QStringLiteral("yyyy-MM-dd")) + to
               + period.end.date().toString(QStringLiteral("yyyy-MM-dd"));
    return period.start.toString(QLatin1String(kTimeFormat)) + to + period.end.toString(QLatin1String(kTimeFormat));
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
    showPreview(job.documentName(), pageLayout(job), [&job](QPrinter& p) { render(job, p); });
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
    printer.setPageLayout(pageLayout(job));
    printer.setDocName(job.documentName());
    return render(job, printer);
}

int Printing::pageCount(const PrintJob& job)
{
    return layoutFor(job, Texts(job), pageLayout(job).paintRect(QPageLayout::Point).size()).pages;
}

QPageLayout Printing::pageLayout(const PrintJob& job)
{
    QPageLayout::Orientation orientation = job.orientation;
    if (orientation == QPageLayout::Portrait && sum(columnWidths(job, kBodySize)) > printable(orientation).width())
        orientation = QPageLayout::Landscape;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                       QPageLayout::Point);
}
