#pragma once

// The department reconciliation report, without the window: the lists of its
// filters, the inpatient look-ups of its patient filters, and the report
// itself, built in the shared working table caiwuhuizong.

#include <QDateTime>
#include <QString>
#include <QStringList>

class Connection;

namespace Reconciliation {

// The statement the report's grid is designed on, and the report once built:
// its rows in display order.
QString workingTable();
QString report();

// The filter lists, "全部" first: the operators, the settlement methods and
// the wards.
QStringList operators(Connection& db);
QStringList methods(Connection& db);
QStringList wards(Connection& db);

// The inpatients, every one or by inpatient number or by name.
QString inpatients();
QString inpatientByNumber(const QString& wardNumber);
QString inpatientsByName(const QString& name);

// What the report covers. An empty text is a filter not in force.
struct Filter {
    QDateTime start, end;
    QString operatorName;
    QString method; // settlement method (outpatients), pay type (inpatients)
    QString ward;
    QString wardNumber;
    QString patientName;
    bool byCategory = false;      // rows by finance category, else by accounting department
    bool bySettlementTime = false; // inpatients discharged in the period, else booked in it
};

// Empties caiwuhuizong and builds the report into it: a row for every group
// ever charged with its outpatient and inpatient takings, the two diagnosis
// fees, the patient counts, the deposits of the period, the ward cash of all
// time, and the income total, each with its display order. Before a report by
// booking time, ward lines other than drugs take their booking time as their
// dispensing time. One transaction: the caller that reads the report back
// opens it around this call, so that another workstation's report waits.
void build(Connection& db, const Filter& filter);

}
