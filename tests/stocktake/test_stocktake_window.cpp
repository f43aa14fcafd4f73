// The stocktaking window driven through its controls: the states of the two
// pharmacies, entering counts, viewing and correcting them, applying or
// cancelling.

#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "PrintCapture.h"
#include "StocktakeDriver.h"
#include "StocktakeStock.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "ui/DataGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <cmath>

namespace {

const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15, 0));

} // namespace

// Each slot calls open to build the demo database or a small one, then drives the window by
// control names. Message boxes are answered in advance through MessageRecorder, and the database
// is checked with SQL and the statement trace.
class StocktakeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabOpensTheWindowWhenShown();
    void wholeStocktakeOnTheDemoDatabase();
    void noAnswerLeavesTheEntryClosed();
    void entryTabFollowsEachPharmacysState();
    void countsAreCheckedAndTheLastRowSaysSo();
    void refusedCountTypedInTheGrid_data();
    void refusedCountTypedInTheGrid();
    void cancellingTheEntryDropsTheWorkingTable();
    void forbiddenStocktake();
    void viewConditionsAndSort();
    void correctionSearchAndReasons();
    void correctionBoxTypedAndLeft_data();
    void correctionBoxTypedAndLeft();
    void waitsActOnThePharmacyConfirmed();
    void missingProcedureKeepsTheStocktake();
    void cancellingTheStocktakeKeepsTableAndCorrections();

private:
    void open(bool demo);
    Tyaofangpandian& win() { return stocktakeWindow(*tab_); }
    QPushButton* button(const char* name) { return control<QPushButton>(&win(), name); }
    QComboBox* list(const char* name) { return control<QComboBox>(&win(), name); }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(&win(), name); }
    DataGrid* grid(const char* name) { return control<DataGrid>(&win(), name); }
    Dataset* dataset(const char* name) { return control<Dataset>(&win(), name); }
    QTabWidget* tabs() { return control<QTabWidget>(&win(), "PageControl1"); }
    // Label5 carries the window's prompts and the last-stocktake summary.
    QString status() { return control<QLabel>(&win(), "Label5")->text(); }
    Connection& db() { return db_->connection(); }
    void toTab(int index);
    void startEntry(const QString& pharmacy);
    void finishEntry();
    void setCount(int row, const QString& text);
    QStringList column(DataGrid* grid, const QString& field);
    // Filters the recorded statements to those that begin with the given text, so a test can check
    // that a statement was sent, how often, and in what exact form.
    QStringList statementsLike(const QString& start) const;

    std::unique_ptr<TestDatabase> db_;
    Session session_;
    std::unique_ptr<StocktakeTab> tab_;
    std::unique_ptr<MessageRecorder> messages_;
    // Every statement the connection sends, in order. It is cleared by open and sometimes by a
    // test before the step it checks.
    QStringList trace_;
};

// The database and window are created per test in open, because tests differ in whether they use
// the demo data.
void StocktakeWindowTest::init()
{
    Clock::setNow(kNow);
    messages_ = std::make_unique<MessageRecorder>();
}

void StocktakeWindowTest::cleanup()
{
    tab_.reset();
    db_.reset();
    messages_.reset();
    Clock::setNow(std::nullopt);
}

// A01 has 30 tablets with 12 sold, so its book count is 18. It has a standard of 12 per box at a
// cost of 12, so one tablet is worth 1.00. B01 and B02 carry batches P1 and P2.
void StocktakeWindowTest::open(bool demo)
{
    db_ = std::make_unique<TestDatabase>(demo);
    if (!demo) {
        addStock(db(), "xiyaofang", {.code = "A01", .medication = "阿莫西林", .standard = 12, .costprice = 12,
                                     .smallamount = 30, .saleamount = 12});
        addStock(db(), "xiyaofang", {.code = "A02", .medication = "布洛芬", .pihao = "", .smallamount = 50});
        addStock(db(), "xiyaofang", {.code = "B01", .medication = "头孢克肟", .pihao = "P1", .smallamount = 40});
        addStock(db(), "xiyaofang", {.code = "B02", .medication = "头孢呋辛", .pihao = "P2", .smallamount = 60});
        addStock(db(), "zhongyaofang", {.code = "Z01", .medication = "当归", .standard = 1, .smallamount = 500});
    }
    session_ = Session{};
    session_.connection = &db();
    session_.CurrentUserName = "孙晓梅";
    trace_.clear();
    // The trace is connected before the tab is built, so statements sent while the window is built
    // and shown are recorded too.
    connect(&db(), &Connection::statementSent, this, [this](const QString& s) { trace_ << s; });
    tab_ = std::make_unique<StocktakeTab>(session_);
    win().setOperatorName(session_.CurrentUserName);
    // Both timers fire after 1 ms, so a wait ends almost at once; tests still poll its result with
    // QTRY.
    control<QTimer>(&win(), "Timer1")->setInterval(1);
    control<QTimer>(&win(), "Timer2")->setInterval(1);
    win().show();
    win().activateWindow();
    // Waits for the window to become active, so mouse and key events sent later are delivered to
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&win()));
}

