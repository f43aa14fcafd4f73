/*
 * Keeps the rows of one SQL statement and reads them in blocks. Parameters are written into the
 * text as literals. open reads the first kBlockRows through a Connection cursor, and fetchMore,
 * readTo and fetchAll append further blocks while that cursor is kept. Calculated columns follow
 * the statement's columns in every row, and the handler fills them after each read, insert or
 * post. Changes go through a buffer: edit or append switch the state, setValue marks columns, and
 * post writes one update or insert. Moving the cursor through setCurrent posts a pending edit
 * first, while open, close and remove cancel it.
 */
#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"
#include "Sql.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

namespace {

// An edit or delete found the row no longer as it was read: another
// workstation changed or removed it meanwhile, and nothing was written.
const QString kChangedElsewhere = QStringLiteral("该记录已被其他工作站修改或删除，本次修改未保存。请刷新后重试。");

} // namespace

// The connection is held by reference, so it must outlive the dataset.
Dataset::Dataset(Connection& connection, QObject* parent) : QObject(parent), conn_(connection) {}

void Dataset::setSql(const QString& sql)
{
    sql_ = sql;
}

void Dataset::addLine(const QString& line)
{
    // Lines are joined by a newline with none in front, so addLine("select *") then addLine("from
    // T") on an empty text gives "select *\nfrom T".
    sql_ = sql_.isEmpty() ? line : sql_ + QLatin1Char('\n') + line;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored lower-cased, and boundSql lower-cases each ":name" it finds, so :Id and :ID
    // share one value; setting a name again replaces it.
    params_.insert(name.toLower(), value);
}

void Dataset::setMaster(Dataset* master, const QHash<QString, QString>& paramToField)
{
    // Only the old master's connections to this dataset are dropped, so relinking does not reopen
    // twice per move; a null master unlinks.
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    masterMap_ = paramToField;
    if (master_) {
        // Linking does not bind or reopen at once: the detail follows from the master's next
        // currentChanged, which open, close and sortBy also emit.
        connect(master_, &Dataset::currentChanged, this, &Dataset::onMasterMoved);
    }
}

void Dataset::onMasterMoved()
{
    if (!master_)
        return;
    // Every ":name" of the statement takes the master's field of that name
    // (or the mapped one); with no master row the parameters are NULL. Names
    // may be Chinese, as the column titles of a master they follow.
    static const QRegularExpression paramRe(QStringLiteral(":([\\p{L}_][\\p{L}\\p{N}_]*)"));
    // The scan does not skip quoted text, so a ":word" inside a string literal also gets a value
    // set; boundSql only substitutes outside quotes.
    auto it = paramRe.globalMatch(sql_);
    while (it.hasNext()) {
        const QString p = it.next().captured(1);
        // Lookup order: the map entry for the name as written, then for its lower-case form, then
        // the name itself as the field; e.g. map {"id": "OrderId"} with ":ID" reads OrderId.
        const QString field = masterMap_.value(p, masterMap_.value(p.toLower(), p));
        QVariant v;
        // The parameter is set even to a null QVariant, so a value from an earlier master row
        // never lingers.
        if (!master_->isEmpty() && master_->hasField(field))
            v = master_->value(field);
        setParam(p, v);
    }
    // open drops this dataset's own pending edit and emits currentChanged, which in turn reloads
    // any dataset linked to this one.
    open();
}

void Dataset::setCalculatedFields(const QStringList& names, std::function<void(Row&)> handler)
{
    // Names and handler take effect at the next open, where columns_ gains the calculated columns.
    calcNames_ = names;
    calcHandler_ = std::move(handler);
}

