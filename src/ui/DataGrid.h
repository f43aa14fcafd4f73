#pragma once

#include "db/Dataset.h"

#include <QColor>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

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
    Qt::Alignment alignment = Qt::AlignLeft;
    QString displayFormat{}; // numbers only, e.g. "0.00"
    FooterKind footer = NoFooter;
    QString footerText{}; // FixedText: the text; Sum: the format of the sum (empty: displayFormat)
    bool visible = true;
    bool editable = false; // an edit is posted to the dataset's table at once
};

// A grid over a Dataset: one row per record, whole-row selection, a footer
// row with sums under the rows. The selected row and the dataset's current
// record follow each other: clicking a row moves the dataset, moving or
// reopening the dataset moves the selection. Read-only unless a column is
// editable.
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

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    // Colour of one row (an invalid colour: the grid's background).
    using RowColor = std::function<QColor(int row)>;
    void setRowColor(RowColor rowColor);
    // Spread the columns over the grid's width, keeping their proportions.
    void setStretchColumns(bool stretch);

    QTableView* view() const { return view_; }

    // What the grid shows: cell text of a record and a column of columns().
    int rowCount() const;
    QString cellText(int row, int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    int columnWidth(int column) const; // as shown now

signals:
    void rowDoubleClicked(int row);
    // Text typed into a number column that reads as no number: the cell
    // keeps its value.
    void editRefused(int row, int column, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DatasetModel;
    friend class GridFooter;
    void onReset();
    void onCurrentChanged(int row);
    void applyColumns();
    void stretch();
    void recomputeFooter();
    bool writeCell(int row, int column, const QVariant& value);

    QPointer<Dataset> dataset_;
    QVector<GridColumn> columns_;
    bool defaultColumns_ = true;
    QStringList footerTexts_;
    QColor background_;
    RowColor rowColor_;
    bool stretch_ = false;
    bool syncing_ = false;
    int writingRow_ = -1; // row of a cell edit being posted
    QTableView* view_;
    DatasetModel* model_;
    GridFooter* footer_;
};