// The pharmacist picks a tab.
void StocktakeWindowTest::toTab(int index)
{
    // Only a real change of tab makes the window react, so asking for the current tab is treated
    // as a test error.
    QVERIFY(tabs()->currentIndex() != index);
    tabs()->setCurrentIndex(index);
}

void StocktakeWindowTest::startEntry(const QString& pharmacy)
{
    if (tabs()->currentIndex() != 1)
        toTab(1);
    // The entry tab's pharmacy list decides which pharmacy is started.
    choose(list("ComboBox6"), pharmacy);
    // The answer is queued before the click, because the confirmation appears during the click.
    messages_->answer(Messages::Yes);
    button("BitBtn5")->click();
    // The entry grid's dataset opens only after the timed wait has built the working table.
    QTRY_VERIFY(dataset("ADOQuery1")->isOpen());
}

void StocktakeWindowTest::finishEntry()
{
    messages_->answer(Messages::Yes);
    button("BitBtn6")->click();
}

void StocktakeWindowTest::setCount(int row, const QString& text)
{
    DataGrid* entry = grid("DBGridEh1");
    QAbstractItemModel* model = entry->view()->model();
    // Writing through the model with EditRole stands in for a committed grid edit. The window
    // saves each count as it is written.
    model->setData(model->index(row, entry->columnIndex("pandainvalue")), text, Qt::EditRole);
}

QStringList StocktakeWindowTest::column(DataGrid* grid, const QString& field)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, grid->columnIndex(field));
    return out;
}

QStringList StocktakeWindowTest::statementsLike(const QString& start) const
{
    QStringList out;
    for (const QString& s : trace_)
        if (s.startsWith(start))
            out << s;
    return out;
}

void StocktakeWindowTest::tabOpensTheWindowWhenShown()
{
    open(false);
    // Hidden and stripped of its operator, the window must show the tab's user again when the tab
    // opens it.
    win().hide();
    win().setOperatorName(QString());
    QString opened;
    // whenModal handles the next modal dialog: it records which one opened and rejects it, which
    // closes the window.
    ModalDriver::whenModal([&](QWidget* w) {
        opened = w->objectName();
        static_cast<QDialog*>(w)->reject();
    });
    tab_->show();
    QTRY_COMPARE(opened, QString("Tyaofangpandian"));
    QVERIFY(!win().isVisible());
    // The main window's user is handed over before the window shows.
    PrintCapture prints;
    ModalDriver::whenModal([&](QWidget* w) {
        // Inside the modal window, BitBtn1 prints the stock list before the window is rejected.
        control<QPushButton>(w, "BitBtn1")->click();
        static_cast<QDialog*>(w)->reject();
    });
    // BitBtn26 on the tab opens the window again. The report's operator proves the tab handed over
    // the session user even though it was cleared above.
    tab_->findChild<QPushButton*>("BitBtn26")->click();
    QCOMPARE(prints.lastReport().operatorName, QString("孙晓梅"));
}

