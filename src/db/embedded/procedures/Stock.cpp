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

// Values of a call in parameter order; a missing one fails like the server.
void requireArgs(const QString& procedure, const QVariantList& args, const QStringList& names)
{
    if (args.size() < names.size())
        throw DbError(QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                          .arg(procedure, names[args.size()]));
}

// A char(n) parameter.
QString chars(const QVariant& v, int n)
{
    return v.toString().trimmed().left(n);
}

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
// the line's prices; the line becomes checked with the checker's name.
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
    QStringList names{"@Flag", "@Medication", "@JiaGe", "@ShuLiang", "@YuanYin", "@LeiBie", "@Operator"};
    if (byAdmin)
        names << QStringLiteral("@admin");
    requireArgs(procedure, args, names);
    Withdrawal w;
    w.side = PharmacyStock::sideOf(procedure, args[0]);
    w.medication = chars(args[1], 40);
    bool ok = false;
    w.price = args[2].toString().trimmed().toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("%1: @JiaGe '%2' is no number.").arg(procedure, args[2].toString()));
    const double quantity = args[3].toString().trimmed().toDouble(&ok);
    if (!ok || quantity <= 0 || quantity != std::floor(quantity))
        throw DbError(QStringLiteral("报损（退库）数量必须是大于0的整数（小零单位），不能是“%1”。").arg(args[3].toString()));
    w.quantity = static_cast<qlonglong>(quantity);
    w.reason = chars(args[4], 50);
    w.kind = chars(args[5], 8);
    if (w.kind != kLoss && w.kind != kReturn)
        throw DbError(QStringLiteral("报损退库类别必须是“报损”或“退库”，不能是“%1”。").arg(w.kind));
    w.operatorName = chars(args[6], byAdmin ? 12 : 8);
    if (byAdmin)
        w.admin = chars(args[7], 16);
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
    db.registerProcedure(QStringLiteral("YPHeDui"), [](EmbeddedBackend& db, const QVariantList& args) {
        requireArgs(QStringLiteral("YPHeDui"), args, {"@Flag", "@HeduiName", "@ChuKuDanHao1"});
        checkIn(db, kDrugs, PharmacyStock::sideOf(QStringLiteral("YPHeDui"), args[0]), chars(args[1], 10),
                chars(args[2], 20));
    });
    db.registerProcedure(QStringLiteral("WCHeDui"), [](EmbeddedBackend& db, const QVariantList& args) {
        requireArgs(QStringLiteral("WCHeDui"), args, {"@HeduiName", "@ChuKuDanHao1"});
        checkIn(db, kSupplies, PharmacyStock::Side{PharmacyKind::Western}, chars(args[0], 10), chars(args[1], 20));
    });
    db.registerProcedure(QStringLiteral("BSTuiKu"), [](EmbeddedBackend& db, const QVariantList& args) {
        withdraw(db, readWithdrawal(QStringLiteral("BSTuiKu"), args, false));
    });
    db.registerProcedure(QStringLiteral("BSTuiKuFG"), [](EmbeddedBackend& db, const QVariantList& args) {
        withdraw(db, readWithdrawal(QStringLiteral("BSTuiKuFG"), args, true));
    });
}
