#pragma once

#include "ColumnWidths.h"
#include "GridModel.h"
#include "db/Dataset.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QVector>
#include <QWidget>

class QTableView;
class GridFooter;

// A grid over a Dataset: one row per record, whole-row selection, a footer
// row with sums under the rows. What it shows comes from its GridModel, its
// column widths from ColumnWidths. The selected row and the dataset's current
// record follow each other: clicking a row moves the dataset, moving or
// reopening the dataset moves the selection. Read-only unless a column is
// editable; Tab then leaves the grid instead of walking its cells.
//
// Figures and codes are never cut: a column of numbers (right-aligned), of
// dates or of codes such as serial numbers is at least as wide as its widest
// value (the footer included); the text columns give way, and where even
// that does not fit the grid scrolls. A cell's text cut short ends in "…";
// a cut cell or heading shows its whole text as its tooltip. A width the
// pharmacist drags stays
// through every reopen and, for a grid with an object name, between starts.
// A click on a column title sorts every row of the result (the rest is read
// first); the next reopen shows the statement's order again.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return model_->dataset(); }

    // Without a column list the grid shows every field of the dataset.
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return model_->columns(); }
    int columnIndex(const QString& field) const; // -1 when absent
    void setColumnVisible(const QString& field, bool visible);
    // The text of a FixedText footer that is known only after the rows, such
    // as a sum read by its own statement; the column widens to show it whole.
    void setFooterText(const QString& field, const QString& text);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    // Colour of one row (an invalid colour: the grid's background).
    using RowColor = GridModel::RowColor;
    void setRowColor(RowColor rowColor);
    // Spread the columns over the grid's width, keeping their proportions.
    void setStretchColumns(bool stretch);
    // Off for a screen that sorts through its own statement.
    void setTitleSorting(bool on);
    // A list no action reads the current row of alone: several rows may be
    // chosen (Shift, Ctrl, Ctrl+A) to be copied; the current row still leads.
    void setSeveralRowsChosen(bool on);

    QTableView* view() const { return view_; }
    // What the grid shows, as a printout or an export may read it.
    GridModel* model() const { return model_; }

    // What the grid shows: cell text of a record and a column of columns().
    // Every row of the result: the rows not read yet are read first.
    int rowCount() const;
    QString cellText(int row, int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    int columnWidth(int column) const; // as shown now
    Qt::Alignment columnAlignment(int column) const; // horizontal, as shown
    // Whether a cell's text (row -1: the column's heading) is wider than its
    // column as shown: its whole text is then its tooltip (a cell ends in "…").
    bool isCut(int row, int column) const;
    // The key under which the grid's dragged widths are remembered: the
    // object names from the window down to the grid; empty without a name.
    QString preferenceKey() const;

signals:
    void rowDoubleClicked(int row);
    // Text typed into a number column that reads as no number: the cell
    // keeps its value.
    void editRefused(int row, int column, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class GridFooter;
    void onReset();
    void onCurrentChanged(int row);
    void applyColumns();
    void measureColumns();
    void layoutColumns();
    void sortByTitle(int column);
    void showToolTip(const class QHelpEvent& help, bool overCells);
    void rememberWidth(int column, int width);
    void loadRememberedWidths();
    void rememberPlace(int first, int last, bool removing);
    void restorePlace();

    QColor background_;
    bool stretch_ = false;
    bool titleSorting_ = true;
    bool syncing_ = false;
    bool layingOut_ = false;
    bool layingOutBeforeReset_ = false;
    bool sorting_ = false;
    int sortedColumn_ = -1; // of the last title click since the last reopen
    bool sortedAscending_ = true;
    bool widthsLoaded_ = false;
    QVector<int> widest_;  // per column: the widest value as drawn, the footer's included
    QVector<int> heading_; // per column: the caption as drawn
    ColumnWidths widths_;
    QPersistentModelIndex place_; // the row to keep at the top while rows join or leave above it
    GridModel* model_;
    QTableView* view_;
    GridFooter* footer_;
};