void StocktakeWindowTest::wholeStocktakeOnTheDemoDatabase()
{
    open(true);
    PrintCapture prints;
    // The label gives one line per pharmacy, separated by \n; the demo has no applied herbal
    // stocktake.
    QVERIFY(status().startsWith("上次西药房盘点时间："));
    QVERIFY(status().endsWith("\n上次草药房盘点时间：无记录"));
    QCOMPARE(win().westernState(), Stocktake::NotStarted);

    // "下一步" to the entry; start after the wait.
    button("BitBtn3")->click();
    QCOMPARE(tabs()->currentIndex(), 1);
    QCOMPARE(status(), QString("如西药房盘点表填写完毕，请单击“开始录入”按钮进行录入"));
    QCOMPARE(button("BitBtn5")->text(), QString("开始录入"));
    messages_->answer(Messages::Yes);
    button("BitBtn5")->click();
    // Animate1 is shown during the wait and hidden once the working table is open.
    QVERIFY(control<QProgressBar>(&win(), "Animate1")->isVisible());
    QTRY_VERIFY(dataset("ADOQuery1")->isOpen());
    QVERIFY(!control<QProgressBar>(&win(), "Animate1")->isVisible());
    // The demo holds one stocktake already: this one is the second.
    QCOMPARE(statementsLike("SELECT * INTO "), QStringList{"SELECT * INTO xiyaofang_temp_1 FROM xiyaofang "});
    QCOMPARE(button("BitBtn5")->text(), QString("正在录入"));
    QVERIFY(button("BitBtn6")->isVisible() && button("BitBtn6")->isEnabled());
    // The pharmacy list is locked while entering.
    QVERIFY(!list("ComboBox6")->isEnabled());

    // Counts: two rows changed, saved as they are typed.
    const int rows = dataset("ADOQuery1")->recordCount();
    QVERIFY(rows > 5);
    const auto book = [&](int row) {
        return dataset("ADOQuery1")->valueAt(row, "smallamount").toInt() - dataset("ADOQuery1")->valueAt(row, "saleamount").toInt();
    };
    // Entry starts with every count at its book value, so only changed rows differ.
    QCOMPARE(dataset("ADOQuery1")->valueAt(0, "pandainvalue").toInt(), book(0));
    // Row 0 is raised by 4 and row 1 lowered by 2. The next lines check that the change is saved
    // to the working table at once.
    setCount(0, QString::number(book(0) + 4));
    setCount(1, QString::number(book(1) - 2));
    const QString raised = dataset("ADOQuery1")->valueAt(0, "code").toString();
    QCOMPARE(db().scalar("select pandainvalue from xiyaofang_temp_1 where code='" + raised + "'").toInt(), book(0) + 4);

    // Finishing shows the notice, closes the entry dataset and leaves the pharmacy finished.
    finishEntry();
    QCOMPARE(win().westernState(), Stocktake::Entered);
    QVERIFY(messages_->contains("注意：西药房录入已经结束！如需修改请进入盘点更正！"));
    QVERIFY(!dataset("ADOQuery1")->isOpen());

    // View the counts above book stock: the one raised.
    button("BitBtn3")->click();
    QCOMPARE(tabs()->currentIndex(), 2);
    list("ComboBox10")->setCurrentText("盘点量大于库存量药品");
    // BitBtn8 runs the chosen view and BitBtn9 prints it. Only the raised row is above book, with
    // a difference of 4.
    button("BitBtn8")->click();
    QCOMPARE(column(grid("DBGridEh2"), "code"), QStringList{raised});
    QCOMPARE(column(grid("DBGridEh2"), "cazhi"), QStringList{"4"});
    QVERIFY(button("BitBtn9")->isEnabled());
    button("BitBtn9")->click();
    QCOMPARE(prints.lastReport().name, QString("Tpandianviewreport"));
    QCOMPARE(prints.lastReport().rows.size(), 1);
    QCOMPARE(prints.lastReport().info.first(), QString("查看方式：盘点量大于库存量药品"));

    // Correct the second row's count with a reason.
    button("BitBtn3")->click();
    QCOMPARE(tabs()->currentIndex(), 3);
    // The lowered row is the only one now below book, which identifies it from the database side.
    const ResultSet second = db().query("select code, medication, pihao from xiyaofang_temp_1 where pandainvalue<smallamount-saleamount");
    QCOMPARE(second.rows.size(), 1);
    // Its code may list more than one batch: the row's batch is chosen.
    QComboBox* box = list("ComboBox12");
    enterSearch(box);
    typeSearch(box, second.rows[0][0].toString());
    // Correction list items read medication[batch], so the batch picks one row among several
    // sharing a code.
    const int batch = box->findText(second.rows[0][1].toString() + "[" + second.rows[0][2].toString() + "]");
    QVERIFY(batch >= 0);
    // Emitting activated stands in for the pharmacist choosing that item from the list.
    emit box->activated(batch);
    leaveSearch(box);
    QVERIFY(button("BitBtn11")->isEnabled());
    // Edit5 holds the new count and Edit7 the reason. BitBtn11 submits after the queued Yes.
    edit("Edit5")->setText("7");
    edit("Edit7")->setText("复核时找到遗漏的两盒");
    messages_->answer(Messages::Yes);
    button("BitBtn11")->click();
    QCOMPARE(db().scalar("select pandainvalue from xiyaofang_temp_1 where code='" + second.rows[0][0].toString() + "'")
                 .toInt(),
             7);
    QCOMPARE(grid("DBGridEh3")->rowCount(), 1);
    QCOMPARE(column(grid("DBGridEh3"), "changereason"), QStringList{"复核时找到遗漏的两盒"});

    // Apply: the stock takes every count, the ledger the differences.
    button("BitBtn3")->click();
    QCOMPARE(tabs()->currentIndex(), 4);
    // On the last tab the 下一步 button is hidden.
    QVERIFY(!button("BitBtn3")->isVisible());
    const QStringList herbal = tableSnapshot(db(), {"zhongyaofang"});
    const int ledgerBefore = db().scalar("select count(*) from taizhang").toInt();
    // Answers are consumed in order: first the apply confirmation, then the question whether to
    // print.
    messages_->answer(Messages::Yes); // apply
    messages_->answer(Messages::Yes); // print the report
    button("BitBtn13")->click();
    // The apply runs after a timed wait, so its end is polled.
    QTRY_COMPARE(win().westernState(), Stocktake::NotStarted);
    QVERIFY(statementsLike("Exec QYXinJiLu").contains("Exec QYXinJiLu 1,xiyaofang_temp_1,0"));
    // Exactly one backup copy of the ledger is made for this apply.
    QCOMPARE(statementsLike("select * into taizhangbak_").size(), 1);
    QVERIFY(messages_->contains("启用成功！是否要打印本次盘点报告？"));
    QVERIFY(!button("BitBtn13")->isEnabled() && !button("BitBtn14")->isEnabled());

    // No stock row matched by code and batch may differ from its rounded count or keep a sold
    // amount.
    const ResultSet check = db().query(
        "select count(*) from xiyaofang s, xiyaofang_temp_1 t where s.code=t.code and s.pihao=t.pihao "
        "and (s.smallamount<>round(t.pandainvalue) or s.saleamount<>0)");
    QCOMPARE(check.rows[0][0].toInt(), 0);
    QCOMPARE(tableSnapshot(db(), {"zhongyaofang"}), herbal);
    // The apply adds one ledger row per working-table row.
    QCOMPARE(db().scalar("select count(*) from taizhang").toInt() - ledgerBefore,
             db().scalar("select count(*) from xiyaofang_temp_1").toInt());
    // The ledger's store for the raised drug is its count minus book: +4.
    QCOMPARE(db().scalar("select store from taizhang where serialnumber='盘点2026-04-02' and code='" + raised + "'").toInt(), 4);
    QCOMPARE(db().scalar("select success from pandianjilu where temptablename='xiyaofang_temp_1'").toInt(), 1);

    const BandedReport& report = prints.lastReport();
    QCOMPARE(report.name, QString("Tpandianreport"));
    // The stocktake report holds this one stocktake: its start time, and a 1 in column 4 after the
    // single correction made above.
    QCOMPARE(report.rows.size(), 1);
    QCOMPARE(report.rows[0][0], QString("2026-04-02 09:15:00"));
    QCOMPARE(report.rows[0][4], QString("1"));

    toTab(0);
    // Back on the first tab, the summary now gives this stocktake's start time.
    QVERIFY(status().startsWith("上次西药房盘点时间：2026-04-02 09:15:00"));
    // After the apply the tab shows the pharmacy as not started.
    messages_->clear();
    // Opening the apply tab checks the chosen pharmacy's state, and warns and disables both
    // buttons when nothing is left to apply.
    toTab(4);
    QVERIFY(messages_->contains("西药房尚未开始录入，无法启用新记录！"));
    QVERIFY(!button("BitBtn13")->isEnabled() && !button("BitBtn14")->isEnabled());
}

