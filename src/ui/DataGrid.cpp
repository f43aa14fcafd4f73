#include "DataGrid.h"

#include "GridExport.h"
#include "Messages.h"
#include "Preferences.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QEvent>
#include <QHelpEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

// The footer row under the rows: one cell per shown column, lined up with
// the header sections and scrolled with them.
class GridFooter : public QWidget {
public:
    static constexpr int kFooterPadding = 3;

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
        for (int c = 0; c < grid_.columns().size(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell);
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(kFooterPadding, 0, -kFooterPadding, 0),
                       int(grid_.columnAlignment(c) | Qt::AlignVCenter), grid_.footerText(c));
        }
    }

private:
    DataGrid& grid_;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    view_ = new QTableView(this);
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
    // A text too long for its column ends in "…"; its tooltip is the whole text.
    view_->setTextElideMode(Qt::ElideRight);
    view_->setTabKeyNavigation(false);
    view_->horizontalHeader()->setSectionsClickable(true);
    setFocusProxy(view_);
    GridExport::installActions(*this);

    view_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);

    footer_ = new GridFooter(*this);
    footer_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);

    // The view resizes its sections as the rows are read again: those are no
    // widths the pharmacist chose. The view has reset before the grid hears of it.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        layingOutBeforeReset_ = layingOut_;
        layingOut_ = true;
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        layingOut_ = layingOutBeforeReset_;
        onReset();
    });
    // Appended rows, or a cell the pharmacist edited, may hold a wider value.
    auto remeasure = [this] {
        measureColumns();
        layoutColumns();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, remeasure);
    // Rows that join or leave above the rows shown (a queue followed between
    // reads) leave the pharmacist's place where it was.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { rememberPlace(first, last, false); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { rememberPlace(first, last, true); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DataGrid::restorePlace);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::restorePlace);
    connect(model_, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(model_, &GridModel::editRefused, this, &DataGrid::editRefused);

    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !dataset() || !current.isValid())
                    return;
                syncing_ = true;
                try {
                    dataset()->setRecNo(current.row());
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
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!layingOut_)
            rememberWidth(column, width);
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortByTitle);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
}

DataGrid::~DataGrid()
{
    // The view and the footer read the model: remove them before it.
    if (dataset())
        disconnect(dataset(), nullptr, this, nullptr);
    // The view's parts leave their filter first: the filter asks the view,
    // which is no longer whole while they are deleted.
    view_->viewport()->removeEventFilter(this);
    view_->horizontalHeader()->viewport()->removeEventFilter(this);
    delete footer_;
    delete view_;
}

// The row at the top stays at the top; when it leaves, the row after the
// ones leaving takes its place.
void DataGrid::rememberPlace(int first, int last, bool removing)
{
    const int top = view_->rowAt(0);
    place_ = QPersistentModelIndex();
    if (top < 0 || first > top)
        return;
    place_ = model_->index(removing && top <= last ? last + 1 : top, 0);
}

