// The outpatient counter's database procedures: dispensing a charged
// prescription (MZHFAYAO, MZHFAYAOFG) and taking a dispensed one back
// (MZHTuiYao, MZHTuiYaoFG). Each call is one transaction and acts only on a
// prescription in the state it expects: a call that finds it already
// dispensed (returned) by another workstation changes nothing and is refused
// with the counter's stale-record message, so that its pharmacist does not
// hand the drugs over (take them back) a second time.

#include "PharmacyStock.h"
#include "Procedures.h"

#include "db/DbError.h"
#include "domain/Status.h"

#include <optional>

namespace {

// What one call of the procedures names: the pharmacy (flag 1 Western,
// 0 herbal), the prescription and the two signatures.
struct Prescription {
    PharmacyStock::Side side;
    QString serialnumber;
    QString number;
    QString checker; // @FayaoName / @TuiyaoName
    QString fetcher; // @QuyaoName
    bool byAdmin = false; // FG variant: stock rows of the line's administering pharmacist

    QString item() const { return side.item(); }
};

// The first five values are alike in all four procedures.
Prescription readCall(const QString& procedure, const QVariantList& args, bool byAdmin)
{
    Prescription p;
    p.side = PharmacyStock::sideOf(procedure, args[0]);
    p.serialnumber = args[1].toString().trimmed();
    p.number = args[2].toString().trimmed();
    p.checker = PharmacyStock::text(args[3]);
    p.fetcher = PharmacyStock::text(args[4]);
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
PharmacyStock::Row stockRow(EmbeddedBackend& db, const Prescription& p, const QString& medication, const QString& admin)
{
    const auto row = PharmacyStock::find(db, p.side, medication, p.byAdmin ? std::optional<QString>(admin) : std::nullopt);
    if (!row)
        throw DbError(p.byAdmin
                          ? QStringLiteral("%1中没有药品“%2”（管理员%3）的库存记录，处方%4/%5未处理。")
                                .arg(p.side.name(), medication, admin, p.serialnumber, p.number)
                          : QStringLiteral("%1中没有药品“%2”的库存记录，处方%3/%4未处理。")
                                .arg(p.side.name(), medication, p.serialnumber, p.number));
    return *row;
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
        if (headerStatus(db, p) != Status::charged())
            throw DbError(Status::notDispensable());
        for (const Line& line : linesInState(db, p, Status::charged())) {
            const PharmacyStock::Row s = stockRow(db, p, line.medication, line.admin);
            if (const auto q = s.smallUnits(line.unit, line.amount, line.multiple))
                PharmacyStock::move(db, p.side, s, -*q, p.serialnumber, QStringLiteral("药房发药"), line.admin);
            db.run(QStringLiteral("update todayrecipe set status=?, fayao=?, quyao=? where rowid=?"),
                   {Status::dispensed(), p.checker, p.fetcher, line.rowid});
        }
        db.run(QStringLiteral("update todaybalancedetail set status=? "
                              "where serialnumber=? and number=? and item=? and status=?"),
               {Status::dispensed(), p.serialnumber, p.number, p.item(), Status::charged()});
        const ResultSet waiting = db.run(QStringLiteral("select count(*) from todaybalancedetail where serialnumber=? and item in ")
                                             + Pharmacy::itemList() + QStringLiteral(" and status=?"),
                                         {p.serialnumber, Status::charged()});
        if (waiting.rows.first().first().toLongLong() > 0)
            return;
        db.run(QStringLiteral("update todaydata set status=? where serialnumber=? and status=?"),
               {Status::dispensed(), p.serialnumber, Status::charged()});
        db.run(QStringLiteral("update todaybalancedetail set status=? where serialnumber=? and status=? "
                              "and coalesce(item,'') not in ")
                   + Pharmacy::itemList(),
               {Status::dispensed(), p.serialnumber, Status::charged()});
    });
}

// Each dispensed line goes back into stock and becomes returned, with the
// returning pharmacist and the person bringing the drugs; then the header.
// The unit price the caller passes (money of one dose) is the refund of the
// charging side; the stock needs only the lines.
void takeBack(EmbeddedBackend& db, const Prescription& p)
{
    db.inTransaction([&] {
        if (headerStatus(db, p) != Status::dispensed())
            throw DbError(Status::notReturnable());
        for (const Line& line : linesInState(db, p, Status::dispensed())) {
            const PharmacyStock::Row s = stockRow(db, p, line.medication, line.admin);
            if (const auto q = s.smallUnits(line.unit, line.amount, line.multiple))
                PharmacyStock::move(db, p.side, s, *q, p.serialnumber, QStringLiteral("药房退药"), line.admin);
            db.run(QStringLiteral("update todayrecipe set status=?, fayao=?, quyao=? where rowid=?"),
                   {Status::returned(), p.checker, p.fetcher, line.rowid});
        }
        db.run(QStringLiteral("update todaybalancedetail set status=? "
                              "where serialnumber=? and number=? and item=? and status=?"),
               {Status::returned(), p.serialnumber, p.number, p.item(), Status::dispensed()});
    });
}

} // namespace

void Procedures::registerOutpatient(EmbeddedBackend& db)
{
    const ProcedureParameters dispensing{{"@Flag", ProcParam::Int},
                                         {"@SerialNumber", ProcParam::Char, 50},
                                         {"@Number", ProcParam::SmallInt},
                                         {"@FayaoName", ProcParam::Char, 10},
                                         {"@QuyaoName", ProcParam::Char, 10}};
    const ProcedureParameters taking{{"@Flag", ProcParam::Int},
                                     {"@SerialNumber", ProcParam::Char, 50},
                                     {"@Number", ProcParam::SmallInt},
                                     {"@TuiYaoName", ProcParam::Char, 10},
                                     {"@QuyaoName", ProcParam::Char, 10},
                                     {"@UnitPrice", ProcParam::Float}};
    db.registerProcedure(QStringLiteral("MZHFAYAO"), dispensing, [](EmbeddedBackend& db, const QVariantList& args) {
        dispense(db, readCall(QStringLiteral("MZHFAYAO"), args, false));
    });
    db.registerProcedure(QStringLiteral("MZHFAYAOFG"), dispensing, [](EmbeddedBackend& db, const QVariantList& args) {
        dispense(db, readCall(QStringLiteral("MZHFAYAOFG"), args, true));
    });
    db.registerProcedure(QStringLiteral("MZHTuiYao"), taking, [](EmbeddedBackend& db, const QVariantList& args) {
        takeBack(db, readCall(QStringLiteral("MZHTuiYao"), args, false));
    });
    db.registerProcedure(QStringLiteral("MZHTuiYaoFG"), taking, [](EmbeddedBackend& db, const QVariantList& args) {
        takeBack(db, readCall(QStringLiteral("MZHTuiYaoFG"), args, true));
    });
}