void StocktakeWindowTest::noAnswerLeavesTheEntryClosed()
{
    open(false);
    toTab(1);
    // Answering No leaves the pharmacy not started and writes no record. Timer1 is not left
    // running.
    messages_->answer(Messages::No);
    button("BitBtn5")->click();
    QVERIFY(!win().entering());
    choose(list("ComboBox6"), "西药房");
    QCOMPARE(button("BitBtn5")->text(), QString("开始录入"));
    QVERIFY(button("BitBtn5")->isEnabled() && !button("BitBtn7")->isEnabled());
    QCOMPARE(db().scalar("select count(*) from pandianjilu").toInt(), 0);
    QVERIFY(!control<QTimer>(&win(), "Timer1")->isActive());
}

void StocktakeWindowTest::entryTabFollowsEachPharmacysState()
{
    open(false);
    startEntry("西药房");
    // The first stocktake on this database gets number 0.
    QCOMPARE(statementsLike("SELECT * INTO "), QStringList{"SELECT * INTO xiyaofang_temp_0 FROM xiyaofang "});
    finishEntry();
    // Herbal not started: "开始录入"; back to the Western: the finished notice.
    choose(list("ComboBox6"), "中药房");
    QCOMPARE(button("BitBtn5")->text(), QString("开始录入"));
    QVERIFY(button("BitBtn5")->isEnabled());
    messages_->clear();
    choose(list("ComboBox6"), "西药房");
    QCOMPARE(messages_->texts(), QStringList{"注意：西药房录入已经结束！如需修改请进入盘点更正！"});
    QCOMPARE(button("BitBtn5")->text(), QString("录入完成"));
    QVERIFY(!button("BitBtn5")->isEnabled() && !button("BitBtn7")->isEnabled());

    // Herbal entry left open, the window closed and opened again: "继续录入".
    startEntry("中药房");
    win().hide();
    // Hiding and showing the window again makes it read both states from the database.
    win().show();
    QCOMPARE(win().westernState(), Stocktake::Entered);
    QCOMPARE(win().herbalState(), Stocktake::Entering);
    toTab(1);
    messages_->clear();
    choose(list("ComboBox6"), "中药房");
    // An entry left open shows 继续录入 with a notice, and continuing reopens the existing table
    // instead of making a new one.
    QCOMPARE(button("BitBtn5")->text(), QString("继续录入"));
    QCOMPARE(messages_->texts(),
             QStringList{"注意：中药房盘点录入尚未结束或尚未提交！请继续盘点录入！或单击“取消录入”按钮取消中药房录入！"});
    messages_->answer(Messages::Yes);
    button("BitBtn5")->click();
    QVERIFY(win().entering());
    // The entry query is compared character for character, including its spacing and its 1=1
    // condition.
    QCOMPARE(dataset("ADOQuery1")->sql(), QString("select  * from zhongyaofang_temp_1 where  1=1  order by code"));
    QCOMPARE(button("BitBtn5")->text(), QString("正在录入"));

    // "下一步" on the last tab stays there.
    toTab(4);
    // 下一步 does not move past the last tab.
    button("BitBtn3")->click();
    QCOMPARE(tabs()->currentIndex(), 4);
}

