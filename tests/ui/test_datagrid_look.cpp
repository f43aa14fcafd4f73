/*
 * Exercises DataGrid against a real test database: init builds a three-row line table and opens a
 * Dataset over it, and each test attaches a grid to that dataset and checks what the pharmacist
 * would see through the grid's view, model, header and footer. The helpers measure a cell with the
 * view's own delegate and a footer in bold, comparing each against the column's width. Tests that
 * store widths point Preferences at a temporary file, and cleanup clears it so no later test reads
 * it. Each test gets a fresh database and dataset, since several tests insert rows or requery.
 */
#include "MessageRecorder.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "ui/DataGrid.h"
#include "ui/Preferences.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

// How the grids show their values: figures and codes whole, widths the
// pharmacist set kept, sorting by title, the keyboard, and painting that
// survives a screen's mistakes.
class DataGridLookTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void figuresAndCodesAreDrawnWhole_data();
    void figuresAndCodesAreDrawnWhole();
    void textColumnsGiveWayThenTheGridScrolls();
    void cutTextShowsWholeAsTooltip();
    void draggedWidthSurvivesReopenAndRestart();
    void titleClickSortsAndKeepsTheChosenRow();
    void tabLeavesAReadOnlyGrid();
    void missingFieldPaintsEmptyAndWarnsOnce();
    void failingCalculatedFieldLeavesTheGridConsistent();

private:
    // Whether the cell's text fits its column as the delegate draws it.
    static bool cellFits(DataGrid& grid, int row, int column);
    // Measures the footer text in the grid's font made bold, adds 6 to its advance and compares
    // the result with the column's width.
    static bool footerFits(DataGrid& grid, int column);
    // Collects the displayed text of one column in the grid's current row order, which is how the
    // sorting test reads the result of a title click.
    static QStringList columnTexts(DataGrid& grid, int column);

    // Recreated by init for each test; cleanup drops it after the dataset that runs on its
    // connection.
    std::unique_ptr<TestDatabase> db_;
    // Opened over the line table ordered by number2, so row 0 holds the long medication name, row
    // 1 the 120-unit line and row 2 the 94.48 price.
    std::unique_ptr<Dataset> ds_;
};

namespace {

// The outpatient lines grid as the counter shows it.
QVector<GridColumn> lineColumns()
{
    // The list's widths add up to 28+150+30+26+35+47+40 = 356, wider than the 292 and 200 grids
    // below, so those grids must take room from somewhere.
    return {
        {.field = "number2", .caption = "序号", .width = 28},
        {.field = "medication", .caption = "药品名称", .width = 150},
        {.field = "num", .caption = "数量", .width = 30},
        {.field = "unit", .caption = "单位", .width = 26},
        {.field = "unitprice", .caption = "单价", .width = 35, .displayFormat = "0.00"},
        {.field = "total", .caption = "金额", .width = 47, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "serialnumber", .caption = "流水号", .width = 40},
    };
}

// Shared between the handler and missingFieldPaintsEmptyAndWarnsOnce, which installs the handler
// and restores the previous one before it checks anything.
QtMessageHandler previousHandler = nullptr;
QStringList gridWarnings;

void recordGridWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only warnings in the grid's own logging category are kept; every other message goes on to
    // the handler that was installed before.
    if (type == QtWarningMsg && QByteArray(context.category) == "qinglan.grid")
        gridWarnings << text;
    else
        previousHandler(type, context, text);
}

} // namespace

void DataGridLookTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    Connection& c = db_->connection();
    c.execute("create table line (number2 int, medication nvarchar(50), num float, unit nvarchar(10), "
              "unitprice float, total float, serialnumber nvarchar(20))");
    c.execute("insert into line values (1, '复方甘草口服溶液（大包装）', 1, '瓶', 15.2, 15.2, 'Z2612130001')");
    c.execute("insert into line values (2, '注射用头孢曲松钠', 120, '支', 98.5, 11820, 'Z2612130001')");
    c.execute("insert into line values (3, '葡萄糖注射液', 10, '袋', 94.48, 944.8, 'Z2612130002')");
    // The dataset is created after the inserts, so its first open already reads all three rows.
    ds_ = std::make_unique<Dataset>(c);
    ds_->setSql("select * from line order by number2");
    ds_->open();
}

