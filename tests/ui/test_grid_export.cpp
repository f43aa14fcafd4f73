/*
 * Tests exporting a DataGrid to .xlsx and CSV files, the Chinese save dialog, the proposed title
 * and file name, a large export that keeps the window answering and can be cancelled, and copying
 * rows with Ctrl+C. Before each test, init builds a fresh TestDatabase with a three-row "line"
 * table and opens a Dataset over it; cleanup drops the dataset before the database. showLines
 * binds a grid to that dataset with a fixed set of columns, footers and one hidden column. The
 * Excel checks read the written workbook back through zipEntry, readSheet and readStyles; the CSV
 * check reads it back through the local parseCsv.
 */
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "XlsxSheet.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/DataGrid.h"
#include "ui/GridExport.h"
#include "ui/Look.h"
#include "ui/Preferences.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// RFC 4180 records of a CSV text.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A small state machine over the characters: `quoted` says whether we are inside double
    // quotes, `field` collects the current value and `record` collects the fields of the current
    // line.
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote and the second one is
            // skipped, so "a""b" yields a"b. A lone quote ends the quoting.
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += ch, ++i;
            else if (ch == QLatin1Char('"'))
                quoted = false;
            else
                field += ch;
        } else if (ch == QLatin1Char('"')) {
            // A quote outside quoting opens it, even in the middle of a field.
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    // A record is returned only once a CRLF closes it, and any text after the last CRLF is not
    // returned. The record count therefore also checks that every line, the footer's included,
    // ends in CRLF.
    return records;
}

// Turns a moment into an Excel serial day: whole days since 1899-12-30 plus the elapsed fraction
// of the day. For example, 09:15 is 33,300,000 ms / 86,400,000 ≈ 0.3854 of a day.
double excelDay(const QDateTime& at)
{
    return QDate(1899, 12, 30).daysTo(at.date()) + at.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

class GridExportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void excelHoldsTheGridAsShown();
    void excelTypesEveryFigureAndKeepsIdentifiersText();
    void saveDialogSpeaksChinese();
    void csvReadsBackEqual();
    void titleAndProposedFileName();
    void largeListStaysResponsiveAndCancelKeepsTheOldFile();
    void ctrlCCopiesTheSelectedRows();

private:
    void showLines(DataGrid& grid);
    // The database and dataset are rebuilt for every test. dir_ is made once with the test object,
    // so files written by earlier tests stay in it.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Dataset> ds_;
    QTemporaryDir dir_;
};

void GridExportTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    Connection& c = db_->connection();
    // The columns cover the kinds an export must type differently: short text, long text, an
    // integer, a float and a datetime.
    c.execute("create table line (serial varchar(20), medication nvarchar(80), amount int, price float, "
              "fytime datetime, note nvarchar(80))");
    // The rows are picked to stress escaping: a comma in a name, double quotes in a note, CRLF
    // inside a value, NULL price and time, and a text that starts with '='.
    c.execute("insert into line values ('M2612130001', '阿莫西林胶囊, 0.25g', 2, 12.5, '2026-12-13 09:15:00', "
              "'饭后 \"温水\" 送服')");
    c.execute("insert into line values ('M2612130002', '维生素C片', 10, 1.005, '2026-12-13 10:00:30', "
              "'第一行\r\n第二行')");
    c.execute("insert into line values ('M2612130003', '葡萄糖注射液', 1, NULL, NULL, '=SUM(A1:A9)')");
    ds_ = std::make_unique<Dataset>(c);
    ds_->setSql("select * from line order by serial");
    ds_->open();
}

void GridExportTest::cleanup()
{
    // The dataset was opened on the database's connection, so it goes first.
    ds_.reset();
    db_.reset();
}

void GridExportTest::showLines(DataGrid& grid)
{
    // Seven columns, with medication appearing twice; the second copy is hidden and must not be
    // exported. The amount footer sums 2+10+1 = 13. The price footer sums 12.5+1.005 = 13.505 (the
    // NULL adds nothing), which the "0.00" format shows as 13.51.
    grid.setColumns({{.field = "serial", .caption = "处方号", .footer = GridColumn::FixedText, .footerText = "合计"},
                     {.field = "medication", .caption = "药品名称"},
                     {.field = "amount", .caption = "数量", .footer = GridColumn::Sum},
                     {.field = "price", .caption = "金额", .displayFormat = "0.00", .footer = GridColumn::Sum},
                     {.field = "fytime", .caption = "发药时间"},
                     {.field = "note", .caption = "说明"},
                     {.field = "medication", .caption = "隐藏", .visible = false}});
    grid.setDataset(ds_.get());
}

