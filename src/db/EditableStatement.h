#pragma once

#include <QString>

// Whether the rows of a statement can be edited, appended or deleted one by
// one, decided the same way for both databases: a plain select over a single
// table (with an optional alias and top N), without join, union, grouping,
// distinct or aggregates. Returns that table, or empty when the statement's
// rows are read-only.
QString editableTable(const QString& sql);
