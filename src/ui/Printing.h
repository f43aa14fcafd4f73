#pragma once

#include <QDateTime>
#include <QImage>
#include <QPageLayout>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

enum class PharmacyKind;

class QPrinter;
struct BandedReport;
struct Period;

// One printout as the pharmacy sees it on paper: the page header (centre,
// left and right lines), the grid's column captions, its rows as displayed,
// its footer row (sums), and the page footer. The header and the page footer
// repeat on every page, and so do the column captions above each page's rows.
// The title and the text above the grid stand on the first page only, under
// the page header, and so does a picture (a chart). A text holding a line break prints as several lines.
//
// A grid printout holds every column whole: each column is as wide as its
// widest text (caption, rows, footer) in the print type, whatever the window's
// width. A portrait job too wide for portrait paper turns to landscape; a grid
// still too wide is scaled down to a readable floor of about 7 points, and
// beyond that its columns are split over pages, the key columns (the row
// number and the name) repeated on each. The pages are numbered across all.
struct PrintColumn {
    QString caption;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool key = false; // repeated on every page when the columns are split
};

// What a printout is, said at the top of every page so that a loose sheet
// still tells what it holds: the title and the period on the left, the
// pharmacy, who printed it and when on the right. An empty entry is left out,
// and so is an entry the page's own texts already say (a tab whose page
// header gives the period in its own words keeps them). A job without a title
// of its own takes this title, large, on its first page.
struct PrintHeading {
    QString title{};
    QString period{};   // Printing::periodText of the rows' period; empty where the printout has none
    QString pharmacy{}; // "西药房", "中药房"
    QString printedBy{};
    QDateTime printedAt{};

    bool isEmpty() const;
};

struct PrintJob {
    PrintHeading heading;
    QStringList title;      // centred, large, on the first page
    QStringList beforeGrid; // left, on the first page, right above the grid
    QImage picture;         // a chart: on the first page above the grid, as large as the page allows
    QStringList headerCenter, headerLeft, headerRight;
    QStringList footerLeft, footerCenter, footerRight;
    QVector<PrintColumn> columns;
    QVector<QStringList> rows; // display texts, one entry per column
    QStringList footerRow;     // empty when the grid has no footer
    // The whole grid on the page's width however small its type gets: no
    // floor, no split.
    bool fitToPageWidth = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait; // landscape is kept; portrait may turn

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
// Pages the job takes on A4 paper.
int pageCount(const PrintJob& job);
// The A4 page the job is printed on: its own orientation, or landscape for a
// portrait job whose grid does not fit portrait paper.
QPageLayout pageLayout(const PrintJob& job);

// The banded reports (BandedReport.h) take the same way: a preview window in
// production, a handler in tests.
using ReportHandler = std::function<void(const BandedReport&)>;
void setReportHandler(ReportHandler handler); // empty: back to the real preview
void preview(const BandedReport& report);

// A period as the printouts say it: "2026-12-01 至 2026-12-14" for whole
// days, else to the minute and second of its bounds ("2026-12-01 08:00:00 至
// 2026-12-14 07:59:59", statistical days).
QString periodText(const Period& period);

// The pharmacy a printout covers: its name, both names where rows of both
// are printed ("西药房、中药房").
QString pharmacyText(std::optional<PharmacyKind> kind);

// The printouts are Chinese: a CJK font family the machine has.
QString fontFamily();

}
