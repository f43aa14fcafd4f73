/*
 * Exports a DataGrid's shown columns and rows to an .xlsx workbook or a UTF-8 CSV file, and copies
 * selected rows as tab-separated text. write first copies captions, formats, widths, footers and
 * raw row values into a GridCopy on the calling thread. A worker thread then turns each value into
 * a Cell through cellOf and writes it with libxlsxwriter or as CSV, into a ".part" file beside the
 * target. Meanwhile the calling thread runs a local event loop with a progress dialog; the two
 * threads share only the Progress counters and the read-only copy.
 */
#include "GridExport.h"

#include "DataGrid.h"
#include "DisplayFormat.h"
#include "Messages.h"
#include "Preferences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

// This is Excel's row limit for one sheet; writeExcel needs room for the caption row and the
// footer row besides the data.
constexpr int kExcelMaxRows = 1048576;

// One shown column and where its values sit in the copy.
struct ColumnCopy {
    QString caption;
    QString format; // the grid's display format of numbers
    int width = 64; // pixels, as shown
    GridColumn::FooterKind footer = GridColumn::NoFooter;
    QString footerText; // as the grid's footer shows it
    QString footerFormat;
    bool identifier = false; // serial numbers, codes: text, however much they look like numbers
};

// What the worker thread writes from: the grid's raw values, row by row in
// screen order. QVariant copies share their data with the dataset's rows.
struct GridCopy {
    QString title;
    QVector<ColumnCopy> columns;
    // Values are held by position in columns; a column without a dataset field holds null values,
    // which export as empty cells.
    QVector<QVector<QVariant>> rows;
    bool footer = false;
};

// A cell as the file holds it.
struct Cell {
    enum Kind { Empty, Text, Number, Date, DateTime };
    Kind kind = Empty;
    double number = 0; // Number; Date/DateTime: Excel's serial day number
    QString text;      // as the grid shows it
};

// Days since the epoch plus the elapsed fraction of the day, which the spreadsheet shows through a
// date format: noon adds 0.5 and 06:00 adds 0.25. The date and time are used as the QDateTime
// holds them, with no zone conversion.
double excelSerial(const QDateTime& at)
{
    static const QDate epoch(1899, 12, 30);
    const QTime t = at.time();
    return double(epoch.daysTo(at.date())) + (t.msecsSinceStartOfDay() / 86400000.0);
}

// A column of prescription or serial numbers, codes or batch numbers, by its
// caption: what it holds is a name, not a quantity.
bool isIdentifier(const QString& caption)
{
    // Any one of the marks anywhere in the caption is enough, and so is "code" in any letter case.
    for (const char* mark : {"号", "码", "流水", "代码"})
        if (caption.contains(QString::fromUtf8(mark)))
            return true;
    return caption.contains(QStringLiteral("code"), Qt::CaseInsensitive);
}

// A figure written as text (an age, a quantity in a text column): digits, a
// sign and a decimal point, no leading zero that a code would have.
bool isFigureText(const QString& text, double* n)
{
    // The integer part is "0" or up to 15 digits without a leading zero: "12.50" and "-3" pass,
    // while "007", "1e5", "+4" and a 16-digit number fail. n must not be null.
    static const QRegularExpression figure(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    if (!figure.match(text).hasMatch())
        return false;
    *n = text.toDouble();
    return true;
}

Cell cellOf(const QVariant& v, const ColumnCopy& column)
{
    Cell cell;
    if (!v.isValid() || v.isNull())
        return cell;
    const QString& format = column.format;
    // The displayed text is kept for every kind: CSV writes it for every cell, Excel only for text
    // cells.
    cell.text = DisplayFormat::value(v, format);
    // Identifier columns are written as text even when the value is numeric, so a code made of
    // digits never becomes a number.
    if (column.identifier) {
        if (!cell.text.isEmpty())
            cell.kind = Cell::Text;
        return cell;
    }
    double n = 0;
    QDateTime at;
    bool withTime = true;
    // Numeric types keep their raw double rather than the rounded display, so the spreadsheet
    // applies the format to the full value. A text counts as a number when a format is given and
    // it parses, or when its display is a plain figure.
    if (DisplayFormat::isNumericType(v) || (!format.isEmpty() && DisplayFormat::isNumber(v, &n))
        || isFigureText(cell.text.trimmed(), &n)) {
        cell.kind = Cell::Number;
        cell.number = DisplayFormat::isNumericType(v) ? v.toDouble() : n;
    } else if (DisplayFormat::isDateTime(v, &at, &withTime)) {
        cell.kind = withTime ? Cell::DateTime : Cell::Date;
        cell.number = excelSerial(at);
    } else if (!cell.text.isEmpty()) {
        cell.kind = Cell::Text;
    }
    return cell;
}

// A footer that shows a figure (a sum, or a total read by its own statement)
// is that number; a label stays text.
Cell footerCell(const ColumnCopy& column)
{
    Cell cell;
    cell.text = column.footerText;
    double n = 0;
    // Grouping commas are removed before parsing, so "1,234.50" becomes 1234.5; an empty footer
    // stays Empty.
    if (!column.identifier && DisplayFormat::isNumber(QString(column.footerText).remove(QLatin1Char(',')), &n)) {
        cell.kind = Cell::Number;
        cell.number = n;
    } else if (!cell.text.isEmpty()) {
        cell.kind = Cell::Text;
    }
    return cell;
}

QStringList shownColumns(const DataGrid& grid, QVector<int>* logical)
{
    const QHeaderView* header = grid.view()->horizontalHeader();
    QStringList captions;
    // The header is walked in visual order, so moved columns come out where the user sees them;
    // logical indexes are appended to *logical, which callers pass in empty.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        // Skips sections past the grid's column list, and columns hidden either by their
        // definition or in the header.
        if (c < 0 || c >= grid.columns().size() || !grid.columns()[c].visible || header->isSectionHidden(c))
            continue;
        logical->push_back(c);
        captions << grid.columns()[c].caption;
    }
    return captions;
}

