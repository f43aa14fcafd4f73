#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>
#include <limits>

class Dataset;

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

// What a grid shows of a Dataset: one row per record read, the columns of a
// column list (or every field), each cell's text in its column's format, the
// footer row with its sums, and what each column holds, read from its values
// at every reopen and as rows are appended. It follows its dataset by
// itself, so a grid, a printout or an export read the same texts. A cell's
// and a heading's tooltip is its whole text. Cells of an editable column post
// what is typed to the dataset's table.
//
// The view reads further rows as it scrolls (canFetchMore, fetchMore). A sum
// in the footer is of every row: a column list with a sum reads the rest
// first, so the figure under the rows is never that of the rows read so far.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Figures are right-aligned; figures and codes (serial numbers, dates)
    // are never drawn cut.
    enum class Content { Text, Figure, Code };
    using RowColor = std::function<QColor(int row)>;

    explicit GridModel(QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    // Without a column list the model shows every field of the dataset,
    // captioned by its name.
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    int columnIndex(const QString& field) const; // -1 when absent
    void setColumnVisible(int column, bool visible);
    // The text of a FixedText footer that is known only after the rows.
    void setFooterText(const QString& field, const QString& text);
    // Colour of one row (an invalid colour: the grid's background).
    void setRowColor(RowColor rowColor);

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads every row not read yet (a printout, an export).
    void readAll();
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString cellText(int row, int column) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    Content content(int column) const;
    Qt::Alignment alignment(int column) const; // horizontal
    // The texts of the column's values that can be the widest as shown: the
    // largest and the smallest figure, the fraction with the most digits, the
    // longest texts, one date of each kind. A long list is read once, not
    // formatted row by row.
    QStringList widestTexts(int column) const;

signals:
    // Text typed into a number column that reads as no number, or a number
    // outside the column's range: the cell keeps its value.
    void editRefused(int row, int column, const QString& text);

private:
    // What the rows read so far hold in one column, so that rows read in
    // steps are looked at once each.
    struct Scan {
        bool any = false;
        bool figure = true;
        bool code = true;
        QVariant largest, smallest;
        QVariant widestFraction; // without a format a fraction shows all its digits
        int fractionDigits = 0;
        QStringList texts; // of the longest lengths
        int longest = 0;
        QVector<QVariant> dates; // one of each kind
    };
    void onReset();
    void defaultColumns();
    void scanRows(int fromRow, int toRow = -1);
    void recomputeFooter();
    void readForSums();
    QVariant fieldValue(int row, int column) const;
    bool writeCell(int row, int column, const QVariant& value);
    QString gridName() const;

    QPointer<Dataset> dataset_;
    QVector<GridColumn> columns_;
    bool defaultColumns_ = true;
    QStringList footerTexts_;
    RowColor rowColor_;
    QVector<Scan> scans_; // per column
    QVector<Content> content_;
    int shownRows_ = 0;   // the rows the views know of
    int appendFrom_ = -1; // first row of the rows being appended, -1: none the views are told of
    int appendTo_ = -1;
    bool resetting_ = false; // rows read while the model resets come with the reset
    int writingRow_ = -1; // row of a cell edit being posted
    mutable QSet<QString> missingFields_; // warned about once
    mutable bool colourWarned_ = false;   // a failing row colour is logged once
};
