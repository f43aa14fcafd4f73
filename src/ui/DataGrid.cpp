#include "DataGrid.h"

#include "DisplayFormat.h"
#include "GridExport.h"
#include "Messages.h"
#include "Preferences.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(gridLog, "qinglan.grid")

constexpr int kTextSamples = 48; // texts of the longest lengths measured per column

// A value read character by character: a date or time, or a short text of
// Latin letters, digits and signs (serial numbers, codes, date-times).
bool isCodeValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime:
        return true;
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.size() > 32)
            return false;
        for (QChar c : s)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return false;
        return true;
    }
    default:
        return DisplayFormat::isNumericType(v);
    }
}

} // namespace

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

    // Painting asks for every shown cell: nothing may escape from here, a
    // row colour that cannot be read leaves the row in the grid's colour.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!grid_.dataset_ || !index.isValid())
            return {};
        try {
            switch (role) {
            case Qt::DisplayRole:
                return grid_.cellText(index.row(), index.column());
            case Qt::EditRole:
                return DisplayFormat::value(grid_.fieldValue(index.row(), index.column()));
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(grid_.columnAlignment(index.column()) | Qt::AlignVCenter);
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
        } catch (const DbError& e) {
            if (!warned_)
                qCWarning(gridLog) << grid_.objectName() << e.message();
            warned_ = true;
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
    mutable bool warned_ = false; // a failing row colour is logged once
};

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
        for (int c = 0; c < grid_.columns_.size(); ++c) {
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
    view_->setTabKeyNavigation(false);
    view_->horizontalHeader()->setSectionsClickable(true);
    setFocusProxy(view_);
    GridExport::installActions(*this);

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
    missingFields_.clear();
    if (dataset_) {
        connect(dataset_, &Dataset::reset, this, &DataGrid::onReset);
        connect(dataset_, &Dataset::currentChanged, this, &DataGrid::onCurrentChanged);
        // Rows read in steps join the grid without moving its selection.
        connect(dataset_, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) {
            appendFrom_ = first;
            model_->beginAppend(first, last);
        });
        connect(dataset_, &Dataset::rowsAppended, this, [this] {
            model_->endAppend();
            recomputeFooter();
            // A later row may hold a wider figure than any before it.
            measureColumns(appendFrom_);
            layoutColumns();
        });
        // A screen may drop its dataset before the grid: show nothing then.
        connect(dataset_, &QObject::destroyed, this, [this] {
            const QScopedValueRollback guard(layingOut_, true);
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
    missingFields_.clear();
    for (GridColumn& c : columns_)
        if (c.caption.isEmpty())
            c.caption = c.field;
    onReset();
    onCurrentChanged(dataset_ ? dataset_->recNo() : -1);
}

void DataGrid::setFooterText(const QString& field, const QString& text)
{
    const int c = columnIndex(field);
    if (c < 0 || columns_[c].footer != GridColumn::FixedText)
        return;
    columns_[c].footerText = text;
    recomputeFooter();
    measureColumns(rowCount()); // the rows are measured already
    layoutColumns();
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
    {
        const QScopedValueRollback guard(layingOut_, true);
        view_->setColumnHidden(c, !visible);
    }
    measureColumns();
    layoutColumns();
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
    layoutColumns();
}

void DataGrid::setTitleSorting(bool on)
{
    titleSorting_ = on;
    view_->horizontalHeader()->setSortIndicatorShown(false);
}

int DataGrid::rowCount() const
{
    return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0;
}

QString DataGrid::cellText(int row, int column) const
{
    if (!dataset_ || column < 0 || column >= columns_.size())
        return {};
    return DisplayFormat::value(fieldValue(row, column), columns_[column].displayFormat);
}

// A column whose field the dataset lacks shows empty cells; the log says so
// once.
QVariant DataGrid::fieldValue(int row, int column) const
{
    const GridColumn& col = columns_[column];
    if (!dataset_->hasField(col.field)) {
        if (dataset_->isOpen() && !missingFields_.contains(col.field)) {
            missingFields_.insert(col.field);
            qCWarning(gridLog).noquote() << QStringLiteral("grid %1: its dataset has no field %2")
                                                .arg(objectName(), col.field);
        }
        return {};
    }
    return dataset_->valueAt(row, col.field);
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

Qt::Alignment DataGrid::columnAlignment(int column) const
{
    if (column < 0 || column >= columns_.size())
        return Qt::AlignLeft;
    if (column < content_.size() && content_[column] == Content::Figure)
        return Qt::AlignRight;
    return columns_[column].alignment & Qt::AlignHorizontal_Mask;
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
    return QWidget::eventFilter(watched, event);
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

void DataGrid::onReset()
{
    if (writingRow_ >= 0 && model_->rowCount() == rowCount()) {
        // Our own cell edit was posted: only that row changed, and the open
        // editor must not be torn down by a model reset.
        model_->rowChanged(writingRow_);
        recomputeFooter();
        measureColumns();
        layoutColumns();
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
    if (!sorting_) { // a reopen shows the statement's order
        sortedColumn_ = -1;
        view_->horizontalHeader()->setSortIndicatorShown(false);
    }
    {
        // The header's new sections are no widths the pharmacist chose.
        const QScopedValueRollback guard(layingOut_, true);
        model_->reload();
    }
    recomputeFooter();
    measureColumns();
    applyColumns();
}

void DataGrid::applyColumns()
{
    {
        const QScopedValueRollback guard(layingOut_, true);
        for (int c = 0; c < columns_.size(); ++c)
            view_->setColumnHidden(c, !columns_[c].visible);
    }
    bool editable = false;
    for (const GridColumn& c : columns_)
        editable = editable || c.editable;
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    // Tab walks the cells only where there is something to type.
    view_->setTabKeyNavigation(editable);
    footer_->setVisible(hasFooter());
    layoutColumns();
}

// What each shown column holds and the width of its widest value as the
// cells and the footer draw it, and of its caption. Only the values that can
// be the widest are formatted and measured: the largest and the smallest
// number, the longest texts, one date of each kind; a large list is read
// once, not formatted row by row.
void DataGrid::measureColumns(int fromRow)
{
    if (fromRow == 0 || measured_.size() != columns_.size()) {
        fromRow = 0;
        measured_.fill({}, columns_.size());
    }
    content_.fill(Content::Text, columns_.size());
    needed_.fill(0, columns_.size());
    preferred_.fill(0, columns_.size());
    if (!dataset_ || !dataset_->isOpen())
        return;
    const int rows = rowCount();
    const QFontMetrics cells(view_->font());
    const QFontMetrics captions(view_->horizontalHeader()->font());
    QFont bold = footer_->font();
    bold.setBold(true);
    const QFontMetrics footerMetrics(bold);
    // The item delegate's text margins on both sides, and the grid line.
    const int cellPadding = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
    const int captionPadding = 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view_) + 4;
    for (int c = 0; c < columns_.size(); ++c) {
        const GridColumn& col = columns_[c];
        const int field = dataset_->fieldIndex(col.field);
        if (!col.visible || field < 0)
            continue;
        // Rows read before (fromRow > 0) are already measured: only the new
        // ones can make the column wider or change what it holds.
        ColumnMeasure& m = measured_[c];
        bool figure = m.figure;
        bool code = m.code;
        bool any = m.any;
        QVariant largest, smallest;
        QVector<QVariant> candidates; // dates and unformatted fractions
        QStringList texts;
        int longest = 0;
        QVariant widestFraction;
        int fractionDigits = 0;
        QSet<int> dateKinds;
        for (int r = fromRow; r < rows; ++r) {
            const QVariant v = dataset_->valueAt(r, field);
            if (v.isNull() || !v.isValid())
                continue;
            const bool number = DisplayFormat::isNumericType(v);
            if (number) {
                if (!largest.isValid() || QVariant::compare(v, largest) == QPartialOrdering::Greater)
                    largest = v;
                if (!smallest.isValid() || QVariant::compare(v, smallest) == QPartialOrdering::Less)
                    smallest = v;
                // Without a format a fraction shows all its digits: the most digits are the widest.
                if (col.displayFormat.isEmpty() && v.typeId() == QMetaType::Double
                    && v.toDouble() != std::floor(v.toDouble())) {
                    const int digits = static_cast<int>(QString::number(v.toDouble(), 'g', 15).size());
                    if (digits > fractionDigits) {
                        fractionDigits = digits;
                        widestFraction = v;
                    }
                }
            } else if (v.typeId() == QMetaType::QString) {
                const int size = static_cast<int>(v.toString().size());
                if (size == 0)
                    continue;
                if (size > longest + 2) // the shorter ones can no longer be the widest
                    texts.erase(std::remove_if(texts.begin(), texts.end(),
                                               [size](const QString& t) { return t.size() + 2 < size; }),
                                texts.end());
                // A few texts of the longest lengths stand for all: a long list
                // of serial numbers of one length is not measured one by one.
                if (size + 2 >= longest && (texts.size() < kTextSamples || size > longest))
                    texts << v.toString();
                longest = std::max(longest, size);
            } else if (!dateKinds.contains(v.typeId())) {
                dateKinds.insert(v.typeId());
                candidates << v;
            }
            any = true;
            figure = figure && number;
            code = code && isCodeValue(v);
        }
        if (!col.displayFormat.isEmpty() || (any && figure))
            content_[c] = Content::Figure;
        else if (any && code)
            content_[c] = Content::Code;
        candidates << largest << smallest << widestFraction;
        for (const QString& t : std::as_const(texts))
            if (t.size() + 2 >= longest)
                candidates << t;
        int width = m.width;
        for (const QVariant& v : std::as_const(candidates))
            if (v.isValid())
                width = std::max(width, cells.horizontalAdvance(DisplayFormat::value(v, col.displayFormat)) + cellPadding);
        m = {.any = any, .figure = figure, .code = code, .width = width};
        const QString foot = footerText(c);
        if (!foot.isEmpty())
            width = std::max(width, footerMetrics.horizontalAdvance(foot) + 2 * GridFooter::kFooterPadding + 2);
        needed_[c] = width;
        preferred_[c] = std::max(width, captions.horizontalAdvance(col.caption) + captionPadding);
    }
}

// Widths: the column list's, or the one the pharmacist dragged; a stretched
// grid spreads the free columns over its width in proportion. Figures and
// codes then get the width of their widest value. With room to spare the
// free columns of a grid that is not stretched grow towards their widest
// value; short of room the free text columns give it up, each down to two
// characters; what still does not fit scrolls.
void DataGrid::layoutColumns()
{
    if (layingOut_)
        return;
    const QScopedValueRollback guard(layingOut_, true);
    const int count = static_cast<int>(columns_.size());
    const int available = isVisible() ? view_->viewport()->width() : 0;
    QVector<int> widths(count, 0);
    QVector<bool> free(count, false);
    int pinnedTotal = 0;
    int freeTotal = 0;
    for (int c = 0; c < count; ++c) {
        if (!columns_[c].visible)
            continue;
        const auto dragged = dragged_.constFind(columns_[c].field.toLower());
        free[c] = dragged == dragged_.cend();
        widths[c] = free[c] ? columns_[c].width : *dragged;
        (free[c] ? freeTotal : pinnedTotal) += widths[c];
    }
    if (stretch_ && available > 0 && freeTotal > 0) {
        const int room = std::max(0, available - pinnedTotal);
        for (int c = 0; c < count; ++c)
            if (free[c])
                widths[c] = static_cast<int>(qint64(widths[c]) * room / freeTotal);
    }
    for (int c = 0; c < count; ++c)
        if (c < needed_.size() && content_[c] != Content::Text)
            widths[c] = std::max(widths[c], needed_[c]);
    int total = 0;
    for (int w : std::as_const(widths))
        total += w;
    // Room to spare: the free columns grow towards their widest value and
    // their caption, in proportion to what each lacks.
    if (!stretch_ && available > total && preferred_.size() == count) {
        int lacking = 0;
        for (int c = 0; c < count; ++c)
            if (free[c])
                lacking += std::max(0, preferred_[c] - widths[c]);
        const int grow = std::min(available - total, lacking);
        for (int c = 0; c < count && lacking > 0; ++c)
            if (free[c] && preferred_[c] > widths[c]) {
                const int g = static_cast<int>(qint64(preferred_[c] - widths[c]) * grow / lacking);
                widths[c] += g;
                total += g;
            }
    }
    if (available > 0 && total > available) {
        const int floor = view_->fontMetrics().horizontalAdvance(QStringLiteral("药品")) + 8;
        QVector<int> slack(count, 0);
        int slackTotal = 0;
        for (int c = 0; c < count; ++c)
            if (free[c] && (c >= content_.size() || content_[c] == Content::Text)) {
                slack[c] = std::max(0, widths[c] - floor);
                slackTotal += slack[c];
            }
        const int give = std::min(total - available, slackTotal);
        int given = 0;
        for (int c = 0; c < count && slackTotal > 0; ++c) {
            const int g = static_cast<int>(qint64(slack[c]) * give / slackTotal);
            widths[c] -= g;
            given += g;
        }
        for (int c = count - 1; c >= 0 && given < give; --c) // the rounding remainder
            if (slack[c] > 0 && widths[c] > floor) {
                const int g = std::min(give - given, widths[c] - floor);
                widths[c] -= g;
                given += g;
            }
        total -= given;
    }
    if (stretch_ && available > total) { // the rounding remainder goes to the last column
        for (int c = count - 1; c >= 0; --c)
            if (columns_[c].visible) {
                widths[c] += available - total;
                break;
            }
    }
    for (int c = 0; c < count; ++c)
        if (columns_[c].visible)
            view_->setColumnWidth(c, widths[c]);
    footer_->update();
}

void DataGrid::rememberWidth(int column, int width)
{
    if (column < 0 || column >= columns_.size() || width <= 0 || view_->isColumnHidden(column))
        return;
    dragged_.insert(columns_[column].field.toLower(), width);
    const QString key = preferenceKey();
    if (key.isEmpty())
        return;
    QVariantMap widths;
    for (auto it = dragged_.cbegin(); it != dragged_.cend(); ++it)
        widths.insert(it.key(), it.value());
    Preferences::setValue(QStringLiteral("grids/") + key, widths);
}

void DataGrid::loadRememberedWidths()
{
    const QString key = preferenceKey();
    if (key.isEmpty())
        return;
    const QVariantMap widths = Preferences::value(QStringLiteral("grids/") + key).toMap();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (it.value().toInt() > 0)
            dragged_.insert(it.key(), it.value().toInt());
    if (!widths.isEmpty())
        layoutColumns();
}

// The chosen row stays chosen: after the sort it is found again by its values.
void DataGrid::sortByTitle(int column)
{
    if (!titleSorting_ || !dataset_ || !dataset_->isOpen() || dataset_->isEditing() || column < 0
        || column >= columns_.size() || !dataset_->hasField(columns_[column].field))
        return;
    QHeaderView* header = view_->horizontalHeader();
    const bool ascending = !(sortedColumn_ == column && sortedAscending_);
    QList<QPair<QString, QVariant>> chosen;
    if (dataset_->recNo() >= 0)
        for (const QString& field : dataset_->fieldNames())
            chosen.append({field, dataset_->value(field)});
    const QScopedValueRollback guard(sorting_, true);
    try {
        dataset_->sortBy(columns_[column].field, ascending);
        if (!chosen.isEmpty())
            dataset_->locate(chosen);
    } catch (const DbError& e) {
        Messages::databaseError(e); // the move to the chosen row re-ran a detail
    }
    sortedColumn_ = column;
    sortedAscending_ = ascending;
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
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
    // number, or a number outside the column's range, is refused there, and
    // the cell keeps its value.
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
        else if (DisplayFormat::isNumber(text, &n) && n >= columns_[column].minimum && n <= columns_[column].maximum)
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
