#pragma once

#include <QStringList>

class Connection;

// What the workstation reads from the database as it starts: the filter
// lists of the query tabs, the staff who sign without a login, and the
// settings of queryset that switch the login and the tabs' controls.
namespace StartUp {

// The filter lists, each "全部", the values of the first statement in result
// order, then those of the second not yet listed (exact text comparison).
QStringList doctors(Connection& db);
QStringList sections(Connection& db);
QStringList settlementMethods(Connection& db);
// The cashiers of the outpatient desk, then the ward desk's operators
// compared only with each other: a cashier who also charges on the wards is
// listed twice.
QStringList cashiers(Connection& db);

// Without a login the staff of both pharmacies sign, in table order.
QStringList pharmacyStaff(Connection& db);

// The settings switches. A queryset without rows cannot say whether the
// login is on and stops the start; the others are read after it.
bool loginRequired(Connection& db);    // is_yflogin
bool adminRestriction(Connection& db); // yaofangadmin, read after a login
bool pricingAtCounter(Connection& db); // is_yfhj
bool wardDraw(Connection& db);         // is_draw

}
