// The stock-control procedures: checking a transfer document from the drug
// warehouse (YPHeDui) or the supplies store (WCHeDui) into the pharmacy's
// stock, and taking drugs out as a loss or a return to the warehouse
// (BSTuiKu, BSTuiKuFG). Each call is one transaction; a document's lines are
// received only while they are "未核", so a repeated confirmation changes
// nothing.

#include "PharmacyStock.h"
#include "Procedures.h"

#include "db/Clock.h"
#include "db/DbError.h"
#include "domain/Status.h"

#include <cmath>

namespace {

const QString kLoss = QStringLiteral("报损");
const QString kReturn = QStringLiteral("退库");

// Where the lines of a document come from: the drug warehouse's documents
// name their pharmacy; the supplies store's serve the Western pharmacy and
// carry a supply's name and model in place of a drug's name and batch.
struct Source {
    QString table;
    QString columns; // as the stock row's code, medication, producingarea, bigunit, smallunit, standard,
                     // bigprice, costprice, tebiejia, tebiejia2, alarm, pihao, type, xiaoqi
    QString unittype;
};

const Source kDrugs{QStringLiteral("chukujilu"),
                    QStringLiteral("code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice, "
                                   "tebiejia, tebiejia2, alarm, pihao, type, xiaoqi"),
                    QStringLiteral("unittype")};
const Source kSupplies{QStringLiteral("weicaioutlog"),
                       QStringLiteral("code, name, producingarea, bigunit, smallunit, standard, bigprice, pifajia, "
                                      "tebiejia, tebiejia2, alarm, model, type, xiaoqi"),
                       QStringLiteral("0")};

const QString kStockColumns = QStringLiteral("code, medication, producingarea, bigunit, smallunit, standard, bigprice, "
                                             "costprice, tebiejia, tebiejia2, alarm, pihao, type, xiaoqi");

// Small units a line brings: storenum counts small units with unittype 1,
// big units otherwise.
qlonglong receivedUnits(const QString& document, const QString& medication, double storenum, int unittype,
                        double standard)
{
    if (unittype == 1)
        return std::llround(storenum);
    if (standard <= 0)
        throw DbError(QStringLiteral("出库单%1中药品“%2”的规格为%3，无法换算为小零数量，整张单据未核对。")
                          .arg(document, medication, QString::number(standard)));
    return std::llround(storenum * standard);
}

// Each live unchecked line of the document enters the pharmacy's stock row
// of the same drug and batch, or a new row made from the line; the row takes
// the line's prices; the line becomes checked with the checker's name. A
// document that does not exist, or that another unit asked for, is refused:
// the pharmacist is told rather than seeing nothing happen.
void checkIn(EmbeddedBackend& db, const Source& source, const PharmacyStock::Side& side, const QString& checker,
             const QString& document)
{
    db.inTransaction([&] {
        QVariantList binds{document, Status::transferUnchecked()};
        QStringList places;
        for (const QString& n : Pharmacy::names(side.kind)) {
            binds << n;
            places << QStringLiteral("?");
        }
        const auto found = db.run(QStringLiteral("select count(*), coalesce(max(qiuhuodanwei in (")
                                      + places.join(QLatin1Char(',')) + QStringLiteral(")),0), min(qiuhuodanwei) from ")
                                      + source.table + QStringLiteral(" where chukudanhao1=?"),
                                  binds.mid(2) + QVariantList{document})
                               .rows.first();
        if (found[0].toLongLong() == 0)
            throw DbError(QStringLiteral("出库单%1不存在，未核对。").arg(document));
        if (found[1].toInt() == 0)
            throw DbError(QStringLiteral("出库单%1是%2的，不是%3的，未核对。").arg(document, found[2].toString(), side.name()));
        const ResultSet lines = db.run(
            QStringLiteral("select rowid, ") + source.columns + QStringLiteral(", coalesce(storenum,0), coalesce(")
                + source.unittype + QStringLiteral(",0), coalesce(admin,'') from ") + source.table
                + QStringLiteral(" where chukudanhao1=? and status=? and coalesce(tuiku,0)=0 and qiuhuodanwei in (")
                + places.join(QLatin1Char(',')) + QStringLiteral(") order by chukudanhao2, rowid"),
            binds);
        for (const auto& l : lines.rows) {
            const qlonglong line = l[0].toLongLong();
            const QString medication = l[2].toString();
            const QVariant pihao = l[12];
            const QString admin = l[17].toString();
            const qlonglong units = receivedUnits(document, medication, l[15].toDouble(), l[16].toInt(), l[6].toDouble());
            auto row = PharmacyStock::findBatch(db, side, medication, pihao);
            if (!row) {
                db.run(QStringLiteral("insert into ") + side.stockTable() + QStringLiteral(" (") + kStockColumns
                           + QStringLiteral(", storeamount, smallamount, saleamount, times, admin) select ")
                           + source.columns + QStringLiteral(", 0, 0, 0, 0, ? from ") + source.table
                           + QStringLiteral(" where rowid=?"),
                       {admin, line});
                row = PharmacyStock::findBatch(db, side, medication, pihao);
            }
            PharmacyStock::receive(db, side, *row, units, {l[7], l[8], l[9], l[10]}, document,
                                   QStringLiteral("调拨入库"), row->admin.isEmpty() ? admin : row->admin);
            db.run(QStringLiteral("update ") + source.table + QStringLiteral(" set status=?, hedui=? where rowid=?"),
                   {Status::transferChecked(), checker, line});
        }
    });
}

// What one loss or return names.
struct Withdrawal {
    PharmacyStock::Side side;
    QString medication;
    double price = 0; // per small unit
    qlonglong quantity = 0;
    QString reason, kind, operatorName;
    std::optional<QString> admin; // FG: only this pharmacist's rows
};

Withdrawal readWithdrawal(const QString& procedure, const QVariantList& args, bool byAdmin)
{
    Withdrawal w;
    w.side = PharmacyStock::sideOf(procedure, args[0]);
    w.medication = PharmacyStock::text(args[1]);
    bool ok = false;
    w.price = args[2].toString().trimmed().toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("%1: @JiaGe '%2' is no number.").arg(procedure, args[2].toString()));
    if (!std::isfinite(w.price) || w.price < 0)
        throw DbError(QStringLiteral("报损（退库）价格必须是不小于0的数，不能是“%1”。").arg(args[2].toString()));
    const double quantity = args[3].toString().trimmed().toDouble(&ok);
    if (!ok || !(quantity > 0) || quantity != std::floor(quantity))
        throw DbError(QStringLiteral("报损（退库）数量必须是大于0的整数（小零单位），不能是“%1”。").arg(args[3].toString()));
    // The float quantity of the administered variant, as the server's bigint holds it.
    if (quantity >= 9223372036854775808.0)
        throw DbError(QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
    w.quantity = static_cast<qlonglong>(quantity);
    w.reason = PharmacyStock::text(args[4]);
    if (w.reason.isEmpty())
        throw DbError(QStringLiteral("报损（退库）必须写明原因。"));
    w.kind = PharmacyStock::text(args[5]);
    if (w.kind != kLoss && w.kind != kReturn)
        throw DbError(QStringLiteral("报损退库类别必须是“报损”或“退库”，不能是“%1”。").arg(w.kind));
    w.operatorName = PharmacyStock::text(args[6]);
    if (w.operatorName.isEmpty())
        throw DbError(QStringLiteral("报损（退库）必须有操作员签名。"));
    if (byAdmin)
        w.admin = PharmacyStock::text(args[7]);
    return w;
}

// A return raises the warehouse's row of the drug and batch, or makes it
// from the pharmacy's row.
void backToWarehouse(EmbeddedBackend& db, const PharmacyStock::Side& side, qlonglong pharmacyRow, qlonglong units)
{
    const QString warehouse = Pharmacy::warehouseTable(side.kind);
    const ResultSet found = db.run(
        QStringLiteral("select w.rowid from ") + warehouse + QStringLiteral(" w, ") + side.stockTable()
            + QStringLiteral(" p where p.rowid=? and w.medication=p.medication "
                             "and coalesce(w.pihao,'')=coalesce(p.pihao,'') order by w.rowid limit 1"),
        {pharmacyRow});
    if (found.rows.isEmpty()) {
        db.run(QStringLiteral("insert into ") + warehouse + QStringLiteral(" (") + kStockColumns
                   + QStringLiteral(", storeamount, smallamount, saleamount, times) select ") + kStockColumns
                   + QStringLiteral(", 0, 0, 0, 0 from ") + side.stockTable() + QStringLiteral(" where rowid=?"),
               {pharmacyRow});
        return backToWarehouse(db, side, pharmacyRow, units);
    }
    db.run(QStringLiteral("update ") + warehouse
               + QStringLiteral(" set smallamount=coalesce(smallamount,0)+?, "
                                "storeamount=coalesce(storeamount,0)+(case when standard>0 then ?*1.0/standard else 0 end) "
                                "where rowid=?"),
           {units, units, found.rows.first().first()});
}

// Takes the quantity out of the drug's rows, the batch that expires first
// first. Each row touched gets its record and its ledger row; a return also
// reaches the warehouse.
void withdraw(EmbeddedBackend& db, const Withdrawal& w)
{
    db.inTransaction([&] {
        const QVector<PharmacyStock::Row> rows = PharmacyStock::byExpiry(db, w.side, w.medication, w.admin);
        qlonglong onHand = 0;
        for (const PharmacyStock::Row& r : rows)
            onHand += r.onHand;
        if (w.quantity > onHand)
            throw DbError(QStringLiteral("%1药品“%2”的现有库存量为%3，不能报损（退库）%4。")
                              .arg(w.side.name(), w.medication)
                              .arg(onHand)
                              .arg(w.quantity));
        const QDateTime now = Clock::now();
        const QString serial = QStringLiteral("BS") + now.toString(QStringLiteral("yyyyMMddhhmmss"));
        qlonglong left = w.quantity;
        for (const PharmacyStock::Row& r : rows) {
            if (left == 0)
                break;
            if (r.onHand <= 0)
                continue;
            const qlonglong take = std::min(left, r.onHand);
            left -= take;
            const QString admin = w.admin ? *w.admin : r.admin;
            PharmacyStock::move(db, w.side, r, -take, serial, QStringLiteral("药房") + w.kind, admin);
            db.run(QStringLiteral("insert into xiyaofangbaosuntuiku (code, medication, jiage, shuliang, yuanyin, leibie, "
                                  "operator, time, costprice, bigprice, tebiejia, bigunit, smallunit, standard, "
                                  "storeamount, saleamount, admin) select code, medication, ?, ?, ?, ?, ?, ?, "
                                  "costprice, bigprice, tebiejia, bigunit, smallunit, standard, storeamount, "
                                  "saleamount, ? from ")
                       + w.side.stockTable() + QStringLiteral(" where rowid=?"),
                   {w.price, take, w.reason, w.kind, w.operatorName, now, admin, r.rowid});
            if (w.kind == kReturn)
                backToWarehouse(db, w.side, r.rowid, take);
        }
    });
}

} // namespace

