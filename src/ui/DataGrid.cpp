#include "DataGrid.h"

#include "DisplayFormat.h"
#include "Messages.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

class DatasetModel : public QAbstractTableModel {
public:
    explicit DatasetModel(DataGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void beginAppend(int first, int last) { beginInsertRows({}, first, last); }
    void endAppend() { endInsertRows(); }
    void rowChanged(int row)
    {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : grid_.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(grid_.columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!grid_.dataset_ || !index.isValid())
            return {};
        const GridColumn& col = grid_.columns_[index.column()];
        switch (role) {
        case Qt::DisplayRole:
            return grid_.cellText(index.row(), index.column());
        case Qt::EditRole:
            return DisplayFormat::value(grid_.dataset_->valueAt(index.row(), col.field));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.alignment | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (grid_.rowColor_) {
                const QColor c = grid_.rowColor_(index.row());
                if (c.isValid())
                    return c;
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= grid_.columns_.size())
            return {};
        if (role == Qt::DisplayRole)
            return grid_.columns_[section].caption;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && grid_.columns_[index.column()].editable)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        return grid_.writeCell(index.row(), index.column(), value);
    }

private:
    DataGrid& grid_;
};

// The footer row under the rows: one cell per shown column, lined up with
// the header sections and scrolled with them.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid& grid) : QWidget(&grid), grid_(grid)
    {
        setFixedHeight(grid.view_->verticalHeader()->defaultSectionSize() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QHeaderView* header = grid_.view_->horizontalHeader();
        const int offset = grid_.view_->viewport()->x();
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        for (int c = 0; c < grid_.columns_.size(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell);
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(3, 0, -3, 0), int(grid_.columns_[c].alignment | Qt::AlignVCenter),
                       grid_.footerText(c));
        }
    }

private:
    DataGrid& grid_;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), view_(new QTableView(this))
{
    model_ = new DatasetModel(*this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setHighlightSections(false);
    // Narrow columns (a line number, a unit) keep the width they are given:
    // the style's minimum would push a stretched grid's last columns out of view.
    view_->horizontalHeader()->setMinimumSectionSize(12);
    view_->setWordWrap(false);
    setFocusProxy(view_);

    view_->viewport()->installEventFilter(this);

    footer_ = new GridFooter(*this);
    footer_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);

    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !dataset_ || !current.isValid())
                    return;
                syncing_ = true;
                try {
                    dataset_->setRecNo(current.row());
                } catch (const DbError& e) {
                    Messages::databaseError(e); // a pending edit could not be posted
                }
                syncing_ = false;
            });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
    auto repaintFooter = [this] { footer_->update(); };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
}

DataGrid::~DataGrid()
{
    // The view and the footer read the column list, which is gone before the
    // QWidget base class deletes its children: remove them first.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    delete footer_;
    delete view_;
}

void DataGrid::setDataset(Dataset* dataset)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset_) {
        connect(dataset_, &Dataset::reset, this, &DataGrid::onReset);
        connect(dataset_, &Dataset::currentChanged, this, &DataGrid::onCurrentChanged);
        // Rows read in steps join the grid without moving its selection.
        connect(dataset_, &Dataset::rowsAboutToBeAppended, model_, &DatasetModel::beginAppend);
        connect(dataset_, &Dataset::rowsAppended, this, [this] {
            model_->endAppend();
            recomputeFooter();
        });
        // A screen may drop its dataset before the grid: show nothing then.
        connect(dataset_, &QObject::destroyed, this, [this] {
            model_->reload();
            recomputeFooter();
        });
    }
    onReset();
    onCurrentChanged(dataset_ ? dataset_->recNo() : -1);
}

void DataGrid::setColumns(const QVector<GridColumn>& columns)
{
    defaultColumns_ = columns.isEmpty();
    columns_ = columns;
    for (GridColumn& c : columns_)
        if (c.caption.isEmpty())
            c.caption = c.field;
    onReset();
    onCurrentChanged(dataset_ ? dataset_->recNo() : -1);
}

int DataGrid::columnIndex(const QString& field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(const QString& field, bool visible)
{
    const int c = columnIndex(field);
    if (c < 0)
        return;
    columns_[c].visible = visible;
    view_->setColumnHidden(c, !visible);
    stretch();
    footer_->update();
}

void DataGrid::setBackgroundColor(const QColor& color)
{
    background_ = color;
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, color);
    view_->setPalette(pal);
    // Under a style sheet the rows' area keeps the palette it had when it was
    // polished instead of following the view's: it is given the colour itself.
    view_->viewport()->setPalette(pal);
}

void DataGrid::setRowColor(RowColor rowColor)
{
    rowColor_ = std::move(rowColor);
    view_->viewport()->update();
}

