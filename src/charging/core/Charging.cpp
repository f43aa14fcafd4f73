/*
 * The charging core behind the pricing window: it builds the SQL for the pick lists, the drug and
 * item searches and the lookups, and it writes one patient's charges into the working tables
 * (tddatatemp, tdbalancedetailtemp, tdrecipetemp). `add` writes the patient row once, then
 * prescription headers and their lines, and takes and returns a `Progress` that the caller must
 * carry into its next call. `deleteLine` and `deleteHeader` keep the headers numbered 1, 2, 3 …
 * and return the old-to-new numbers so the caller can follow them. `submit` moves a serial
 * number's working rows into the day tables, and `settle` later moves a user's dispensed day rows
 * into the permanent tables under a new jiezhangjilu record. Each writing step runs inside one
 * `Connection::Transaction`.
 */
#include "charging/core/Charging.h"

#include "db/Connection.h"
#include "db/QuerySet.h"
#include "db/Sql.h"
#include "domain/Money.h"
#include "domain/Status.h"
#include "domain/Stock.h"
#include "domain/Units.h"

#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace Charging {

namespace {

// The names the huajiaxuanze table must hold for a kind to be offered; `kindOf` matches them after
// trimming.
const QString kWestern = QStringLiteral("西药处方");
const QString kHerbal = QStringLiteral("草药处方");
const QString kCustom = QStringLiteral("自定义项");
const QString kStandard = QStringLiteral("标准代码");

// Yields `column=<quoted user>`, the comparison every per-user condition below is built from.
QString userIs(const QString& column, const QString& user)
{
    return column + QStringLiteral("=") + Sql::quoted(user);
}

// The leading space lets the condition follow a table name directly.
QString serialCondition(const QString& serialNumber)
{
    return QStringLiteral(" where serialnumber=") + Sql::quoted(serialNumber);
}

QString prescriptionCondition(const QString& serialNumber, const QString& number)
{
    return serialCondition(serialNumber) + QStringLiteral(" and number=") + Sql::quoted(number);
}

// The first value of each row, in the order the query returns them; no rows gives an empty list.
QStringList firstColumn(Connection& db, const QString& sql)
{
    QStringList values;
    for (const auto& row : db.query(sql).rows)
        values << row.first().toString();
    return values;
}

using Values = QVector<QPair<QString, QVariant>>; // column, value

// One row written with its values as literals.
void insertRow(Connection& db, const QString& table, const Values& columns)
{
    // Names and literals are collected in the same order, so column i receives value i.
    QStringList names, values;
    for (const auto& [name, value] : columns) {
        names << name;
        values << Sql::literal(value);
    }
    db.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
}

// A drug prescription's money is the money of its lines: `unitprice` is the
// money of one dose (the header's doses), the totals the lines' sum.
void priceHeader(Connection& db, const QString& serialNumber, const QString& number)
{
    // A worked case: lines of 12.50 and 7.50 with a header amount of 2 doses give unitprice 10.00
    // and totalprice, trueprice and shou of 20.00.
    const QString where = prescriptionCondition(serialNumber, number);
    Money::Sum lines;
    for (const auto& row : db.query(QStringLiteral("select price from tdrecipetemp") + where).rows)
        lines += row.first().toDouble();
    const double money = lines.value();
    // If the header has no amount or it is 0, the per-dose price falls back to the whole sum
    // rather than dividing by zero.
    const double doses = db.scalar(QStringLiteral("select amount from tdbalancedetailtemp") + where).toDouble();
    const QString total = Sql::number(money);
    db.execute(QStringLiteral("update tdbalancedetailtemp set unitprice=") + Sql::number(doses > 0 ? money / doses : money)
               + QStringLiteral(",totalprice=") + total + QStringLiteral(",trueprice=") + total + QStringLiteral(",shou=")
               + total + where);
}

// The headers left are numbered 1, 2, 3 … again in their order, and their
// lines follow them.
Renumbering renumberHeaders(Connection& db, const QString& serialNumber)
{
    QVector<int> numbers;
    for (const auto& row :
         db.query(QStringLiteral("select number from tdbalancedetailtemp") + serialCondition(serialNumber)).rows)
        numbers << row.first().toInt();
    // The numbers are sorted as integers, so 10 comes after 9 rather than after 1.
    std::sort(numbers.begin(), numbers.end());
    Renumbering renumbered;
    // Renumbering in ascending order can never collide: each sorted number is at least i+1, and
    // every number still waiting is larger. So headers 1, 3, 4 become 1, 2, 3, and no target is
    // still in use when it is written.
    for (int i = 0; i < numbers.size(); ++i) {
        const QString from = QString::number(numbers[i]);
        const QString to = QString::number(i + 1);
        // Unchanged numbers are mapped too (1→1 above), so the caller finds every header that is
        // left in the result.
        renumbered.insert(from, to);
        if (from == to)
            continue;
        const QString where = prescriptionCondition(serialNumber, from);
        // The header's new number is written as a quoted text, while the lines' number is written
        // unquoted.
        db.execute(QStringLiteral("update tdbalancedetailtemp set number='") + to + QLatin1Char('\'') + where);
        db.execute(QStringLiteral("update tdrecipetemp set number=") + to + where);
    }
    return renumbered;
}

} // namespace

