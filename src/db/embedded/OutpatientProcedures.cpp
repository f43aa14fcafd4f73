// The outpatient counter's database procedures: dispensing a charged
// prescription (MZHFAYAO, MZHFAYAOFG) and taking a dispensed one back
// (MZHTuiYao, MZHTuiYaoFG). Each call is one transaction and acts only on a
// prescription in the state it expects, so a call repeated by a second
// workstation changes nothing.

#include "EmbeddedBackend.h"

#include "db/Clock.h"
#include "db/DbError.h"

#include <cmath>
#include <optional>

namespace {

const QString kWaiting = QStringLiteral("已付");
const QString kDispensed = QStringLiteral("已发");
const QString kReturned = QStringLiteral("已退");

// What one call of the procedures names: the pharmacy (flag 1 Western,
// 0 herbal), the prescription and the two signatures.
struct Prescription {
    bool western = true;
    QString serialnumber;
    QString number;
    QString checker; // @FayaoName / @TuiyaoName
    QString fetcher; // @QuyaoName
    bool byAdmin = false; // FG variant: stock rows of the line's administering pharmacist

    QString item() const { return western ? QStringLiteral("西药费") : QStringLiteral("草药费"); }
    QString stockTable() const { return western ? QStringLiteral("xiyaofang") : QStringLiteral("zhongyaofang"); }
    QString pharmacy() const { return western ? QStringLiteral("西药房") : QStringLiteral("中药房"); }
};

// Signature parameters are char(10): longer names are cut as the typed
// parameter would cut them.
QString signature(const QVariant& v)
{
    return v.toString().trimmed().left(10);
}

Prescription readCall(const QString& procedure, const QVariantList& args, int expected, bool byAdmin)
{
    static const char* names[] = {"@Flag", "@SerialNumber", "@Number", "@FayaoName", "@QuyaoName", "@UnitPrice"};
    if (args.size() < expected)
        throw DbError(QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                          .arg(procedure, QLatin1String(names[args.size()])));
    bool ok = false;
    const int flag = args[0].toString().trimmed().toInt(&ok);
    if (!ok || (flag != 0 && flag != 1))
        throw DbError(QStringLiteral("%1: @Flag must be 1 (Western pharmacy) or 0 (herbal pharmacy), not '%2'.")
                          .arg(procedure, args[0].toString()));
    Prescription p;
    p.western = flag == 1;
    p.serialnumber = args[1].toString().trimmed();
    p.number = args[2].toString().trimmed();
    p.checker = signature(args[3]);
    p.fetcher = signature(args[4]);
    p.byAdmin = byAdmin;
    return p;
}

// Status of the prescription's drug header, or nothing without one.
std::optional<QString> headerStatus(EmbeddedBackend& db, const Prescription& p)
{
    const ResultSet rs = db.run(QStringLiteral("select status from todaybalancedetail "
                                               "where serialnumber=? and number=? and item=? order by rowid limit 1"),
                                {p.serialnumber, p.number, p.item()});
    if (rs.rows.isEmpty())
        return std::nullopt;
    return rs.rows.first().first().toString();
}

// The stock row a line moves: the first row of the pharmacy's table with the
// line's drug name (with the FG variant, among the rows its pharmacist
// administers). A missing row fails the whole call.
struct StockRow {
    qlonglong rowid = 0;
    QVariantList drug;   // code, medication, bigunit, smallunit, standard
    QVariantList prices; // bigprice, costprice, tebiejia, tebiejia2
    QString smallunit, bigunit;
    double standard = 0;
    qlonglong onHand = 0; // smallamount - saleamount
};

StockRow stockRow(EmbeddedBackend& db, const Prescription& p, const QString& medication, const QString& admin)
{
    QString sql = QStringLiteral("select rowid, code, medication, bigunit, smallunit, standard, "
                                 "bigprice, costprice, tebiejia, tebiejia2, "
                                 "coalesce(smallamount,0)-coalesce(saleamount,0) from ")
        + p.stockTable() + QStringLiteral(" where medication=?");
    QVariantList binds{medication};
    if (p.byAdmin) {
        sql += QStringLiteral(" and coalesce(admin,'')=?");
        binds << admin;
    }
    const ResultSet rs = db.run(sql + QStringLiteral(" order by rowid limit 1"), binds);
    if (rs.rows.isEmpty())
        throw DbError(p.byAdmin
                          ? QStringLiteral("%1中没有药品“%2”（管理员%3）的库存记录，处方%4/%5未处理。")
                                .arg(p.pharmacy(), medication, admin, p.serialnumber, p.number)
                          : QStringLiteral("%1中没有药品“%2”的库存记录，处方%3/%4未处理。")
                                .arg(p.pharmacy(), medication, p.serialnumber, p.number));
    const auto& r = rs.rows.first();
    StockRow s;
    s.rowid = r[0].toLongLong();
    s.drug = {r[1], r[2], r[3], r[4], r[5]};
    s.prices = {r[6], r[7], r[8], r[9]};
    s.bigunit = r[3].toString();
    s.smallunit = r[4].toString();
    s.standard = r[5].toDouble();
    s.onHand = r[10].toLongLong();
    return s;
}

// Small units a line moves: amount × multiple in the small unit, times
// standard in the big unit, rounded to whole units; nothing for a line in
// neither unit.
std::optional<qlonglong> smallUnits(const StockRow& s, const QString& unit, double amount, double multiple)
{
    double perUnit;
    if (unit == s.smallunit)
        perUnit = 1;
    else if (s.bigunit != s.smallunit && unit == s.bigunit)
        perUnit = s.standard;
    else
        return std::nullopt;
    return std::llround(amount * multiple * perUnit);
}

// Moves `store` small units (negative for an issue) in and out of one stock
// row and writes its ledger row.
void moveStock(EmbeddedBackend& db, const Prescription& p, const StockRow& s, qlonglong store,
               const QString& text, const QString& admin)
{
    db.run(QStringLiteral("update ") + p.stockTable()
               + QStringLiteral(" set saleamount=coalesce(saleamount,0)-? where rowid=?"),
           {store, s.rowid});
    QVariantList binds = s.drug;
    binds << s.prices << s.prices
          << p.serialnumber << Clock::now() << text << s.onHand << store << s.onHand + store << p.pharmacy()
          << admin;
    db.run(QStringLiteral("insert into taizhang (code, medication, bigunit, smallunit, standard, "
                          "bigprice, costprice, tebiejia, tebiejia2, "
                          "newbigprice, newcostprice, newtebiejia, newtebiejia2, "
                          "serialnumber, datetime, text, stockpile, store, remain, type, admin) "
                          "values (?,?,?,?,?, ?,?,?,?, ?,?,?,?, ?,?,?,?,?,?,?,?)"),
           binds);
}

struct Line {
    qlonglong rowid;
    QString medication, unit, admin;
    double amount, multiple;
};

QVector<Line> linesInState(EmbeddedBackend& db, const Prescription& p, const QString& status)
{
    const ResultSet rs = db.run(QStringLiteral("select rowid, medication, unit, coalesce(admin,''), "
                                               "coalesce(amount,0), coalesce(multiple,1) from todayrecipe "
                                               "where serialnumber=? and number=? and status=? "
                                               "order by number2, rowid"),
                                {p.serialnumber, p.number, status});
    QVector<Line> lines;
    for (const auto& r : rs.rows)
        lines.push_back({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toDouble(),
                         r[5].toDouble()});
    return lines;
}

// Each waiting line leaves the stock and becomes dispensed with the two
// signatures; then the header. Once none of the serial number's drug headers
// waits any more, the patient row and the waiting fee headers of that serial
// number are marked dispensed too, so that the cashier's settlement archives
// the whole charge.
void dispense(EmbeddedBackend& db, const Prescription& p)
{
    db.inTransaction([&] {
        if (headerStatus(db, p) != kWaiting)
            return;
        for (const Line& line : linesInState(db, p, kWaiting)) {
            const StockRow s = stockRow(db, p, line.medication, line.admin);
            if (const auto q = smallUnits(s, line.unit, line.amount, line.multiple))
                moveStock(db, p, s, -*q, QStringLiteral("药房发药"), line.admin);
            db.run(QStringLiteral("update todayrecipe set status=?, fayao=?, quyao=? where rowid=?"),
                   {kDispensed, p.checker, p.fetcher, line.rowid});
        }
        db.run(QStringLiteral("update todaybalancedetail set status=? "
                              "where serialnumber=? and number=? and item=? and status=?"),
               {kDispensed, p.serialnumber, p.number, p.item(), kWaiting});
        const ResultSet waiting = db.run(QStringLiteral("select count(*) from todaybalancedetail where serialnumber=? "
                                                        "and item in ('西药费','草药费') and status=?"),
                                         {p.serialnumber, kWaiting});
        if (waiting.rows.first().first().toLongLong() > 0)
            return;
        db.run(QStringLiteral("update todaydata set status=? where serialnumber=? and status=?"),
               {kDispensed, p.serialnumber, kWaiting});
        db.run(QStringLiteral("update todaybalancedetail set status=? where serialnumber=? and status=? "
                              "and coalesce(item,'') not in ('西药费','草药费')"),
               {kDispensed, p.serialnumber, kWaiting});
    });
}

// Each dispensed line goes back into stock and becomes returned, with the
// returning pharmacist and the person bringing the drugs; then the header.
// The unit price the caller passes (money of one dose) is the refund of the
// charging side; the stock needs only the lines.
void takeBack(EmbeddedBackend& db, const Prescription& p)
{
    db.inTransaction([&] {
        if (headerStatus(db, p) != kDispensed)
            return;
        for (const Line& line : linesInState(db, p, kDispensed)) {
            const StockRow s = stockRow(db, p, line.medication, line.admin);
            if (const auto q = smallUnits(s, line.unit, line.amount, line.multiple))
                moveStock(db, p, s, *q, QStringLiteral("药房退药"), line.admin);
            db.run(QStringLiteral("update todayrecipe set status=?, fayao=?, quyao=? where rowid=?"),
                   {kReturned, p.checker, p.fetcher, line.rowid});
        }
        db.run(QStringLiteral("update todaybalancedetail set status=? "
                              "where serialnumber=? and number=? and item=? and status=?"),
               {kReturned, p.serialnumber, p.number, p.item(), kDispensed});
    });
}

const bool registered = [] {
    registerEmbeddedProcedure(QStringLiteral("MZHFAYAO"), [](EmbeddedBackend& db, const QVariantList& args) {
        dispense(db, readCall(QStringLiteral("MZHFAYAO"), args, 5, false));
    });
    registerEmbeddedProcedure(QStringLiteral("MZHFAYAOFG"), [](EmbeddedBackend& db, const QVariantList& args) {
        dispense(db, readCall(QStringLiteral("MZHFAYAOFG"), args, 5, true));
    });
    registerEmbeddedProcedure(QStringLiteral("MZHTuiYao"), [](EmbeddedBackend& db, const QVariantList& args) {
        takeBack(db, readCall(QStringLiteral("MZHTuiYao"), args, 6, false));
    });
    registerEmbeddedProcedure(QStringLiteral("MZHTuiYaoFG"), [](EmbeddedBackend& db, const QVariantList& args) {
        takeBack(db, readCall(QStringLiteral("MZHTuiYaoFG"), args, 6, true));
    });
    return true;
}();

} // namespace