QString Dataset::boundSql() const
{
    // With no parameters set, the text is used as is, even when it holds ":name".
    if (params_.isEmpty())
        return sql_;
    // Parameters outside quoted text become literals.
    QString out;
    out.reserve(sql_.size() + 32);
    const int n = static_cast<int>(sql_.size());
    for (int i = 0; i < n;) {
        const QChar c = sql_[i];
        // Quoted text is copied verbatim; a doubled quote is an escaped one and does not end it,
        // so 'it''s :x' is copied whole and :x stays. An unclosed quote copies to the end of the
        // text.
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n) {
                if (sql_[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && sql_[j + 1] == QLatin1Char('\'')) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += QStringView(sql_).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        // A colon followed by a letter or underscore starts a name; ":1" is copied as plain text.
        if (c == QLatin1Char(':') && i + 1 < n && (sql_[i + 1].isLetter() || sql_[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql_[j].isLetterOrNumber() || sql_[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql_.mid(i + 1, j - i - 1).toLower();
            // Names never given to setParam stay in the text as written.
            if (params_.contains(name)) {
                // Values are inlined through Sql::literal, so the statement sent carries the
                // values in its text.
                out += Sql::literal(params_.value(name));
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

void Dataset::open()
{
    // A pending edit is dropped, not posted, before reloading.
    const bool wasEditing = state_ != State::Browse;
    if (wasEditing)
        cancel();
    cursor_.reset(); // the last statement's rows left unread are dropped first
    std::unique_ptr<Connection::Cursor> cursor = conn_.open(boundSql());
    cursor->setSpareColumns(static_cast<int>(calcNames_.size()));
    ResultSet first;
    cursor->fetch(kBlockRows, first);
    columns_ = cursor->columns();
    // Cached positions belong to the previous columns, which may differ after this statement.
    fieldCache_.clear();
    dataColumns_ = static_cast<int>(columns_.size());
    // Calculated columns come after the dataColumns_ statement columns, with an empty declared
    // type.
    for (const QString& name : std::as_const(calcNames_))
        columns_.push_back({name, QString()});
    table_ = cursor->table();
    // The cursor is kept only while rows remain; when the first block already held every row,
    // cursor_ stays null and canFetchMore is false.
    if (!cursor->atEnd())
        cursor_ = std::move(cursor);
    rows_ = std::move(first.rows);
    keys_ = std::move(first.rowKeys);
    // Rows are widened to the full width so calculated fields have slots; e.g. 5 statement columns
    // and 2 calculated fields give 7 values per row.
    for (auto& row : rows_)
        if (row.size() != columns_.size())
            row.resize(columns_.size());
    open_ = true;
    const std::optional<DbError> failed = calculate(0, static_cast<int>(rows_.size()));
    // The cursor starts on the first row; eof is true only when nothing was read.
    cur_ = rows_.isEmpty() ? -1 : 0;
    eof_ = rows_.isEmpty();
    emit reset();
    emit currentChanged(cur_);
    if (failed)
        throw *failed;
}

int Dataset::fetchMore(int rows)
{
    // Returns 0 without reading when no cursor is left or rows is not positive.
    if (!canFetchMore() || rows <= 0)
        return 0;
    // The rows go straight behind those read: no second list to move them
    // through. Listeners count the rows they were told of, so the rows are
    // announced once they are in.
    const int first = static_cast<int>(rows_.size());
    {
        const qsizetype keysBefore = keys_.size();
        ResultSet more;
        // The rows read are moved into the ResultSet the cursor appends to, and the scope guard
        // moves them back on normal exit and on exception alike.
        more.rows = std::move(rows_);
        more.rowKeys = std::move(keys_);
        const auto putBack = qScopeGuard([&] {
            rows_ = std::move(more.rows);
            keys_ = std::move(more.rowKeys);
        });
        try {
            cursor_->fetch(rows, more);
        } catch (...) { // a failed read adds nothing
            // On failure the rows and keys are cut back to their counts before the read, the guard
            // restores them, and the error propagates with the cursor kept.
            more.rows.resize(first);
            more.rowKeys.resize(keysBefore);
            throw;
        }
    }
    // Releasing an exhausted cursor is what turns canFetchMore false.
    if (cursor_->atEnd())
        cursor_.reset();
    const int added = static_cast<int>(rows_.size()) - first;
    if (added == 0)
        return 0;
    for (int r = first; r < rows_.size(); ++r)
        if (rows_[r].size() != columns_.size())
            rows_[r].resize(columns_.size());
    // E.g. with 100 rows read and 100 more added, listeners hear 100..199; calculation runs
    // between the two signals.
    emit rowsAboutToBeAppended(first, first + added - 1);
    const std::optional<DbError> failed = calculate(first, static_cast<int>(rows_.size()));
    emit rowsAppended();
    // If nothing was read before, the first new row becomes current.
    if (cur_ < 0) {
        eof_ = false;
        setCurrent(0);
    }
    if (failed)
        throw *failed;
    return added;
}

void Dataset::fetchAll()
{
    // The largest int as block size asks the cursor for everything left in one read.
    fetchMore(std::numeric_limits<int>::max());
}

void Dataset::readTo(int row)
{
    // Each read asks for at least a block: with 100 rows read, readTo(120) fetches 100 and
    // readTo(350) fetches 251; the loop repeats while the row is still past the end and rows
    // remain.
    while (row >= rows_.size() && canFetchMore())
        fetchMore(std::max(kBlockRows, row + 1 - static_cast<int>(rows_.size())));
}

int Dataset::recordCount() const
{
    // The const_cast lets a const caller read the rest; this emits the append signals and may
    // throw.
    const_cast<Dataset*>(this)->fetchAll();
    return static_cast<int>(rows_.size());
}

void Dataset::insertRows(int row, QVector<QVector<QVariant>> values, const QVector<QVariant>& keys)
{
    if (!open_)
        throw DbError(QStringLiteral("Further rows need an open dataset."));
    if (values.isEmpty())
        return;
    // Every row is read first, so `row` indexes the complete result and no unread row can later
    // land behind the inserted ones.
    fetchAll();
    if (state_ != State::Browse)
        post();
    // A negative position inserts at the front, one past the end appends.
    row = std::clamp(row, 0, static_cast<int>(rows_.size()));
    const int added = static_cast<int>(values.size());
    for (auto& v : values) {
        // Each row must have exactly the statement's columns; the check runs before any signal, so
        // a bad row leaves the dataset unchanged.
        if (v.size() != dataColumns_)
            throw DbError(QStringLiteral("Further rows have %1 columns, the dataset %2.").arg(v.size()).arg(dataColumns_));
        v.resize(columns_.size());
    }
    emit rowsAboutToBeInserted(row, row + added - 1);
    rows_.insert(row, added, {});
    std::move(values.begin(), values.end(), rows_.begin() + row);
    // Keys are kept only when the dataset or the caller has some; keys_ is padded to the old row
    // count, and missing keys are null. E.g. 3 rows without keys, 2 inserted at 1 with one key k:
    // keys_ becomes [null, k, null, null, null].
    if (!keys_.isEmpty() || !keys.isEmpty()) {
        keys_.resize(rows_.size() - added);
        QVector<QVariant> inserted = keys;
        inserted.resize(added);
        keys_.insert(row, added, {});
        std::copy(inserted.begin(), inserted.end(), keys_.begin() + row);
    }
    // Rows inserted at or before the cursor shift it by their count, so it stays on its record.
    if (cur_ >= row)
        cur_ += added;
    const std::optional<DbError> failed = calculate(row, row + added);
    emit rowsInserted(row, row + added - 1);
    if (cur_ < 0) {
        eof_ = false;
        setCurrent(0);
    }
    if (failed)
        throw *failed;
}

void Dataset::removeRows(int first, int count)
{
    fetchAll();
    first = std::max(first, 0);
    // The range is cut to the rows present: with 10 rows, removeRows(8, 5) removes rows 8 and 9.
    count = std::min(count, static_cast<int>(rows_.size()) - first);
    if (count <= 0)
        return;
    if (state_ != State::Browse)
        post();
    emit rowsAboutToBeRemoved(first, first + count - 1);
    rows_.remove(first, count);
    // keys_ may be shorter than rows_, so only keys within range are removed.
    if (first < keys_.size())
        keys_.remove(first, std::min(count, static_cast<int>(keys_.size()) - first));
    const bool currentLeft = cur_ >= first && cur_ < first + count;
    // A cursor behind the range only shifts and no currentChanged is emitted.
    if (cur_ >= first + count)
        cur_ -= count;
    emit rowsRemoved(first, first + count - 1);
    // E.g. 10 rows, cursor 9, removeRows(8, 2): 8 rows remain and the cursor goes to min(8, 7) =
    // 7.
    if (currentLeft) {
        cur_ = rows_.isEmpty() ? -1 : std::min(first, static_cast<int>(rows_.size()) - 1);
        eof_ = rows_.isEmpty();
        emit currentChanged(cur_);
    }
}

void Dataset::close()
{
    // columns_, table_ and the parameters are left as they were.
    if (state_ != State::Browse)
        cancel();
    cursor_.reset();
    open_ = false;
    rows_.clear();
    keys_.clear();
    cur_ = -1;
    eof_ = true;
    emit reset();
    emit currentChanged(cur_);
}

// A row whose calculated fields fail keeps them empty and the other rows are
// still calculated: the rows stay whole for the grids, and the first failure
// is returned for the caller to raise once the rows are shown.
std::optional<DbError> Dataset::calculate(int from, int to)
{
    std::optional<DbError> failed;
    if (!calcHandler_)
        return failed;
    for (int row = from; row < to; ++row) {
        try {
            // Each Row writes straight into rows_, not the edit buffer; exceptions other than
            // DbError are not caught and end the loop.
            Row r(*this, row);
            calcHandler_(r);
        } catch (const DbError& e) {
            if (!failed)
                failed = e;
        }
    }
    return failed;
}

QVariant Dataset::Row::value(const QString& field) const
{
    // Reading through valueAt means a row being edited shows its buffered values.
    return ds_.valueAt(row_, field);
}

void Dataset::Row::setValue(const QString& field, const QVariant& v)
{
    const int c = ds_.fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    // Any column may be written, statement columns included, and no changed_ flag is set for post.
    ds_.rows_[row_][c] = v;
}

void Dataset::setCurrent(int row)
{
    // A pending edit is written before moving; if post throws, cur_ keeps its value.
    if (state_ != State::Browse)
        post();
    const int old = cur_;
    cur_ = row;
    // Only a real move emits currentChanged, so re-selecting the same row does not reload linked
    // datasets.
    if (cur_ != old)
        emit currentChanged(cur_);
}

void Dataset::first()
{
    eof_ = rows_.isEmpty();
    setCurrent(rows_.isEmpty() ? -1 : 0);
}

void Dataset::next()
{
    // At the last row, next sets eof and leaves the cursor where it is.
    readTo(cur_ + 1);
    if (cur_ + 1 >= rows_.size()) {
        eof_ = true;
        return;
    }
    setCurrent(cur_ + 1);
}

void Dataset::prior()
{
    // eof clears even when the cursor is already on the first row.
    eof_ = rows_.isEmpty();
    if (cur_ > 0)
        setCurrent(cur_ - 1);
}

void Dataset::last()
{
    fetchAll();
    eof_ = rows_.isEmpty();
    setCurrent(static_cast<int>(rows_.size()) - 1);
}

void Dataset::moveBy(int n)
{
    if (rows_.isEmpty())
        return;
    // E.g. 50 rows in all, cursor 45, moveBy(10): no row 55 exists, so eof is set and the cursor
    // goes to 49; a move before the start stops at 0.
    const int target = cur_ + n;
    readTo(target);
    if (target >= rows_.size()) {
        eof_ = true;
        setCurrent(static_cast<int>(rows_.size()) - 1);
        return;
    }
    eof_ = false;
    setCurrent(std::max(0, target));
}

void Dataset::setRecNo(int row)
{
    // A row still out of range after reading is ignored without moving.
    readTo(row);
    if (row < 0 || row >= rows_.size())
        return;
    eof_ = false;
    setCurrent(row);
}

bool Dataset::locate(const QList<QPair<QString, QVariant>>& fieldValues)
{
    QVector<int> columns;
    for (const auto& fv : fieldValues) {
        const int c = fieldIndex(fv.first);
        // An unknown field fails the search before any row is compared or read.
        if (c < 0)
            return false;
        columns << c;
    }
    // The condition reads another block only when the scan reaches the end of the rows read, so a
    // match stops further reading.
    for (int row = 0; row < rows_.size() || (canFetchMore() && fetchMore() > 0); ++row) {
        bool same = true;
        for (int i = 0; i < columns.size() && same; ++i)
            same = rows_[row][columns[i]] == fieldValues[i].second;
        if (same) {
            setRecNo(row);
            return true;
        }
    }
    return false;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto& c : columns_)
        names << c.name;
    return names;
}

QString Dataset::fieldDeclType(const QString& field) const
{
    const int c = fieldIndex(field);
    return c < 0 ? QString() : columns_[c].declType;
}

int Dataset::fieldIndex(const QString& field) const
{
    // Entries are keyed by the name as asked, so "ID" and "id" are cached apart; misses are cached
    // as -1 too.
    const auto cached = fieldCache_.constFind(field);
    if (cached != fieldCache_.cend())
        return *cached;
    int found = -1;
    // The first case-insensitive match wins when two columns share a name.
    for (int i = 0; i < columns_.size() && found < 0; ++i)
        if (columns_[i].name.compare(field, Qt::CaseInsensitive) == 0)
            found = i;
    fieldCache_.insert(field, found);
    return found;
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Out of range yields a null QVariant instead of an error.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        return {};
    return rows_[row][column];
}

QVariant Dataset::valueAt(int row, const QString& field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    // While editing or inserting, the row at cur_ reads from the buffer, so unposted changes are
    // visible.
    if (state_ != State::Browse && row == cur_)
        return buffer_.value(c);
    return valueAt(row, c);
}

QVariant Dataset::value(const QString& field) const
{
    return valueAt(cur_, field);
}

QString Dataset::text(const QString& field) const
{
    return value(field).toString();
}

double Dataset::number(const QString& field) const
{
    return value(field).toDouble();
}

int Dataset::integer(const QString& field) const
{
    const QVariant v = value(field);
    // A Double is truncated toward zero: 2.9 gives 2.
    return v.typeId() == QMetaType::Double ? static_cast<int>(v.toDouble()) : v.toInt();
}

bool Dataset::flag(const QString& field) const
{
    const QVariant v = value(field);
    // Strings are false when "0", blank or "false" in any case; other values are true when
    // non-zero as a double, so null is false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed() != QLatin1String("0") && !v.toString().trimmed().isEmpty()
            && v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return v.toDouble() != 0;
}

void Dataset::sortBy(const QString& field, bool ascending)
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    fetchAll();
    QVector<int> order(rows_.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting an index list lets keys_ follow their rows; the stable sort keeps equal values in
    // read order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QVariant& x = rows_[a][c];
        const QVariant& y = rows_[b][c];
        const auto cmp = QVariant::compare(x, y);
        return ascending ? cmp == QPartialOrdering::Less : cmp == QPartialOrdering::Greater;
    });
    QVector<QVector<QVariant>> rows;
    QVector<QVariant> keys;
    for (int i : order) {
        rows.push_back(rows_[i]);
        if (i < keys_.size())
            keys.push_back(keys_[i]);
    }
    rows_ = std::move(rows);
    keys_ = std::move(keys);
    cur_ = rows_.isEmpty() ? -1 : 0;
    eof_ = rows_.isEmpty();
    emit reset();
    emit currentChanged(cur_);
}

QString Dataset::requireTable() const
{
    // table_ is taken from the cursor at open; empty means the rows cannot be written back.
    if (table_.isEmpty())
        throw DbError(QStringLiteral("The rows of this statement cannot be changed: it does not read a single table"));
    return table_;
}

void Dataset::edit()
{
    requireTable();
    fetchAll();
    if (cur_ < 0)
        throw DbError(QStringLiteral("No current row to edit"));
    // A second edit while editing keeps the existing buffer.
    if (state_ != State::Browse)
        return;
    state_ = State::Edit;
    buffer_ = rows_[cur_];
    // Flags start false so post writes only columns set through setValue.
    changed_.fill(false, columns_.size());
}

void Dataset::append()
{
    requireTable();
    fetchAll();
    if (state_ != State::Browse)
        post();
    state_ = State::Insert;
    // Columns never set are left out of the insert.
    buffer_ = QVector<QVariant>(columns_.size());
    changed_.fill(false, columns_.size());
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    if (state_ == State::Browse)
        throw DbError(QStringLiteral("The dataset is not in edit or insert mode"));
    const int c = fieldIndex(field);
    // Calculated columns, at or past dataColumns_, are reported as not found.
    if (c < 0 || c >= dataColumns_)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    buffer_[c] = value;
    changed_[c] = true;
}

void Dataset::post()
{
    if (state_ == State::Browse)
        return;
    const QString table = requireTable();
    QStringList names;
    QStringList values;
    for (int c = 0; c < dataColumns_; ++c) {
        if (!changed_[c])
            continue;
        names << columns_[c].name;
        values << Sql::literal(buffer_[c]);
    }
    const State state = state_;
    // Browse is restored before any statement runs; if it throws, the row in rows_ is unchanged.
    state_ = State::Browse;
    if (state == State::Edit) {
        // With no changed columns no update runs, but the row is still recalculated and reset is
        // emitted.
        if (!names.isEmpty()) {
            QStringList assignments;
            for (int i = 0; i < names.size(); ++i)
                assignments << names[i] + QLatin1Char('=') + values[i];
            // keys_.value gives a null key when keys_ has no entry for the row; zero affected rows
            // raises kChangedElsewhere.
            const qint64 changed = conn_.execute(conn_.backend().updateRowStatement(
                table, keys_.value(cur_), columns_.mid(0, dataColumns_), rows_[cur_].mid(0, dataColumns_),
                assignments));
            if (changed == 0)
                throw DbError(kChangedElsewhere);
        }
        rows_[cur_] = buffer_;
    } else {
        conn_.execute(QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(QLatin1Char(','))
                      + QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')'));
        // The new row goes at the end; keys_ is padded so the backend's last insert key lands at
        // that row's index.
        rows_.push_back(buffer_);
        keys_.resize(rows_.size() - 1);
        keys_.push_back(conn_.backend().lastInsertKey());
        cur_ = static_cast<int>(rows_.size()) - 1;
        eof_ = false;
    }
    // reset, not a row signal, tells grids the posted row changed.
    const std::optional<DbError> failed = calculate(cur_, cur_ + 1);
    buffer_.clear();
    emit reset();
    emit currentChanged(cur_);
    if (failed)
        throw *failed;
}

void Dataset::cancel()
{
    // Rows and cursor stay; changed_ is refilled by the next edit or append.
    state_ = State::Browse;
    buffer_.clear();
}

void Dataset::remove()
{
    const QString table = requireTable();
    if (cur_ < 0)
        throw DbError(QStringLiteral("No current row to delete"));
    fetchAll();
    // A pending edit is dropped, not posted, before deleting.
    if (state_ != State::Browse)
        cancel();
    if (conn_.execute(conn_.backend().deleteRowStatement(table, keys_.value(cur_), columns_.mid(0, dataColumns_),
                                                         rows_[cur_].mid(0, dataColumns_)))
        == 0)
        throw DbError(kChangedElsewhere);
    rows_.remove(cur_);
    if (cur_ < keys_.size())
        keys_.remove(cur_);
    // The cursor keeps its index, landing on the following row, or the last one when the last was
    // deleted, -1 when none remain.
    if (cur_ >= rows_.size())
        cur_ = static_cast<int>(rows_.size()) - 1;
    eof_ = rows_.isEmpty();
    emit reset();
    emit currentChanged(cur_);
}