GridCopy copyOf(const DataGrid& grid)
{
    GridCopy copy;
    copy.title = GridExport::title(grid);
    copy.footer = grid.hasFooter();
    QVector<int> logical;
    shownColumns(grid, &logical);
    const Dataset* dataset = grid.dataset();
    QVector<int> fields;
    for (int c : std::as_const(logical)) {
        const GridColumn& g = grid.columns()[c];
        // For footerFormat, a Sum column whose definition has footer text uses that text as the
        // footer's number format; any other column formats its footer like its values.
        copy.columns.push_back({.caption = g.caption, .format = g.displayFormat, .width = grid.columnWidth(c),
                                .footer = g.footer, .footerText = grid.footerText(c),
                                .footerFormat = g.footerText.isEmpty() || g.footer != GridColumn::Sum
                                                    ? g.displayFormat : g.footerText,
                                .identifier = isIdentifier(g.caption)});
        // Without a dataset the index is -1, and any negative index makes the column export as
        // empty cells.
        fields << (dataset ? dataset->fieldIndex(g.field) : -1);
    }
    // The footer row says what it is in its first column.
    if (copy.footer && !copy.columns.isEmpty() && copy.columns.first().footerText.isEmpty())
        copy.columns.first().footerText = QStringLiteral("合计");
    // Grid row r is read as dataset row r, for every shown column.
    const int rows = grid.rowCount();
    copy.rows.resize(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant>& row = copy.rows[r];
        row.reserve(fields.size());
        for (int f : std::as_const(fields))
            row << (f >= 0 ? dataset->valueAt(r, f) : QVariant());
    }
    return copy;
}

struct Progress {
    // The worker stores rows and the dialog's timer reads it; the calling thread sets cancel and
    // the worker checks it between rows.
    std::atomic<int> rows{0};
    std::atomic<bool> cancel{false};
};

QString sheetName(QString title)
{
    // Excel refuses these characters, names longer than 31 characters, and names that begin or end
    // with an apostrophe.
    static const QRegularExpression refused(QStringLiteral("[\\[\\]:*?/\\\\]"));
    title.replace(refused, QStringLiteral("_"));
    while (title.startsWith(QLatin1Char('\'')))
        title.remove(0, 1);
    title = title.left(31);
    // Trailing apostrophes are stripped after truncation, because cutting at 31 can leave one at
    // the end; an all-blank result falls back to a default name.
    while (title.endsWith(QLatin1Char('\'')))
        title.chop(1);
    return title.trimmed().isEmpty() ? QStringLiteral("Sheet1") : title;
}

class ExcelWriter {
public:
    explicit ExcelWriter(lxw_workbook* book) : book_(book) {}

    // One format per number format and weight, made once.
    lxw_format* format(const QString& numberFormat, bool bold)
    {
        // Returning nullptr makes libxlsxwriter use its default format, so plain cells add no
        // format to the workbook.
        if (numberFormat.isEmpty() && !bold)
            return nullptr;
        const auto key = std::make_pair(numberFormat, bold);
        auto it = formats_.find(key);
        if (it != formats_.end())
            return it->second;
        // Formats belong to the workbook and are released by workbook_close; the map only keeps
        // duplicates from being added.
        lxw_format* f = workbook_add_format(book_);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        formats_.emplace(key, f);
        return f;
    }

