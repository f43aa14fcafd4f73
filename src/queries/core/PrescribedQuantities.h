#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

class Connection;

// The quantities of the prescription ranking: the outpatient (recipe) and
// ward (wardrecipe) lines of one key - a drug or a doctor - added line by
// line, a line in the reference big unit as amount x standard small units,
// any other line as its amount, the total cut to a whole number after each
// line.
//
// load() reads both line tables once, grouped by key and unit; where every
// amount of a key is whole, total() is the sum of the groups, exactly what
// the line-by-line rule gives. A key with a fractional amount, or one whose
// last line's unit is asked for, has its lines read one by one in one more
// statement per table.
class PrescribedQuantities {
public:
    // The drug's units as its ledger records them.
    struct Reference {
        QString bigunit, smallunit;
        int standard = 0;
    };

    // `keyColumn` is "medication" or "doctor"; `conditions` select the lines
    // of both tables. With `references` (drugs), a drug without one has its
    // lines read one by one for lastUnit(). A null key never equals a typed
    // one and is left out.
    void load(Connection& db, const QString& keyColumn, const QString& conditions,
              const QHash<QString, Reference>* references = nullptr);

    qlonglong total(const QString& key, const std::optional<Reference>& reference) const;
    // Unit of the key's last line, the ward lines after the outpatient ones;
    // empty without lines. Known for the drugs without a reference.
    QString lastUnit(const QString& key) const { return lastUnit_.value(key); }

    // The first ledger row of each drug dated in the range, by ledger order;
    // `condition` narrows the drugs ("" for all).
    static QHash<QString, Reference> references(Connection& db, const QString& from, const QString& to,
                                                const QString& condition = {});

private:
    struct Line {
        QString unit;
        double amount = 0;
    };
    QHash<QString, QHash<QString, double>> sums_; // key -> unit -> sum of whole amounts
    QHash<QString, QVector<Line>> lines_;         // key -> every line, when read one by one
    QHash<QString, QString> lastUnit_;
};
