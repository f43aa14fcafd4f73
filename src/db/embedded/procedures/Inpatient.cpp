// The ward counter's database procedures: dispensing one ward prescription
// (ZHYFAYAO, ZHYFAYAOFG) and a nurse's draw of everything a ward department
// waits for (AllDraw). Each call is one transaction: a drug without stock row
// fails the whole call and nothing changes. Only waiting ("已付") rows are
// acted on: a call that finds nothing waiting any more (another workstation
// was first) changes nothing and is refused with the counter's stale-record
// message, so that the drugs are not handed over a second time.

#include "PharmacyStock.h"
#include "Procedures.h"
#include "db/embedded/Tsql.h"

#include "db/Clock.h"
#include "db/DbError.h"
#include "domain/Status.h"

#include <QMap>

#include <optional>

namespace {

using PharmacyStock::Side;

QString now()
{
    return Tsql::canonicalDateTime(Clock::now());
}

// A waiting ward line.
struct Line {
    qlonglong rowid = 0;
    QString serialnumber;
    QVariant number;
    QString medication, unit, admin;
    double amount = 0, multiple = 1;
};

QVector<Line> readLines(EmbeddedBackend& db, const QString& where, const QVariantList& binds)
{
    const ResultSet rs = db.run(QStringLiteral("select rowid, serialnumber, number, medication, unit, "
                                               "coalesce(admin,''), coalesce(amount,0), coalesce(multiple,1) "
                                               "from wardrecipe where ")
                                    + where + QStringLiteral(" order by serialnumber, number, number2, rowid"),
                                binds);
    QVector<Line> lines;
    for (const auto& r : rs.rows)
        lines.push_back({r[0].toLongLong(), r[1].toString(), r[2], r[3].toString(), r[4].toString(),
                         r[5].toString(), r[6].toDouble(), r[7].toDouble()});
    return lines;
}

// What one line took from a stock row: the row, its stock on hand before the
// line and the small units taken.
struct Taken {
    qlonglong stockRow = 0;
    qlonglong onHand = 0;
    qlonglong quantity = 0;
};

// Takes one waiting line out of stock and marks it dispensed. The stock row
// is the first of the pharmacy's rows with the line's drug name; with
// `byAdmin`, the first among those administered by the line's pharmacist.
// Returns what was taken, nothing for a line without stock movement.
std::optional<Taken> dispenseLine(EmbeddedBackend& db, const Side& side, const Line& line, bool byAdmin,
                                  const QString& checker, const QString& fetcher)
{
    const auto row = PharmacyStock::find(db, side, line.medication, byAdmin ? std::optional<QString>(line.admin) : std::nullopt);
    if (!row)
        throw DbError(byAdmin ? QStringLiteral("%1中没有药品“%2”（管理员%3）的库存记录，处方%4未发药。")
                                    .arg(side.name(), line.medication, line.admin, line.serialnumber)
                              : QStringLiteral("%1中没有药品“%2”的库存记录，处方%3未发药。")
                                    .arg(side.name(), line.medication, line.serialnumber));
    // A line in neither unit of its stock row is handed out without a stock
    // movement, as the counter's stock checks leave it unchecked.
    std::optional<Taken> taken;
    if (const auto q = row->smallUnits(line.unit, line.amount, line.multiple)) {
        PharmacyStock::move(db, side, *row, -*q, line.serialnumber, QStringLiteral("药房发药"), line.admin);
        taken = Taken{row->rowid, row->onHand, *q};
    }
    db.run(QStringLiteral("update wardrecipe set status=?, fayao=?, quyao=? where rowid=?"),
           {Status::dispensed(), checker, fetcher, line.rowid});
    return taken;
}

// ZHYFAYAO(FG), with the values of the parameters registered below.
void dispensePrescription(EmbeddedBackend& db, const QString& procedure, const QVariantList& args, bool byAdmin)
{
    const Side ph = PharmacyStock::sideOf(procedure, args[0]);
    const QString serialnumber = args[1].toString().trimmed();
    const QString number = args[2].toString().trimmed();
    bool numericId = false;
    const qlonglong id = args[3].toString().trimmed().toLongLong(&numericId);
    if (!numericId)
        throw DbError(QStringLiteral("%1: @ID must be a whole number, not '%2'.").arg(procedure, args[3].toString()));
    const QString checker = PharmacyStock::text(args[4]);
    const QString fetcher = PharmacyStock::text(args[5]);

    db.inTransaction([&] {
        const ResultSet header =
            db.run(QStringLiteral("select status, trim(serialnumber), trim(number) from wardbalancedetail where id=?"), {id});
        if (header.rows.isEmpty())
            throw DbError(Status::notDispensable());
        const auto& h = header.rows.first();
        bool wholeHeader = false;
        bool wholeCall = false;
        const int headerNumber = h[2].toString().toInt(&wholeHeader);
        const int callNumber = number.toInt(&wholeCall);
        const bool sameNumber = wholeHeader && wholeCall ? headerNumber == callNumber : h[2].toString() == number;
        if (h[1].toString() != serialnumber || !sameNumber)
            throw DbError(QStringLiteral("%1: header %2 is not prescription %3/%4; nothing was dispensed.")
                              .arg(procedure)
                              .arg(id)
                              .arg(serialnumber, number));
        if (h[0].toString() != Status::charged())
            throw DbError(Status::notDispensable());
        const QString time = now();
        const auto lines = readLines(db, QStringLiteral("serialnumber=? and number=? and status=?"),
                                     {serialnumber, number, Status::charged()});
        for (const Line& line : lines)
            dispenseLine(db, ph, line, byAdmin, checker, fetcher);
        db.run(QStringLiteral("update wardbalancedetail set status=?, fayaotime=? where id=?"), {Status::dispensed(), time, id});
    });
}

// AllDraw (parameters registered below): every waiting line of the ward
// department and pharmacy is handed to the nurse. A prescription whose lines
// no longer wait at all has its drug headers marked dispensed; fee headers and
// prescriptions the draw did not touch stay as they are. A draw that would
// take more of a drug than its stock row holds is refused as a whole: the
// window checks the lines' amounts, the draw takes amount times doses. A
// draw that finds nothing waiting (the window showed lines another counter
// drew meanwhile) is refused, so that the nurse is not handed them twice.
void drawDepartment(EmbeddedBackend& db, const QVariantList& args)
{
    const QString procedure = QStringLiteral("AllDraw");
    const Side ph = PharmacyStock::sideOf(procedure, args[0]);
    const QString section = args[1].toString().trimmed();
    const QString checker = PharmacyStock::text(args[2]);
    const QString nurse = PharmacyStock::text(args[3]);

    db.inTransaction([&] {
        const QString time = now();
        const auto lines = readLines(db, QStringLiteral("section=? and status=? and caiwu=?"),
                                     {section, Status::charged(), ph.item()});
        if (lines.isEmpty())
            throw DbError(Status::notDispensable());
        QVector<QPair<QString, QVariant>> prescriptions;
        struct Drawn {
            QString medication;
            qlonglong onHand = 0, quantity = 0;
        };
        QMap<qlonglong, Drawn> drawn; // by stock row, in the order first touched
        QVector<qlonglong> order;
        for (const Line& line : lines) {
            if (const auto taken = dispenseLine(db, ph, line, false, checker, nurse)) {
                if (!drawn.contains(taken->stockRow)) {
                    drawn.insert(taken->stockRow, {line.medication, taken->onHand, 0});
                    order << taken->stockRow;
                }
                drawn[taken->stockRow].quantity += taken->quantity;
            }
            const QPair<QString, QVariant> p{line.serialnumber, line.number};
            if (!prescriptions.contains(p))
                prescriptions << p;
        }
        for (const qlonglong row : order) {
            const Drawn& d = drawn[row];
            if (d.quantity > 0 && d.quantity > d.onHand)
                throw DbError(QStringLiteral("%1中药品“%2”的库存量%3小于领取数量%4，科室%5的全部领取未执行。")
                                  .arg(ph.name(), d.medication)
                                  .arg(d.onHand)
                                  .arg(d.quantity)
                                  .arg(section));
        }
        for (const auto& [serialnumber, number] : prescriptions) {
            const ResultSet waiting = db.run(QStringLiteral("select count(*) from wardrecipe "
                                                            "where serialnumber=? and number=? and status=?"),
                                             {serialnumber, number, Status::charged()});
            if (waiting.rows.first().first().toLongLong() > 0)
                continue;
            db.run(QStringLiteral("update wardbalancedetail set status=?, fayaotime=? where serialnumber=? "
                                  "and number=? and item in ")
                       + Pharmacy::itemList() + QStringLiteral(" and status=?"),
                   {Status::dispensed(), time, serialnumber, number.toString(), Status::charged()});
        }
    });
}

} // namespace

void Procedures::registerInpatient(EmbeddedBackend& db)
{
    const ProcedureParameters prescription{{"@Flag", ProcParam::Int},           {"@SerialNumber", ProcParam::Char, 50},
                                           {"@Number", ProcParam::SmallInt},     {"@ID", ProcParam::Int},
                                           {"@FayaoName", ProcParam::Char, 10}, {"@QuyaoName", ProcParam::Char, 10}};
    db.registerProcedure(QStringLiteral("ZHYFAYAO"), prescription, [](EmbeddedBackend& db, const QVariantList& args) {
        dispensePrescription(db, QStringLiteral("ZHYFAYAO"), args, false);
    });
    db.registerProcedure(QStringLiteral("ZHYFAYAOFG"), prescription, [](EmbeddedBackend& db, const QVariantList& args) {
        dispensePrescription(db, QStringLiteral("ZHYFAYAOFG"), args, true);
    });
    db.registerProcedure(QStringLiteral("AllDraw"),
                         {{"@Flag", ProcParam::Int},
                          {"@Section", ProcParam::Char, 16},
                          {"@HeduiName", ProcParam::Char, 10},
                          {"@QuyaoName", ProcParam::Char, 10}},
                         drawDepartment);
}
