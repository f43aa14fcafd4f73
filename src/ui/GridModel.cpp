#include "GridModel.h"

#include "DisplayFormat.h"
#include "Messages.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(gridLog, "qinglan.grid")

constexpr int kTextSamples = 48; // texts of the longest lengths kept per column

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

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setDataset(Dataset* dataset)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    missingFields_.clear();
    if (dataset_) {
        connect(dataset_, &Dataset::reset, this, &GridModel::onReset);
        // Rows read in steps join without a reset, so a view keeps its selection.
        // Rows read while the model has not yet heard of a reset (another
        // listener of the reset read them) come with that reset.
        connect(dataset_, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) {
            if (resetting_ || first != shownRows_)
                return;
            appendFrom_ = first;
            appendTo_ = last;
            beginInsertRows({}, first, last);
        });
        connect(dataset_, &Dataset::rowsAppended, this, [this] {
            if (appendFrom_ < 0)
                return;
            shownRows_ = appendTo_ + 1;
            recomputeFooter();
            scanRows(appendFrom_);
            appendFrom_ = appendTo_ = -1;
            endInsertRows();
        });
        // Rows that joined or left a list followed between reads: the rows
        // around them stay, and so do the view's selection and place.
        connect(dataset_, &Dataset::rowsAboutToBeInserted, this,
                [this](int first, int last) { beginInsertRows({}, first, last); });
        connect(dataset_, &Dataset::rowsInserted, this, [this](int first, int last) {
            shownRows_ += last - first + 1;
            recomputeFooter();
            scanRows(first, last + 1);
            endInsertRows();
        });
        connect(dataset_, &Dataset::rowsAboutToBeRemoved, this,
                [this](int first, int last) { beginRemoveRows({}, first, last); });
        connect(dataset_, &Dataset::rowsRemoved, this, [this](int first, int last) {
            shownRows_ -= last - first + 1;
            recomputeFooter();
            endRemoveRows();
        });
        // A screen may drop its dataset before its grid: show nothing then.
        connect(dataset_, &QObject::destroyed, this, [this] {
            beginResetModel();
            shownRows_ = 0;
            recomputeFooter();
            scanRows(0);
            endResetModel();
        });
    }
    onReset();
}

void GridModel::setColumns(const QVector<GridColumn>& columns)
{
    beginResetModel();
    defaultColumns_ = columns.isEmpty();
    columns_ = columns;
    missingFields_.clear();
    for (GridColumn& c : columns_)
        if (c.caption.isEmpty())
            c.caption = c.field;
    defaultColumns();
    readForSums();
    recomputeFooter();
    scanRows(0);
    endResetModel();
}

void GridModel::onReset()
{
    if (writingRow_ >= 0) {
        // Our own cell edit was posted: only that row changed, and an open
        // editor must not be torn down by a reset.
        recomputeFooter();
        scanRows(0);
        if (writingRow_ < rowCount())
            emit dataChanged(index(writingRow_, 0), index(writingRow_, columnCount() - 1));
        return;
    }
    beginResetModel();
    defaultColumns();
    readForSums();
    recomputeFooter();
    scanRows(0);
    endResetModel();
}

void GridModel::readAll()
{
    if (!dataset_ || !dataset_->isOpen())
        return;
    try {
        dataset_->fetchAll();
    } catch (const DbError& e) {
        Messages::databaseError(e); // what was read is what there is to print
    }
}

// Inside a model reset: a sum under the rows is of every row, so a column
// list with a sum reads the rest before the rows are counted.
void GridModel::readForSums()
{
    const bool open = dataset_ && dataset_->isOpen();
    const bool sums = std::any_of(columns_.cbegin(), columns_.cend(),
                                  [](const GridColumn& c) { return c.footer == GridColumn::Sum; });
    if (open && sums) {
        const QScopedValueRollback guard(resetting_, true);
        try {
            dataset_->fetchAll();
        } catch (const DbError& e) {
            Messages::databaseError(e); // the rows read are shown
        }
    }
    shownRows_ = open ? dataset_->rowsRead() : 0;
}

void GridModel::defaultColumns()
{
    if (!defaultColumns_)
        return;
    const QStringList fields = dataset_ && dataset_->isOpen() ? dataset_->fieldNames() : QStringList();
    bool same = fields.size() == columns_.size();
    for (int c = 0; same && c < fields.size(); ++c)
        same = columns_[c].field == fields[c];
    if (same)
        return;
    columns_.clear();
    for (const QString& f : fields)
        columns_.push_back({.field = f, .caption = f});
}

