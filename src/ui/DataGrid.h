#pragma once

#include "db/Dataset.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <limits>

class QTableView;
class DatasetModel;
class GridFooter;

// One column of a data grid. Written with designated initializers:
//   {.field = "totalprice", .caption = "金额", .width = 59,
//    .displayFormat = "0.00", .footer = GridColumn::Sum}
struct GridColumn {
    enum FooterKind { NoFooter, Sum, FixedText };

    QString field{};
    QString caption{}; // empty: the field name
    int width = 64;  // pixels
    // Text columns only: figures are always right-aligned.
    Qt::Alignment alignment = Qt::AlignLeft;
    QString displayFormat{}; // numbers only, e.g. "0.00"
    FooterKind footer = NoFooter;
    QString footerText{}; // FixedText: the text; Sum: the format of the sum (empty: displayFormat)
    bool visible = true;
    bool editable = false; // an edit is posted to the dataset's table at once
    double minimum = -std::numeric_limits<double>::max(); // a number typed outside is refused
    double maximum = std::numeric_limits<double>::max();
};

// A grid over a Dataset: one row per record, whole-row selection, a footer
// row with sums under the rows. The selected row and the dataset's current
// record follow each other: clicking a row moves the dataset, moving or
// reopening the dataset moves the selection. Read-only unless a column is
// editable; Tab then leaves the grid instead of walking its cells.
//
// Figures and codes are never cut: a column of numbers (right-aligned), of
// dates or of codes such as serial numbers is at least as wide as its widest
// value (the footer included); the text columns give way, and where even
// that does not fit the grid scrolls. A width the pharmacist drags stays
// through every reopen and, for a grid with an object name, between starts.
// A click on a column title sorts the rows on screen; the next reopen shows
// the statement's order again.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }

    // Without a column list the grid shows every field of the dataset.
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    int columnIndex(const QString& field) const; // -1 when absent
    void setColumnVisible(const QString& field, bool visible);
    // The text of a FixedText footer that is known only after the rows, such
    // as a sum read by its own statement; the column widens to show it whole.
    void setFooterText(const QString& field, const QString& text);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    // Colour of one row (an invalid colour: the grid's background).
    using RowColor = std::function<QColor(int row)>;
    void setRowColor(RowColor rowColor);
    // Spread the columns over the grid's width, keeping their proportions.
    void setStretchColumns(bool stretch);
    // Off for a screen that sorts through its own statement.
    void setTitleSorting(bool on);

    QTableView* view() const { return view_; }

    // What the grid shows: cell text of a record and a column of columns().
    int rowCount() const;
    QString cellText(int row, int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    int columnWidth(int column) const; // as shown now
    Qt::Alignment columnAlignment(int column) const; // horizontal, as shown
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
    friend class DatasetModel;
    friend class GridFooter;
    // What a column holds, as read from its values at each reopen.
    enum class Content { Text, Figure, Code };
    void onReset();
    void onCurrentChanged(int row);
    void applyColumns();
    void measureColumns(int fromRow = 0);
    void layoutColumns();
    void recomputeFooter();
    void sortByTitle(int column);
    void rememberWidth(int column, int width);
    void loadRememberedWidths();
    QVariant fieldValue(int row, int column) const;
    bool writeCell(int row, int column, const QVariant& value);

    QPointer<Dataset> dataset_;
    QVector<GridColumn> columns_;
    bool defaultColumns_ = true;
    QStringList footerTexts_;
    QColor background_;
    RowColor rowColor_;
    bool stretch_ = false;
    bool titleSorting_ = true;
    bool syncing_ = false;
    bool layingOut_ = false;
    bool sorting_ = false;
    int sortedColumn_ = -1; // of the last title click since the last reopen
    bool sortedAscending_ = true;
    bool widthsLoaded_ = false;
    // What the rows measured so far hold, per column, so that rows read in
    // steps are measured once each.
    struct ColumnMeasure {
        bool any = false;
        bool figure = true;
        bool code = true;
        int width = 0;
    };
    QVector<ColumnMeasure> measured_;
    int appendFrom_ = 0; // first row of the rows being appended
    QVector<Content> content_;   // per column
    QVector<int> needed_;        // per column: width of the widest value
    QVector<int> preferred_;     // per column: the widest value or the caption
    QHash<QString, int> dragged_; // field -> width the pharmacist gave it
    mutable QSet<QString> missingFields_; // warned about once
    int writingRow_ = -1; // row of a cell edit being posted
    QTableView* view_;
    DatasetModel* model_;
    GridFooter* footer_;
};