// A value outside the four kinds gives an empty name.
QString kindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Western: return kWestern;
    case ItemKind::Herbal: return kHerbal;
    case ItemKind::Custom: return kCustom;
    case ItemKind::Standard: return kStandard;
    }
    return {};
}

std::optional<ItemKind> kindOf(const QString& name)
{
    // Surrounding spaces in the stored name are ignored; any other text gives no kind.
    for (ItemKind kind : {ItemKind::Western, ItemKind::Herbal, ItemKind::Custom, ItemKind::Standard})
        if (name.trimmed() == kindName(kind))
            return kind;
    return std::nullopt;
}

PickLists pickLists(Connection& db)
{
    PickLists lists;
    // Only doctors with popedom 1 are offered.
    lists.doctors = firstColumn(db, QStringLiteral("select doctor from yishi where popedom=1"));
    // A placeholder doctor keeps the doctor list from ever being empty.
    if (lists.doctors.isEmpty())
        lists.doctors << QStringLiteral("未命名");
    lists.payments = firstColumn(db, QStringLiteral("select jiesuanfangshi from jiesuan "));
    // Kinds this code cannot handle are dropped, and the ones kept are stored trimmed, so they
    // compare equal in `kindOf` later.
    for (const QString& kind : firstColumn(db, QStringLiteral("select item from huajiaxuanze")))
        if (kindOf(kind))
            lists.kinds << kind.trimmed();
    lists.departments = firstColumn(db, QStringLiteral("select section from section"));
    return lists;
}

bool hasDayCharges(Connection& db, const QString& user)
{
    // `top 1` is enough because only whether any day row exists for the user matters.
    return !db.query(QStringLiteral("select top 1 * from todaydata where ") + userIs(QStringLiteral("operator"), user))
                .rows.isEmpty();
}

// Example: user code 010, two earlier jiezhangjilu records and 14 patient rows already give
// "010-3-15".
QString serialNumber(Connection& db, const QString& userName, const QString& userCode)
{
    const QString user = userIs(QStringLiteral("operator"), userName);
    const auto settled =
        db.query(QStringLiteral("select * from jiezhangjilu where ") + userIs(QStringLiteral("jiezhangoperator"), userName))
            .rows.size();
    // `union` removes identical rows, so a row present in both the working table and the day table
    // is counted once.
    const auto patients = db.query(QStringLiteral("select * from tddatatemp where ") + user
                                   + QStringLiteral(" union select * from todaydata where ") + user)
                              .rows.size();
    return userCode + QLatin1Char('-') + QString::number(settled + 1) + QLatin1Char('-')
        + QString::number(patients + 1);
}

// The list shown before anything is typed: ten rows of the kind's table, in `times` order.
QString firstItemsStatement(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Western:
    case ItemKind::Herbal:
        return QStringLiteral("select top 10 * from ") + Pharmacy::stockTable(pharmacy(kind))
            + QStringLiteral("  order by times");
    case ItemKind::Custom: return QStringLiteral("select top 10 * from shoufei  order by times");
    case ItemKind::Standard: return QStringLiteral("select top 10 * from  stdcode  order by times");
    }
    return {};
}