void DataGridLookTest::cleanup()
{
    // Clears the preferences file before the dataset and database go, so a width stored by one
    // test is never read by the next.
    Preferences::setFile({});
    ds_.reset();
    db_.reset();
}

bool DataGridLookTest::cellFits(DataGrid& grid, int row, int column)
{
    QTableView* view = grid.view();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    const QModelIndex index = view->model()->index(row, column);
    // Passes when the width the delegate asks for, with the view's font, is no more than the
    // column's current width; a cut name asks for more.
    return view->itemDelegate()->sizeHint(option, index).width() <= grid.columnWidth(column);
}

bool DataGridLookTest::footerFits(DataGrid& grid, int column)
{
    QFont bold = grid.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(grid.footerText(column)) + 6 <= grid.columnWidth(column);
}

QStringList DataGridLookTest::columnTexts(DataGrid& grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid.rowCount(); ++r)
        texts << grid.cellText(r, column);
    return texts;
}

void DataGridLookTest::figuresAndCodesAreDrawnWhole_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<int>("width");
    // Fed to both stretched and fixed layouts; all three sizes are narrower than the 356 the
    // column list adds up to.
    QTest::newRow("lines grid at the counter's size") << true << 292;
    QTest::newRow("narrow stretched grid") << true << 200;
    QTest::newRow("fixed widths") << false << 292;
}