// Screen order (a dragged column moved), captions, numbers as numbers in the
// column's format, dates as dates, texts as text, the footer in bold, the
// grid's title as the sheet's name.
void GridExportTest::excelHoldsTheGridAsShown()
{
    DataGrid grid;
    grid.setWindowTitle("门诊发药明细");
    showLines(grid);
    // Moving a header section changes only the screen order. The export follows that order, so
    // amount becomes column A and serial column B.
    grid.view()->horizontalHeader()->moveSection(2, 0); // 数量 first
    const QString path = dir_.filePath("lines.xlsx");
    QString error;
    QCOMPARE(GridExport::write(grid, path, GridExport::Format::Excel, &error), GridExport::Outcome::Written);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // After a successful write, no ".part" file is left next to the target.
    QVERIFY(!QFile::exists(path + ".part"));

    QVERIFY(zipEntry(path, "xl/workbook.xml").contains("name=\"门诊发药明细\""));
    const QHash<QString, SheetCell> cells = readSheet(path);
    const QVector<CellStyle> styles = readStyles(path);
    QVERIFY(!styles.isEmpty());
    const QStringList captions{"数量", "处方号", "药品名称", "金额", "发药时间", "说明"};
    for (int c = 0; c < captions.size(); ++c) {
        // 'A' + c gives the refs A1 to F1, one header cell for each visible column.
        const SheetCell header = cells.value(QChar('A' + c) + QStringLiteral("1"));
        QCOMPARE(header.value, captions[c]);
        QVERIFY(styles.value(header.style).bold);
    }
    QVERIFY(!cells.contains("G1")); // the hidden column stays out

    auto number = [&](const QString& ref, double value, const QString& format) {
        const SheetCell cell = cells.value(ref);
        // A numeric cell either has no type attribute or has type "n".
        QVERIFY2(cell.type.isEmpty() || cell.type == "n", qPrintable(ref));
        QCOMPARE(cell.value.toDouble(), value);
        QCOMPARE(styles.value(cell.style).numberFormat, format);
    };
    auto text = [&](const QString& ref, const QString& value) {
        const SheetCell cell = cells.value(ref);
        // A text cell may be a shared string ("s") or an inline string; either one passes.
        QVERIFY2(cell.type == "s" || cell.type == "inlineStr", qPrintable(ref));
        QCOMPARE(cell.value, value);
    };
    // The amount column has no display format, so its cells use the General format.
    number("A2", 2, "General");
    text("B2", "M2612130001");
    text("C2", "阿莫西林胶囊, 0.25g");
    number("D2", 12.5, "0.00");
    number("E2", excelDay(QDateTime(QDate(2026, 12, 13), QTime(9, 15))), "yyyy-mm-dd hh:mm:ss");
    text("F2", "饭后 \"温水\" 送服");
    // The stored value keeps its full precision (1.005); only the "0.00" format rounds it on
    // screen.
    number("D3", 1.005, "0.00");
    number("E3", excelDay(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 30))), "yyyy-mm-dd hh:mm:ss");
    text("F3", "第一行\r\n第二行");
    // The NULL price must produce either no cell at all or an empty one, never a zero.
    QVERIFY(!cells.contains("D4") || cells["D4"].value.isEmpty()); // no price: no cell
    text("F4", "=SUM(A1:A9)"); // a text, never a formula
    // The type "str" marks a formula result. Checking against it confirms that "=SUM(...)" is
    // stored as plain text.
    QVERIFY(cells["F4"].type != "str");

    // The footer row: the sums as numbers, the fixed text, in bold.
    number("A5", 13, "General");
    // Row 5 holds the footer: one header row, three data rows, then the footer.
    text("B5", "合计");
    // The sum as the grid shows it (13.505 to two decimals).
    QCOMPARE(grid.footerText(3), "13.51");
    // The footer holds 13.51, the rounded sum as displayed, not the raw 13.505.
    number("D5", 13.51, "0.00");
    QVERIFY(styles.value(cells["D5"].style).bold);
}