    lxw_error write(lxw_worksheet* sheet, int row, int column, const Cell& cell, const QString& numberFormat,
                    bool bold)
    {
        switch (cell.kind) {
        case Cell::Empty:
            // An empty cell is written only in the bold caption or footer row, so that row keeps
            // its weight; otherwise nothing is written and no error is reported.
            return bold ? worksheet_write_blank(sheet, row, column, format({}, true)) : LXW_NO_ERROR;
        case Cell::Number:
            return worksheet_write_number(sheet, row, column, cell.number, format(numberFormat, bold));
        case Cell::Date:
            // Dates are written as serial numbers under a date format, so the spreadsheet can sort
            // and compute with them.
            return worksheet_write_number(sheet, row, column, cell.number, format(QStringLiteral("yyyy-mm-dd"), bold));
        case Cell::DateTime:
            return worksheet_write_number(sheet, row, column, cell.number,
                                          format(QStringLiteral("yyyy-mm-dd hh:mm:ss"), bold));
        case Cell::Text:
            return worksheet_write_string(sheet, row, column, cell.text.toUtf8().constData(), format({}, bold));
        }
        return LXW_NO_ERROR;
    }

private:
    lxw_workbook* book_;
    std::map<std::pair<QString, bool>, lxw_format*> formats_;
};

GridExport::Outcome writeExcel(const GridCopy& copy, const QString& path, Progress& progress, QString* error)
{
    // The check counts the caption row and the footer row even when there is no footer.
    if (copy.rows.size() + 2 > kExcelMaxRows) {
        *error = QStringLiteral("共 %1 行，超过 Excel 一张工作表的行数，请导出CSV。").arg(copy.rows.size());
        return GridExport::Outcome::Failed;
    }
    // In constant_memory mode rows must be written in ascending order, which the caption, data and
    // footer sequence below keeps.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        *error = QStringLiteral("无法创建文件 %1").arg(QDir::toNativeSeparators(path));
        return GridExport::Outcome::Failed;
    }
    ExcelWriter writer(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName(copy.title).toUtf8().constData());
    // A missing sheet is recorded as an error, so every later step is skipped by its !failed test.
    lxw_error failed = sheet ? LXW_NO_ERROR : LXW_ERROR_INVALID_SHEETNAME_CHARACTER;
    const int columns = static_cast<int>(copy.columns.size());
    for (int c = 0; c < columns && !failed; ++c)
        failed = worksheet_set_column_pixels(sheet, c, c, copy.columns[c].width, nullptr);
    if (!failed)
        worksheet_freeze_panes(sheet, 1, 0);
    for (int c = 0; c < columns && !failed; ++c)
        failed = writer.write(sheet, 0, c, {.kind = Cell::Text, .text = copy.columns[c].caption}, {}, true);
    int row = 1;
    for (const QVector<QVariant>& values : copy.rows) {
        // Cancelling stops between rows; the footer is still written and the workbook closed,
        // giving a shorter but complete file, which write then discards.
        if (failed || progress.cancel)
            break;
        for (int c = 0; c < columns && !failed; ++c)
            failed = writer.write(sheet, row, c, cellOf(values[c], copy.columns[c]), copy.columns[c].format, false);
        ++row;
        // Stores the count of data rows done: after the first data row, row is 2 and 1 is stored.
        progress.rows.store(row - 1, std::memory_order_relaxed);
    }
    if (copy.footer)
        for (int c = 0; c < columns && !failed; ++c)
            failed = writer.write(sheet, row, c, footerCell(copy.columns[c]), copy.columns[c].footerFormat, true);
    // workbook_close runs even after a failure so the workbook is released; its error counts only
    // when no error came before it.
    const lxw_error closed = workbook_close(book);
    if (!failed)
        failed = closed;
    if (failed) {
        *error = QStringLiteral("写入 %1 失败：%2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(failed)));
        return GridExport::Outcome::Failed;
    }
    // A file fully written after cancel was set late still returns Cancelled, and write removes
    // it.
    return progress.cancel ? GridExport::Outcome::Cancelled : GridExport::Outcome::Written;
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its
// quotes doubled. A text that a spreadsheet would take for a formula gets an
// apostrophe in front, so that opening the file runs nothing.
QString csvField(const Cell& cell)
{
    QString text = cell.text;
    // Only text cells get the apostrophe, so a number shown as "-5" stays a number.
    if (cell.kind == Cell::Text && !text.isEmpty()
        && QStringLiteral("=+-@").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
    if (!text.contains(special))
        return text;
    // For example, a"b,c becomes "a""b,c".
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

GridExport::Outcome writeCsv(const GridCopy& copy, const QString& path, Progress& progress, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法创建文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return GridExport::Outcome::Failed;
    }
    // This is a UTF-8 byte order mark, so spreadsheets read non-ASCII text as UTF-8.
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&](const QStringList& fields) {
        out += fields.join(QLatin1Char(',')).toUtf8();
        out += "\r\n";
        // Lines are gathered in memory and written in blocks of about 1 MiB, which keeps memory
        // bounded for large grids.
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    };
    QStringList fields;
    for (const ColumnCopy& c : copy.columns)
        fields << csvField({.kind = Cell::Text, .text = c.caption});
    line(fields);
    int done = 0;
    for (const QVector<QVariant>& values : copy.rows) {
        if (progress.cancel)
            break;
        fields.clear();
        for (int c = 0; c < copy.columns.size(); ++c)
            fields << csvField(cellOf(values[c], copy.columns[c]));
        line(fields);
        progress.rows.store(++done, std::memory_order_relaxed);
    }
    if (copy.footer) {
        fields.clear();
        for (const ColumnCopy& c : copy.columns)
            fields << csvField(footerCell(c));
        line(fields);
    }
    file.write(out);
    // Flushing pushes out the buffered data; a failure there, or an error the file has recorded,
    // marks the export failed.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("写入 %1 失败：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return GridExport::Outcome::Failed;
    }
    return progress.cancel ? GridExport::Outcome::Cancelled : GridExport::Outcome::Written;
}