void StocktakeWindowTest::countsAreCheckedAndTheLastRowSaysSo()
{
    open(false);
    startEntry("西药房");
    QCOMPARE(dataset("ADOQuery1")->valueAt(0, "pandainvalue").toInt(), 18); // 30 - 12
    setCount(0, "19");
    // The grid edit reached the working table: 19 replaces the book count of 18.
    QCOMPARE(db().scalar("select pandainvalue from xiyaofang_temp_0 where code='A01'").toInt(), 19);

    // Enter walks down the count column; below the last drug there is none.
    QTableView* view = grid("DBGridEh1")->view();
    const int last = dataset("ADOQuery1")->recordCount() - 1;
    view->setCurrentIndex(view->model()->index(last, grid("DBGridEh1")->columnIndex("pandainvalue")));
    messages_->clear();
    // Enter on the last row of the count column shows a notice instead of adding a row.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(messages_->texts(), QStringList{"已经到达最后一行！"});
    QCOMPARE(dataset("ADOQuery1")->recordCount(), last + 1);

    // "未录药品" and the order by cost price.
    QCOMPARE(Stocktake::entryStatement("xiyaofang_temp_0", true, Stocktake::orderColumn("成本价格")),
             QString("select  * from xiyaofang_temp_0 where  (smallamount is null or smallamount='')  order by costprice"));
}

void StocktakeWindowTest::refusedCountTypedInTheGrid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("clickBelow"); // the cell left by a click on the next row, not by Enter
    QTest::newRow("a letter") << "a" << false;
    // Eight nines, above the 9999999 limit in the refusal message.
    QTest::newRow("beyond the largest count") << "99999999" << false;
    QTest::newRow("a fraction of a small unit") << "595.5" << false;
    QTest::newRow("Chinese numerals") << "十八" << false;
    QTest::newRow("a letter, the next row clicked") << "a" << true;
}

// A count typed into the grid as the pharmacist types it: double click, the
// text, Enter. The refusal is a real message box, closed as the pharmacist
// closes it; the window stays, the count keeps its value and the cursor the
// row the pharmacist is on.
void StocktakeWindowTest::refusedCountTypedInTheGrid()
{
    QFETCH(QString, typed);
    QFETCH(bool, clickBelow);
    open(false);
    startEntry("西药房");
    // Releasing the recorder lets real message boxes appear, which the timer below reads and
    // closes.
    messages_.reset(); // real message boxes from here on
    DataGrid* entry = grid("DBGridEh1");
    QTableView* view = entry->view();
    const QModelIndex cell = view->model()->index(0, entry->columnIndex("pandainvalue"));
    const QPoint at = view->visualRect(cell).center();
    // A click selects the cell and a double click opens its line editor, which then holds the
    // focus inside the viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && editor->parentWidget() == view->viewport());
    editor->selectAll();
    // insert puts the whole text in at once, as an input method would, rather than key by key.
    editor->insert(typed); // as the keyboard or the input method puts it

    // Every box that opens is read and closed, as long as the test runs.
    QStringList shown;
    // The refusal box is modal and would block the test. The timer runs inside its event loop
    // every 10 ms, records the text and closes the box.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            shown << box->text();
            box->close();
        }
    });
    closer.start();
    if (clickBelow)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell.siblingAtRow(1)).center());
    else
        QTest::keyClick(editor, Qt::Key_Return);
    // The test waits for the first box, then waits 300 ms more so a second box would be recorded;
    // the comparison below expects exactly one.
    QTRY_VERIFY(!shown.isEmpty());
    QTest::qWait(300); // a second box would have come by now

    QCOMPARE(shown, QStringList{"盘点结果必须是0到9999999之间的整数，“" + typed + "”未保存！"});
    QVERIFY(win().isVisible());
    // After the refusal the cursor is on the clicked row when the cell was left by a click, and
    // stays on row 0 when it was left by Enter.
    QCOMPARE(view->currentIndex().row(), clickBelow ? 1 : 0);
    // The working table still holds the book count of 18, not the refused text.
    QCOMPARE(db().scalar("select pandainvalue from xiyaofang_temp_0 where code='A01'").toDouble(), 18.0);
}

void StocktakeWindowTest::cancellingTheEntryDropsTheWorkingTable()
{
    open(false);
    const QStringList stock = tableSnapshot(db(), {"xiyaofang"});
    startEntry("西药房");
    setCount(0, "3");
    messages_->clear();
    messages_->answer(Messages::Yes);
    button("BitBtn7")->click();
    // Only the first two messages are compared: the confirmation that names the pharmacy, then
    // 取消完成！.
    QCOMPARE(messages_->texts().mid(0, 2),
             (QStringList{"取消录入将删除所有已录入的西药房盘点内容！确认要取消录入吗？", "取消完成！"}));
    // The working table is dropped and the stock is as before the start.
    QVERIFY(db().query("select name from sysobjects where name='xiyaofang_temp_0'").rows.isEmpty());
    QCOMPARE(tableSnapshot(db(), {"xiyaofang"}), stock);
    QCOMPARE(win().westernState(), Stocktake::NotStarted);
    QVERIFY(!win().entering());
    QCOMPARE(button("BitBtn5")->text(), QString("开始录入"));
}

void StocktakeWindowTest::forbiddenStocktake()
{
    open(false);
    // A queryset row with yaofangpandian=1 makes the start button refuse with a notice and start
    // nothing.
    db().execute("insert into queryset (tongjishi, tongjifen, yaofangpandian) values (0, 0, 1)");
    toTab(1);
    messages_->clear();
    button("BitBtn5")->click();
    QCOMPARE(messages_->texts(), QStringList{"盘点功能被禁止！"});
    QVERIFY(!win().entering() && !control<QTimer>(&win(), "Timer1")->isActive());
}