void DataGrid::restorePlace()
{
    if (!place_.isValid())
        return;
    const int row = place_.row();
    place_ = QPersistentModelIndex();
    view_->doItemsLayout();
    QScrollBar* bar = view_->verticalScrollBar();
    if (view_->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        bar->setValue(row);
    else
        bar->setValue(bar->value() + view_->rowViewportPosition(row));
}

void DataGrid::setDataset(Dataset* dataset)
{
    if (this->dataset())
        disconnect(this->dataset(), nullptr, this, nullptr);
    model_->setDataset(dataset);
    if (dataset)
        connect(dataset, &Dataset::currentChanged, this, &DataGrid::onCurrentChanged);
    onCurrentChanged(dataset ? dataset->recNo() : -1);
}

void DataGrid::setColumns(const QVector<GridColumn>& columns)
{
    model_->setColumns(columns);
    onCurrentChanged(dataset() ? dataset()->recNo() : -1);
}

void DataGrid::setFooterText(const QString& field, const QString& text)
{
    model_->setFooterText(field, text);
    measureColumns();
    layoutColumns();
}

int DataGrid::columnIndex(const QString& field) const
{
    return model_->columnIndex(field);
}

void DataGrid::setColumnVisible(const QString& field, bool visible)
{
    const int c = columnIndex(field);
    if (c < 0)
        return;
    model_->setColumnVisible(c, visible);
    {
        const QScopedValueRollback guard(layingOut_, true);
        view_->setColumnHidden(c, !visible);
    }
    measureColumns();
    layoutColumns();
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
    model_->setRowColor(std::move(rowColor));
}

void DataGrid::setStretchColumns(bool stretch)
{
    stretch_ = stretch;
    layoutColumns();
}

void DataGrid::setSeveralRowsChosen(bool on)
{
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::setTitleSorting(bool on)
{
    titleSorting_ = on;
    view_->horizontalHeader()->setSortIndicatorShown(false);
}

int DataGrid::rowCount() const
{
    model_->readAll();
    return model_->rowCount();
}

QString DataGrid::cellText(int row, int column) const
{
    return model_->cellText(row, column);
}

QString DataGrid::footerText(int column) const
{
    return model_->footerText(column);
}

bool DataGrid::hasFooter() const
{
    return model_->hasFooter();
}

int DataGrid::columnWidth(int column) const
{
    return view_->columnWidth(column);
}

Qt::Alignment DataGrid::columnAlignment(int column) const
{
    return model_->alignment(column);
}

QString DataGrid::preferenceKey() const
{
    QStringList names;
    for (const QObject* o = this; o; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(o->objectName());
    return objectName().isEmpty() ? QString() : names.join(QLatin1Char('/'));
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The rows' area is what the columns are laid out in; it settles after
    // the grid's own resize (and changes when a scroll bar comes or goes).
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    if (event->type() == QEvent::ToolTip
        && (watched == view_->viewport() || watched == view_->horizontalHeader()->viewport())) {
        showToolTip(*static_cast<QHelpEvent*>(event), watched == view_->viewport());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool DataGrid::isCut(int row, int column) const
{
    if (column < 0 || column >= columns().size() || view_->isColumnHidden(column))
        return false;
    if (row < 0)
        return heading_.value(column) > view_->columnWidth(column);
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.font = view_->font();
    const QModelIndex index = model_->index(row, column);
    return index.isValid()
           && view_->itemDelegateForIndex(index)->sizeHint(option, index).width() > view_->columnWidth(column);
}

// Over a cell or a heading cut short, its whole text; anywhere else the
// grid's own tooltip, if it has one.
void DataGrid::showToolTip(const QHelpEvent& help, bool overCells)
{
    QHeaderView* header = view_->horizontalHeader();
    const QModelIndex cell = overCells ? view_->indexAt(help.pos()) : QModelIndex();
    const int column = overCells ? cell.column() : header->logicalIndexAt(help.pos());
    const int row = overCells ? cell.row() : -1;
    if (column >= 0 && (!overCells || cell.isValid()) && isCut(row, column)) {
        const QString text = overCells ? cellText(row, column) : columns()[column].caption;
        const QRect area = overCells ? view_->visualRect(cell)
                                     : QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                             header->height());
        QToolTip::showText(help.globalPos(), text, overCells ? view_->viewport() : header->viewport(), area);
    } else if (!toolTip().isEmpty()) {
        QToolTip::showText(help.globalPos(), toolTip(), this);
    } else {
        QToolTip::hideText();
    }
}

void DataGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // By the first show the grid sits in its window, and its key is whole.
    if (!widthsLoaded_) {
        widthsLoaded_ = true;
        loadRememberedWidths();
    }
}

// The rows were read again (or the column list changed).
void DataGrid::onReset()
{
    if (!sorting_) { // a reopen shows the statement's order
        sortedColumn_ = -1;
        view_->horizontalHeader()->setSortIndicatorShown(false);
    }
    measureColumns();
    applyColumns();
}

void DataGrid::applyColumns()
{
    const QVector<GridColumn>& columns = this->columns();
    {
        const QScopedValueRollback guard(layingOut_, true);
        for (int c = 0; c < columns.size(); ++c)
            view_->setColumnHidden(c, !columns[c].visible);
    }
    bool editable = false;
    for (const GridColumn& c : columns)
        editable = editable || c.editable;
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    // Tab walks the cells only where there is something to type.
    view_->setTabKeyNavigation(editable);
    footer_->setVisible(hasFooter());
    layoutColumns();
}

// The width of each shown column's widest value as the cells and the footer
// draw it, and of its caption: only the texts the model names as the widest
// are measured.
void DataGrid::measureColumns()
{
    const QVector<GridColumn>& columns = this->columns();
    widest_.fill(0, columns.size());
    heading_.fill(0, columns.size());
    // The headings read whole before any row is read, and over no rows.
    const QFontMetrics captions(view_->horizontalHeader()->font());
    const int captionPadding = 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view_) + 4;
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].visible)
            heading_[c] = captions.horizontalAdvance(columns[c].caption) + captionPadding;
    if (!dataset() || !dataset()->isOpen())
        return;
    const QFontMetrics cells(view_->font());
    QFont bold = footer_->font();
    bold.setBold(true);
    const QFontMetrics footerMetrics(bold);
    // The item delegate's text margins on both sides, and the grid line.
    const int cellPadding = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
    for (int c = 0; c < columns.size(); ++c) {
        if (!columns[c].visible || !dataset()->hasField(columns[c].field))
            continue;
        int width = 0;
        for (const QString& text : model_->widestTexts(c))
            width = std::max(width, cells.horizontalAdvance(text) + cellPadding);
        const QString foot = footerText(c);
        if (!foot.isEmpty())
            width = std::max(width, footerMetrics.horizontalAdvance(foot) + 2 * GridFooter::kFooterPadding + 2);
        widest_[c] = width;
    }
}