// Figures kept as text by the database (an age) and a total the footer shows
// as a fixed text are numbers; serial numbers and codes that look like
// numbers stay text, leading zeros and all; the footer row is labelled.
void GridExportTest::excelTypesEveryFigureAndKeepsIdentifiersText()
{
    Connection& c = db_->connection();
    c.execute("create table history (number int, serial varchar(20), code varchar(20), age varchar(8), "
              "name nvarchar(20), price float)");
    // Both rows carry values that only look numeric: the serial 2612130001, the code 0012 with its
    // leading zeros, and the age kept as varchar.
    c.execute("insert into history values (3, '2612130001', '0012', '30', '张三', 884.175)");
    c.execute("insert into history values (4, '2612130002', '1300', '4.5', '李四', 0)");
    Dataset ds(c);
    ds.setSql("select * from history order by serial");
    ds.open();
    DataGrid grid;
    grid.setColumns({{.field = "number", .caption = "处方号"},
                     {.field = "serial", .caption = "流水号"},
                     {.field = "code", .caption = "药品代码"},
                     {.field = "age", .caption = "年龄"},
                     {.field = "name", .caption = "姓名"},
                     {.field = "price", .caption = "计费", .displayFormat = "0.00", .footer = GridColumn::FixedText}});
    grid.setDataset(&ds);
    // Sets the footer of the price column to a fixed text; the export is still expected to write
    // it as the number 884.18.
    grid.setFooterText("price", "884.18");
    const QString path = dir_.filePath("history.xlsx");
    QString error;
    QCOMPARE(GridExport::write(grid, path, GridExport::Format::Excel, &error), GridExport::Outcome::Written);
    const QHash<QString, SheetCell> cells = readSheet(path);
    const QVector<CellStyle> styles = readStyles(path);

    struct Expected {
        const char* ref;
        bool number;
        QString value;
    };
    // Expected outcomes: the int "number" column comes out as text, while the varchar age comes
    // out as a number. The first cell of the footer row gets the label 合计 even though that column
    // has no footer of its own.
    for (const Expected& e : {Expected{"A2", false, "3"}, {"B2", false, "2612130001"}, {"C2", false, "0012"},
                              {"D2", true, "30"}, {"D3", true, "4.5"}, {"E2", false, "张三"}, {"F2", true, "884.175"},
                              {"F3", true, "0"}, {"A4", false, "合计"}, {"F4", true, "884.18"}}) {
        const SheetCell cell = cells.value(e.ref);
        const bool isNumber = cell.type.isEmpty() || cell.type == "n";
        QVERIFY2(isNumber == e.number, e.ref);
        // Numbers are compared through QString::number, so 884.175 and 0 are checked by value
        // rather than by how the sheet spells them.
        QCOMPARE(e.number ? QString::number(cell.value.toDouble()) : cell.value, e.value);
    }
    QCOMPARE(styles.value(cells["F4"].style).numberFormat, QStringLiteral("0.00"));
}

// The save dialog is Qt's own, in Chinese whatever the desktop's language:
// its buttons, its columns and the dates of the files it lists.
void GridExportTest::saveDialogSpeaksChinese()
{
    // Applies the application-wide look, as at startup, because the dialog's language comes from
    // it.
    Look::apply(*qobject_cast<QApplication*>(QCoreApplication::instance())); // as the workstation starts
    DataGrid grid;
    showLines(grid);
    // An empty file already in the folder gives the dialog a row with a modification date to
    // check.
    QFile old(dir_.filePath("旧文件.xlsx"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    // The stored export folder is what makes the dialog open on dir_.
    Preferences::setValue(QStringLiteral("export/directory"), dir_.path());
    QStringList seen;
    bool nativeRefused = false;
    QString date, expectedDate;
    // ModalDriver calls this for the modal widget that comes up. Any widget that is not a file
    // dialog is closed, so save cannot block on it.
    ModalDriver::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            w->close();
            return;
        }
        // The dialog must be Qt's widget-based one: its buttons and model can only be inspected
        // when the native dialog is refused.
        nativeRefused = dialog->testOption(QFileDialog::DontUseNativeDialog);
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            seen << b->text();
        auto* files = dialog->findChild<QFileSystemModel*>();
        // QFileSystemModel loads the folder asynchronously, so the test waits until the old file
        // is listed.
        QTRY_VERIFY(files->index(old.fileName()).isValid());
        for (int c = 0; c < files->columnCount(); ++c)
            seen << files->headerData(c, Qt::Horizontal).toString();
        // Column 3 of the file system model is the modification date. It is read through the
        // dialog's proxy, exactly as displayed.
        const QModelIndex modified = files->index(old.fileName(), 3);
        date = dialog->proxyModel()->mapFromSource(modified).data().toString();
        expectedDate = QLocale(QLocale::Chinese, QLocale::China).toString(files->lastModified(modified), QLocale::ShortFormat);
        // Rejecting the dialog makes save return without writing anything.
        dialog->reject();
    });
    GridExport::save(grid, GridExport::Format::Excel);
    QVERIFY(nativeRefused);
    QCOMPARE(seen, (QStringList{"保存(&S)", "取消", "名称", "体积", "类型", "修改日期"}));
    QCOMPARE(date, expectedDate);
    // A date in the Chinese short format contains no Latin letters, such as AM/PM markers or
    // English month names.
    QVERIFY2(!date.contains(QRegularExpression("[A-Za-z]")), qPrintable(date));
}