QString tabCaption(const QWidget* page)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a tab page's parent is that
    // stack and the stack's parent is the tab widget.
    const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
    const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    return index < 0 ? QString() : tabs->tabText(index).remove(QLatin1Char('&'));
}

} // namespace

QString GridExport::title(const DataGrid& grid)
{
    if (!grid.windowTitle().isEmpty())
        return grid.windowTitle();
    QString box;
    // Walks outward from the grid, keeping the innermost group box title; the first tab page or
    // titled window met ends the walk. A grid in a group box on a tab gives the tab caption, a
    // dash and the box title; a grid in a box inside a titled dialog gives the box title alone.
    for (const QWidget* w = grid.parentWidget(); w; w = w->parentWidget()) {
        if (const auto* group = qobject_cast<const QGroupBox*>(w); group && box.isEmpty())
            box = group->title().remove(QLatin1Char('&'));
        const QString tab = tabCaption(w);
        if (!tab.isEmpty())
            return box.isEmpty() ? tab : tab + QLatin1Char('-') + box;
        if (w->isWindow() && !w->windowTitle().isEmpty())
            return box.isEmpty() ? w->windowTitle() : box;
    }
    return box.isEmpty() ? QStringLiteral("列表") : box;
}

QString GridExport::proposedFileName(const DataGrid& grid, Format format, const QDate& day)
{
    // Each run of characters refused in Windows file names, or of whitespace, becomes one
    // underscore.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    QString name = title(grid).replace(refused, QStringLiteral("_"));
    return name + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd"))
           + (format == Format::Excel ? QLatin1String(".xlsx") : QLatin1String(".csv"));
}