QString searchStatement(ItemKind kind, const QString& typed)
{
    // The typed text goes through `Sql::text` before it is put between the quotes.
    const QString t = Sql::text(typed);
    switch (kind) {
    case ItemKind::Western:
    case ItemKind::Herbal:
        // Drug codes are matched against both the upper-case and the lower-case form of the typed
        // text. Charge items and standard codes are matched on code or py with the text as typed.
        return QStringLiteral("select * from ") + Pharmacy::stockTable(pharmacy(kind))
            + QStringLiteral(" where code like '%") + t.toUpper() + QStringLiteral("%' or code like '%") + t.toLower()
            + QStringLiteral("%' order by times");
    case ItemKind::Custom:
        return QStringLiteral("select * from shoufei where code like '%") + t + QStringLiteral("%' or py like '%") + t
            + QStringLiteral("%' order by times");
    case ItemKind::Standard:
        return QStringLiteral("select * from  stdcode where code like '%") + t + QStringLiteral("%' or py like '%") + t
            + QStringLiteral("%' order by times");
    }
    return {};
}

// An exact match on the chosen name: medication for drugs, item for the other kinds. `adminLine`
// is appended on its own line, and only for drug kinds.
QString lookUpStatement(ItemKind kind, const QString& name, const QString& adminLine)
{
    const QString n = Sql::text(name);
    switch (kind) {
    case ItemKind::Western:
    case ItemKind::Herbal:
        return QStringLiteral("select * from ") + Pharmacy::stockTable(pharmacy(kind))
            + QStringLiteral("  where medication = '") + n + QLatin1Char('\'')
            + (adminLine.isEmpty() ? QString() : QLatin1Char('\n') + adminLine);
    case ItemKind::Custom: return QStringLiteral("select * from shoufei where item = '") + n + QLatin1Char('\'');
    case ItemKind::Standard: return QStringLiteral("select * from stdcode where item = '") + n + QLatin1Char('\'');
    }
    return {};
}

QString standardPriceColumn(Connection& db)
{
    // The name of the price column to use, read from queryset's pricestd and trimmed.
    return QuerySet(db.query(QStringLiteral("select pricestd from queryset")))
        .value(QStringLiteral("pricestd"))
        .toString()
        .trimmed();
}

int availableStock(Connection& db, const QString& medication, double smallamount, double saleamount)
{
    double pending = 0;
    // Stock already promised is the charged-status amount of this medication in the day recipes,
    // the ward recipes and the working lines.
    for (const char* table : {"todayrecipe", "wardrecipe", "tdrecipetemp"}) {
        const ResultSet rs = db.query(QStringLiteral("select medication,amount from %1 where medication='")
                                          .arg(QLatin1String(table))
                                      + Sql::text(medication) + QStringLiteral("' and ")
                                      + Status::is(QStringLiteral("status"), Status::charged()));
        for (const auto& row : rs.rows)
            pending += row[1].toDouble();
    }
    // Whatever cannot be promised whole is not offered.
    return static_cast<int>(std::floor(Stock::onHand(smallamount, saleamount) - pending + 1e-9));
}

std::optional<double> unitPrice(const DrugUnits& drug, const QString& unit)
{
    // A line in the big unit costs bigprice. Any other unit is priced per small unit from bigprice
    // and the drug's standard.
    if (Units::of(unit, drug.smallunit, drug.bigunit) == Units::LineUnit::Big)
        return drug.bigprice;
    return Stock::smallUnitPrice(drug.bigprice, drug.standard);
}

double smallUnits(const DrugUnits& drug, const QString& unit, double quantity, double doses)
{
    const bool big = Units::of(unit, drug.smallunit, drug.bigunit) == Units::LineUnit::Big;
    // The quantity is converted to small units by way of the unit kind, the doses and the drug's
    // standard.
    return Units::smallUnits(big ? Units::LineUnit::Big : Units::LineUnit::Small, quantity, doses, drug.standard);
}

std::optional<double> typedPrice(const QString& text)
{
    bool ok = false;
    const double price = text.trimmed().toDouble(&ok);
    // Anything non-numeric, negative or above `kHighestPrice` gives no price; 0 is accepted.
    return ok && price >= 0 && price <= kHighestPrice ? std::optional<double>(price) : std::nullopt;
}

std::optional<double> chargedPrice(const QString& shown, std::optional<double> stored)
{
    // While the field still shows the stored price exactly as `Money::priceText` formats it, the
    // stored value is charged, so rounding for display never changes the price. Once it has been
    // edited, the typed text is used instead.
    if (stored && shown.trimmed() == Money::priceText(*stored))
        return stored;
    return typedPrice(shown);
}

QString headersStatement(const QString& serialNumber)
{
    return QStringLiteral("select * from tdbalancedetailtemp") + serialCondition(serialNumber);
}

QString linesStatement(const QString& serialNumber, const QString& number)
{
    return QStringLiteral("select * from tdrecipetemp") + prescriptionCondition(serialNumber, number);
}