void StocktakeWindowTest::viewConditionsAndSort()
{
    open(false);
    startEntry("西药房");
    // A01 is 20 against a book count of 18, so +2. B01 is 35 against 40, so -5. A02 and B02 keep
    // their book counts.
    setCount(0, "20"); // A01: book 18
    setCount(2, "35"); // B01: book 40
    finishEntry();
    toTab(2);
    const auto view = [&](const QString& choice) {
        list("ComboBox10")->setCurrentText(choice);
        button("BitBtn8")->click();
        return column(grid("DBGridEh2"), "code");
    };
    trace_.clear();
    QCOMPARE(view("全部盘点药品"), (QStringList{"A01", "A02", "B01", "B02"}));
    // The view finds its table through the finished, unapplied, uncancelled record of the chosen
    // pharmacy.
    QCOMPARE(statementsLike("select  temptablename"),
             QStringList{"select  temptablename from pandianjilu where yaokuname='西药房' and luru=1 and success=0 and cancel=0"});
    QCOMPARE(view("盘点量大于库存量药品"), QStringList{"A01"});
    QCOMPARE(column(grid("DBGridEh2"), "kucunnum"), QStringList{"18"});
    QCOMPARE(column(grid("DBGridEh2"), "cazhi"), QStringList{"2"});
    // 2 tablets over, 12.00 a box of 12: 2.00.
    QCOMPARE(dataset("ADOQuery3")->value("totalprice").toDouble(), 2.0);
    QCOMPARE(view("盘点量小于库存量药品"), QStringList{"B01"});
    QCOMPARE(view("盘点量等于库存量药品"), (QStringList{"A02", "B02"}));
    QVERIFY(status().startsWith("提示："));

    // Sorting by the difference: downwards first, then upwards, no query.
    view("全部盘点药品");
    // Sorting by a header must not reach the database, so the trace length is kept for comparison.
    const int before = trace_.size();
    QHeaderView* header = grid("DBGridEh2")->view()->horizontalHeader();
    const int cazhi = grid("DBGridEh2")->columnIndex("cazhi");
    // The column is scrolled into view, then its header section is clicked at its centre.
    const auto clickTitle = [&](int section) {
        grid("DBGridEh2")->view()->scrollTo(grid("DBGridEh2")->view()->model()->index(0, section));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    };
    clickTitle(cazhi);
    // Descending by difference: +2, then the two zeros in their earlier order, then -5.
    QCOMPARE(column(grid("DBGridEh2"), "code"), (QStringList{"A01", "A02", "B02", "B01"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickTitle(cazhi);
    QCOMPARE(column(grid("DBGridEh2"), "code").first(), QString("B01"));
    QCOMPARE(trace_.size(), before);

    // A correction made meanwhile shows when the view tab is shown again.
    QVERIFY(Stocktake::correct(db(), {"xiyaofang_temp_0", "西药房", "头孢克肟", "P1", 40, "复点", "孙晓梅"}, kNow));
    // Leaving the view tab and coming back reruns the view, so the correction shows.
    toTab(3);
    toTab(2);
    QCOMPARE(column(grid("DBGridEh2"), "code"), (QStringList{"A01", "A02", "B01", "B02"}));
    QCOMPARE(column(grid("DBGridEh2"), "cazhi"), (QStringList{"2", "0", "0", "0"}));

    messages_->clear();
    view("盘点量等于库存量药品");
    // Choosing a pharmacy with nothing entered warns, disables the view button and closes the
    // view's dataset.
    choose(list("ComboBox9"), "中药房");
    QCOMPARE(messages_->texts(), QStringList{"中药房尚未开始录入，无法查看！"});
    QVERIFY(!button("BitBtn8")->isEnabled() && !dataset("ADOQuery3")->isOpen());
}

void StocktakeWindowTest::correctionSearchAndReasons()
{
    open(false);
    startEntry("西药房");
    finishEntry();
    toTab(3);
    QComboBox* box = list("ComboBox12");
    enterSearch(box);
    // A fragment of several codes lists them; a blank takes the first.
    typeSearch(box, "B0");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QString("B0"));
    typeSearch(box, "B0 ");
    QCOMPARE(box->currentText(), QString("头孢克肟[P1]"));
    leaveSearch(box);
    // Edit1 shows the chosen drug's stock on hand.
    QCOMPARE(edit("Edit1")->text(), QString("40"));
    // Back in the box: one match goes straight into it; a drug without
    // batch is found.
    enterSearch(box);
    // Entering the box again clears the previous drug's figures.
    QVERIFY(edit("Edit1")->text().isEmpty());
    typeSearch(box, "A02");
    QCOMPARE(box->currentText(), QString("布洛芬[]"));
    leaveSearch(box);
    QCOMPARE(edit("Edit1")->text(), QString("50"));
    // A02 shows a unit value of 1.00 and 50 * 1.00 = 50.00, with its current count of 50 in Edit4.
    QCOMPARE(edit("Edit2")->text(), QString("1.00"));
    QCOMPARE(edit("Edit3")->text(), QString("50.00"));
    QCOMPARE(edit("Edit4")->text(), QString("50"));
    QCOMPARE(control<QLabel>(&win(), "Label21")->text(), QString("片"));

    // The new count: negative or no number reads 0; the value follows.
    edit("Edit5")->setText("-3");
    // The count box turns a negative entry into 0.
    QCOMPARE(edit("Edit5")->text(), QString("0"));
    edit("Edit5")->setText("45");
    // The value follows the count: 45 * 1.00 = 45.00.
    QCOMPARE(edit("Edit6")->text(), QString("45.00"));

    const auto submit = [&](const QString& reason) {
        edit("Edit7")->setText(reason);
        messages_->clear();
        messages_->answer(Messages::Yes);
        button("BitBtn11")->click();
    };
    submit("");
    QCOMPARE(messages_->texts(), QStringList{"请填写更改原因！"});
    // 26 characters are refused and 25 are accepted (below). This matches gbkLength counting such
    // characters as 2 bytes each, 50 for 25.
    submit(QString(26, QChar(0x635F)));
    QCOMPARE(messages_->texts(), QStringList{"更改原因不能超过25个字！"});
    QCOMPARE(db().scalar("select count(*) from pdchangejilu").toInt(), 0);
    // Counts are whole small units.
    edit("Edit5")->setText("44.5");
    submit("复点");
    // Fractional counts are refused with the same message as in the grid, and nothing is recorded.
    QCOMPARE(messages_->texts(), QStringList{"盘点结果必须是0到9999999之间的整数，“44.5”未保存！"});
    QCOMPARE(db().scalar("select count(*) from pdchangejilu").toInt(), 0);
    edit("Edit5")->setText("45");
    submit(QString(25, QChar(0x635F)));
    QCOMPARE(messages_->texts(), QStringList{"确定要更改此药品的盘点量吗？"});
    QCOMPARE(db().scalar("select count(*) from pdchangejilu").toInt(), 1);
    QCOMPARE(db().scalar("select pandainvalue from xiyaofang_temp_0 where code='A02'").toInt(), 45);
    QCOMPARE(grid("DBGridEh3")->rowCount(), 1);
    QVERIFY(button("BitBtn10")->isEnabled());

    PrintCapture prints;
    button("BitBtn10")->click();
    QCOMPARE(prints.lastReport().countLine, QString("共1条记录   共1页"));
    // The correction report shows the new count, 45, in column 5.
    QCOMPARE(prints.lastReport().rows[0][5], QString("45"));

    // A drug the working table does not hold.
    enterSearch(box);
    // Text set directly, rather than typed, that names no drug in the table clears the box without
    // a notice. A typed code with no match gives one (see correctionBoxTypedAndLeft).
    box->setEditText("没有的药[X]");
    messages_->clear();
    leaveSearch(box);
    QVERIFY(messages_->isEmpty());
    QCOMPARE(box->currentText(), QString());
}

void StocktakeWindowTest::correctionBoxTypedAndLeft_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the box once left
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("notice");  // said on leaving
    QTest::addColumn<QString>("onHand");  // of the drug to correct, empty without one

    // C1 is found both as a whole code and inside XC1, with XC1 listed first. The exact code still
    // wins, giving 感冒灵 with 70 on hand.
    QTest::newRow("whole code, part of a longer one listed first") << "C1" << "感冒灵[B1]" << 2 << "" << "70";
    // A fragment matching two codes is left as typed, with no drug chosen.
    QTest::newRow("fragment") << "A0" << "A0" << 2 << "" << "";
    QTest::newRow("code matched by no drug") << "9999" << "" << 0 << "没有与“9999”相符的药品！" << "";
    // Typing past A02's only drug leaves no match.
    QTest::newRow("typed on past a code's one drug") << "A021" << "" << 0 << "没有与“A021”相符的药品！" << "";
    // One code with two batches is left as typed until a batch is picked.
    QTest::newRow("code matched by several batches") << "D1" << "D1" << 2 << "" << "";
}

// The drug to correct is the one the typed code finds, or none.
void StocktakeWindowTest::correctionBoxTypedAndLeft()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, listed);
    QFETCH(QString, notice);
    QFETCH(QString, onHand);
    open(false);
    // The rows are added after open but before the start, so the working table copies them.
    addStock(db(), "xiyaofang", {.code = "XC1", .medication = "感冒清"});
    addStock(db(), "xiyaofang", {.code = "C1", .medication = "感冒灵", .smallamount = 70});
    addStock(db(), "xiyaofang", {.code = "D1", .medication = "维生素C", .pihao = "B1"});
    addStock(db(), "xiyaofang", {.code = "D1", .medication = "维生素C", .pihao = "B2"});
    startEntry("西药房");
    finishEntry();
    toTab(3);
    QComboBox* box = list("ComboBox12");
    enterSearch(box);
    messages_->clear();
    // keyClicks types character by character, so the box's search reacts to each key.
    QTest::keyClicks(box, typed);
    leaveSearch(box);

    QCOMPARE(box->currentText(), shown);
    QCOMPARE(box->count(), listed);
    QCOMPARE(messages_->texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    QCOMPARE(edit("Edit1")->text(), onHand);
    // The correction button is enabled only when a drug to correct was found.
    QCOMPARE(button("BitBtn11")->isEnabled(), !onHand.isEmpty());
}

