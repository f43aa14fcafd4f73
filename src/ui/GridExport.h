#pragma once

#include <QDate>
#include <QList>
#include <QString>

class DataGrid;

// Takes a grid away as a file for a spreadsheet, exactly as the pharmacist
// sees it: the shown columns in screen order under their captions, the rows
// in the order on screen, the footer as a last row. An .xlsx holds numbers
// as numbers (in the column's display format), dates as dates and the rest
// as text; a CSV holds the texts as shown, in UTF-8 with a byte-order mark
// so that Excel reads Chinese correctly.
//
// The grid's values are copied at once (cheap: the copies share the
// dataset's data); formatting and writing run on a worker thread over that
// copy, never near the database. A progress dialog with "取消" appears when
// a long list takes a while; a cancelled or failed export leaves no file.
namespace GridExport {

enum class Format { Excel, Csv };
enum class Outcome { Written, Cancelled, Failed };

// The grid's own title (its windowTitle), else that of the group box around
// it, the caption of its tab, its window's title.
QString title(const DataGrid& grid);
// "<title>_<yyyyMMdd>.xlsx" / ".csv", without characters a file name refuses.
QString proposedFileName(const DataGrid& grid, Format format, const QDate& day);

// Writes the grid into `path`; on failure `error` says why.
Outcome write(DataGrid& grid, const QString& path, Format format, QString* error = nullptr);
// Asks where to save (the name proposed from the title and today), writes,
// and tells the pharmacist when the file could not be written.
void save(DataGrid& grid, Format format);

// The rows as tab-separated lines of the shown columns under their titles,
// for the clipboard; nothing without a row.
QString rowsText(const DataGrid& grid, QList<int> rows);

// The grid's context menu "导出到Excel…" (Ctrl+E) and "导出CSV…", and
// Ctrl+C copying the selected rows.
void installActions(DataGrid& grid);

}
