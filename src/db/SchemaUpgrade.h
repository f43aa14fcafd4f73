#pragma once

#include <QString>

class Connection;

// The changes the workstation makes to a shared database when it starts:
// columns and tables that older databases lack. Each step is one transaction:
// on the embedded database it takes the write lock first, so a second
// workstation starting at the same moment waits and then finds the step done;
// nothing of a failed step stays. Every add and the marker row also check, in
// the same statement, that they are still missing, so that on SQL Server a
// workstation tolerates another having done the step meanwhile.

// The settings row (one with every switch off when queryset has none) and the
// three settings columns of queryset (is_yfhj, is_yflogin, is_draw), each
// added when missing and its nulls set to 0. Runs once per start, right after
// the main window is built.
void EnsureSettingsColumns(Connection& db);

// The pharmacy-administration columns: queryset.yaofangadmin (0 for every
// row when it is new) and the admin column of the two pharmacy stock tables.
// Runs once per start, when the main window is first shown.
void EnsureAdminColumns(Connection& db);

// Creates `table` with the single column `column` when the table is missing,
// else adds the column when the table lacks it (exact, case-sensitive name).
void EnsureTableColumn(Connection& db, const QString& table, const QString& column, const QString& type);

// How the ward tables of an embedded database get their identity column at
// the first start. A table of more than `largeTable` rows (a year of ward
// lines) has its column, index and numbering of new rows made at once, with
// its waiting rows (status 已付, the ones the dispensing procedures act on)
// and its newest `newest` rows numbered; NumberWardRows numbers the others
// after the window shows. A smaller table, and every table on SQL Server, is
// numbered whole by the one-time list's "alter table ... add id int IDENTITY".
struct WardNumbering {
    qlonglong largeTable = 100000;
    qlonglong newest = 20000;
};

// Repairs empty batch numbers on every start; once per database (marker row
// "fayang070805" in addfieldjilu) adds the stocktake, settings, transfer-check
// and ward identity columns and fills their defaults. The marker is written
// last in the same transaction, so a start that fails part-way leaves no
// marker and repeats the whole list next time. Then, each in a transaction of
// its own, the steps declared below, in their order.
void UpgradeSchema(Connection& db, const WardNumbering& numbering = {});

// Numbers up to `rows` ward rows left without their identity by the first
// start, newest first, in one short transaction (5,000 rows: about 40 ms);
// true while rows are left. Nothing to do (false) on SQL Server and once
// every row has its number.
inline constexpr qlonglong kWardRowsPerStep = 5000;
bool NumberWardRows(Connection& db, qlonglong rows = kWardRowsPerStep);

// The reconciliation report's tables: its working table caiwuhuizong, created
// when missing, and the display order column px (tinyint) of caiwuhuizong,
// of the accounting departments (section) and of the finance categories
// (caiwuliebei), added where a table lacks it. A table the database lacks
// gets none. Runs on every start, as the last step of UpgradeSchema.
void EnsureReconciliationTables(Connection& db);

// The three working tables the pharmacy's charging window enters a patient
// into (tddatatemp, tdbalancedetailtemp, tdrecipetemp), made when missing
// from the day tables todaydata, todaybalancedetail and todayrecipe: their
// columns in their order, so that submission copies rows with "select *",
// and no rows: a copied day row would stand in every stock figure and could
// join a later patient whose serial number it shares. Runs once per start,
// after the other steps.
void EnsureChargingWorkingTables(Connection& db);


// The rankings' working tables kaidanchaxun and yishipaihang, each created
// when missing.
void EnsureRankingTables(Connection& db);