int GridModel::columnIndex(const QString& field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GridModel::setColumnVisible(int column, bool visible)
{
    if (column >= 0 && column < columns_.size())
        columns_[column].visible = visible;
}

void GridModel::setFooterText(const QString& field, const QString& text)
{
    const int c = columnIndex(field);
    if (c < 0 || columns_[c].footer != GridColumn::FixedText)
        return;
    columns_[c].footerText = text;
    recomputeFooter();
}

void GridModel::setRowColor(RowColor rowColor)
{
    rowColor_ = std::move(rowColor);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !dataset_ ? 0 : shownRows_;
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataset_ && dataset_->isOpen() && dataset_->canFetchMore();
}

// The view asks as its last row comes into sight.
void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        dataset_->fetchMore();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Painting asks for every shown cell: nothing may escape from here, a row
// colour that cannot be read leaves the row in the grid's colour.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!dataset_ || !index.isValid())
        return {};
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: // the whole text, for a cell too narrow to show it
            return cellText(index.row(), index.column());
        case Qt::EditRole:
            return DisplayFormat::value(fieldValue(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(index.column()) | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (rowColor_) {
                const QColor c = rowColor_(index.row());
                if (c.isValid())
                    return c;
            }
            return {};
        default:
            return {};
        }
    } catch (const DbError& e) {
        if (!colourWarned_)
            qCWarning(gridLog) << gridName() << e.message();
        colourWarned_ = true;
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return columns_[section].caption;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && columns_[index.column()].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return writeCell(index.row(), index.column(), value);
}

QString GridModel::cellText(int row, int column) const
{
    if (!dataset_ || column < 0 || column >= columns_.size())
        return {};
    return DisplayFormat::value(fieldValue(row, column), columns_[column].displayFormat);
}

// A column whose field the dataset lacks shows empty cells; the log says so
// once.
QVariant GridModel::fieldValue(int row, int column) const
{
    const GridColumn& col = columns_[column];
    if (!dataset_->hasField(col.field)) {
        if (dataset_->isOpen() && !missingFields_.contains(col.field)) {
            missingFields_.insert(col.field);
            qCWarning(gridLog).noquote() << QStringLiteral("grid %1: its dataset has no field %2")
                                                .arg(gridName(), col.field);
        }
        return {};
    }
    return dataset_->valueAt(row, col.field);
}

QString GridModel::footerText(int column) const
{
    return footerTexts_.value(column);
}

bool GridModel::hasFooter() const
{
    for (const GridColumn& c : columns_)
        if (c.footer != GridColumn::NoFooter)
            return true;
    return false;
}

GridModel::Content GridModel::content(int column) const
{
    return content_.value(column, Content::Text);
}

Qt::Alignment GridModel::alignment(int column) const
{
    if (column < 0 || column >= columns_.size())
        return Qt::AlignLeft;
    if (content(column) == Content::Figure)
        return Qt::AlignRight;
    return columns_[column].alignment & Qt::AlignHorizontal_Mask;
}

QStringList GridModel::widestTexts(int column) const
{
    if (column < 0 || column >= scans_.size())
        return {};
    const Scan& s = scans_[column];
    QVector<QVariant> candidates = s.dates;
    candidates << s.largest << s.smallest << s.widestFraction;
    for (const QString& t : s.texts)
        if (t.size() + 2 >= s.longest)
            candidates << t;
    QStringList texts;
    for (const QVariant& v : std::as_const(candidates))
        if (v.isValid())
            texts << DisplayFormat::value(v, columns_[column].displayFormat);
    return texts;
}

// Rows outside `fromRow`..`toRow` (-1: the last) are looked at already: only
// the new ones can make a column wider or change what it holds. A row that
// left keeps its width: the columns do not jump under the pharmacist's eyes.
void GridModel::scanRows(int fromRow, int toRow)
{
    if ((fromRow == 0 && toRow < 0) || scans_.size() != columns_.size()) {
        fromRow = 0;
        toRow = -1;
        scans_.fill({}, columns_.size());
    }
    content_.fill(Content::Text, columns_.size());
    if (!dataset_ || !dataset_->isOpen())
        return;
    const int rows = toRow < 0 ? rowCount() : std::min(toRow, rowCount());
    for (int c = 0; c < columns_.size(); ++c) {
        const int field = dataset_->fieldIndex(columns_[c].field);
        if (field < 0)
            continue;
        const bool formatted = !columns_[c].displayFormat.isEmpty();
        Scan& s = scans_[c];
        QSet<int> dateKinds;
        for (const QVariant& d : std::as_const(s.dates))
            dateKinds.insert(d.typeId());
        for (int r = fromRow; r < rows; ++r) {
            const QVariant v = dataset_->valueAt(r, field);
            if (v.isNull() || !v.isValid())
                continue;
            const bool number = DisplayFormat::isNumericType(v);
            if (number) {
                if (!s.largest.isValid() || QVariant::compare(v, s.largest) == QPartialOrdering::Greater)
                    s.largest = v;
                if (!s.smallest.isValid() || QVariant::compare(v, s.smallest) == QPartialOrdering::Less)
                    s.smallest = v;
                if (!formatted && v.typeId() == QMetaType::Double && v.toDouble() != std::floor(v.toDouble())) {
                    const int digits = static_cast<int>(QString::number(v.toDouble(), 'g', 15).size());
                    if (digits > s.fractionDigits) {
                        s.fractionDigits = digits;
                        s.widestFraction = v;
                    }
                }
            } else if (v.typeId() == QMetaType::QString) {
                const int size = static_cast<int>(v.toString().size());
                if (size == 0)
                    continue;
                if (size > s.longest + 2) // the shorter ones can no longer be the widest
                    s.texts.erase(std::remove_if(s.texts.begin(), s.texts.end(),
                                                 [size](const QString& t) { return t.size() + 2 < size; }),
                                  s.texts.end());
                // A few texts of the longest lengths stand for all: a long list
                // of serial numbers of one length is not measured one by one.
                if (size + 2 >= s.longest && (s.texts.size() < kTextSamples || size > s.longest))
                    s.texts << v.toString();
                s.longest = std::max(s.longest, size);
            } else if (!dateKinds.contains(v.typeId())) {
                dateKinds.insert(v.typeId());
                s.dates << v;
            }
            s.any = true;
            s.figure = s.figure && number;
            s.code = s.code && isCodeValue(v);
        }
        if (formatted || (s.any && s.figure))
            content_[c] = Content::Figure;
        else if (s.any && s.code)
            content_[c] = Content::Code;
    }
}

void GridModel::recomputeFooter()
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
            footerTexts_ << DisplayFormat::number(sum, col.footerText.isEmpty() ? col.displayFormat : col.footerText);
            break;
        }
        }
    }
}

bool GridModel::writeCell(int row, int column, const QVariant& value)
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

// The grid the model serves, as the log names it.
QString GridModel::gridName() const
{
    return parent() ? parent()->objectName() : objectName();
}
