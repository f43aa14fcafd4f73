/*
 * Checks the pharmacist's main window as it opens on a fresh test database, with tabs, stocktaking
 * window, charge detail dialog and login dialog all covered. Each test slot gets its own
 * TestDatabase and Workstation from init(), and cleanup() destroys them. Modal dialogs are handled
 * by callbacks registered with ModalDriver::whenModal; each callback inspects the dialog and then
 * closes it, so that exec() or the triggering call returns. Whether text fits is judged by
 * comparing the item delegate's size hint, or the font metrics for headings and footers, against
 * the column width.
 */
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "app/TForm2.h"
#include "app/Tentry.h"
#include "app/Workstation.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "domain/PharmacyKind.h"
#include "outpatient/OutpatientTab.h"
#include "outpatient/Tdetail.h"
#include "stocktake/Tyaofangpandian.h"
#include "stocktake/core/Stocktake.h"
#include "ui/DataGrid.h"
#include "ui/Look.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The main window on the demo hospital as the pharmacist sees it: its size
// and growth, the status bar, Chinese in Qt's own dialogs, the login and the
// charge detail window.
class WindowLookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    // Built on db_'s connection, so cleanup() destroys it before the database.
    std::unique_ptr<Workstation> ws_;

    // Only valid between init() and cleanup(), while ws_ holds a running workstation.
    TForm2* form() const { return ws_->mainWindow(); }
    // Looks the status bar label up by object name and dereferences it unchecked, so every name
    // passed here must exist on the window.
    QString status(const char* name) const { return form()->findChild<QLabel*>(name)->text(); }

    // A finished Western stocktake with every count corrected, for a reason
    // as long as the pharmacist may write.
    void correctedStocktake()
    {
        Connection& c = db_->connection();
        // The returned optional holds the name of the table the counts are kept in; an empty one
        // means the stocktake could not start.
        const std::optional<QString> table =
            Stocktake::start(c, PharmacyKind::Western, "药剂师", std::nullopt, Clock::now());
        QVERIFY(table);
        QVERIFY(Stocktake::finishEntry(c, PharmacyKind::Western));
        // The third column is the book quantity (on hand less sold). Each count is then corrected
        // to one more than that, so every row carries a correction: on hand 100 and sold 30 give a
        // book figure of 70, corrected to 71.
        const ResultSet rows = c.query("select medication, pihao, smallamount-saleamount from " + *table);
        QVERIFY(!rows.rows.isEmpty());
        for (const QVector<QVariant>& row : rows.rows)
            QVERIFY(Stocktake::correct(c, {*table, "西药房", row[0].toString(), row[1].toString(), row[2].toDouble() + 1,
                                           "复核时发现外包装破损按实际清点数量更正", "药剂师"},
                                       Clock::now()));
    }

    // The cells and headings of a grid wider than their column: each as
    // "row,column: text".
    static QStringList cutTexts(DataGrid* grid)
    {
        // Each entry is either "heading column: caption" or "row,column: text", as the failure
        // message shows it.
        QStringList cut;
        // The option copies the view's state and font, so the delegate measures each cell as the
        // view would paint it.
        QStyleOptionViewItem option;
        option.initFrom(grid->view());
        option.font = grid->view()->font();
        const QFontMetrics captions(grid->view()->horizontalHeader()->font());
        // The header draws its margin on both sides of the caption.
        const int headerMargin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->view());
        for (int column = 0; column < grid->columns().size(); ++column) {
            if (grid->view()->isColumnHidden(column))
                continue;
            const QString caption = grid->columns()[column].caption;
            // A 60 px caption with a 4 px margin needs 68 px, so a 65 px column reports that
            // heading as cut.
            if (captions.horizontalAdvance(caption) + 2 * headerMargin > grid->columnWidth(column))
                cut << QString("heading %1: %2").arg(column).arg(caption);
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QModelIndex index = grid->view()->model()->index(row, column);
                // Hidden columns are skipped above. Each visible cell is measured through the
                // view's own delegate, and a width above the column's counts as cut.
                if (grid->view()->itemDelegate()->sizeHint(option, index).width() > grid->columnWidth(column))
                    cut << QString("%1,%2: %3").arg(row).arg(column).arg(grid->cellText(row, column));
            }
        }
        return cut;
    }