void DataGrid::layoutColumns()
{
    if (layingOut_)
        return;
    const QScopedValueRollback guard(layingOut_, true);
    const QVector<GridColumn>& columns = this->columns();
    QVector<ColumnWidths::Column> measured;
    for (int c = 0; c < columns.size(); ++c)
        measured.push_back({.field = columns[c].field,
                            .width = columns[c].width,
                            .visible = columns[c].visible,
                            .whole = model_->content(c) != GridModel::Content::Text,
                            .widest = widest_.value(c),
                            .heading = heading_.value(c)});
    const int available = isVisible() ? view_->viewport()->width() : 0;
    const int floor = view_->fontMetrics().horizontalAdvance(QStringLiteral("药品")) + 8;
    const QVector<int> widths = widths_.layout(measured, available, stretch_, floor);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].visible)
            view_->setColumnWidth(c, widths[c]);
    footer_->update();
}

void DataGrid::rememberWidth(int column, int width)
{
    if (column < 0 || column >= columns().size() || width <= 0 || view_->isColumnHidden(column))
        return;
    widths_.drag(columns()[column].field, width);
    const QString key = preferenceKey();
    if (!key.isEmpty())
        Preferences::setValue(QStringLiteral("grids/") + key, widths_.dragged());
}

void DataGrid::loadRememberedWidths()
{
    const QString key = preferenceKey();
    if (key.isEmpty())
        return;
    const QVariantMap widths = Preferences::value(QStringLiteral("grids/") + key).toMap();
    widths_.restore(widths);
    if (!widths.isEmpty())
        layoutColumns();
}

// The chosen row stays chosen: after the sort it is found again by its values.
void DataGrid::sortByTitle(int column)
{
    Dataset* rows = dataset();
    if (!titleSorting_ || !rows || !rows->isOpen() || rows->isEditing() || column < 0 || column >= columns().size()
        || !rows->hasField(columns()[column].field))
        return;
    QHeaderView* header = view_->horizontalHeader();
    const bool ascending = !(sortedColumn_ == column && sortedAscending_);
    QList<QPair<QString, QVariant>> chosen;
    if (rows->recNo() >= 0)
        for (const QString& field : rows->fieldNames())
            chosen.append({field, rows->value(field)});
    const QScopedValueRollback guard(sorting_, true);
    try {
        rows->sortBy(columns()[column].field, ascending);
        if (!chosen.isEmpty())
            rows->locate(chosen);
    } catch (const DbError& e) {
        Messages::databaseError(e); // the move to the chosen row re-ran a detail
    }
    sortedColumn_ = column;
    sortedAscending_ = ascending;
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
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
        const QVector<GridColumn>& columns = this->columns();
        int first = 0;
        while (first < columns.size() && !columns[first].visible)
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