// The pharmacy named in the question is the one started or applied after
// the wait, whatever the tab's list shows by then.
void StocktakeWindowTest::waitsActOnThePharmacyConfirmed()
{
    open(false);
    toTab(1);
    messages_->answer(Messages::Yes);
    // The list's default pharmacy, Western, is the one confirmed and started.
    button("BitBtn5")->click();
    QVERIFY(!list("ComboBox6")->isEnabled()); // the start's pharmacy stays put
    // The wait says what it is for.
    QCOMPARE(control<QProgressBar>(&win(), "Animate1")->text(), QString("正在建立西药房盘点表，请稍候…"));
    QTRY_VERIFY(dataset("ADOQuery1")->isOpen());
    QCOMPARE(win().westernState(), Stocktake::Entering);
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Herbal), Stocktake::NotStarted);
    finishEntry();
    startEntry("中药房");
    finishEntry();

    toTab(4);
    QCOMPARE(list("ComboBox13")->currentText(), QString("西药房"));
    messages_->clear();
    messages_->answer(Messages::Yes); // apply the Western stocktake
    messages_->answer(Messages::No);  // no report
    button("BitBtn13")->click();
    QVERIFY(control<QProgressBar>(&win(), "Animate2")->isVisible());
    QCOMPARE(control<QProgressBar>(&win(), "Animate2")->text(), QString("正在启用西药房盘点记录，请稍候…"));
    // Switching the list during the apply wait does not change which pharmacy is applied; herbal
    // stays finished.
    choose(list("ComboBox13"), "中药房"); // during the wait
    QTRY_COMPARE(Stocktake::readState(db(), PharmacyKind::Western), Stocktake::NotStarted);
    QCOMPARE(Stocktake::readState(db(), PharmacyKind::Herbal), Stocktake::Entered);
    QCOMPARE(statementsLike("Exec QYXinJiLu"), QStringList{"Exec QYXinJiLu 1,xiyaofang_temp_0,0"});
    QCOMPARE(messages_->texts().first(), QString("确定要启用新的西药房记录吗？"));
}

