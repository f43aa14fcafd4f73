#pragma once

#include "GridPrinter.h"

#include <QWidget>

class Connection;
class Dataset;
class QComboBox;

// The auxiliary window created at start and never shown. It carries two
// routines the report screens share: the page header and footer of a grid
// printout, and filling a drop-down list from one column of a table.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // How many of the lines passed to SetGridPrintPage are taken, per side.
    struct LineCounts {
        int leftHeader = 0;
        int rightHeader = 0;
        int leftFooter = 0;
        int rightFooter = 0;
    };

    explicit TMainForm(Connection& connection, QWidget* parent = nullptr);

    Dataset* ADOQuery5;

    // Header: the title as the centre line, then the side lines from the line
    // under the title on; footer: the left and right lines. What the printer
    // held before is replaced; its other settings stay.
    void SetGridPrintPage(GridPrinter& printer, const QString& title, const QStringList& leftHeader,
                          const QStringList& rightHeader, const QStringList& leftFooter,
                          const QStringList& rightFooter, const LineCounts& counts);

    // Fills `list` from `field` of `table` (or from a whole statement when
    // `table` holds one), after an optional first item, and selects
    // `itemToSelect` when it is in the list (-1: none). A field written
    // "name[code]" lists "<name>[<code>]" from the two fields.
    // A database error reaches the caller.
    void FillPickList(QComboBox* list, const QString& firstItem, int itemToSelect, const QString& table,
                      const QString& field, const QString& condition);
};
