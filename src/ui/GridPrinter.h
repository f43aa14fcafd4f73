#pragma once

#include "DataGrid.h"
#include "Printing.h"

#include <QObject>
#include <QPointer>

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

    QStringList title;          // first page, centred under the page header
    QStringList beforeGridText; // first page, right above the grid
    PageText pageHeader;
    PageText pageFooter;
    bool fitToPageWidth = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    // The printout of the grid as it stands now.
    PrintJob job() const;
    // Opens the print preview of job().
    void preview() const;

private:
    QPointer<DataGrid> grid_;
};
