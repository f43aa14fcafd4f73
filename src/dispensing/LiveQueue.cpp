#include "LiveQueue.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Sql.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// A row's key as it lies in a row of values: the first `size` of them.
struct KeyView {
    const QVariant* values;
    qsizetype size;
};

bool operator==(KeyView a, KeyView b)
{
    return std::equal(a.values, a.values + a.size, b.values, b.values + b.size);
}

// Equal for values that compare equal: whole numbers by their value
// whatever their type, texts by their characters; nothing is converted to
// text for it, so ten thousand keys hash without an allocation each.
size_t hashOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return qHash(*static_cast<const QString*>(v.constData()));
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return qHash(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        return d == std::trunc(d) && std::abs(d) < 9e18 ? qHash(static_cast<qlonglong>(d)) : qHash(d);
    }
    default:
        return v.isNull() ? 0 : qHash(v.toString());
    }
}

size_t qHash(KeyView key, size_t seed = 0)
{
    for (qsizetype i = 0; i < key.size; ++i)
        seed ^= hashOf(key.values[i]) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

// The rows picked by value are read in parts of this many values: a
// statement stays short enough for the server.
constexpr int kPickedPerStatement = 500;

// Above this many rows that joined, reading the queue anew is as quick.
constexpr int kMostPicked = 2000;

} // namespace

QString QueueReads::rowsPicked(const QVector<QVariant>& values) const
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QVariant& v : values)
        literals << Sql::literal(v);
    return picked + QStringLiteral(" in(") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

QVector<QVariant> LiveQueue::keyAt(int row) const
{
    QVector<QVariant> key;
    key.reserve(keyFieldsRead_.size());
    for (const int field : keyFieldsRead_)
        key << queue_.valueAt(row, field);
    return key;
}

int LiveQueue::rowOf(const QVector<QVariant>& key) const
{
    if (key.size() != keyFieldsRead_.size())
        return -1;
    for (int r = 0; r < queue_.recordCount(); ++r) {
        int f = 0;
        while (f < key.size() && queue_.valueAt(r, keyFieldsRead_[f]) == key[f])
            ++f;
        if (f == key.size())
            return r;
    }
    return -1;
}

QVector<QVariant> LiveQueue::probe(const QueueReads& reads)
{
    const ResultSet rs = queue_.connection().query(reads.probe);
    return rs.rows.value(0);
}

void LiveQueue::read(const QueueReads& reads)
{
    // The probe before the rows: whatever changes after it shows at the
    // next tick.
    probed_ = probe(reads);
    queue_.setSql(reads.rows);
    queue_.open();
    rowsRead_ = reads.rows;
    keyFieldsRead_.clear();
    for (const QString& field : reads.keyFields)
        keyFieldsRead_ << queue_.fieldIndex(field);
    queue_.last();
}

LiveQueue::Outcome LiveQueue::follow(const QueueReads& reads)
{
    const bool chosen = queue_.isOpen() && !queue_.isEmpty() && !keyFieldsRead_.isEmpty();
    const QVector<QVariant> key = chosen ? keyAt(queue_.recNo()) : QVector<QVariant>();
    const Outcome outcome = followRows(reads);
    if (outcome == Outcome::Unchanged || !chosen)
        return outcome;
    const int row = queue_.recNo() >= 0 && keyAt(queue_.recNo()) == key ? queue_.recNo() : rowOf(key);
    if (row >= 0)
        queue_.setRecNo(row);
    else
        queue_.last();
    return outcome;
}

