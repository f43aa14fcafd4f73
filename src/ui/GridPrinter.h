#pragma once

#include "DataGrid.h"
#include "Printing.h"
#include "db/Clock.h"

#include <QObject>
#include <QPointer>

struct Session;

// The printer a screen keeps next to a grid: prints the grid as shown (its
// shown columns with their captions, widths and alignment, every row as
// displayed, the footer row) under a page header and over a page footer.
class GridPrinter : public QObject {
    Q_OBJECT
public:
    struct PageText {
        QStringList centerText, leftText, rightText;
    };

    explicit GridPrinter(QObject* parent = nullptr) : QObject(parent) {}

    void setGrid(DataGrid* grid) { grid_ = grid; }
    DataGrid* grid() const { return grid_; }

    // What the printout is: the tab sets the title once and the period and
    // the pharmacy of the rows when it reads them.
    PrintHeading heading;
    QStringList title;          // first page, centred under the page header
    QStringList beforeGridText; // first page, right above the grid
    PageText pageHeader;
    PageText pageFooter;
    bool fitToPageWidth = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    // The page texts of a report: the title as the header's centre line, the
    // side lines from the line under the title on, and the footer's side
    // lines. What the header and the footer's sides held before is replaced;
    // the footer's centre and the other settings stay.
    void setPageTexts(const QString& title, const QStringList& headerLeft, const QStringList& headerRight,
                      const QStringList& footerLeft, const QStringList& footerRight);

    // The printout of the grid as it stands now.
    PrintJob job() const;
    // Opens the print preview of job().
    void preview() const;
    // Opens the print preview of job(), its heading signed with the
    // session's user and the time of printing (the time the page texts
    // give, where they give one).
    void preview(const Session& session, const QDateTime& at = Clock::now());

private:
    QPointer<DataGrid> grid_;
};
