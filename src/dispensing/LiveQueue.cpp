#include "LiveQueue.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Sql.h"

#include <QHash>
#include <QSet>

namespace {

// A key as one text, for looking rows up by it.
QString keyText(const QVector<QVariant>& key)
{
    QString out;
    for (const QVariant& v : key) {
        out += v.toString();
        out += QChar(0x1f);
    }
    return out;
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
    const QString wanted = keyText(key);
    for (int r = 0; r < queue_.recordCount(); ++r)
        if (keyText(keyAt(r)) == wanted)
            return r;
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

    // The queue's keys now, in its order.
    const ResultSet now = queue_.connection().query(reads.keys);
    QStringList fresh;
    fresh.reserve(now.rows.size());
    QSet<QString> freshSet;
    for (const auto& row : now.rows) {
        fresh << keyText(row);
        freshSet.insert(fresh.last());
    }

    // The rows that left, from the end so that the rows before keep their
    // places; a run of them goes at once.
    QStringList rowKeys;
    rowKeys.reserve(queue_.recordCount());
    for (int r = 0; r < queue_.recordCount(); ++r)
        rowKeys << keyText(keyAt(r));
    QSet<QString> held;
    for (int r = static_cast<int>(rowKeys.size()) - 1; r >= 0;) {
        if (freshSet.contains(rowKeys[r])) {
            held.insert(rowKeys[r]);
            --r;
            continue;
        }
        int first = r;
        while (first > 0 && !freshSet.contains(rowKeys[first - 1]))
            --first;
        queue_.removeRows(first, r - first + 1);
        rowKeys.remove(first, r - first + 1);
        r = first - 1;
    }

    // The rows that stay must keep their order among the new ones; else
    // (the view orders by a time that changed) the queue is read anew.
    QVector<QVariant> joined;
    {
        int r = 0;
        for (int i = 0; i < fresh.size(); ++i) {
            if (!held.contains(fresh[i])) {
                joined << now.rows[i].value(0);
                continue;
            }
            if (r >= rowKeys.size() || rowKeys[r] != fresh[i]) {
                read(reads);
                return Outcome::Read;
            }
            ++r;
        }
    }
    if (joined.size() > kMostPicked) {
        read(reads);
        return Outcome::Read;
    }

    // The rows that joined, read by their first key and put in at their
    // place in the keys' order.
    QHash<QString, QVector<QVariant>> picked;
    QHash<QString, QVariant> pickedKeys;
    for (int from = 0; from < joined.size(); from += kPickedPerStatement) {
        ResultSet rs = queue_.connection().query(reads.rowsPicked(joined.mid(from, kPickedPerStatement)));
        QVector<int> keyColumns;
        for (const QString& field : reads.keyFields)
            keyColumns << rs.columnIndex(field);
        for (int i = 0; i < rs.rows.size(); ++i) {
            QVector<QVariant> key;
            for (const int c : keyColumns)
                key << rs.rows[i].value(c);
            const QString text = keyText(key);
            if (freshSet.contains(text) && !held.contains(text)) {
                pickedKeys.insert(text, rs.rowKeys.value(i));
                picked.insert(text, std::move(rs.rows[i]));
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
    for (const QString& key : std::as_const(fresh)) {
        if (held.contains(key)) {
            putBlock();
            ++at;
        } else if (picked.contains(key)) {
            // A row read by its key that left again before it was read is
            // simply not there.
            block << picked.take(key);
            blockKeys << pickedKeys.value(key);
        }
    }
    putBlock();
    probed_ = probed;
    return Outcome::Followed;
}
