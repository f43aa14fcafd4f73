#pragma once

#include <QImage>
#include <QPageLayout>
#include <QStringList>
#include <QVector>
#include <functional>

class QPrinter;
struct BandedReport;

// One printout as the pharmacy sees it on paper: the page header (centre,
// left and right lines), the grid's column captions, its rows as displayed,
// its footer row (sums), and the page footer. The header and the page footer
// repeat on every page, and so do the column captions above each page's rows.
// The title and the text above the grid stand on the first page only, under
// the page header, and so does a picture (a chart). A text holding a line break prints as several lines.
struct PrintColumn {
    QString caption;
    int width = 80; // screen pixels, as the grid shows the column
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct PrintJob {
    QStringList title;      // centred, large, on the first page
    QStringList beforeGrid; // left, on the first page, right above the grid
    QImage picture;         // a chart: on the first page above the grid, as large as the page allows
    QStringList headerCenter, headerLeft, headerRight;
    QStringList footerLeft, footerCenter, footerRight;
    QVector<PrintColumn> columns;
    QVector<QStringList> rows; // display texts, one entry per column
    QStringList footerRow;     // empty when the grid has no footer
    bool fitToPageWidth = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    // Name of the document and of its preview window.
    QString documentName() const;
};

// Every print preview of the workstation goes through here. Production opens
// a print preview window; a test installs a handler that records the job.
namespace Printing {

using Handler = std::function<void(const PrintJob&)>;
void setHandler(Handler handler); // empty: back to the real preview

void preview(const PrintJob& job);

// Draws the job onto a printer (paper or PDF); returns the number of pages.
int render(const PrintJob& job, QPrinter& printer);
// Writes the job as a PDF file on A4 paper; returns the number of pages.
int renderPdf(const PrintJob& job, const QString& path);
// Pages the job takes on A4 paper in its orientation.
int pageCount(const PrintJob& job);

// The banded reports (BandedReport.h) take the same way: a preview window in
// production, a handler in tests.
using ReportHandler = std::function<void(const BandedReport&)>;
void setReportHandler(ReportHandler handler); // empty: back to the real preview
void preview(const BandedReport& report);

// The printouts are Chinese: a CJK font family the machine has.
QString fontFamily();

}