Progress add(Connection& db, const Patient& patient, const Progress& progress, const Addition& addition)
{
    const bool drug = isDrug(addition.kind);
    const PharmacyKind kind = pharmacy(addition.kind);
    Progress after = progress;
    // Everything below either commits together at the end or is not committed by this function.
    Connection::Transaction transaction(db);
    // The patient row is written only on the first addition for this serial number. Later calls
    // see `patientRowWritten` in the progress they were given back.
    if (!progress.patientRowWritten) {
        const ResultSet found = db.query(QStringLiteral("select section from yishi where doctor='")
                                         + Sql::text(patient.doctor) + QLatin1Char('\''));
        // The section comes from the doctor's yishi row. If the doctor is not found, the section
        // already in the progress is kept.
        if (!found.rows.isEmpty())
            after.section = found.rows.first().first().toString();
        insertRow(db, QStringLiteral("tddatatemp"),
                  {{"serialnumber", patient.serialNumber}, {"name", patient.name}, {"sex", patient.sex},
                   {"age", patient.age}, {"doctor", patient.doctor}, {"jiesuanfangshi", patient.payment},
                   {"section", after.section}, {"time", patient.openingTime}, {"[修改状态]", 0}, {"totalprice", 0},
                   {"status", Status::charged()}, {"operator", patient.user}, {"month", 0}});
        after.patientRowWritten = true;
    }
    // Columns shared by the header and the lines, so both carry the same patient, doctor, section
    // and charged status.
    const Values common = {
        {"name", patient.name},     {"sex", patient.sex},
        {"age", patient.age},       {"time", patient.openingTime},
        {"doctor", patient.doctor}, {"section", after.section},
        {"jiesuanfangshi", patient.payment}, {"operator", patient.user},
        {"status", Status::charged()}, {"fixtoint", true},
        {"discount", 0},            {"month", 0},
    };
    if (progress.newPrescription) {
        // The new header takes the next number after those already present. This relies on the
        // numbering staying 1..n, which `renumberHeaders` restores after deletions.
        const auto headers = db.query(headersStatement(patient.serialNumber)).rows.size();
        after.number = QString::number(headers + 1);
        Values header = common + Values{{"serialnumber", patient.serialNumber}, {"number", after.number}, {"jiashou", 0}};
        if (drug) {
            // Its money follows its lines (priceHeader).
            header += Values{{"code", kind == PharmacyKind::Western ? QStringLiteral("XYF") : QStringLiteral("CYF")},
                             {"item", Pharmacy::chargeItem(kind)}, {"unit", QStringLiteral("付")},
                             {"checkto", Pharmacy::name(kind)}, {"caiwu", Pharmacy::chargeItem(kind)},
                             {"amount", addition.doses}, {"unitprice", 0}, {"totalprice", 0}, {"trueprice", 0},
                             {"shou", 0}};
        } else {
            // A charge item: its quantity at its price.
            const double money = Money::cents(addition.quantity * addition.unitPrice);
            header += Values{{"code", addition.row(QStringLiteral("code"))}, {"item", addition.row(QStringLiteral("item"))},
                             {"unit", addition.row(QStringLiteral("unit"))}, {"checkto", addition.checkto},
                             {"caiwu", addition.row(QStringLiteral("caiwu"))}, {"amount", addition.quantity},
                             {"unitprice", addition.unitPrice}, {"totalprice", money}, {"trueprice", money},
                             {"shou", money}};
        }
        insertRow(db, QStringLiteral("tdbalancedetailtemp"), header);
    }
    if (drug) {
        // The line amount covers all doses: quantity 2 over 3 doses gives 6, priced at unitPrice ×
        // 6 rounded by `Money::cents`.
        const qint64 amount = addition.quantity * addition.doses;
        insertRow(db, QStringLiteral("tdrecipetemp"),
                  common
                      + Values{{"serialnumber", patient.serialNumber}, {"number", after.number.toInt()},
                               {"code", addition.row(QStringLiteral("code"))},
                               {"medication", addition.row(QStringLiteral("medication"))},
                               {"pihao", addition.row(QStringLiteral("pihao"))},
                               {"type", addition.row(QStringLiteral("type"))}, {"amount", amount},
                               {"unit", addition.unit}, {"unitprice", addition.unitPrice},
                               {"price", Money::cents(addition.unitPrice * amount)}, {"multiple", 1},
                               {"caiwu", Pharmacy::chargeItem(kind)}, {"zhenduanfei", 0}, {"number2", 0},
                               {"totalunitprice", 0}, {"totalcount", 0}, {"totaltruecount", 0}});
        // The header's money is recomputed from all its lines after each drug is added, so it
        // always equals their sum.
        priceHeader(db, patient.serialNumber, after.number);
        // Further drugs join this prescription.
        after.newPrescription = false;
    }
    transaction.commit();
    return after;
}

