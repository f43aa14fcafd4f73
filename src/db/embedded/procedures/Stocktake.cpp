// The stocktake's database procedure QYXinJiLu: the counts of a finished
// stocktake's working table become the pharmacy's stock, each row with its
// ledger row under the document number "盘点" and the stocktake's date. One
// transaction; the call marks the stocktake's apply time, so a stocktake
// already applied changes nothing when called again.

#include "PharmacyStock.h"
#include "Procedures.h"

#include "db/Clock.h"
#include "db/DbError.h"

#include <QRegularExpression>

namespace {

const QString kProcedure = QStringLiteral("QYXinJiLu");
const QString kLedgerText = QStringLiteral("盘点");

// A stock row and its working-table copy meet on code, name and batch (and,
// for an administered stocktake, the administering pharmacist), compared as
// written; the n-th counted copy of a key sets the n-th stock row of it, both
// in stored order. A count cleared by hand (null) leaves its row as it is.
// Each counted copy with its stock row: the stock row's id, drug, prices and
// stock on hand, the count, in the order of the copies.
QString pairs(const QString& stock, const QString& table, bool byAdmin)
{
    QString key = QStringLiteral("coalesce(code,'') collate binary, coalesce(medication,'') collate binary, "
                                 "coalesce(pihao,'') collate binary");
    QString join = QStringLiteral("s.c = w.c collate binary and s.m = w.m collate binary and s.p = w.p collate binary");
    if (byAdmin) {
        key += QStringLiteral(", coalesce(admin,'') collate binary");
        join += QStringLiteral(" and s.a = w.a collate binary");
    }
    const QString keyColumns = QStringLiteral("coalesce(code,'') collate binary as c, coalesce(medication,'') collate "
                                              "binary as m, coalesce(pihao,'') collate binary as p, coalesce(admin,'') "
                                              "collate binary as a, row_number() over (partition by ")
        + key + QStringLiteral(" order by rowid) as n");
    return QStringLiteral("with s as (select rowid as rid, code, medication, bigunit, smallunit, standard, bigprice, "
                          "costprice, tebiejia, tebiejia2, cast(round(coalesce(smallamount,0)-coalesce(saleamount,0)) "
                          "as integer) as onhand, coalesce(admin,'') as owner, ")
        + keyColumns + QStringLiteral(" from ") + stock
        + QStringLiteral("), w as (select rowid as wid, cast(round(pandainvalue) as integer) as counted, ") + keyColumns
        + QStringLiteral(" from ") + table + QStringLiteral(" where pandainvalue is not null) "
                                                          "select w.wid, w.m as wm, w.p as wp, w.counted, s.* from w "
                                                          "left join s on ")
        + join + QStringLiteral(" and s.n = w.n");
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

    // Set-based: the pairs are checked, the ledger rows written in the order
    // of the copies, then the stock rows take their counts.
    const QString stock = side.stockTable();
    const QString matched = pairs(stock, table, byAdmin);
    const ResultSet missing = db.run(QStringLiteral("select wm, wp from (") + matched
                                     + QStringLiteral(") where rid is null order by wid limit 1"));
    if (!missing.rows.isEmpty())
        throw DbError(QStringLiteral("QYXinJiLu: %1中没有药品“%2”（批号%3）的库存记录，盘点%4未启用。")
                          .arg(side.name(), missing.rows[0][0].toString(), missing.rows[0][1].toString(), table));
    db.run(QStringLiteral("insert into taizhang (code, medication, bigunit, smallunit, standard, "
                          "bigprice, costprice, tebiejia, tebiejia2, newbigprice, newcostprice, newtebiejia, newtebiejia2, "
                          "serialnumber, datetime, text, stockpile, store, remain, type, admin) "
                          "select code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, tebiejia2, "
                          "bigprice, costprice, tebiejia, tebiejia2, ?1, ?2, ?3, onhand, counted - onhand, counted, ?4, owner "
                          "from (") + matched + QStringLiteral(") order by wid"),
           {document, Clock::now(), kLedgerText, side.name()});
    db.run(QStringLiteral("update ") + stock + QStringLiteral(" set smallamount = p.counted, saleamount = 0 from (")
               + matched + QStringLiteral(") as p where ") + stock + QStringLiteral(".rowid = p.rid"));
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
