// The charts of the query tabs: their figures are the grids' figures, they
// follow the rows the tab reads, and they print and save as pictures.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "queries/LedgerTab.h"
#include "queries/PurchaseSaleTab.h"
#include "queries/RankingTab.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QValueAxis>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The grid's figures of one column as shown, as numbers.
QList<double> figures(const DataGrid* grid, const QString& caption, int rows = -1)
{
    // If no column has this caption, column stays -1; if several do, the last one is read.
    int column = -1;
    for (int c = 0; c < grid->columns().size(); ++c)
        if (grid->columns()[c].caption == caption)
            column = c;
    QList<double> out;
    // A negative rows reads every row; otherwise at most rows rows, so asking for 10 from a
    // shorter grid does not read past its end.
    for (int r = 0; r < (rows < 0 ? grid->rowCount() : std::min(rows, grid->rowCount())); ++r)
        out << grid->cellText(r, column).toDouble();
    return out;
}

// Reads every column that has this caption; with one match this gives the first rows texts in grid
// order, paired index by index with figures().
QStringList texts(const DataGrid* grid, const QString& caption, int rows)
{
    QStringList out;
    for (int c = 0; c < grid->columns().size(); ++c)
        if (grid->columns()[c].caption == caption)
            for (int r = 0; r < std::min(rows, grid->rowCount()); ++r)
                out << grid->cellText(r, c);
    return out;
}

// The bars of a one-set bar chart, from the top bar down, with their names.
QList<QPair<QString, double>> bars(const DataChart* chart)
{
    // An empty result means the chart is not a single bar set on a category axis, so comparing it
    // with the expected bars fails.
    QList<QPair<QString, double>> out;
    const auto series = chart->chart()->series();
    if (series.size() != 1)
        return out;
    // qobject_cast also accepts the horizontal bar series, which derives from QAbstractBarSeries.
    auto* barSeries = qobject_cast<QAbstractBarSeries*>(series[0]);
    // The category names sit on the vertical axis because the bars run horizontally.
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Vertical).value(0));
    if (!barSeries || !axis || barSeries->barSets().size() != 1)
        return out;
    const QBarSet* set = barSeries->barSets()[0];
    // A vertical category axis draws index 0 at the bottom, so reading from the last index down
    // gives the order from the top bar down, the same order as the grid's rows.
    for (int i = set->count() - 1; i >= 0; --i)
        out.append({axis->at(i), set->at(i)});
    return out;
}

} // namespace

class ChartsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ledgerLineIsTheStockOverTime();
    void rankingBarsAreTheLeadingRows();
    void purchaseSaleBarsFollowTheChosenDrug();
    void chartWholeAfterChoosingAnotherRow();

private:
    // The tabs keep the session, whose connection points into this database, so db_ is rebuilt for
    // each test and dropped only in cleanup.
    std::unique_ptr<TestDatabase> db_;
    Session session_;
};

void ChartsTest::init()
{
    // A fixed clock makes applyDateDefaults and any query that reads the current time see the same
    // day on every run.
    Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
    db_ = std::make_unique<TestDatabase>(true);
    session_.connection = &db_->connection();
}

void ChartsTest::cleanup()
{
    // The database goes first and the fixed clock is cleared after, so the next test starts from a
    // fresh database and real time.
    db_.reset();
    Clock::setNow(std::nullopt);
}