Renumbering deleteLine(Connection& db, const QString& serialNumber, const QString& number, const QString& medication)
{
    const QString where = prescriptionCondition(serialNumber, number);
    Connection::Transaction transaction(db);
    // Every line of this medication in this prescription goes, not only one.
    db.execute(QStringLiteral("delete from tdrecipetemp") + where + QStringLiteral(" and medication='")
               + Sql::text(medication) + QLatin1Char('\''));
    Renumbering renumbered;
    // A prescription left without lines loses its header, and the remaining headers are
    // renumbered. Otherwise the header is repriced, and its number maps to itself.
    if (db.query(QStringLiteral("select * from tdrecipetemp") + where).rows.isEmpty()) {
        db.execute(QStringLiteral("delete from tdbalancedetailtemp") + where);
        renumbered = renumberHeaders(db, serialNumber);
    } else {
        priceHeader(db, serialNumber, number);
        renumbered.insert(number, number);
    }
    transaction.commit();
    return renumbered;
}

Renumbering deleteHeader(Connection& db, const QString& serialNumber, const QString& number, const QString& item)
{
    const QString where = prescriptionCondition(serialNumber, number);
    Connection::Transaction transaction(db);
    // A drug header takes its lines with it. A charge item header has none.
    if (Pharmacy::isDrugItem(item))
        db.execute(QStringLiteral("delete from tdrecipetemp") + where);
    db.execute(QStringLiteral("delete from tdbalancedetailtemp") + where + QStringLiteral(" and item=") + Sql::quoted(item));
    const Renumbering renumbered = renumberHeaders(db, serialNumber);
    transaction.commit();
    return renumbered;
}

int entries(Connection& db, const QString& serialNumber)
{
    const QString where = serialCondition(serialNumber);
    // Drug prescriptions are counted by their lines and charge items by their headers, so a drug
    // header is not counted twice.
    int n = static_cast<int>(db.query(QStringLiteral("select * from tdrecipetemp") + where).rows.size());
    for (const auto& row : db.query(QStringLiteral("select item from tdbalancedetailtemp") + where).rows)
        if (!Pharmacy::isDrugItem(row.first().toString()))
            ++n;
    return n;
}

// Removes every working row of the serial number from all three tables, whatever stage it reached.
void discard(Connection& db, const QString& serialNumber)
{
    const QString where = serialCondition(serialNumber);
    Connection::Transaction transaction(db);
    for (const char* table : {"tddatatemp", "tdbalancedetailtemp", "tdrecipetemp"})
        db.execute(QStringLiteral("delete from %1").arg(QLatin1String(table)) + where);
    transaction.commit();
}

Submitted submit(Connection& db, const QString& serialNumber)
{
    const QString where = serialCondition(serialNumber);
    Connection::Transaction transaction(db);
    const ResultSet headers = db.query(QStringLiteral("select * from tdbalancedetailtemp") + where);
    // Nothing is written when there are no headers or no patient row; the outcome says which one
    // is missing.
    if (headers.rows.isEmpty())
        return {.outcome = Submission::NoHeaders};
    const int trueprice = headers.columnIndex(QStringLiteral("trueprice"));
    const int item = headers.columnIndex(QStringLiteral("item"));
    Money::Sum total;
    bool drugs = false;
    for (const auto& row : headers.rows) {
        total += row[trueprice].toDouble();
        // One drug header is enough to leave the patient waiting for the pharmacy.
        drugs = drugs || Pharmacy::isDrugItem(row[item].toString());
    }
    if (db.query(QStringLiteral("select * from tddatatemp") + where).rows.isEmpty())
        return {.outcome = Submission::NoPatient};
    const Submitted submitted{.outcome = Submission::Submitted, .entries = entries(db, serialNumber),
                              .total = total.value()};
    const QString t = Sql::number(submitted.total);
    // The whole total is booked as cash, with the yibao and tongchou parts set to zero.
    db.execute(QStringLiteral("update tddatatemp set totalprice=") + t + QStringLiteral(",xianjin=") + t
               + QStringLiteral(",yibao=0,tongchou=0") + where);
    // Charge items alone leave nothing for the pharmacy to dispense: they are
    // done once charged, so the patient row does not wait for ever and the
    // cashier can settle.
    if (!drugs) {
        for (const char* table : {"tddatatemp", "tdbalancedetailtemp"})
            db.execute(QStringLiteral("update %1 set ").arg(QLatin1String(table))
                       + Status::is(QStringLiteral("status"), Status::dispensed()) + where);
    }
    // `insert … select *` needs each day table to have the same columns, in the same order, as its
    // working table. The working rows are deleted only after all three have been copied.
    db.execute(QStringLiteral("insert into todaydata select * from tddatatemp") + where);
    db.execute(QStringLiteral("insert into todaybalancedetail select * from tdbalancedetailtemp") + where);
    db.execute(QStringLiteral("insert into todayrecipe select * from tdrecipetemp") + where);
    db.execute(QStringLiteral("delete from tddatatemp") + where);
    db.execute(QStringLiteral("delete from tdbalancedetailtemp") + where);
    db.execute(QStringLiteral("delete from tdrecipetemp") + where);
    transaction.commit();
    return submitted;
}

