// The stocktake's database procedure QYXinJiLu: the counts of a finished
// stocktake's working table become the pharmacy's stock, each row with its
// ledger row under the document number "盘点" and the stocktake's date. One
// transaction; the call marks the stocktake's apply time, so a stocktake
// already applied changes nothing when called again.

#include "PharmacyStock.h"
#include "Procedures.h"

#include "db/Clock.h"
#include "db/DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace {

const QString kProcedure = QStringLiteral("QYXinJiLu");
const QString kLedgerText = QStringLiteral("盘点");

// A stock row and its working-table copy meet on code, name and batch (and,
// for an administered stocktake, the administering pharmacist).
QString key(const QVariantList& row, int from, bool byAdmin)
{
    QStringList parts{row[from].toString(), row[from + 1].toString(), row[from + 2].toString()};
    if (byAdmin)
        parts << row[from + 3].toString();
    return parts.join(QChar(0x1f));
}

QString workingTableOf(const QVariant& arg)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString table = arg.toString().trimmed();
    if (!name.match(table).hasMatch())
        throw DbError(QStringLiteral("QYXinJiLu: '%1' is no working table name.").arg(table));
    return table;
}

// Flag (1 Western, 0 herbal), working table, administration flag.
void apply(EmbeddedBackend& db, const QVariantList& args)
{
    const PharmacyStock::Side side = PharmacyStock::sideOf(kProcedure, args[0]);
    const QString table = workingTableOf(args[1]);
    const bool byAdmin = args[2].toString().trimmed().toInt() != 0;

    const ResultSet record = db.run(QStringLiteral("select yaokuname, coalesce(luru,0), coalesce(success,0), "
                                                   "coalesce(cancel,0), qiyongtime, date(lurutime) from pandianjilu "
                                                   "where temptablename=? order by rowid desc limit 1"),
                                    {table});
    if (record.rows.isEmpty())
        throw DbError(QStringLiteral("QYXinJiLu: 没有工作表%1的盘点记录。").arg(table));
    const auto& r = record.rows.first();
    const bool western = r[0].toString() == QStringLiteral("西药房");
    if (western != (side.kind == PharmacyKind::Western))
        throw DbError(QStringLiteral("QYXinJiLu: 工作表%1是%2的盘点，不是%3的。").arg(table, r[0].toString(), side.name()));
    if (r[3].toInt() != 0)
        throw DbError(QStringLiteral("QYXinJiLu: 盘点%1已经取消，不能启用。").arg(table));
    if (r[1].toInt() == 0)
        throw DbError(QStringLiteral("QYXinJiLu: 盘点%1尚未录入完成，不能启用。").arg(table));
    // Applied before: by its flag, or by the apply time an earlier call set.
    if (r[2].toInt() != 0 || !r[4].isNull())
        return;
    const QString document = kLedgerText + r[5].toString();
    if (!db.isTable(table))
        throw DbError(QStringLiteral("QYXinJiLu: 工作表%1不存在。").arg(table));

    // The stock rows by key, in their order, so that the n-th copy of a key
    // sets the n-th stock row of it.
    const QString stock = side.stockTable();
    const ResultSet stockRows = db.run(
        QStringLiteral("select rowid, code, medication, bigunit, smallunit, standard, "
                       "bigprice, costprice, tebiejia, tebiejia2, coalesce(smallamount,0)-coalesce(saleamount,0), "
                       "coalesce(code,''), coalesce(medication,''), coalesce(pihao,''), coalesce(admin,'') from ")
        + stock + QStringLiteral(" order by rowid"));
    QHash<QString, QVector<int>> byKey;
    for (int i = 0; i < stockRows.rows.size(); ++i)
        byKey[key(stockRows.rows[i], 11, byAdmin)] << i;
    QHash<QString, int> used;

    const ResultSet counts = db.run(QStringLiteral("select pandainvalue, coalesce(code,''), coalesce(medication,''), "
                                                   "coalesce(pihao,''), coalesce(admin,'') from ")
                                    + table + QStringLiteral(" order by rowid"));
    for (const auto& w : counts.rows) {
        if (w[0].isNull()) // a count cleared by hand: the row keeps its stock
            continue;
        const QString k = key(w, 1, byAdmin);
        const int n = used[k]++;
        const QVector<int> rows = byKey.value(k);
        if (n >= rows.size())
            throw DbError(QStringLiteral("QYXinJiLu: %1中没有药品“%2”（批号%3）的库存记录，盘点%4未启用。")
                              .arg(side.name(), w[2].toString(), w[3].toString(), table));
        const auto& s = stockRows.rows[rows[n]];
        PharmacyStock::Row row;
        row.rowid = s[0].toLongLong();
        row.drug = {s[1], s[2], s[3], s[4], s[5]};
        row.prices = {s[6], s[7], s[8], s[9]};
        row.onHand = s[10].toLongLong();
        const qlonglong count = std::llround(w[0].toDouble());
        db.run(QStringLiteral("update ") + stock + QStringLiteral(" set smallamount=?, saleamount=0 where rowid=?"),
               {count, row.rowid});
        PharmacyStock::ledger(db, side, row, count - row.onHand, document, kLedgerText, s[14].toString());
    }
    db.run(QStringLiteral("update pandianjilu set qiyongtime=? where temptablename=? and luru=1 and cancel=0 and "
                          "success=0"),
           {Clock::now(), table});
}

} // namespace

void Procedures::registerStocktake(EmbeddedBackend& db)
{
    db.registerProcedure(kProcedure,
                         {{"@Flag", ProcParam::Int}, {"@TableName", ProcParam::Char, 128}, {"@AdminFlag", ProcParam::Int}},
                         [](EmbeddedBackend& db, const QVariantList& args) {
                             db.inTransaction([&] { apply(db, args); });
                         });
}
