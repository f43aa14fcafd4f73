#pragma once

// A counter's queue followed between reads. A tick of the refresh timer asks
// the database first whether the queue can have changed (one row of
// figures, read from the queue index alone); only then does it read the
// keys of the queue's rows, drop the rows that left (dispensed or returned
// at another seat), and read and put in place the rows that joined. The rows
// in between stay as they are, and so do the chosen row and the grid's
// place.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Dataset;

// What a counter sends to read and follow one view of its queue.
struct QueueReads {
    QString rows;          // the queue as shown, in its order
    QString keys;          // the keys of the same rows, in the same order
    QString probe;         // one row that differs whenever the queue's rows may have changed
    QStringList keyFields; // the columns naming a row; the first picks rows by value
    // The rows' columns by the first key, up to the key's name: " in(...)"
    // follows. The keys read tell which of these rows belong to the queue.
    QString picked;

    // The rows whose first key is one of `values`, looked up by that key.
    QString rowsPicked(const QVector<QVariant>& values) const;
};

class LiveQueue {
public:
    // What a tick did to the queue.
    enum class Outcome { Unchanged, Followed, Read };

    explicit LiveQueue(Dataset& queue) : queue_(queue) {}

    // Reads the queue anew (a choice, a button, the pharmacist's own
    // action); the newest row, the last, becomes current.
    void read(const QueueReads& reads);
    // A tick: nothing when the probe shows no change; else the rows that
    // left go and the rows that joined come in at their place. A queue of
    // another view, or one whose rows changed their order, is read anew. The
    // chosen row stays current while it is listed; else the newest is.
    Outcome follow(const QueueReads& reads);

    // The key of a row of the queue.
    QVector<QVariant> keyAt(int row) const;
    // The row holding the key, -1 when none.
    int rowOf(const QVector<QVariant>& key) const;

private:
    QVector<QVariant> probe(const QueueReads& reads);
    Outcome followRows(const QueueReads& reads);

    Dataset& queue_;
    QString rowsRead_;           // the statement the rows were read with
    QVector<int> keyFieldsRead_; // the key columns among its fields
    QVector<QVariant> probed_;   // its probe then
};