private slots:
    // The look is applied to the application once, before any window is built.
    void initTestCase() { QVERIFY(Look::apply(*qApp)); }

    void init()
    {
        // Every test gets a new database and workstation, so rows written by one test never reach
        // the next.
        db_ = std::make_unique<TestDatabase>(true);
        ws_ = std::make_unique<Workstation>(db_->connection());
        // The workstation has to reach the running state for mainWindow() to be the form under
        // test.
        QCOMPARE(ws_->start(), Workstation::Start::Running);
        // Sizes and focus are only final once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form()));
    }

    void cleanup()
    {
        // The workstation goes first because it was built on the database's connection.
        ws_.reset();
        db_.reset();
    }

    // The tabs have the client size of the window's design; the status bar
    // adds its own height, and the window can grow from there.
    void opensAtItsSizeAndGrows()
    {
        // The design size is 794 x 560 for the tabs alone. With a 22 px status bar the window is
        // 794 x 582, and that same size is also its minimum, so it can only grow.
        QCOMPARE(form()->pageControl()->size(), QSize(794, 560));
        QCOMPARE(form()->size(), QSize(794, 560 + form()->statusBar()->height()));
        QCOMPARE(form()->minimumSize(), form()->size());
        QVERIFY(form()->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Layouts apply the new size through events, which is why the checks below wait with QTRY.
        form()->resize(1920, 1040);
        QTRY_COMPARE(form()->pageControl()->width(), 1920);
        auto* queue = form()->findChild<DataGrid*>("DBGridEh7");
        // The outpatient queue grid takes up most of the extra height.
        QTRY_VERIFY(queue->height() > 800); // the grids take the room
    }

    // Every tab and the stocktaking window on the demo hospital, at their
    // first size and then as large as a 1920 x 1080 screen lets them be:
    // every grid grows, and every cell and heading of it reads whole.
    void gridsGrowAndReadWholeMaximised_data()
    {
        // A row with tab -1 opens the stocktaking window instead and shows its page `page`.
        QTest::addColumn<int>("tab");       // of the main window; -1: the stocktaking window
        QTest::addColumn<int>("page");      // of the stocktaking window
        QTest::addColumn<QString>("query"); // the button that lists the tab's rows
        QTest::addColumn<QString>("from");  // a period's start put two months back first
        // Rows with no button list their rows as soon as the tab is shown.
        QTest::newRow("住院发药") << 0 << 0 << QString() << QString();
        QTest::newRow("门诊发药") << 1 << 0 << QString() << QString();
        QTest::newRow("调拨计划") << 2 << 0 << QString() << QString();
        QTest::newRow("调拨核对") << 3 << 0 << QString() << QString();
        // Clicking the named button fills the tab's grids before they are measured.
        QTest::newRow("报损退库") << 5 << 0 << "BitBtn21" << QString();
        QTest::newRow("进销查询") << 6 << 0 << "BitBtn30" << QString();
        // These two tabs also move their period's start date back before the query, via the `from`
        // column.
        QTest::newRow("药品台帐") << 7 << 0 << "BitBtn35" << "DateTimePicker14";
        QTest::newRow("资金统计") << 8 << 0 << "BitBtn33" << "DateTimePicker12";
        QTest::newRow("历史处方") << 9 << 0 << "BitBtn38" << QString();
        QTest::newRow("开单查询") << 10 << 0 << "BitBtn42" << QString();
        QTest::newRow("药房盘点：盘点查看") << -1 << 2 << "BitBtn8" << QString();
        QTest::newRow("药房盘点：盘点更正") << -1 << 3 << QString() << QString();
    }

    void gridsGrowAndReadWholeMaximised()
    {
        QFETCH(int, tab);
        QFETCH(int, page);
        QFETCH(QString, query);
        QFETCH(QString, from);
        // Keeps any message raised by the queries from blocking the test.
        MessageRecorder messages;
        QWidget* window = form();
        QWidget* shown = nullptr;
        if (tab >= 0) {
            form()->pageControl()->setCurrentIndex(tab);
            shown = form()->pageControl()->widget(tab);
        } else {
            // The stocktaking pages only have rows once a stocktake has been finished and
            // corrected.
            correctedStocktake();
            auto* stocktake = form()->findChild<Tyaofangpandian*>("Tyaofangpandian");
            stocktake->show();
            QVERIFY(QTest::qWaitForWindowExposed(stocktake));
            // The stocktaking window opens at 780 x 560.
            QCOMPARE(stocktake->size(), QSize(780, 560));
            auto* pages = stocktake->findChild<QTabWidget*>("PageControl1");
            pages->setCurrentIndex(page);
            window = stocktake;
            shown = pages->widget(page);
        }
        if (!from.isEmpty())
            shown->findChild<QDateTimeEdit*>(from)->setDate(Clock::now().date().addMonths(-2));
        // Only the ledger tab has this box. It gets the drug with the newest ledger row; with no
        // ledger rows, value(0).value(0) yields an empty text.
        if (auto* drug = shown->findChild<QComboBox*>("ComboBoxindex")) // the ledger: the drug last moved
            drug->setEditText(
                db_->connection().query("select medication from taizhang order by datetime desc").rows.value(0).value(0).toString());
        if (!query.isEmpty())
            shown->findChild<QPushButton*>(query)->click();
        // Only visible grids are checked, since a hidden grid has no width to grow.
        QList<DataGrid*> grids;
        for (DataGrid* grid : shown->findChildren<DataGrid*>())
            if (grid->isVisible())
                grids << grid;
        QVERIFY(!grids.isEmpty());
        // Widths are taken before the resize so that each grid's growth can be compared.
        QHash<DataGrid*, int> firstWidth;
        for (DataGrid* grid : grids)
            firstWidth[grid] = grid->width();

        // 1920 x 1040 is the size the data comment gives as what a 1920 x 1080 screen allows.
        window->resize(1920, 1040);
        int rows = 0;
        for (DataGrid* grid : grids) {
            // Waits until the layout has widened this grid; the grid's name goes into the failure
            // message.
            QTRY_VERIFY2(grid->width() > firstWidth[grid], qPrintable(grid->objectName()));
            // Lets any pending column resizing run before the cells are measured.
            QApplication::processEvents();
            rows += grid->rowCount();
            const QStringList cut = cutTexts(grid);
            QVERIFY2(cut.isEmpty(), qPrintable(grid->objectName() + " " + cut.join(" | ")));
        }
        // At least one grid must hold rows, or the cell check would have measured nothing.
        QVERIFY(rows > 0);
    }

    // A large charge at the outpatient counter at the window's first size:
    // every figure of the queue and of the lines, and their sums, whole.
    void figuresAreWholeAtTheDefaultSize()
    {
        Connection& c = db_->connection();
        // Today's charge of 12780 for a new serial is wider than the demo figures.
        c.execute("insert into todaybalancedetail (serialnumber, number, name, item, trueprice, status, operator, time) "
                  "values ('Z2612139999', '1', '欧阳明月', '西药费', 12780, '已付', '收费员甲', '2026-12-13 08:00:00')");
        // Its single line is 120 units at 106.5, which is 12780.
        c.execute("insert into todayrecipe (serialnumber, number, number2, medication, amount, unit, multiple, "
                  "unitprice, price, status, admin) values ('Z2612139999', 1, 1, '注射用头孢曲松钠（大规格）', 120, '支', 1, "
                  "106.5, 12780, '已付', '')");
        auto* tab = form()->findChild<OutpatientTab*>("TabSheet2");
        // The button re-reads the queue, so the inserted charge appears in it.
        tab->findChild<QPushButton*>("BitBtn15")->click();
        auto* queue = tab->findChild<DataGrid*>("DBGridEh7");
        // Selecting the new serial makes the lines grid show its one line.
        QVERIFY(queue->dataset()->locate({{"serialnumber", "Z2612139999"}}));
        auto* lines = tab->findChild<DataGrid*>("DBGridEh8");
        QCOMPARE(lines->rowCount(), 1);
        // The window is still at its design width, so the figures must fit the default columns.
        QCOMPARE(form()->size().width(), 794);
        for (DataGrid* grid : {queue, lines}) {
            QStyleOptionViewItem option;
            option.initFrom(grid->view());
            option.font = grid->view()->font();
            QFont bold = grid->font();
            bold.setBold(true);
            for (int column = 0; column < grid->columns().size(); ++column) {
                // Only right-aligned columns, the figures, are checked.
                if (grid->columnAlignment(column) != Qt::AlignRight)
                    continue;
                for (int row = 0; row < grid->rowCount(); ++row)
                    QVERIFY2(grid->view()->itemDelegate()->sizeHint(option, grid->view()->model()->index(row, column)).width()
                                 <= grid->columnWidth(column),
                             qPrintable(grid->objectName() + ": " + grid->cellText(row, column)));
                // Footers are measured in bold, with 6 px of room added for padding.
                QVERIFY2(QFontMetrics(bold).horizontalAdvance(grid->footerText(column)) + 6 <= grid->columnWidth(column),
                         qPrintable(grid->objectName() + ": " + grid->footerText(column)));
            }
        }
        // The footer sums the whole queue, so it is above 12780 as long as other rows are present.
        QVERIFY(queue->footerText(queue->columnIndex("trueprice")).toDouble() > 12780);
        // Unit prices show two decimals: 106.5 reads "106.50".
        QCOMPARE(lines->cellText(0, lines->columnIndex("unitprice")), QString("106.50"));
        // The line total is 120 x 106.5, shown as 12780.00.
        QCOMPARE(lines->footerText(lines->columnIndex("total")), QString("12780.00"));
    }

    void statusBarShowsUserRowsRefreshAndLastAction()
    {
        // Records the messages raised during the test; texts() is checked after dispensing.
        MessageRecorder messages;
        QCOMPARE(status("StatusUser"), QString("未登录"));
        auto* tab = form()->findChild<OutpatientTab*>("TabSheet2");
        auto* queue = tab->findChild<DataGrid*>("DBGridEh7");
        // The row count on the bar follows the outpatient queue.
        QCOMPARE(status("StatusRows"), QString("共 %1 条").arg(queue->rowCount()));
        QVERIFY(status("StatusRefresh").startsWith("刷新于 "));
        // The default refresh interval is 60 seconds.
        QVERIFY2(status("StatusRefresh").contains("每 60 秒自动刷新"), qPrintable(status("StatusRefresh")));

        // Dispensing the newest waiting prescription says so until the next action.
        for (const char* list : {"ComboBox5", "ComboBox6"})
            tab->findChild<QComboBox*>(list)->setCurrentIndex(0);
        // The serial and name of the selected row are read before dispensing removes that row from
        // the queue.
        const QString serial = queue->dataset()->text("serialnumber");
        const QString name = queue->dataset()->text("name");
        const int waiting = queue->rowCount();
        // BitBtn17 dispenses, and the confirmation question must be the only message raised.
        tab->findChild<QPushButton*>("BitBtn17")->click();
        QVERIFY2(messages.texts() == QStringList{"确定要发药吗？"}, qPrintable(messages.texts().join('|')));
        QCOMPARE(status("StatusAction"), QString("已发药：%1 %2").arg(serial, name));
        // The dispensed prescription leaves the queue, so the count drops by one.
        QCOMPARE(status("StatusRows"), QString("共 %1 条").arg(waiting - 1));
        // Each tab shows its own last action: the ward counter has none yet,
        // and back at the outpatient counter its dispensing shows again.
        form()->pageControl()->setCurrentIndex(0);
        // The ward tab has no action yet, so its status text is empty.
        QCOMPARE(status("StatusAction"), QString());
        form()->pageControl()->setCurrentIndex(1);
        QCOMPARE(status("StatusAction"), QString("已发药：%1 %2").arg(serial, name));

        // An interval that stops the timer shows on the bar.
        auto* interval = tab->findChild<QLineEdit*>("LabeledEdit2");
        // An interval of 0 takes effect on the next refresh click.
        interval->setText("0");
        tab->findChild<QPushButton*>("BitBtn15")->click();
        QVERIFY2(status("StatusRefresh").contains("自动刷新已停止"), qPrintable(status("StatusRefresh")));
        // Only whole seconds can be typed.
        interval->clear();
        // Characters that are not digits are dropped, so "1.5s" becomes "15".
        QTest::keyClicks(interval, "1.5s");
        QCOMPARE(interval->text(), QString("15"));
    }

    void standardButtonsReadChinese()
    {
        QStringList buttons;
        // Collects every button text of the message box and then rejects it, so that ask()
        // returns.
        ModalDriver::whenModal([&](QWidget* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                buttons << b->text();
            static_cast<QMessageBox*>(w)->reject();
        });
        Messages::ask("确定要发药吗？");
        // Exactly one button each may read 是 and 否.
        QVERIFY2(buttons.filter("是").size() == 1 && buttons.filter("否").size() == 1, qPrintable(buttons.join('|')));
        // The default locale is Chinese.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
    }

    void chargeDetailClosesAndFillsItsWidth()
    {
        auto* tab = form()->findChild<OutpatientTab*>("TabSheet2");
        Tdetail* detail = tab->detailWindow();
        bool filled = false;
        bool closable = false;
        // Runs while the detail dialog is modal: it sums the widths of the visible columns,
        // compares them with the viewport, and closes the dialog through its Close button if that
        // button exists.
        ModalDriver::whenModal([&](QWidget* w) {
            auto* grid = w->findChild<DataGrid*>("DBGridEh1");
            int total = 0;
            for (int c = 0; c < grid->columns().size(); ++c)
                total += grid->view()->isColumnHidden(c) ? 0 : grid->columnWidth(c);
            filled = total >= grid->view()->viewport()->width();
            auto* box = w->findChild<QDialogButtonBox*>("ButtonBox");
            // The button box must exist and must offer a Close button.
            closable = box && box->button(QDialogButtonBox::Close);
            if (closable)
                box->button(QDialogButtonBox::Close)->click();
            else
                static_cast<QDialog*>(w)->reject();
        });
        auto* queue = tab->findChild<DataGrid*>("DBGridEh7");
        QVERIFY(queue->rowCount() > 0);
        // A double-click on the first queue row opens the detail dialog. The checks that follow
        // rely on the callback having run while the dialog was open.
        emit queue->view()->doubleClicked(queue->view()->model()->index(0, 0));
        QVERIFY(closable);
        QVERIFY(filled);
        // After Close the detail window is hidden.
        QVERIFY(!detail->isVisible());
    }

    // BitBtn3 only moves the focus on Enter: it lies under the group box,
    // out of sight; the dialog opens in the middle of the screen.
    void loginCoversItsDefaultButtonAndIsCentred()
    {
        // The session carries only the connection; no user is logged in.
        Session session;
        session.connection = &db_->connection();
        Tentry entry(session);
        QRect frame;
        QImage shown, withoutButton;
        ModalDriver::whenModal([&](QWidget* w) {
            frame = w->frameGeometry();
            auto* button = w->findChild<QPushButton*>("BitBtn3");
            // The dialog is grabbed once with BitBtn3 shown and once with it hidden. Identical
            // images mean the button is drawn nowhere in sight.
            shown = w->grab().toImage();
            button->hide();
            withoutButton = w->grab().toImage();
            button->show();
            static_cast<QDialog*>(w)->reject();
        });
        entry.exec();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, withoutButton);
        // The frame centre may be at most 40 px (Manhattan) off the centre of the available
        // screen: a centre at 965,520 against 960,520 is 5 off.
        const QPoint centre = entry.screen()->availableGeometry().center();
        QVERIFY2((frame.center() - centre).manhattanLength() <= 40,
                 qPrintable(QString("%1,%2").arg(frame.center().x()).arg(frame.center().y())));
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets need.
QTEST_MAIN(WindowLookTest)
#include "test_window_look.moc"