Settlement settle(Connection& db, const QString& user, const QDateTime& openingTime)
{
    const QString u = userIs(QStringLiteral("operator"), user);
    const QString dispensed = QStringLiteral(" and ") + Status::is(QStringLiteral("status"), Status::dispensed());
    const QString settled = QStringLiteral(" and status in (") + Status::literal(Status::dispensed())
        + QLatin1Char(',') + Status::literal(Status::returned()) + QLatin1Char(')');
    Connection::Transaction transaction(db);
    // Settlement is refused while any of the user's day rows is still charged and not yet
    // dispensed.
    if (!db.query(QStringLiteral("select * from todaydata where ") + u + QStringLiteral(" and ")
                  + Status::is(QStringLiteral("status"), Status::charged()))
             .rows.isEmpty())
        return Settlement::StillWaiting;
    // Patients counted are those dispensed or returned, so a day holding only returned patients
    // can still be settled.
    const auto patients = db.query(QStringLiteral("select * from todaydata where ") + u + settled).rows.size();
    if (patients == 0)
        return Settlement::NothingLeft;
    // The period written is the number of earlier jiezhangjilu records of this user.
    const auto period =
        db.query(QStringLiteral("select * from jiezhangjilu where ") + userIs(QStringLiteral("jiezhangoperator"), user))
            .rows.size();
    Money::Sum western, herbal, other, total;
    const ResultSet headers = db.query(QStringLiteral("select * from todaybalancedetail where ") + u + dispensed);
    const int item = headers.columnIndex(QStringLiteral("item"));
    const int trueprice = headers.columnIndex(QStringLiteral("trueprice"));
    // Only dispensed headers are summed. The western and herbal charge items go to their own
    // totals, and everything else goes to qitafei.
    for (const auto& row : headers.rows) {
        const QString i = row[item].toString();
        const double money = row[trueprice].toDouble();
        if (i == Pharmacy::chargeItem(PharmacyKind::Western))
            western += money;
        else if (i == Pharmacy::chargeItem(PharmacyKind::Herbal))
            herbal += money;
        else
            other += money;
        total += money;
    }
    // The time stored is the opening time passed in, not the moment of settling.
    insertRow(db, QStringLiteral("jiezhangjilu"),
              {{"zhangmuhao", qlonglong(period)}, {"jiezhangoperator", user}, {"jiezhangtime", openingTime},
               {"xiyaofei", western.value()}, {"caoyaofei", herbal.value()}, {"qitafei", other.value()},
               {"totalmoney", total.value()},
               {"menzhenliang", qlonglong(patients)}});
    // Only dispensed rows are copied to the permanent tables.
    db.execute(QStringLiteral("insert into data select * from todaydata where ") + u + dispensed);
    db.execute(QStringLiteral("insert into balancedetail select * from todaybalancedetail where ") + u + dispensed);
    db.execute(QStringLiteral("insert into recipe select * from todayrecipe where ") + u + dispensed);
    // Both dispensed and returned rows leave the day tables, so returned rows are removed without
    // being copied.
    db.execute(QStringLiteral("delete from todaydata where ") + u + settled);
    db.execute(QStringLiteral("delete from todaybalancedetail where ") + u + settled);
    db.execute(QStringLiteral("delete from todayrecipe where ") + u + settled);
    transaction.commit();
    return Settlement::Settled;
}

}