void GridExportTest::csvReadsBackEqual()
{
    DataGrid grid;
    showLines(grid);
    const QString path = dir_.filePath("lines.csv");
    QCOMPARE(GridExport::write(grid, path, GridExport::Format::Csv), GridExport::Outcome::Written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark; the parse skips those three bytes.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // One header record, one record for each row, and one footer record.
    QCOMPARE(records.size(), 1 + grid.rowCount() + 1);
    QCOMPARE(records[0], (QStringList{"处方号", "药品名称", "数量", "金额", "发药时间", "说明"}));
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList shown;
        // Only the six visible columns are expected; the hidden seventh one is excluded.
        for (int c = 0; c < 6; ++c)
            shown << grid.cellText(r, c);
        if (shown[5].startsWith('='))
            shown[5].prepend('\''); // a formula-like text is kept from running when opened
        QCOMPARE(records[r + 1], shown);
    }
    // records[2] is the second data row. Its price 1.005 is written as displayed, 1.01.
    QCOMPARE(records[2][3], "1.01");
    QCOMPARE(records[2][5], "第一行\r\n第二行");
    QCOMPARE(records.last(), (QStringList{"合计", "", "13", "13.51", "", ""}));
}

void GridExportTest::titleAndProposedFileName()
{
    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(new QWidget, "门诊发药");
    tabs.addTab(page, "进销查询");
    auto* grid = new DataGrid(page);
    showLines(*grid);
    // The grid has no window title, so the title is taken from the tab that holds its page.
    QCOMPARE(GridExport::title(*grid), "进销查询");
    // The proposed name is the title, an underscore, the date as yyyyMMdd, then the format's
    // extension.
    QCOMPARE(GridExport::proposedFileName(*grid, GridExport::Format::Excel, QDate(2026, 12, 13)),
             "进销查询_20261213.xlsx");
    grid->setWindowTitle("药品 台帐/西药房");
    // In the file name, both the space and the '/' of the title become '_'.
    QCOMPARE(GridExport::proposedFileName(*grid, GridExport::Format::Csv, QDate(2026, 1, 2)),
             "药品_台帐_西药房_20260102.csv");
    // The sheet refuses '/' in its name.
    const QString path = dir_.filePath("title.xlsx");
    QCOMPARE(GridExport::write(*grid, path, GridExport::Format::Excel), GridExport::Outcome::Written);
    // In the sheet name only the '/' is replaced; the space stays.
    QVERIFY(zipEntry(path, "xl/workbook.xml").contains("name=\"药品 台帐_西药房\""));
}

