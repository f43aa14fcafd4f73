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
    const int f = flag.toString().trimmed().toInt(&ok);
    if (!ok || (f != 0 && f != 1))
        throw DbError(QStringLiteral("%1: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not '%2'.")
                          .arg(procedure, flag.toString()));
    return Side{f == 1 ? PharmacyKind::Western : PharmacyKind::Herbal};
}

QString signature(const QVariant& v)
{
    return v.toString().trimmed().left(10);
}

std::optional<qlonglong> Row::smallUnits(const QString& unit, double amount, double multiple) const
{
    const Units::LineUnit kind = Units::of(unit, smallunit, bigunit);
    if (kind == Units::LineUnit::Other)
        return std::nullopt;
    return std::llround(Units::smallUnits(kind, amount, multiple, standard));
}

std::optional<Row> find(EmbeddedBackend& db, const Side& side, const QString& medication,
                        const std::optional<QString>& admin)
{
    QString sql = QStringLiteral("select rowid, code, medication, bigunit, smallunit, standard, "
                                 "bigprice, costprice, tebiejia, tebiejia2, "
                                 "coalesce(smallamount,0)-coalesce(saleamount,0) from ")
        + side.stockTable() + QStringLiteral(" where medication=?");
    QVariantList binds{medication};
    if (admin) {
        sql += QStringLiteral(" and coalesce(admin,'')=?");
        binds << *admin;
    }
    const ResultSet rs = db.run(sql + QStringLiteral(" order by rowid limit 1"), binds);
    if (rs.rows.isEmpty())
        return std::nullopt;
    const auto& r = rs.rows.first();
    Row s;
    s.rowid = r[0].toLongLong();
    s.drug = {r[1], r[2], r[3], r[4], r[5]};
    s.prices = {r[6], r[7], r[8], r[9]};
    s.bigunit = r[3].toString();
    s.smallunit = r[4].toString();
    s.standard = r[5].toDouble();
    s.onHand = r[10].toLongLong();
    return s;
}

void move(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
          const QString& text, const QString& admin)
{
    db.run(QStringLiteral("update ") + side.stockTable()
               + QStringLiteral(" set saleamount=coalesce(saleamount,0)-? where rowid=?"),
           {store, row.rowid});
    ledger(db, side, row, store, serialnumber, text, admin);
}

void ledger(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
            const QString& text, const QString& admin)
{
    QVariantList binds = row.drug;
    binds << row.prices << row.prices << serialnumber << Clock::now() << text << row.onHand << store
          << row.onHand + store << side.name() << admin;
    db.run(QStringLiteral("insert into taizhang (code, medication, bigunit, smallunit, standard, "
                          "bigprice, costprice, tebiejia, tebiejia2, "
                          "newbigprice, newcostprice, newtebiejia, newtebiejia2, "
                          "serialnumber, datetime, text, stockpile, store, remain, type, admin) "
                          "values (?,?,?,?,?, ?,?,?,?, ?,?,?,?, ?,?,?,?,?,?,?,?)"),
           binds);
}

}