void Procedures::registerStock(EmbeddedBackend& db)
{
    using PharmacyStock::text;
    db.registerProcedure(QStringLiteral("YPHeDui"),
                         {{"@Flag", ProcParam::Int}, {"@HeduiName", ProcParam::Char, 10}, {"@ChuKuDanHao1", ProcParam::Char, 20}},
                         [](EmbeddedBackend& db, const QVariantList& args) {
                             checkIn(db, kDrugs, PharmacyStock::sideOf(QStringLiteral("YPHeDui"), args[0]),
                                     text(args[1]), text(args[2]));
                         });
    db.registerProcedure(QStringLiteral("WCHeDui"),
                         {{"@HeduiName", ProcParam::Char, 10}, {"@ChuKuDanHao1", ProcParam::Char, 20}},
                         [](EmbeddedBackend& db, const QVariantList& args) {
                             checkIn(db, kSupplies, PharmacyStock::Side{PharmacyKind::Western}, text(args[0]),
                                     text(args[1]));
                         });
    db.registerProcedure(QStringLiteral("BSTuiKu"),
                         {{"@Flag", ProcParam::Int},
                          {"@Medication", ProcParam::Char, 40},
                          {"@JiaGe", ProcParam::Float},
                          {"@ShuLiang", ProcParam::Int},
                          {"@YuanYin", ProcParam::Char, 50},
                          {"@LeiBie", ProcParam::Char, 8},
                          {"@Operator", ProcParam::Char, 8}},
                         [](EmbeddedBackend& db, const QVariantList& args) {
                             withdraw(db, readWithdrawal(QStringLiteral("BSTuiKu"), args, false));
                         });
    db.registerProcedure(QStringLiteral("BSTuiKuFG"),
                         {{"@Flag", ProcParam::Int},
                          {"@Medication", ProcParam::Char, 40},
                          {"@JiaGe", ProcParam::Float},
                          {"@ShuLiang", ProcParam::Float},
                          {"@YuanYin", ProcParam::Char, 50},
                          {"@LeiBie", ProcParam::Char, 8},
                          {"@Operator", ProcParam::Char, 12},
                          {"@admin", ProcParam::Char, 16}},
                         [](EmbeddedBackend& db, const QVariantList& args) {
                             withdraw(db, readWithdrawal(QStringLiteral("BSTuiKuFG"), args, true));
                         });
}
