#pragma once

// The pharmacy's own charging of an outpatient, without the window: what it
// reads (pick lists, the serial number, the search and look-up statements,
// the stock a drug still offers), its prices, and its writes (adding a line,
// deleting lines and prescriptions, submitting the patient, settling the
// cashier's period). Each write is one transaction.
//
// One window serves one patient under one serial number; the patient row,
// the prescription headers and the drug lines are collected in the working
// tables tddatatemp, tdbalancedetailtemp and tdrecipetemp (made at start-up)
// and submitted into the day's tables todaydata, todaybalancedetail and
// todayrecipe.

#include "domain/PharmacyKind.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Connection;

namespace Charging {

// What can be charged, as the kinds of huajiaxuanze name it.
enum class ItemKind { Western, Herbal, Custom, Standard };
QString kindName(ItemKind kind); // "西药处方", "草药处方", "自定义项", "标准代码"
// The kind of a name (blanks around it ignored); none for a kind the window
// cannot search and price.
std::optional<ItemKind> kindOf(const QString& name);
inline bool isDrug(ItemKind kind) { return kind == ItemKind::Western || kind == ItemKind::Herbal; }
// The pharmacy a drug kind is charged from.
inline PharmacyKind pharmacy(ItemKind kind)
{
    return kind == ItemKind::Herbal ? PharmacyKind::Herbal : PharmacyKind::Western;
}

// ------------------------------------------------------------------ opening

struct PickLists {
    QStringList doctors;     // prescribing doctors; "未命名" alone when there is none
    QStringList payments;    // payment kinds
    QStringList kinds;       // the kinds of huajiaxuanze the window knows, in table order
    QStringList departments; // accounting departments
};
// Read in this order: doctors, payment kinds, kinds, departments.
PickLists pickLists(Connection& db);

// Whether `user` has rows in the day's patient table, which a settlement
// would close.
bool hasDayCharges(Connection& db, const QString& user);

// The charge serial number of the user's next patient: user code, the
// settlement period (settlements so far + 1), the patient within it
// (patients in the working and the day's tables + 1): "010-15-2".
QString serialNumber(Connection& db, const QString& userName, const QString& userCode);

// ------------------------------------------------------------------ look-up

// The first rows of a kind, offered when the search box is entered.
QString firstItemsStatement(ItemKind kind);
// The rows whose code (drugs: upper- or lower-cased as typed; charge items:
// code or pinyin code as typed) contains `typed`.
QString searchStatement(ItemKind kind, const QString& typed);
// The row of the chosen name: a drug's stock rows (`adminLine`, when not
// empty, restricts them to the administering pharmacist), a charge item's
// row.
QString lookUpStatement(ItemKind kind, const QString& name, const QString& adminLine);
// The stdcode column holding the price in use, as queryset.pricestd names it.
QString standardPriceColumn(Connection& db);

// Whole small units of a drug offered for new charges: its stock on hand
// less every unpaid line of it, waiting at either counter or entered in any
// charging window.
int availableStock(Connection& db, const QString& medication, double smallamount, double saleamount);

// A drug's stock row as the pricing needs it.
struct DrugUnits {
    QString smallunit;
    QString bigunit;
    double standard = 0; // small units in a big unit
    double bigprice = 0; // price of a big unit
};
// The price of one `unit`: the big-unit price, else the small-unit price;
// none for a row without standard.
std::optional<double> unitPrice(const DrugUnits& drug, const QString& unit);
// Small units `quantity` x `doses` in `unit` take from the stock; a unit
// that is neither of the row's counts as small units.
double smallUnits(const DrugUnits& drug, const QString& unit, double quantity, double doses);
// The highest unit price taken: a mistyped exponent would otherwise be charged.
constexpr double kHighestPrice = 999999.99;
// A typed unit price: a plain decimal number from 0 to kHighestPrice.
std::optional<double> typedPrice(const QString& text);
// The unit price an addition charges: the stored price while the price box
// shows it (Money::priceText), never the figure shown in its place; a price
// the pharmacist typed instead is taken as typed.
std::optional<double> chargedPrice(const QString& shown, std::optional<double> stored);

// ------------------------------------------------------------------- grids

// The prescription headers of a serial number.
QString headersStatement(const QString& serialNumber);
// The lines of one of its drug prescriptions.
QString linesStatement(const QString& serialNumber, const QString& number);

// ----------------------------------------------------------------- writing

// The patient as entered; written into every row of the serial number.
struct Patient {
    QString serialNumber;
    QString name;
    QString sex;
    QString age;
    QString doctor;
    QString payment;
    QString user; // the charging user
    QDateTime openingTime;
};

// Where the window stands with its patient.
struct Progress {
    bool patientRowWritten = false;
    QString section;             // the doctor's department, once the patient row is written
    QString number;              // the prescription header being filled
    bool newPrescription = true; // the next addition opens a new header
};

// One addition: the looked-up row and what the pharmacist entered.
struct Addition {
    ItemKind kind = ItemKind::Western;
    // A field of the looked-up row: a drug's code, medication, pihao, type;
    // a charge item's code, item, unit, caiwu.
    std::function<QVariant(const QString& field)> row;
    qint64 quantity = 0; // of one dose
    qint64 doses = 1;    // drugs only
    double unitPrice = 0;
    QString unit;    // drugs: the unit chosen
    QString checkto; // charge items: the accounting department
};

// Writes one addition in one transaction: the patient row with the first
// one, a new header when `progress` asks for one (every charge item has a
// header of its own; a drug joins the header being filled), and a drug's
// line, its header then holding the money of its lines. Each line's money
// (a charge item's header's) is its quantity at its unit price, rounded to
// the cent as it is written. Returns where the window stands afterwards.
Progress add(Connection& db, const Patient& patient, const Progress& progress, const Addition& addition);

// Old number -> new number of each header left after a deletion.
using Renumbering = QHash<QString, QString>;
// Deletes every line of `medication` in prescription `number`. The header
// keeps the money of the lines left, or goes with its last line and the
// headers left are numbered again.
Renumbering deleteLine(Connection& db, const QString& serialNumber, const QString& number, const QString& medication);
// Deletes a header, with its lines when it is a drug prescription; the
// headers left are numbered 1, 2, 3 … again in their order, their lines
// following them.
Renumbering deleteHeader(Connection& db, const QString& serialNumber, const QString& number, const QString& item);

// The entries of the serial number still in the working tables: each drug
// line and each charge item.
int entries(Connection& db, const QString& serialNumber);

// Whatever of the serial number was not submitted leaves the working tables.
void discard(Connection& db, const QString& serialNumber);

enum class Submission {
    Submitted,
    NoHeaders, // the serial number has no charge header in the working tables
    NoPatient, // nor a patient row
};
struct Submitted {
    Submission outcome = Submission::NoHeaders;
    int entries = 0;  // drug lines and charge items submitted
    double total = 0; // what the patient pays: the headers' money, to the cent
};
// Moves the patient's working rows (patient row with its total, headers,
// lines) into the day's tables. A charge without drugs is done once charged:
// its patient row and headers become dispensed.
Submitted submit(Connection& db, const QString& serialNumber);

enum class Settlement {
    Settled,
    StillWaiting, // a patient row of the user still waits at the pharmacy
    NothingLeft,  // the user has no day rows: another workstation settled first
};
// Closes `user`'s charging period: the takings of the dispensed charges by
// category, added in cents, go into a settlement record opened at
// `openingTime`, those charges into the history tables, and they and the
// returned ones leave the day tables. Rows still waiting stay for the next
// period. Without any day row nothing is written: a second settlement would
// open an empty period.
Settlement settle(Connection& db, const QString& user, const QDateTime& openingTime);

}
