#pragma once

#include "domain/PharmacyKind.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class Connection;

// The stock ledger (taizhang): every movement of a pharmacy's stock rows
// with the balance before and after it.
namespace Ledger {

// Whether the pharmacy's ledger has begun: one of its rows answers it. The
// herbal ledger's rows may carry either of the herbal pharmacy's names.
bool begun(Connection& db, PharmacyKind kind);
// Starts the pharmacy's ledger from the stock on hand: the sold quantities
// are folded into the stock and YPTaiZhang writes the opening rows, both or
// neither. False, with nothing written, when the database lacks YPTaiZhang.
bool start(Connection& db, PharmacyKind kind);

// The ledger's drugs whose code holds the typed fragment.
QStringList drugsWithCode(Connection& db, const QString& fragment);

}

// The ledger of one drug in one pharmacy over whole days, with the patient's
// name beside each dispensing and return.
class LedgerQuery {
public:
    struct Choice {
        QString drug;
        QDate first, last;
        PharmacyKind kind = PharmacyKind::Western;
        QString user; // the pharmacist whose rows the administration setting lists
    };

    // The statement's first line, and its last.
    static QString select();
    static QString order();
    // The lines between them. The administration setting is queryset's
    // yaofangadmin itself, not the login's restriction: without a login the
    // rows without an administering pharmacist are listed.
    static QStringList conditions(Connection& db, const Choice& choice);

    // Reads the patients' names of the dispensing and return rows that the
    // condition lines list: a settled charge names the patient, a charge of
    // today is still in the day table.
    void readNames(Connection& db, const QStringList& conditions);
    // The name shown beside a ledger row: the patient of a dispensing or
    // return, else empty.
    QString name(const QString& text, const QString& serial) const;

private:
    QHash<QString, QString> names_; // serial number -> patient
};
