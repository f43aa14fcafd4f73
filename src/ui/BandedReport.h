#pragma once

#include <QPageLayout>
#include <QSizeF>
#include <QStringList>
#include <QVector>

class QPrinter;

// A banded report as the stock and stocktake printouts lay it out: on every
// page a page header (title and information labels), the column headings
// (columns of one band stand under a common heading), 45 detail rows, and a
// page footer (the page's own lines such as its totals, the lines common to
// all pages such as the grand totals, the operator, the printing time, the
// count line and "当前第N页"). The texts are all made before the report is
// shown, so paging through a long report reads nothing again.
struct BandedColumn {
    QString caption;   // "\n" makes a heading of two lines
    QString band{};    // heading over the adjacent columns that share it
    double width = 20; // millimetres
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct BandedReport {
    static constexpr int kRowsPerPage = 45;

    QString name;  // the layout, e.g. "Tprintkucun"
    QSizeF paper;  // millimetres, portrait
    QString title;
    QStringList info; // information labels under the title, left to right
    QVector<BandedColumn> columns;
    QVector<QStringList> rows; // display texts, one per column
    QVector<QStringList> pageLines; // footer lines of each page (page totals)
    QStringList totalLines;          // footer lines of every page (grand totals)
    QString operatorName;
    QString printTime;
    QString countLine;

    int pageCount() const; // rows / 45 rounded up; an empty report has one page
    QString pageLabel(int page) const; // "当前第1页" for the first page (0)
    // The rows of a page (0-based): [first, first + count).
    int firstRow(int page) const { return page * kRowsPerPage; }
    int rowsOn(int page) const;
    QStringList footerLines(int page) const;
    QPageLayout pageLayout() const;

    // Draws every page onto a printer (paper or PDF); returns the pages.
    int render(QPrinter& printer) const;
    int renderPdf(const QString& path) const;

    // Per-page sums of one value per row, in one pass: page p sums rows
    // p*45 .. p*45+44.
    static QVector<double> pageSums(const QVector<double>& perRow);
    // Money as the footers print it: "%3.2f" and "元".
    static QString money(double value);
};
