#pragma once

// A pick list read from one column of a table, for the drop-down lists of
// the report windows.

#include <QString>
#include <QStringList>

class Connection;

namespace PickList {

// "select [field] from table condition", or `table` itself when it holds a
// whole statement (it contains "select").
QString statement(const QString& table, const QString& field, const QString& condition);

// `firstItem` (when not empty), then one item per row in the order read,
// duplicates kept: the field's value without surrounding blanks, or for a
// field written "name[code]" the two fields as "<name>[<code>]".
QStringList read(Connection& db, const QString& firstItem, const QString& table, const QString& field,
                 const QString& condition);

}
