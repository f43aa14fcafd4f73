#pragma once

#include <QString>

class Connection;

// The changes the workstation makes to a shared database when it starts:
// columns and tables that older databases lack. Every add first checks that
// the column is still missing, in the same statement, so that several
// workstations starting at the same moment do not trip over each other.

// The three settings columns of queryset (is_yfhj, is_yflogin, is_draw), each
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

// Repairs empty batch numbers on every start; once per database (marker row
// "fayang070805" in addfieldjilu) adds the stocktake, settings, transfer-check
// and ward identity columns and fills their defaults. The marker is written
// last, so a start that fails part-way repeats the whole list next time.
void UpgradeSchema(Connection& db);
