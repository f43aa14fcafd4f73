/*
 * Reads and changes the stock rows of one pharmacy's stock table and writes the ledger row
 * (taizhang) that goes with each change. Lookups go through rows(), which selects the same column
 * list under a caller-given condition and fills Row values. move, ledger and receive then take
 * such a Row; every ledger row they write records the stock on hand as it was read, so a Row
 * should be read inside the same transaction that then changes it.
 */
#include "PharmacyStock.h"

#include "db/embedded/EmbeddedBackend.h"

#include "db/Clock.h"
#include "db/DbError.h"
#include "domain/Units.h"

#include <cmath>

namespace PharmacyStock {

Side sideOf(const QString& procedure, const QVariant& flag)
{
    bool ok = false;
    // The flag is read as text and trimmed, so " 1" and a numeric 1 both select the Western
    // pharmacy; 2, an empty value or "x" raise the error.
    const int f = flag.toString().trimmed().toInt(&ok);
    if (!ok || (f != 0 && f != 1))
        throw DbError(QStringLiteral("%1: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not '%2'.")
                          .arg(procedure, flag.toString()));
    return Side{f == 1 ? PharmacyKind::Western : PharmacyKind::Herbal};
}

QString text(const QVariant& v)
{
    return v.toString().trimmed();
}

std::optional<qlonglong> Row::smallUnits(const QString& unit, double amount, double multiple) const
{
    // A unit that is neither the row's small nor its big unit is Other and yields no amount, so
    // callers hand the line out without a stock movement.
    const Units::LineUnit kind = Units::of(unit, smallunit, bigunit);
    if (kind == Units::LineUnit::Other)
        return std::nullopt;
    // Rounded to the nearest whole small unit, halves away from zero: 2.5 becomes 3.
    return std::llround(Units::smallUnits(kind, amount, multiple, standard));
}

namespace {

// The stock on hand is smallamount minus saleamount with nulls as 0: 500 received and 120 sold
// give 380. The order of these columns fixes the r[...] indexes in rows().
const QString kRowColumns = QStringLiteral(
    "rowid, code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2, "
    "coalesce(smallamount,0)-coalesce(saleamount,0), coalesce(admin,'')");

QVector<Row> rows(EmbeddedBackend& db, const Side& side, const QString& condition, const QVariantList& binds)
{
    // `condition` is pasted after "where" and may carry its own order by and limit clauses.
    const ResultSet rs = db.run(QStringLiteral("select ") + kRowColumns + QStringLiteral(" from ") + side.stockTable()
                                    + QStringLiteral(" where ") + condition,
                                binds);
    QVector<Row> found;
    for (const auto& r : rs.rows) {
        Row s;
        s.rowid = r[0].toLongLong();
        // The five drug values and four prices are kept in the column order of the ledger insert
        // in writeLedger.
        s.drug = {r[1], r[2], r[3], r[4], r[5]};
        s.prices = {r[6], r[7], r[8], r[9]};
        s.bigunit = r[3].toString();
        s.smallunit = r[4].toString();
        s.standard = r[5].toDouble();
        s.onHand = r[10].toLongLong();
        s.admin = r[11].toString();
        found.push_back(s);
    }
    return found;
}

std::optional<Row> first(const QVector<Row>& found)
{
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

void writeLedger(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QVariantList& newPrices,
                 const QString& serialnumber, const QString& text, const QString& admin)
{
    QVariantList binds = row.drug;
    // The bind order follows the insert's column list: stockpile is the stock before, remain the
    // stock after. onHand 100 and store -30 write 100, -30 and 70.
    binds << row.prices << newPrices << serialnumber << Clock::now() << text << row.onHand << store
          << row.onHand + store << side.name() << admin;
    db.run(QStringLiteral("insert into taizhang (code, medication, bigunit, smallunit, standard, "
                          "bigprice, costprice, tebiejia, tebiejia2, "
                          "newbigprice, newcostprice, newtebiejia, newtebiejia2, "
                          "serialnumber, datetime, text, stockpile, store, remain, type, admin) "
                          "values (?,?,?,?,?, ?,?,?,?, ?,?,?,?, ?,?,?,?,?,?,?,?)"),
           binds);
}

} // namespace

std::optional<Row> find(EmbeddedBackend& db, const Side& side, const QString& medication,
                        const std::optional<QString>& admin)
{
    if (admin)
        return first(rows(db, side, QStringLiteral("medication=? and coalesce(admin,'')=? order by rowid limit 1"),
                          {medication, *admin}));
    return first(rows(db, side, QStringLiteral("medication=? order by rowid limit 1"), {medication}));
}

std::optional<Row> findBatch(EmbeddedBackend& db, const Side& side, const QString& medication, const QVariant& pihao)
{
    return first(rows(db, side,
                      QStringLiteral("medication=? and coalesce(pihao,'')=coalesce(?,'') order by rowid limit 1"),
                      {medication, pihao}));
}

QVector<Row> byExpiry(EmbeddedBackend& db, const Side& side, const QString& medication,
                      const std::optional<QString>& admin)
{
    // Rows with a known expiry come first, earliest first; rows without one come last, each group
    // in rowid order.
    const QString order = QStringLiteral(" order by xiaoqi is null, xiaoqi, rowid");
    if (admin)
        return rows(db, side, QStringLiteral("medication=? and coalesce(admin,'')=?") + order, {medication, *admin});
    return rows(db, side, QStringLiteral("medication=?") + order, {medication});
}

void move(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
          const QString& text, const QString& admin)
{
    // Checked here, inside the caller's transaction, so that two workstations
    // that both passed their counter's check cannot together take more than
    // the row holds.
    if (store < 0 && row.onHand + store < 0)
        throw DbError(QStringLiteral("%1药品“%2”库存不足：现有%3，需要%4，未作改动。")
                          .arg(side.name(), row.drug.value(1).toString())
                          .arg(row.onHand)
                          .arg(-store));
    // store is negative for a take-out: saleamount minus -30 raises the sales by 30, so the stock
    // on hand drops by 30; a positive store lowers the sales and puts stock back.
    db.run(QStringLiteral("update ") + side.stockTable()
               + QStringLiteral(" set saleamount=coalesce(saleamount,0)-? where rowid=?"),
           {store, row.rowid});
    // Prices do not change, so the current prices are written as both the old and the new ones.
    writeLedger(db, side, row, store, row.prices, serialnumber, text, admin);
}

void ledger(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
            const QString& text, const QString& admin)
{
    // Records a movement in the ledger only; the stock table is left unchanged.
    writeLedger(db, side, row, store, row.prices, serialnumber, text, admin);
}

void receive(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QVariantList& newPrices,
             const QString& serialnumber, const QString& text, const QString& admin)
{
    QVariantList prices = row.prices;
    // A new price that is absent or null keeps the row's current price; only the first four prices
    // are bound below.
    for (int i = 0; i < prices.size() && i < newPrices.size(); ++i)
        if (newPrices[i].isValid() && !newPrices[i].isNull())
            prices[i] = newPrices[i];
    // storeamount grows in big units only when the row's standard is above 0: 200 small units at
    // standard 20 add 10.
    db.run(QStringLiteral("update ") + side.stockTable()
               + QStringLiteral(" set smallamount=coalesce(smallamount,0)+?, "
                                "storeamount=coalesce(storeamount,0)+(case when ?>0 then ?*1.0/? else 0 end), "
                                "bigprice=?, costprice=?, tebiejia=?, tebiejia2=? where rowid=?"),
           {store, row.standard, store, row.standard, prices[0], prices[1], prices[2], prices[3], row.rowid});
    // The ledger gets the merged prices as its new prices; stockpile and remain come from the
    // onHand that was read.
    writeLedger(db, side, row, store, prices, serialnumber, text, admin);
}

}