GridExport::Outcome GridExport::write(DataGrid& grid, const QString& path, Format format, QString* error)
{
    // The copy is taken here, on the calling thread, so the worker never touches the grid or its
    // dataset.
    const GridCopy copy = copyOf(grid);
    // Written beside the target and put in its place when complete: a
    // cancelled or failed export neither leaves half a file nor spoils an
    // earlier one of the same name.
    const QString part = path + QStringLiteral(".part");
    Progress progress;
    QString failure;
    Outcome outcome = Outcome::Failed;
    // The lambda captures locals by reference; they stay alive because this function waits for the
    // thread before returning.
    QThread* worker = QThread::create([&] {
        outcome = format == Format::Excel ? writeExcel(copy, part, progress, &failure)
                                          : writeCsv(copy, part, progress, &failure);
    });
    QProgressDialog dialog(QStringLiteral("正在导出 %1 行…").arg(copy.rows.size()), QStringLiteral("取消"), 0,
                           std::max(1, static_cast<int>(copy.rows.size())), grid.window());
    dialog.setWindowTitle(format == Format::Excel ? QStringLiteral("导出到Excel") : QStringLiteral("导出CSV"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    // Auto close and auto reset are off, so reaching the last row neither closes the dialog while
    // the worker still writes the footer and closes the file, nor clears wasCanceled.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&progress] { progress.cancel = true; });
    QTimer tick;
    tick.setInterval(100);
    // The dialog is updated by polling every 100 ms, because the worker must not touch widgets.
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled()) // Esc closes the dialog without the button's signal
            progress.cancel = true;
        if (!progress.cancel)
            dialog.setValue(progress.rows.load(std::memory_order_relaxed));
    });
    QEventLoop loop;
    // finished is emitted on the worker thread and queued to this loop, so a worker that ends
    // before exec starts still stops the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    tick.start();
    loop.exec();
    // wait makes sure the thread has fully ended before it is deleted and the captured locals go
    // away.
    worker->wait();
    delete worker;
    tick.stop();
    dialog.reset();

    // QFile::rename does not replace an existing file, so the old target is removed first.
    if (outcome == Outcome::Written) {
        QFile::remove(path);
        if (!QFile::rename(part, path)) {
            failure = QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path));
            outcome = Outcome::Failed;
        }
    }
    // After a successful rename there is nothing left to remove; after a cancel or a failure this
    // discards the partial file.
    QFile::remove(part);
    if (error)
        *error = failure;
    return outcome;
}

void GridExport::save(DataGrid& grid, Format format)
{
    const bool excel = format == Format::Excel;
    const QString key = QStringLiteral("export/directory");
    QString dir = Preferences::value(key).toString();
    // A remembered directory that no longer exists falls back to the Documents folder.
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = Messages::savePath(
        grid.window(), excel ? QStringLiteral("导出到Excel") : QStringLiteral("导出CSV"),
        QDir(dir).filePath(proposedFileName(grid, format, QDate::currentDate())),
        excel ? QStringLiteral("Excel 工作簿 (*.xlsx)") : QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path ends the export with nothing written and the remembered directory unchanged.
    if (path.isEmpty())
        return;
    Preferences::setValue(key, QFileInfo(path).absolutePath());
    QString error;
    // Only Failed shows a warning; a cancelled export ends silently.
    if (write(grid, path, format, &error) == Outcome::Failed)
        Messages::warn(error);
}

QString GridExport::rowsText(const DataGrid& grid, QList<int> rows)
{
    // Rows are sorted so they paste in grid order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    QVector<int> columns;
    const QStringList captions = shownColumns(grid, &columns);
    // No rows gives empty text rather than a caption line alone.
    if (rows.isEmpty())
        return {};
    // The column titles first, so that the pasted rows say what they hold.
    QStringList lines{captions.join(QLatin1Char('\t'))};
    for (int r : std::as_const(rows)) {
        QStringList cells;
        for (int c : std::as_const(columns))
            // A tab or line break inside a value would split the row when pasted.
            cells << grid.cellText(r, c).replace(QRegularExpression(QStringLiteral("[\t\r\n]+")), QStringLiteral(" "));
        lines << cells.join(QLatin1Char('\t'));
    }
    // Every line, the last one included, ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void GridExport::installActions(DataGrid& grid)
{
    QTableView* view = grid.view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto add = [&](const QString& text, const QString& name, const QKeySequence& keys, auto handler) {
        auto* action = new QAction(text, view);
        action->setObjectName(name);
        action->setShortcut(keys);
        // The shortcut fires only while the focus is in the view or its children, so the same keys
        // keep their own meaning elsewhere in the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(action, &QAction::triggered, view, handler);
        view->addAction(action);
    };
    add(QStringLiteral("复制"), QStringLiteral("actionCopyRows"), QKeySequence::Copy, [&grid] {
        // A set is used so that a row with several selected cells is copied only once.
        QSet<int> chosen;
        for (const QModelIndex& index : grid.view()->selectionModel()->selection().indexes())
            chosen.insert(index.row());
        const QList<int> rows(chosen.cbegin(), chosen.cend());
        if (!rows.isEmpty())
            QApplication::clipboard()->setText(rowsText(grid, rows));
    });
    add(QStringLiteral("导出到Excel…"), QStringLiteral("actionExportExcel"), QKeySequence(QStringLiteral("Ctrl+E")),
        [&grid] { save(grid, Format::Excel); });
    // CSV export has no shortcut and is reached only through the context menu.
    add(QStringLiteral("导出CSV…"), QStringLiteral("actionExportCsv"), QKeySequence(), [&grid] { save(grid, Format::Csv); });
}