void DataGridLookTest::figuresAndCodesAreDrawnWhole()
{
    QFETCH(bool, stretch);
    QFETCH(int, width);
    DataGrid grid;
    grid.setDataset(ds_.get());
    grid.setColumns(lineColumns());
    grid.setStretchColumns(stretch);
    grid.resize(width, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The footer sums the total column over the three rows: 15.2 + 11820 + 944.8 = 12780.00.
    QCOMPARE(grid.footerText(5), QString("12780.00"));
    QVERIFY(footerFits(grid, 5));
    // Columns 0, 2, 4, 5 and 6 hold numbers, quantities, prices, amounts and serial codes, each of
    // which must be drawn without being cut, in every row.
    for (int column : {0, 2, 4, 5, 6})
        for (int row = 0; row < grid.rowCount(); ++row)
            QVERIFY2(cellFits(grid, row, column), qPrintable(grid.cellText(row, column)));
    // Figures to the right, text and codes to the left, whatever the column list says.
    for (int column : {0, 2, 4, 5})
        QCOMPARE(grid.columnAlignment(column), Qt::Alignment(Qt::AlignRight));
    for (int column : {1, 3, 6})
        QCOMPARE(grid.columnAlignment(column), Qt::Alignment(Qt::AlignLeft));
    // Reads the alignment through the model's TextAlignmentRole as well, masking off the vertical
    // bits, so the view is told the same thing as columnAlignment.
    QCOMPARE(grid.view()->model()->data(grid.view()->model()->index(0, 4), Qt::TextAlignmentRole).toInt()
                 & Qt::AlignHorizontal_Mask,
             int(Qt::AlignRight));
    // The medication name gave the room; it keeps at least two characters.
    if (stretch)
        QVERIFY(grid.columnWidth(1) >= grid.fontMetrics().horizontalAdvance("药品"));

    // A row behind the first block with wider figures and a longer code than
    // any before is drawn whole too, its sum in the footer as well: the sum
    // reads every row.
    {
        Connection& c = db_->connection();
        Connection::Transaction t(c);
        // kBlockRows filler rows push the wide row past the first block the dataset reads, so this
        // shows that widths and the sum take in rows beyond that block.
        for (int i = 0; i < Dataset::kBlockRows; ++i)
            c.execute("insert into line values (10, '葡萄糖注射液', 0, '袋', 0, 0, 'Z2612130002')");
        c.execute("insert into line values (4444, '氯化钠注射液', 3, '袋', 12345678.25, 37037034.75, 'Z2612130003-0001')");
        t.commit();
    }
    // Reopening the same statement makes the grid pick up the inserted rows.
    ds_->open();
    const int added = grid.rowCount() - 1;
    // Three rows before, kBlockRows fillers and one wide row make kBlockRows + 4 rows, so the last
    // index is kBlockRows + 3.
    QCOMPARE(added, Dataset::kBlockRows + 3);
    QCOMPARE(grid.cellText(added, 5), QString("37037034.75"));
    for (int column : {0, 2, 4, 5, 6})
        QVERIFY2(cellFits(grid, added, column), qPrintable(grid.cellText(added, column)));
    // The fillers add nothing, so the sum is 12780 + 37037034.75 = 37049814.75.
    QCOMPARE(grid.footerText(5), QString("37049814.75"));
    QVERIFY(footerFits(grid, 5));
}

void DataGridLookTest::textColumnsGiveWayThenTheGridScrolls()
{
    DataGrid grid;
    grid.setDataset(ds_.get());
    grid.setColumns(lineColumns());
    grid.resize(360, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Fixed widths that would overflow: the name column shrinks first.
    QVERIFY(grid.columnWidth(1) < 150);
    QVERIFY(!grid.view()->horizontalScrollBar()->isVisible());

    // Too narrow even then: the figures keep their width and the grid scrolls.
    grid.resize(120, 200);
    // The horizontal scroll bar appears only after the layout has run again, so it is polled
    // rather than checked at once.
    QTRY_VERIFY(grid.view()->horizontalScrollBar()->isVisible());
    for (int row = 0; row < grid.rowCount(); ++row)
        QVERIFY(cellFits(grid, row, 5));
    QVERIFY(footerFits(grid, 5));
}

// A name too long for its column ends in "…" and shows whole as the
// tooltip; a name that fits, a figure and the empty rows below show the
// grid's own tooltip.
void DataGridLookTest::cutTextShowsWholeAsTooltip()
{
    DataGrid grid;
    grid.setDataset(ds_.get());
    grid.setColumns(lineColumns());
    grid.setToolTip("双击查看明细");
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.view()->textElideMode(), Qt::ElideRight);
    const int name = 1;
    // At 300 pixels the long name in row 0 must be cut, or the tooltip check below would prove
    // nothing.
    QVERIFY(!cellFits(grid, 0, name));
    const auto tipAt = [&](QWidget* area, QPoint pos) {
        QToolTip::hideText();
        // Sends the tooltip event straight to the widget under the given point instead of waiting
        // for a hover, then reads whatever tooltip is shown.
        QHelpEvent help(QEvent::ToolTip, pos, area->mapToGlobal(pos));
        QApplication::sendEvent(area, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QWidget* cells = grid.view()->viewport();
    const QPoint longName = grid.view()->visualRect(grid.view()->model()->index(0, name)).center();
    QCOMPARE(tipAt(cells, longName), QString("复方甘草口服溶液（大包装）"));
    const QPoint figure = grid.view()->visualRect(grid.view()->model()->index(0, 5)).center();
    QCOMPARE(tipAt(cells, figure), QString("双击查看明细"));
    // A point near the bottom of the viewport lies below the three rows, over empty space.
    QCOMPARE(tipAt(cells, QPoint(5, cells->height() - 5)), QString("双击查看明细"));

    // Wide enough, the same name reads whole and has no tooltip of its own.
    grid.resize(900, 200);
    // Polled because the columns are laid out again after the resize.
    QTRY_VERIFY(cellFits(grid, 0, name));
    QCOMPARE(tipAt(cells, grid.view()->visualRect(grid.view()->model()->index(0, name)).center()),
             QString("双击查看明细"));
}

void DataGridLookTest::draggedWidthSurvivesReopenAndRestart()
{
    QTemporaryDir dir;
    Preferences::setFile(dir.filePath("preferences.ini"));
    // Both windows get the same object names, so the grid's preference key is the same before and
    // after the simulated restart.
    auto makeWindow = [this] {
        auto window = std::make_unique<QWidget>();
        window->setObjectName("Counter");
        auto* grid = new DataGrid(window.get());
        grid->setObjectName("Lines");
        grid->setDataset(ds_.get());
        grid->setColumns(lineColumns());
        grid->setStretchColumns(true);
        (new QVBoxLayout(window.get()))->addWidget(grid);
        window->resize(600, 240);
        window->show();
        return window;
    };
    {
        auto window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* grid = window->findChild<DataGrid*>("Lines");
        // The key joins the window's object name and the grid's, separated by a slash.
        QCOMPARE(grid->preferenceKey(), QString("Counter/Lines"));
        // Resizing the header section has the same effect on the grid as the pharmacist dragging
        // the column border.
        grid->view()->horizontalHeader()->resizeSection(1, 260); // as the pharmacist drags it
        // A requery must not give the dragged column its list width back.
        ds_->requery();
        QCOMPARE(grid->columnWidth(1), 260);
        grid->resize(grid->width() + 40, grid->height()); // a stretched grid gives the room to the others
        QTRY_COMPARE(grid->columnWidth(1), 260);
    }
    // Setting the same file again stands for a fresh start that reads the widths stored by the
    // first window.
    Preferences::setFile(dir.filePath("preferences.ini")); // as at the next start
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->findChild<DataGrid*>("Lines")->columnWidth(1), 260);
}

void DataGridLookTest::titleClickSortsAndKeepsTheChosenRow()
{
    DataGrid grid;
    grid.setDataset(ds_.get());
    grid.setColumns(lineColumns());
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Row 1 is chosen so the check after sorting can see the same line follow the sort to a new
    // position.
    ds_->setRecNo(1); // 注射用头孢曲松钠
    QHeaderView* header = grid.view()->horizontalHeader();
    auto clickTitle = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // Sorts by price ascending: 15.20, 94.48, 98.50; the chosen line moves to the last row and
    // both the dataset's record and the view's current row go with it.
    clickTitle(4);
    QCOMPARE(columnTexts(grid, 4), QStringList({"15.20", "94.48", "98.50"}));
    QCOMPARE(ds_->text("medication"), QString("注射用头孢曲松钠"));
    QCOMPARE(grid.view()->currentIndex().row(), ds_->recNo());
    // A second click on the same title reverses the order.
    clickTitle(4);
    QCOMPARE(columnTexts(grid, 4), QStringList({"98.50", "94.48", "15.20"}));
    QCOMPARE(ds_->text("medication"), QString("注射用头孢曲松钠"));
    QVERIFY(header->isSortIndicatorShown());

    // A reopen gives the statement's order back.
    ds_->requery();
    QCOMPARE(columnTexts(grid, 0), QStringList({"1", "2", "3"}));
    QVERIFY(!header->isSortIndicatorShown());

    // A screen that sorts through its statement switches it off.
    grid.setTitleSorting(false);
    // With title sorting off, a click leaves the rows in the statement's order.
    clickTitle(4);
    QCOMPARE(columnTexts(grid, 0), QStringList({"1", "2", "3"}));
}

void DataGridLookTest::tabLeavesAReadOnlyGrid()
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* grid = new DataGrid(&window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    grid->setDataset(ds_.get());
    grid->setColumns(lineColumns());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Focus moves between widgets only in the active window, so the test waits for activation
    // before setting focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->view()->setFocus();
    QTRY_VERIFY(grid->view()->hasFocus());
    ds_->setRecNo(1);
    // In a read-only grid Tab leaves the grid for the next widget instead of moving to the next
    // cell, so the dataset's record stays at 1.
    QTest::keyClick(grid->view(), Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    QCOMPARE(ds_->recNo(), 1);
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(before->hasFocus());
    QCOMPARE(ds_->recNo(), 1);
}

void DataGridLookTest::missingFieldPaintsEmptyAndWarnsOnce()
{
    gridWarnings.clear();
    // The handler goes in before the grid is built, so warnings from setColumns and the first
    // paint are also recorded.
    previousHandler = qInstallMessageHandler(recordGridWarnings);
    DataGrid grid;
    grid.setObjectName("Lines");
    grid.setDataset(ds_.get());
    grid.setColumns({{.field = "medication"}, {.field = "batch", .caption = "批号"}});
    // The row colour reads a field named colour that the statement doesn't have, which is a second
    // source of warnings.
    grid.setRowColor([this](int row) { return ds_->valueAt(row, "colour").value<QColor>(); });
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Two paints, with a requery between them, still give one warning per missing field.
    grid.grab();
    ds_->requery();
    grid.grab();
    qInstallMessageHandler(previousHandler);

    QCOMPARE(grid.cellText(0, 1), QString());
    QCOMPARE(grid.cellText(0, 0), QString("复方甘草口服溶液（大包装）"));
    QCOMPARE(gridWarnings.filter("batch").size(), 1);
    QCOMPARE(gridWarnings.filter("colour").size(), 1);
}

// A calculated field fails on one row (its handler reads a field the
// statement lacks there): the lines still show, consistent with the
// dataset, and the pharmacist sees the error once.
void DataGridLookTest::failingCalculatedFieldLeavesTheGridConsistent()
{
    MessageRecorder messages;
    Dataset master(db_->connection());
    master.setSql("select distinct serialnumber from line order by serialnumber desc");
    master.open();
    Dataset lines(db_->connection());
    lines.setSql("select * from line where serialnumber=:serialnumber order by number2");
    lines.setCalculatedFields({"money"}, [](Dataset::Row& row) {
        if (row.value("unitprice").toDouble() > 90)
            throw DbError("价格超出范围");
        row.setValue("money", row.value("num").toDouble() * row.value("unitprice").toDouble());
    });
    lines.setMaster(&master);
    lines.setParam("serialnumber", "Z2612130002");
    // The master is ordered by serial number descending, so its first row is Z2612130002, whose
    // only line costs 94.48; the handler throws for prices over 90, so the first open fails.
    QVERIFY_THROWS_EXCEPTION(DbError, lines.open());

    DataGrid masterGrid;
    masterGrid.setDataset(&master);
    DataGrid linesGrid;
    linesGrid.setDataset(&lines);
    linesGrid.setColumns({{.field = "medication"}, {.field = "money", .displayFormat = "0.00", .footer = GridColumn::Sum}});
    masterGrid.show();
    linesGrid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&masterGrid));
    QVERIFY(QTest::qWaitForWindowExposed(&linesGrid));
    // Even after that failed open the grid shows the one line that was read.
    QCOMPARE(linesGrid.view()->model()->rowCount(), 1);

    // The pharmacist picks the other prescription: two lines, one failing.
    QTest::mouseClick(masterGrid.view()->viewport(), Qt::LeftButton, {},
                      masterGrid.view()->visualRect(masterGrid.view()->model()->index(1, 0)).center());
    // Row 1 of the master is Z2612130001, whose two lines cost 15.2 and 98.5.
    QCOMPARE(master.recNo(), 1);
    // Choosing that prescription reports the failing line once, as one message.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().text, QString("价格超出范围"));
    QCOMPARE(lines.recordCount(), 2);
    QCOMPARE(linesGrid.view()->model()->rowCount(), 2);
    QCOMPARE(linesGrid.view()->verticalHeader()->count(), 2); // the view was told
    // The first line's money is 1 × 15.2 = 15.20; the second line's handler threw, so its cell is
    // empty and the footer sums to 15.20.
    QCOMPARE(linesGrid.cellText(0, 1), QString("15.20"));
    QCOMPARE(linesGrid.cellText(1, 1), QString());
    QCOMPARE(linesGrid.footerText(1), QString("15.20"));
    QCOMPARE(lines.recNo(), 0);
    // Painting the grid with one failed row must not throw.
    linesGrid.grab();
}

// QTEST_MAIN is used so the tests run under a full QApplication, which they need because they show
// widgets.
QTEST_MAIN(DataGridLookTest)
#include "test_datagrid_look.moc"
