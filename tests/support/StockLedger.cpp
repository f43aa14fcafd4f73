/*
 * Checks the pharmacies' stock tables against the ledger table taizhang. stockLedgerMismatches()
 * replays each pharmacy's whole ledger as one running balance per drug and compares where it ends
 * with the drug's first stock row. markStockAndLedger() and stockMovedWithoutLedger() work as a
 * pair: take a mark before an action, then after it compare each drug's summed stock change with
 * the ledger rows written since the mark's highest id.
 */
#include "StockLedger.h"

#include "db/Connection.h"

#include <QHash>
#include <QSet>

QStringList stockLedgerMismatches(Connection& connection)
{
    QStringList faults;
    for (const auto& [stockTable, pharmacy] :
         {std::pair{QStringLiteral("xiyaofang"), QStringLiteral("西药房")}, std::pair{QStringLiteral("zhongyaofang"), QStringLiteral("中药房")}}) {
        // Ordered by id, then datetime, so each drug's rows come in the order they were written.
        const ResultSet ledger = connection.query(QStringLiteral("select medication, stockpile, store, remain, id "
                                                                 "from taizhang where type='%1' order by id, datetime")
                                                      .arg(pharmacy));
        QHash<QString, int> balance;
        for (const auto& row : ledger.rows) {
            const QString drug = row[0].toString();
            const int before = row[1].toInt(), moved = row[2].toInt(), after = row[3].toInt();
            // A drug's balance starts at 0, so its first row must start there; rows 0 +10 → 10,
            // then 10 −3 → 7 pass, while a next row starting at 8 is a fault.
            if (before != balance.value(drug) || before + moved != after || after < 0)
                faults << QStringLiteral("%1 %2: ledger row %3 goes %4 %5 → %6 after %7")
                              .arg(pharmacy, drug, row[4].toString())
                              .arg(before)
                              .arg(moved)
                              .arg(after)
                              .arg(balance.value(drug));
            // The balance moves on to this row's end even after a fault, so each bad row is
            // reported against its own predecessor.
            balance[drug] = after;
        }
        // min(rowid) picks each drug's first stock row; stock on hand is smallamount minus
        // saleamount.
        const ResultSet stock = connection.query(QStringLiteral("select medication, smallamount-saleamount from %1 "
                                                                "where rowid in (select min(rowid) from %1 group by medication)")
                                                     .arg(stockTable));
        // A stock row without any ledger rows meets the default −1 and is reported; ledger drugs
        // without a stock row are not checked here.
        for (const auto& row : stock.rows)
            if (balance.value(row[0].toString(), -1) != row[1].toInt())
                faults << QStringLiteral("%1 %2: stock on hand %3, ledger ends at %4")
                              .arg(pharmacy, row[0].toString(), row[1].toString())
                              .arg(balance.value(row[0].toString(), -1));
    }
    return faults;
}

namespace {

// The two pharmacies: stock table, the ledger's type for it.
const std::pair<const char*, const char*> kPharmacies[] = {{"xiyaofang", "type='西药房'"},
                                                           {"zhongyaofang", "type in ('中药房','草药房')"}};

} // namespace

StockLedgerMark markStockAndLedger(Connection& connection)
{
    StockLedgerMark mark;
    for (const auto& [table, ledgerType] : kPharmacies) {
        Q_UNUSED(ledgerType);
        // Stock is summed over all rows of a drug, every batch, and keyed "table drug" so the two
        // pharmacies never collide.
        for (const auto& row : connection
                                   .query(QStringLiteral("select medication, sum(smallamount-saleamount) from %1 "
                                                         "group by medication")
                                              .arg(QLatin1String(table)))
                                   .rows)
            mark.stock.insert(QLatin1String(table) + QLatin1Char(' ') + row[0].toString(), row[1].toLongLong());
    }
    // An empty ledger gives 0, so every later row counts as new.
    mark.lastLedgerId = connection.scalar(QStringLiteral("select coalesce(max(id), 0) from taizhang")).toLongLong();
    return mark;
}

QStringList stockMovedWithoutLedger(Connection& connection, const StockLedgerMark& mark)
{
    QStringList faults;
    const StockLedgerMark now = markStockAndLedger(connection);
    for (const auto& [table, ledgerType] : kPharmacies) {
        QHash<QString, qlonglong> moved;
        const ResultSet rows = connection.query(QStringLiteral("select medication, stockpile, store, remain, id, text "
                                                               "from taizhang where %1 and id > %2 order by id")
                                                    .arg(QString::fromUtf8(ledgerType))
                                                    .arg(mark.lastLedgerId));
        for (const auto& row : rows.rows) {
            const QString drug = QLatin1String(table) + QLatin1Char(' ') + row[0].toString();
            const qlonglong before = row[1].toLongLong(), store = row[2].toLongLong(), after = row[3].toLongLong();
            if (before + store != after || after < 0)
                faults << QStringLiteral("%1: ledger row %2 (%3) goes %4 %5 → %6")
                              .arg(drug, row[4].toString(), row[5].toString())
                              .arg(before)
                              .arg(store)
                              .arg(after);
            // Rows are checked one by one, not chained; their stores add up per drug.
            moved[drug] += store;
        }
        // Drugs come from both marks and from the new rows, so one that appeared, vanished or
        // moved only in the ledger is still compared, with missing values as 0.
        QSet<QString> drugs;
        for (auto it = mark.stock.begin(); it != mark.stock.end(); ++it)
            if (it.key().startsWith(QLatin1String(table) + QLatin1Char(' ')))
                drugs << it.key();
        for (auto it = now.stock.begin(); it != now.stock.end(); ++it)
            if (it.key().startsWith(QLatin1String(table) + QLatin1Char(' ')))
                drugs << it.key();
        for (auto it = moved.begin(); it != moved.end(); ++it)
            drugs << it.key();
        for (const QString& drug : std::as_const(drugs)) {
            const qlonglong change = now.stock.value(drug) - mark.stock.value(drug);
            // Stock 100 at the mark and 90 now, with new rows of −4 and −6, moves −10 and passes.
            if (change != moved.value(drug))
                faults << QStringLiteral("%1: stock on hand %2 → %3, the ledger moved %4")
                              .arg(drug)
                              .arg(mark.stock.value(drug))
                              .arg(now.stock.value(drug))
                              .arg(moved.value(drug));
        }
    }
    return faults;
}