void ChartsTest::ledgerLineIsTheStockOverTime()
{
    MessageRecorder messages;
    LedgerTab tab(session_);
    // The default date range has to be set before the query button is clicked, because the query
    // reads it.
    tab.applyDateDefaults(Clock::now());
    tab.resize(1100, 600);
    tab.show();
    Connection& c = db_->connection();
    // A drug with ledger rows at several moments, one more at the moment of another.
    const QString drug = c.scalar("select top 1 medication from taizhang where type='西药房' group by medication "
                                  "order by count(*) desc, medication").toString();
    // The query orders by count and then by name, so ties pick the same drug each time; an empty
    // result means the fixture has no ledger rows.
    QVERIFY(!drug.isEmpty());
    tab.findChild<QComboBox*>("ComboBoxindex")->setEditText(drug);
    tab.findChild<QPushButton*>("BitBtn35")->click();
    auto* grid = tab.findChild<DataGrid*>("DBGridEh13");
    auto* chart = tab.findChild<DataChart*>("ChartTaizhang");
    QVERIFY(grid->rowCount() > 1);

    // The expected line has one point per grid row: x is the row's time in milliseconds, parsed
    // from the first 19 characters ("yyyy-MM-dd HH:mm:ss"), and y is the remaining stock.
    auto expected = [&] {
        QList<QPointF> points;
        const int when = grid->columnIndex("datetime"), remain = grid->columnIndex("remain");
        for (int r = 0; r < grid->rowCount(); ++r)
            points << QPointF(QDateTime::fromString(grid->cellText(r, when).left(19), "yyyy-MM-dd HH:mm:ss")
                                  .toMSecsSinceEpoch(),
                              grid->cellText(r, remain).toDouble());
        // stable_sort keeps two rows with the same time in grid order, so points that share a
        // moment must be drawn in that order too.
        std::stable_sort(points.begin(), points.end(), [](auto a, auto b) { return a.x() < b.x(); });
        return points;
    };
    auto line = [&] {
        auto* series = qobject_cast<QLineSeries*>(chart->chart()->series().value(0));
        return series ? series->points() : QList<QPointF>();
    };
    const QList<QPointF> drawn = line();
    QCOMPARE(drawn, expected());
    // Sorting the rows by a title leaves the line in order of time.
    grid->view()->horizontalHeader()->sectionClicked(grid->columnIndex("remain"));
    // Clicking the remain header sorts the grid by stock, but the chart's points must stay in time
    // order and equal to the first drawing.
    QCOMPARE(line(), drawn);

    // Printed as a picture on a page of its own; saved as a PNG.
    PrintCapture prints;
    const PrintJob job = chart->printJob();
    QVERIFY(!job.picture.isNull());
    // The printed picture is at least twice the widget's width, so it is drawn larger than the
    // chart on screen and not copied from the screen.
    QVERIFY(job.picture.width() >= 2 * chart->width());
    QVERIFY(job.title.join("").contains("本期余"));
    QVERIFY(Printing::pageCount(job) == 1);
    QTemporaryDir dir;
    QVERIFY(chart->savePng(dir.filePath("ledger.png")));
    // The saved PNG must have the same pixel size as the printed picture.
    QCOMPARE(QImage(dir.filePath("ledger.png")).size(), job.picture.size());
    QVERIFY(messages.isEmpty());
}

void ChartsTest::rankingBarsAreTheLeadingRows()
{
    MessageRecorder messages;
    // Creates the ranking tables the tab reads before the tab is built.
    EnsureRankingTables(db_->connection()); // as the start-up does
    RankingTab tab(session_);
    tab.applyDateDefaults(Clock::now());
    tab.resize(1000, 650);
    tab.show();
    tab.findChild<QPushButton*>("BitBtn42")->click();
    auto* drugs = tab.findChild<DataGrid*>("DBGridEh14");
    QVERIFY(drugs->rowCount() > 3);
    auto* drugChart = tab.findChild<DataChart*>("ChartDrugs");
    QList<QPair<QString, double>> expected;
    // Only the first 10 rows are expected as bars; both lists come from the grid as it is shown
    // after the query.
    const QStringList names = texts(drugs, "药品名称", 10);
    const QList<double> amounts = figures(drugs, "开单数量", 10);
    for (int i = 0; i < names.size(); ++i)
        expected.append({names[i], amounts[i]});
    QCOMPARE(bars(drugChart), expected);
    // The names' order on screen does not change who leads.
    drugs->view()->horizontalHeader()->sectionClicked(0);
    // Sorting column 0 reorders the grid on screen, but the bars must still be the same leading
    // rows in the same order.
    QCOMPARE(bars(drugChart), expected);

    // The doctors of the clicked drug.
    QTableView* view = drugs->view();
    // Clicking the center of a cell in column 1 of row 0 makes that drug the current row, which
    // fills the doctors grid and its chart.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    auto* doctors = tab.findChild<DataGrid*>("DBGridEh15");
    QVERIFY(doctors->rowCount() > 0);
    QList<QPair<QString, double>> doctorBars;
    const QStringList doctorNames = texts(doctors, "医师", 10);
    const QList<double> doctorAmounts = figures(doctors, "开单数量", 10);
    for (int i = 0; i < doctorNames.size(); ++i)
        doctorBars.append({doctorNames[i], doctorAmounts[i]});
    QCOMPARE(bars(tab.findChild<DataChart*>("ChartDoctors")), doctorBars);
    QVERIFY(messages.isEmpty());
}