void DataGrid::setStretchColumns(bool stretch)
{
    stretch_ = stretch;
    view_->setHorizontalScrollBarPolicy(stretch ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    applyColumns();
}

int DataGrid::rowCount() const
{
    return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0;
}

QString DataGrid::cellText(int row, int column) const
{
    if (!dataset_ || column < 0 || column >= columns_.size())
        return {};
    const GridColumn& col = columns_[column];
    return DisplayFormat::value(dataset_->valueAt(row, col.field), col.displayFormat);
}

QString DataGrid::footerText(int column) const
{
    return footerTexts_.value(column);
}

bool DataGrid::hasFooter() const
{
    for (const GridColumn& c : columns_)
        if (c.footer != GridColumn::NoFooter)
            return true;
    return false;
}

int DataGrid::columnWidth(int column) const
{
    return view_->columnWidth(column);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The rows' area is what the stretched columns fill; it settles after the
    // grid's own resize (and changes when a scroll bar comes or goes).
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        stretch();
    return QWidget::eventFilter(watched, event);
}

void DataGrid::onReset()
{
    if (writingRow_ >= 0 && model_->rowCount() == rowCount()) {
        // Our own cell edit was posted: only that row changed, and the open
        // editor must not be torn down by a model reset.
        model_->rowChanged(writingRow_);
        recomputeFooter();
        return;
    }
    if (defaultColumns_) {
        const QStringList fields = dataset_ && dataset_->isOpen() ? dataset_->fieldNames() : QStringList();
        bool same = fields.size() == columns_.size();
        for (int c = 0; same && c < fields.size(); ++c)
            same = columns_[c].field == fields[c];
        if (!same) {
            columns_.clear();
            for (const QString& f : fields)
                columns_.push_back({.field = f, .caption = f});
        }
    }
    model_->reload();
    applyColumns();
    recomputeFooter();
}

void DataGrid::applyColumns()
{
    for (int c = 0; c < columns_.size(); ++c) {
        view_->setColumnHidden(c, !columns_[c].visible);
        view_->setColumnWidth(c, columns_[c].width);
    }
    bool editable = false;
    for (const GridColumn& c : columns_)
        editable = editable || c.editable;
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    footer_->setVisible(hasFooter());
    stretch();
}

void DataGrid::stretch()
{
    if (!stretch_)
        return;
    // Widths keep the proportions of the column list, not of the last stretch.
    int total = 0;
    for (const GridColumn& c : columns_)
        total += c.visible ? c.width : 0;
    const int available = view_->viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    int used = 0;
    int lastVisible = -1;
    for (int c = 0; c < columns_.size(); ++c) {
        if (!columns_[c].visible)
            continue;
        const int w = columns_[c].width * available / total;
        view_->setColumnWidth(c, w);
        used += w;
        lastVisible = c;
    }
    if (lastVisible >= 0) // the rounding remainder goes to the last column
        view_->setColumnWidth(lastVisible, view_->columnWidth(lastVisible) + available - used);
}

void DataGrid::recomputeFooter()
{
    footerTexts_.clear();
    const int rows = rowCount();
    for (const GridColumn& col : std::as_const(columns_)) {
        switch (col.footer) {
        case GridColumn::NoFooter:
            footerTexts_ << QString();
            break;
        case GridColumn::FixedText:
            footerTexts_ << col.footerText;
            break;
        case GridColumn::Sum: {
            double sum = 0;
            const int field = dataset_ ? dataset_->fieldIndex(col.field) : -1;
            for (int r = 0; field >= 0 && r < rows; ++r) {
                double v = 0;
                if (DisplayFormat::isNumber(dataset_->valueAt(r, field), &v))
                    sum += v;
            }
            footerTexts_ << DisplayFormat::number(sum, col.footerText.isEmpty() ? col.displayFormat
                                                                                 : col.footerText);
            break;
        }
        }
    }
    footer_->update();
}

void DataGrid::onCurrentChanged(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    if (row < 0 || row >= model_->rowCount()) {
        selection->clear();
    } else {
        int first = 0;
        while (first < columns_.size() && !columns_[first].visible)
            ++first;
        const QModelIndex current = view_->currentIndex();
        // Staying on the row keeps the current cell, and with it an open editor.
        const QModelIndex index = current.isValid() && current.row() == row
                                      ? current
                                      : model_->index(row, std::min(first, model_->columnCount() - 1));
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(index);
    }
    syncing_ = false;
}

bool DataGrid::writeCell(int row, int column, const QVariant& value)
{
    if (!dataset_ || column < 0 || column >= columns_.size() || !columns_[column].editable)
        return false;
    const QString field = columns_[column].field;
    // Typed text goes back as a number into a number field; text that is no
    // number is refused there, and the cell keeps its value.
    QVariant typed = value;
    const QVariant old = dataset_->valueAt(row, field);
    const QString decl = dataset_->fieldDeclType(field).toLower();
    const bool numeric = (old.isValid() && !old.isNull()) ? old.typeId() != QMetaType::QString && DisplayFormat::isNumber(old)
                                                          : decl.contains(QLatin1String("int")) || decl.contains(QLatin1String("float"))
                                                                || decl.contains(QLatin1String("money")) || decl.contains(QLatin1String("decimal"))
                                                                || decl.contains(QLatin1String("numeric")) || decl.contains(QLatin1String("real"));
    if (numeric) {
        const QString text = value.toString().trimmed();
        double n = 0;
        if (text.isEmpty())
            typed = QVariant();
        else if (DisplayFormat::isNumber(text, &n))
            typed = n;
        else {
            emit editRefused(row, column, text);
            return false;
        }
    }
    writingRow_ = row;
    try {
        dataset_->setRecNo(row);
        dataset_->edit();
        dataset_->setValue(field, typed);
        dataset_->post();
        writingRow_ = -1;
        return true;
    } catch (const DbError& e) {
        writingRow_ = -1;
        dataset_->cancel();
        Messages::databaseError(e);
        return false;
    }
}