LiveQueue::Outcome LiveQueue::followRows(const QueueReads& reads)
{
    if (!queue_.isOpen() || reads.rows != rowsRead_ || queue_.sql() != rowsRead_) {
        read(reads);
        return Outcome::Read;
    }
    const QVector<QVariant> probed = probe(reads);
    if (probed == probed_)
        return Outcome::Unchanged;

    // The queue's keys now, in its order, by their place.
    const ResultSet now = queue_.connection().query(reads.keys);
    const qsizetype width = keyFieldsRead_.size();
    const int freshRows = static_cast<int>(now.rows.size());
    QHash<KeyView, int> freshAt;
    freshAt.reserve(freshRows);
    for (int i = 0; i < freshRows; ++i) {
        if (now.rows[i].size() < width) {
            read(reads);
            return Outcome::Read;
        }
        freshAt.emplace(KeyView{now.rows[i].constData(), width}, i);
    }

    // Where each row held is in the queue now (-1: it left), its key read
    // into one block.
    const int heldRows = queue_.recordCount();
    QVector<QVariant> heldKeys;
    heldKeys.reserve(heldRows * width);
    for (int r = 0; r < heldRows; ++r)
        for (const int field : std::as_const(keyFieldsRead_))
            heldKeys << queue_.valueAt(r, field);
    QVector<int> place(heldRows);
    for (int r = 0; r < heldRows; ++r)
        place[r] = freshAt.value(KeyView{heldKeys.constData() + r * width, width}, -1);

    // The rows that left, from the end so that the rows before keep their
    // places; a run of them goes at once.
    for (int r = heldRows - 1; r >= 0;) {
        if (place[r] >= 0) {
            --r;
            continue;
        }
        int first = r;
        while (first > 0 && place[first - 1] < 0)
            --first;
        queue_.removeRows(first, r - first + 1);
        place.remove(first, r - first + 1);
        r = first - 1;
    }

    // The rows that stay must keep their order among the new ones; else
    // (the view orders by a time that changed) the queue is read anew.
    QVector<bool> stays(freshRows, false);
    for (int r = 0, before = -1; r < place.size(); ++r) {
        if (place[r] <= before) {
            read(reads);
            return Outcome::Read;
        }
        before = place[r];
        stays[before] = true;
    }
    QVector<QVariant> joined;
    for (int i = 0; i < freshRows; ++i)
        if (!stays[i])
            joined << now.rows[i].value(0);
    if (joined.size() > kMostPicked) {
        read(reads);
        return Outcome::Read;
    }

    // The rows that joined, read by their first key and put in at their
    // place in the keys' order.
    QHash<int, QVector<QVariant>> picked;
    QHash<int, QVariant> pickedKeys;
    for (int from = 0; from < joined.size(); from += kPickedPerStatement) {
        ResultSet rs = queue_.connection().query(reads.rowsPicked(joined.mid(from, kPickedPerStatement)));
        QVector<int> keyColumns;
        for (const QString& field : reads.keyFields)
            keyColumns << rs.columnIndex(field);
        for (int i = 0; i < rs.rows.size(); ++i) {
            QVector<QVariant> key;
            for (const int c : std::as_const(keyColumns))
                key << rs.rows[i].value(c);
            const int at = key.size() == width ? freshAt.value(KeyView{key.constData(), width}, -1) : -1;
            if (at >= 0 && !stays[at]) {
                pickedKeys.insert(at, rs.rowKeys.value(i));
                picked.insert(at, std::move(rs.rows[i]));
            }
        }
    }
    int at = 0;
    QVector<QVector<QVariant>> block;
    QVector<QVariant> blockKeys;
    const auto putBlock = [&] {
        if (block.isEmpty())
            return;
        const int size = static_cast<int>(block.size());
        queue_.insertRows(at, std::move(block), blockKeys);
        at += size;
        block.clear();
        blockKeys.clear();
    };
    for (int i = 0; i < freshRows; ++i) {
        if (stays[i]) {
            putBlock();
            ++at;
        } else if (picked.contains(i)) {
            // A row read by its key that left again before it was read is
            // simply not there.
            block << picked.take(i);
            blockKeys << pickedKeys.value(i);
        }
    }
    putBlock();
    probed_ = probed;
    return Outcome::Followed;
}