void ChartsTest::purchaseSaleBarsFollowTheChosenDrug()
{
    MessageRecorder messages;
    PurchaseSaleTab tab(session_);
    tab.applyDateDefaults(Clock::now());
    tab.resize(1100, 600);
    tab.show();
    tab.findChild<QPushButton*>("BitBtn30")->click();
    auto* grid = tab.findChild<DataGrid*>("DBGridEh11");
    auto* chart = tab.findChild<DataChart*>("ChartJinxiao");
    auto* rows = tab.findChild<Dataset*>("ADOQueryjinxiao");
    QVERIFY(grid->rowCount() > 1);
    // The first row, then a later drug that went out to patients.
    int chosen = -1;
    // The search starts at row 1 so that the chosen row differs from row 0; it stops at the first
    // row with a nonzero outamount.
    for (int r = 1; r < grid->rowCount() && chosen < 0; ++r)
        if (grid->cellText(r, grid->columnIndex("outamount")).toDouble() != 0)
            chosen = r;
    QVERIFY(chosen > 0);
    for (int r : {0, chosen}) {
        QTableView* view = grid->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(r, 1)).center());
        // The dataset's current record must follow the clicked grid row, since the chart is drawn
        // from that record.
        QCOMPARE(rows->recNo(), r);
        auto* series = qobject_cast<QAbstractBarSeries*>(chart->chart()->series().value(0));
        QVERIFY(series);
        const QBarSet* set = series->barSets().value(0);
        QCOMPARE(set->count(), 3);
        // The three bars are, in order, the row's inamount, outamount and xunamount.
        for (const auto& [i, field] : {std::pair{0, "inamount"}, {1, "outamount"}, {2, "xunamount"}})
            QCOMPARE(set->at(i), grid->cellText(r, grid->columnIndex(field)).toDouble());
        // The title must end with the chosen drug's name, so a chart that was not redrawn would
        // fail here.
        QVERIFY(chart->chart()->title().endsWith(grid->cellText(r, grid->columnIndex("medication"))));
    }
    QVERIFY(messages.isEmpty());
}

namespace {

// The texts the chart shows now: title, axis labels and bar labels.
QStringList shownTexts(const DataChart* chart)
{
    QStringList out;
    // Only visible items are read, so labels that the chart has hidden do not count.
    for (const QGraphicsItem* item : chart->findChild<QChartView*>()->scene()->items())
        if (item->isVisible()) {
            // The chart uses both QGraphicsTextItem and QGraphicsSimpleTextItem for its texts, so
            // both kinds are collected.
            if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
                out << text->toPlainText();
            else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
                out << simple->text();
        }
    return out;
}

} // namespace

// Choosing another drug redraws the chart whole: no label cut short and one
// scale of each kind, also while a context menu stays open over the window
// (the menu's own event loop) as the chart redraws.
void ChartsTest::chartWholeAfterChoosingAnotherRow()
{
    MessageRecorder messages;
    PurchaseSaleTab tab(session_);
    tab.applyDateDefaults(Clock::now());
    // A small window leaves little room, so a label that no longer fits would show up cut short.
    tab.resize(794, 520);
    tab.show();
    // Waits until the window is on screen so the chart has a real size before texts are measured.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.findChild<QPushButton*>("BitBtn30")->click();
    auto* grid = tab.findChild<DataGrid*>("DBGridEh11");
    auto* chart = tab.findChild<DataChart*>("ChartJinxiao");
    QVERIFY(grid->rowCount() > 3);
    QTableView* view = grid->view();
    // The drug with the largest figures, then others: the scale's labels widen and narrow.
    int largest = 0;
    // Finds the row with the largest inamount; on ties the first such row is kept.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->cellText(r, grid->columnIndex("inamount")).toDouble()
            > grid->cellText(largest, grid->columnIndex("inamount")).toDouble())
            largest = r;
    // The order small, largest, small, first makes the scale's labels widen and then narrow again
    // between redraws.
    for (int r : {1, largest, 2, 0}) {
        QStringList shown;
        QEventLoop outer;
        // Clicking the row and opening the menu happen inside a zero-delay timer, so they run once
        // outer.exec() has started, and the menu's exec nests its own loop inside that one.
        QTimer::singleShot(0, &outer, [&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(r, 1)).center());
            QMenu menu;
            menu.addAction(QStringLiteral("复制"));
            // Parented to the menu, this timer reads the chart's texts 200 ms later while the menu
            // is still open, then closes the menu, which ends menu.exec.
            QTimer::singleShot(200, &menu, [&] {
                shown = shownTexts(chart);
                menu.close();
            });
            menu.exec(tab.mapToGlobal(QPoint(40, 40)));
            // Ends the outer loop once the menu has closed, so the checks below see the texts
            // taken while the menu was open.
            outer.quit();
        });
        outer.exec();
        const QString row = QString("row %1: ").arg(r);
        QVERIFY2(chart->chart()->title().endsWith(grid->cellText(r, grid->columnIndex("medication"))), qPrintable(row));
        for (const QString& scale : {QStringLiteral("进货"), QStringLiteral("销售"), QStringLiteral("报损")})
            QVERIFY2(shown.count(scale) == 1, qPrintable(row + shown.join('|')));
        for (const QString& text : std::as_const(shown))
            QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains("..."), qPrintable(row + text));
        for (const QAbstractAxis* axis : chart->chart()->axes())
            QVERIFY2(!axis->labelsTruncated(), qPrintable(row + shown.join('|')));
        // Exactly one axis in each direction: an axis left over from an earlier drawing would make
        // two.
        QCOMPARE(chart->chart()->axes(Qt::Vertical).size(), 1);
        QCOMPARE(chart->chart()->axes(Qt::Horizontal).size(), 1);
    }
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(ChartsTest)
#include "test_charts.moc"
