#include "StockLedger.h"

#include "db/Connection.h"

#include <QHash>

QStringList stockLedgerMismatches(Connection& connection)
{
    QStringList faults;
    for (const auto& [stockTable, pharmacy] :
         {std::pair{QStringLiteral("xiyaofang"), QStringLiteral("西药房")}, std::pair{QStringLiteral("zhongyaofang"), QStringLiteral("中药房")}}) {
        const ResultSet ledger = connection.query(QStringLiteral("select medication, stockpile, store, remain, id "
                                                                 "from taizhang where type='%1' order by id, datetime")
                                                      .arg(pharmacy));
        QHash<QString, int> balance;
        for (const auto& row : ledger.rows) {
            const QString drug = row[0].toString();
            const int before = row[1].toInt(), moved = row[2].toInt(), after = row[3].toInt();
            if (before != balance.value(drug) || before + moved != after || after < 0)
                faults << QStringLiteral("%1 %2: ledger row %3 goes %4 %5 → %6 after %7")
                              .arg(pharmacy, drug, row[4].toString())
                              .arg(before)
                              .arg(moved)
                              .arg(after)
                              .arg(balance.value(drug));
            balance[drug] = after;
        }
        const ResultSet stock = connection.query(QStringLiteral("select medication, smallamount-saleamount from %1 "
                                                                "where rowid in (select min(rowid) from %1 group by medication)")
                                                     .arg(stockTable));
        for (const auto& row : stock.rows)
            if (balance.value(row[0].toString(), -1) != row[1].toInt())
                faults << QStringLiteral("%1 %2: stock on hand %3, ledger ends at %4")
                              .arg(pharmacy, row[0].toString(), row[1].toString())
                              .arg(balance.value(row[0].toString(), -1));
    }
    return faults;
}