// 100,000 rows: the window keeps answering while the file is written, the
// progress dialog can cancel, and a cancelled export leaves the earlier file
// of that name as it was.
void GridExportTest::largeListStaysResponsiveAndCancelKeepsTheOldFile()
{
    Connection& c = db_->connection();
    c.execute("create table digit (d int)");
    // Ten digits cross-joined five times give 10^5 rows, with n running from 0 to 99999. The note
    // "甲,乙" contains a comma, so every CSV line needs quoting.
    for (int d = 0; d < 10; ++d)
        c.execute(QStringLiteral("insert into digit values (%1)").arg(d));
    Dataset big(c);
    big.setSql("select a.d * 10000 + b.d * 1000 + e.d * 100 + f.d * 10 + g.d as n, "
               "'药品' + cast(b.d as varchar(2)) as medication, (a.d * 10 + g.d) * 0.25 as price, "
               "'2026-12-13 10:00:00' as fytime, '甲,乙' as note "
               "from digit a, digit b, digit e, digit f, digit g");
    big.open();
    QCOMPARE(big.recordCount(), 100000);
    QWidget window;
    window.resize(800, 600);
    auto* grid = new DataGrid(&window);
    grid->setColumns({{.field = "n"}, {.field = "medication"}, {.field = "price", .displayFormat = "0.00",
                       .footer = GridColumn::Sum}, {.field = "fytime"}, {.field = "note"}});
    grid->setDataset(&big);
    window.show();

    // Ticks of the window's event loop during the export: no gap past a second.
    QElapsedTimer clock;
    // last is the time of the previous tick and longest the widest gap seen. With ticks every 20
    // ms, a long gap means the event loop was blocked.
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, this, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    const QString path = dir_.filePath("big.xlsx");
    clock.start();
    tick.start();
    QCOMPARE(GridExport::write(*grid, path, GridExport::Format::Excel), GridExport::Outcome::Written);
    // The stretch from the last tick until write returns counts as a gap too.
    longest = std::max(longest, clock.elapsed() - last);
    tick.stop();
    qInfo("100000 rows to .xlsx: %lld ms, longest pause of the event loop %lld ms", clock.elapsed(), longest);
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
    const QByteArray sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
    // Row 1 is the header, so the 100,000 data rows end at row 100001.
    QVERIFY(sheet.contains("<c r=\"A100001\""));
    QVERIFY(sheet.contains("<c r=\"C100002\"")); // the footer's sum
    QVERIFY(!sheet.contains("r=\"A100003\""));

    // Cancel from the progress dialog while the CSV is written.
    const QString csv = dir_.filePath("big.csv");
    {
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
    }
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        // Polls for the progress dialog and presses its only button, just once.
        if (auto* progress = window.findChild<QProgressDialog*>(); progress && !cancelled) {
            cancelled = true;
            progress->findChild<QPushButton*>()->click();
        }
    });
    watch.start();
    // The CSV export ends as Cancelled. The earlier file keeps its bytes and no ".part" file
    // remains.
    QCOMPARE(GridExport::write(*grid, csv, GridExport::Format::Csv), GridExport::Outcome::Cancelled);
    watch.stop();
    QVERIFY(cancelled);
    QFile kept(csv);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier export"));
    QVERIFY(!QFile::exists(csv + ".part"));
}

void GridExportTest::ctrlCCopiesTheSelectedRows()
{
    QWidget window;
    auto* grid = new DataGrid(&window);
    showLines(*grid);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList menu;
    // The view's actions double as its context menu, since the policy is ActionsContextMenu.
    for (QAction* a : grid->view()->actions())
        menu << a->text() + '|' + a->shortcut().toString();
    QCOMPARE(menu, (QStringList{"复制|Ctrl+C", "导出到Excel…|Ctrl+E", "导出CSV…|"}));
    QCOMPARE(grid->view()->contextMenuPolicy(), Qt::ActionsContextMenu);

    // Makes the second record current; Ctrl+C with no selection of several rows copies just that
    // record.
    ds_->setRecNo(1);
    grid->view()->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(grid->view(), Qt::Key_C, Qt::ControlModifier);
    // The titles first; line breaks inside a value would split the pasted row.
    const QString titles = "处方号\t药品名称\t数量\t金额\t发药时间\t说明\n";
    QCOMPARE(QApplication::clipboard()->text(),
             titles + "M2612130002\t维生素C片\t10\t1.01\t2026-12-13 10:00:30\t第一行 第二行\n");
    // The rows {2, 0} give the title line plus two rows, three newlines in all. The output starts
    // with row 0, so the rows come in ascending order.
    QCOMPARE(GridExport::rowsText(*grid, {2, 0}).count('\n'), 3);
    QVERIFY(GridExport::rowsText(*grid, {2, 0}).startsWith(titles + "M2612130001\t"));
    QVERIFY(GridExport::rowsText(*grid, {}).isEmpty());

    // A list that lets several rows be chosen: a click, Shift and a click,
    // and Ctrl+A; the current row follows the last click.
    grid->setSeveralRowsChosen(true);
    QTableView* view = grid->view();
    const auto rowAt = [&](int row) { return view->visualRect(view->model()->index(row, 1)).center(); };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowAt(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowAt(1));
    // A plain click on row 0, then a Shift-click on row 1: the current record follows the last
    // click.
    QCOMPARE(ds_->recNo(), 1);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text().count('\n'), 3);
    QVERIFY(QApplication::clipboard()->text().startsWith(titles + "M2612130001\t"));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // After Ctrl+A, the title line and all three rows are copied.
    QCOMPARE(QApplication::clipboard()->text().count('\n'), 4);
}

QTEST_MAIN(GridExportTest)
#include "test_grid_export.moc"