void StocktakeWindowTest::missingProcedureKeepsTheStocktake()
{
    open(false);
    startEntry("西药房");
    finishEntry();
    // Unregistering the procedure from the embedded backend makes its execution fail when the
    // window applies.
    static_cast<EmbeddedBackend&>(db().backend()).unregisterProcedure("QYXinJiLu");
    const QStringList before = tableSnapshot(db(), {"xiyaofang", "pandianjilu"});
    toTab(4);
    messages_->clear();
    messages_->answer(Messages::Yes);
    button("BitBtn13")->click();
    // Two messages arrive, the confirmation and then the error. The stocktake stays finished, the
    // button stays enabled, and no ledger backup is made.
    QTRY_VERIFY(messages_->count() == 2);
    QCOMPARE(messages_->last().text, QString("数据库程序不存在，暂时不能启用新记录。\n\n请联系系统服务提供商!"));
    QCOMPARE(messages_->last().caption, QString("系统提示"));
    QCOMPARE(win().westernState(), Stocktake::Entered);
    QVERIFY(button("BitBtn13")->isEnabled());
    QCOMPARE(tableSnapshot(db(), {"xiyaofang", "pandianjilu"}), before);
    QVERIFY(statementsLike("select * into taizhangbak_").isEmpty());
}

void StocktakeWindowTest::cancellingTheStocktakeKeepsTableAndCorrections()
{
    open(false);
    const QStringList stock = tableSnapshot(db(), {"xiyaofang"});
    startEntry("西药房");
    finishEntry();
    // A01 is corrected by its name and batch B1 before the stocktake is cancelled.
    QVERIFY(Stocktake::correct(db(), {"xiyaofang_temp_0", "西药房", "阿莫西林", "B1", 17, "漏数", "孙晓梅"}, kNow));
    toTab(4);
    messages_->clear();
    messages_->answer(Messages::Yes);
    // BitBtn14 cancels a finished stocktake: the record is marked cancelled, but the working
    // table's four rows and the correction are kept.
    button("BitBtn14")->click();
    // "取消完成！" is the last word: no notice that nothing is left to apply follows it.
    QCOMPARE(messages_->texts(), (QStringList{"确定要取消本次西药房盘点吗？", "取消完成！"}));
    QCOMPARE(win().westernState(), Stocktake::NotStarted);
    QVERIFY(!button("BitBtn13")->isEnabled() && !button("BitBtn14")->isEnabled());
    QVERIFY2(status().startsWith("西药房：尚未开始录入，无法启用新记录"), qPrintable(status()));
    QCOMPARE(db().scalar("select cancel from pandianjilu").toInt(), 1);
    QCOMPARE(db().scalar("select count(*) from xiyaofang_temp_0").toInt(), 4);
    QCOMPARE(db().scalar("select count(*) from pdchangejilu").toInt(), 1);
    QCOMPARE(tableSnapshot(db(), {"xiyaofang"}), stock);
    // The corrections of a cancelled stocktake are no longer listed.
    toTab(3);
    // Corrections are listed only for the active stocktake, so the cancelled one's record no
    // longer appears.
    QCOMPARE(grid("DBGridEh3")->rowCount(), 0);
}

QTEST_MAIN(StocktakeWindowTest)
#include "test_stocktake_window.moc"
