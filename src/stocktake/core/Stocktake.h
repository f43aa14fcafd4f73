#pragma once

// A pharmacy's stocktake in the database, without the window: its state, its
// working table (a copy of the pharmacy's stock with the counted quantity in
// `pandainvalue`), the lists the stocktaking window shows and prints, the
// corrections, and applying or cancelling it. One row of pandianjilu per
// stocktake; each pharmacy has at most one under way.

#include "domain/PharmacyKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Connection;

namespace Stocktake {

enum State {
    NotStarted = 0, // no stocktake under way
    Entering = 1,   // counts being entered (luru=0)
    Entered = 2,    // entry finished, not yet applied (luru=1, success=0)
};

// The state as the pharmacy's rows that are not cancelled give it.
State readState(Connection& db, PharmacyKind kind);
// The working table of the pharmacy's stocktake in `state` (Entering or
// Entered); empty when there is none.
QString workingTable(Connection& db, PharmacyKind kind, State state);

// The working table the view tab reads: the pharmacy's finished, unapplied
// stocktake, by the view's own statement; empty when there is none.
QString viewedTable(Connection& db, PharmacyKind kind);

// "上次西药房盘点时间：<start of the last applied stocktake>\r上次草药房盘点时间：..."
QString lastStocktakeText(Connection& db);

// The settings forbid stocktakes (queryset's yaofangpandian).
bool forbidden(Connection& db);

// Starts the entry: makes the working table from the pharmacy's stock (with
// `admin`, only that pharmacist's rows), every count set to the stock on hand,
// and adds the stocktake's row, all in one transaction. The table is named
// "<stock table>_temp_<N>", N the number of stocktake rows, raised past every
// name an existing table or stocktake already has; two workstations that
// choose the same name at the same moment cannot share it, as the second
// one's create fails on the existing table and its start is rolled back.
// Returns the table, or nothing when the pharmacy's state is no longer
// NotStarted (another workstation started meanwhile).
std::optional<QString> start(Connection& db, PharmacyKind kind, const QString& operatorName,
                             const std::optional<QString>& admin, const QDateTime& now);
// Ends the entry (state Entering -> Entered); false when there was none.
bool finishEntry(Connection& db, PharmacyKind kind);
// Cancels the entry and drops its working table, in one transaction; returns
// the dropped table, empty when there was no entry.
QString cancelEntry(Connection& db, PharmacyKind kind);

// The order column of a sort choice: "药品名称" code, "成本价格" costprice,
// "预警值" alarm.
QString orderColumn(const QString& choice);
// A count is whole small units, from 0 to kLargestCount: a mistyped exponent
// or a run of digits is refused rather than booked as stock.
constexpr qlonglong kLargestCount = 9999999;
// The count a pharmacist typed ("18", " 18 "); none for anything else: a
// letter, a fraction ("595.5"), a sign, or more than kLargestCount.
std::optional<qlonglong> countOf(const QString& typed);
// The notice for a typed count that is none.
QString countRefused(const QString& typed);

// The drug types offered for the printed lists (yptype).
QStringList drugTypes(Connection& db);
// The stock rows of the stock list and the count sheet: the pharmacy's
// table, with `admin` only that pharmacist's rows, with a type only that
// type's, in the order of the sort choice.
QString stockListStatement(PharmacyKind kind, const std::optional<QString>& admin, const QString& type,
                           const QString& order);
// The entry list: every row or the rows not yet entered, by code, cost price
// or alarm level.
QString entryStatement(const QString& table, bool onlyNotEntered, const QString& order);
// The view list with the stock on hand (kucunnum) and the count's difference
// (cazhi): every row ("全部盘点药品"), or the counts above ("盘点量大于库存量药品"),
// below ("盘点量小于库存量药品") or equal to it ("盘点量等于库存量药品").
QString viewStatement(const QString& table, const QString& choice);
// The corrections of the pharmacy's finished, unapplied stocktake.
QString correctionsStatement(PharmacyKind kind);

// A counted drug as the correction search names it: "name[batch]".
struct DrugEntry {
    QString name;
    QString batch; // empty for a row without batch
    QString code = {}; // the drug's code, where the search read it

    QString text() const;
    // The name before the first "[", the batch between it and the first "]".
    static DrugEntry of(const QString& text);
};
// The working table's drugs whose code contains `code`.
QVector<DrugEntry> findByCode(Connection& db, const QString& table, const QString& code);

// A row of stock or of a working table, as the stocktake values it. Prices
// are per big unit of `standard` small units; a row without a standard
// counts one small unit per big unit.
double smallUnitCost(double costprice, double standard);
double inBigUnits(double smallUnits, double standard);

// The working table's row of a drug, with the figures the correction shows.
struct CountedDrug {
    QString smallUnit;
    double standard = 0;
    double costprice = 0; // per big unit
    double onHand = 0;    // small units
    double count = 0;     // small units

    double unitCost() const { return smallUnitCost(costprice, standard); }
    double onHandValue() const { return costprice * inBigUnits(onHand, standard); }
    double valueOf(double counted) const { return counted * unitCost(); }
};
// The drug's row in the working table; none when it holds no such drug.
std::optional<CountedDrug> countedDrug(Connection& db, const QString& table, const DrugEntry& drug);

// Bytes of `text` in the GBK code page (a Chinese character takes two).
int gbkLength(const QString& text);
constexpr int kReasonBytes = 50; // 25 Chinese characters

// A correction of one drug's count: the pdchangejilu row and the new count in
// the working table, in one transaction. `batch` empty finds the row without
// batch. False when the working table has no such row.
struct Correction {
    QString table;    // working table
    QString pharmacy; // as chosen: "西药房" / "中药房"
    QString medication;
    QString batch;
    double count = 0;
    QString reason;
    QString operatorName;
};
bool correct(Connection& db, const Correction& c, const QDateTime& now);

// The copy of the ledger taken before a stocktake is applied:
// "taizhangbak_<yyyyMMddhhmmss>" (a suffix when that second already has one).
QString backupLedger(Connection& db, const QDateTime& now);
// Applies the finished stocktake in `table`: one copy of the ledger, then
// QYXinJiLu, then the stocktake marked applied at `now`, in one transaction:
// a failure leaves ledger, stock and state as they were. False when the
// stocktake is no longer finished and unapplied.
bool apply(Connection& db, PharmacyKind kind, const QString& table, bool adminRestriction, const QDateTime& now);
// "Exec QYXinJiLu 1,xiyaofang_temp_3,0"
QString applyStatement(PharmacyKind kind, const QString& table, bool adminRestriction);
// Cancels the finished stocktake; its working table and corrections stay.
bool cancel(Connection& db, const QString& table);

// What the stocktake report prints of an applied stocktake: its start and
// apply, the stock on hand and the counts valued at cost, and the number of
// corrections.
struct Summary {
    QDateTime started;
    QDateTime applied;
    double onHandValue = 0;
    double countedValue = 0;
    qlonglong corrections = 0;
};
// The applied stocktake of `table` (one summary per record of it).
QVector<Summary> summaries(Connection& db, const QString& table);

}
