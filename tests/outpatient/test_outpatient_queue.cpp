// The outpatient queue: its statement, the detail of the selected
// prescription, the refresh timer and the charge detail window.

#include "CounterFixture.h"
#include "ModalDriver.h"
#include "db/Dataset.h"
#include "outpatient/Tdetail.h"
#include "ui/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

namespace {

// The columns the queue shows and the counter acts on.
const QString kRows = QStringLiteral("select serialnumber,number,name,jiesuanfangshi,item,trueprice,doctor,operator,"
                                     "time,amount,unitprice from todaybalancedetail");

} // namespace

class OutpatientQueueTest : public QObject {
    Q_OBJECT
private slots:
    void statementFollowsTheChoices_data();
    void statementFollowsTheChoices();
    void administrationModeShowsOnlyTheUsersPrescriptions();
    void newestPrescriptionIsCurrentWithItsLines();
    void refreshInterval_data();
    void refreshInterval();
    void timerRefreshesOnlyInAutomaticMode();
    void automaticRefreshKeepsTheChosenPrescription();
    void timerFollowsChangesMadeElsewhere_data();
    void timerFollowsChangesMadeElsewhere();
    void statusViewSwitchesTheButtons();
    void doubleClickShowsTheChargeDetail();
    void exitClosesTheWindow();
};

void OutpatientQueueTest::statementFollowsTheChoices_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QColor>("background");

    // Each view paints the queue grid in its own colour: waiting for the 已付 view and dispensed for
    // the 已发 view.
    const QColor waiting(154, 228, 204), dispensed(141, 189, 241);
    // RadioButton20, 21 and 22 choose Western, herbal or both kinds; RadioButton28 and 29 choose
    // the 已付 or 已发 view.
    QTest::newRow("western waiting")
        << "RadioButton20" << "RadioButton28" << false
        << kRows + "\nwhere item='西药费'\nand status='已付'\norder by time" << waiting;
    QTest::newRow("herbal dispensed")
        << "RadioButton21" << "RadioButton29" << false
        << kRows + "\nwhere item='草药费'\nand status='已发'\norder by time" << dispensed;
    QTest::newRow("both kinds, administration mode")
        << "RadioButton22" << "RadioButton28" << true
        << kRows + "\nwhere (item='西药费' or item='草药费')\nand status='已付'\n"
           " and exists(select 1 from todayrecipe r where r.admin='O''Neil' and r.serialnumber=todaybalancedetail.serialnumber)"
           "\norder by time"
        << waiting;
}

void OutpatientQueueTest::statementFollowsTheChoices()
{
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(bool, admin);
    QFETCH(QString, statement);
    QFETCH(QColor, background);
    Counter counter(admin, QStringLiteral("O'Neil"));
    auto* grid = counter.find<DataGrid>("DBGridEh7");
    // Before any choice is made, the grid has its neutral colour.
    QCOMPARE(grid->backgroundColor(), QColor(193, 232, 151));

    counter.find<QRadioButton>(kind.toLatin1())->click();
    counter.find<QRadioButton>(status.toLatin1())->click();
    // The trace is cleared so that index 0 is the first statement of the refresh.
    counter.trace.clear();
    counter.find<QPushButton>("BitBtn15")->click();

    // The NULL admin values are set to '' before the queue is read, so that rows without an admin
    // compare as '' and not as NULL.
    QCOMPARE(counter.trace.value(0), QStringLiteral("update todayrecipe set admin='' where admin is null"));
    QCOMPARE(counter.trace.value(1), QStringLiteral("update xiyaofang set admin='' where admin is null"));
    // First the figures that tell a tick whether to look further: the kind and view only.
    const QString range = " from todaybalancedetail\n" + statement.section('\n', 1, 2);
    QCOMPARE(counter.trace.value(2), "select (select count(*)" + range + "),(select max(time)" + range + ")");
    QCOMPARE(counter.trace.value(3), statement);
    QCOMPARE(grid->backgroundColor(), background);
}

void OutpatientQueueTest::administrationModeShowsOnlyTheUsersPrescriptions()
{
    // The first argument turns administration mode on, and the name is the current user.
    Counter counter(true, QStringLiteral("王药师"));
    TodayRows& rows = counter.rows;
    rows.header("S1", "1", "西药费", "已付");
    rows.line("S1", 1, 1, "布洛芬片", 1, "片", 1, QStringLiteral("王药师"));
    rows.line("S1", 1, 2, "维生素C片", 1, "片", 1, QStringLiteral("李药师"));
    rows.header("S2", "1", "西药费", "已付");
    rows.line("S2", 1, 1, "布洛芬片", 1, "片", 1, QStringLiteral("李药师"));
    rows.header("S3", "1", "西药费", "已付");
    // After the refresh turns the NULL admin into '', S3 has no line of the user and drops out, as
    // S2 does.
    rows.line("S3", 1, 1, "布洛芬片", 1, "片", 1); // admin NULL

    counter.tab->refresh();

    auto* queue = counter.tab->findChild<Dataset*>("ADOQuery10");
    QCOMPARE(queue->recordCount(), 1);
    QCOMPARE(queue->text("serialnumber"), QStringLiteral("S1"));
    QCOMPARE(rows.value("select count(*) from todayrecipe where admin is null"), QStringLiteral("0"));
}

void OutpatientQueueTest::newestPrescriptionIsCurrentWithItsLines()
{
    Counter counter;
    TodayRows& rows = counter.rows;
    rows.header("S2", "1", "西药费", "已付", "2026-03-02 10:15:00", 12);
    // Header arguments are serial number, prescription number, item, status, time and true price.
    // S1 is older, so it sorts before S2.
    rows.header("S1", "1", "西药费", "已付", "2026-03-02 08:05:00", 3.5);
    // This row is herbal, so the default Western view leaves it out, and the footer is 12 + 3.5 =
    // 15.50.
    rows.header("S1", "2", "草药费", "已付", "2026-03-02 11:00:00"); // other kind
    rows.line("S2", 1, 2, "维生素C片", 1.5, "片", 4, QString(), "已付", 0.25);
    rows.line("S2", 1, 1, "布洛芬片", 2, "片", 3, QString(), "已付", 1.2);
    rows.line("S1", 1, 1, "阿莫西林胶囊", 1, "盒", 1, QString(), "已付", 3.5);

    counter.tab->refresh();

    auto* queue = counter.find<DataGrid>("DBGridEh7");
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(queue->footerText(queue->columnIndex("trueprice")), QStringLiteral("15.50"));
    auto* current = counter.tab->findChild<Dataset*>("ADOQuery10");
    // Records are ordered by time, so the newest prescription, S2, is at index 1 and becomes
    // current.
    QCOMPARE(current->recNo(), 1);
    QCOMPARE(current->text("serialnumber"), QStringLiteral("S2"));

    auto* detail = counter.find<DataGrid>("DBGridEh8");
    const int medication = detail->columnIndex("medication"), num = detail->columnIndex("num"),
              total = detail->columnIndex("total");
    QCOMPARE(detail->rowCount(), 2);
    QCOMPARE(detail->cellText(0, medication), QStringLiteral("布洛芬片"));
    // num is amount × multiple: 2 × 3 = 6 here and 1.5 × 4 = 6 on the next row.
    QCOMPARE(detail->cellText(0, num), QStringLiteral("6"));
    // The expected totals equal multiple × unit price on both rows (3 × 1.2 and 4 × 0.25), and
    // they sum to 4.60.
    QCOMPARE(detail->cellText(0, total), QStringLiteral("3.60"));
    QCOMPARE(detail->cellText(1, num), QStringLiteral("6"));
    QCOMPARE(detail->cellText(1, total), QStringLiteral("1.00"));
    QCOMPARE(detail->footerText(total), QStringLiteral("4.60"));

    // Selecting the other prescription shows its lines.
    current->first();
    QCOMPARE(detail->rowCount(), 1);
    QCOMPARE(detail->cellText(0, medication), QStringLiteral("阿莫西林胶囊"));
}

void OutpatientQueueTest::refreshInterval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval"); // 0: no automatic refresh

    QTest::newRow("30 seconds") << "30" << 30000;
    // Only the leading digits are read as seconds, so "45秒" gives 45000 ms.
    QTest::newRow("leading digits") << "45秒" << 45000;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("no number") << "abc" << 0;
    // Zero, a negative value, text that is not a number and an empty edit all stop the timer
    // instead of setting an interval.
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("empty") << "" << 0;
}

void OutpatientQueueTest::refreshInterval()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    Counter counter;
    auto* timer = counter.tab->findChild<QTimer*>("Timer3");
    QVERIFY(timer);
    auto* edit = counter.find<QLineEdit>("LabeledEdit2");

    edit->setText(text);
    counter.trace.clear();
    // Leaving the edit is simulated by sending a FocusOut event directly, so the test does not
    // depend on real focus changes.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &leave);

    QVERIFY(!counter.trace.isEmpty()); // leaving the edit refreshes at once
    QCOMPARE(timer->isActive(), interval > 0);
    if (interval > 0)
        QCOMPARE(timer->interval(), interval);

}

void OutpatientQueueTest::timerRefreshesOnlyInAutomaticMode()
{
    Counter counter;
    auto* timer = counter.tab->findChild<QTimer*>("Timer3");
    QVERIFY(timer);
    // The timeout signal is invoked directly below, so whether the timer is running does not
    // matter to the tick handling being tested.
    QVERIFY(!timer->isActive()); // no ticks before the first refresh
    // RadioButton26 is the manual mode, in which a tick issues no statement.
    counter.find<QRadioButton>("RadioButton26")->click();
    counter.trace.clear();
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(counter.trace.isEmpty());

    // RadioButton27 is the automatic mode, in which a tick runs the refresh, beginning with the
    // admin normalisation.
    counter.find<QRadioButton>("RadioButton27")->click();
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(counter.trace.contains(QStringLiteral("update todayrecipe set admin='' where admin is null")));
}

// A prescription arriving while the pharmacist works on an older one does not
// take its place; a manual refresh still goes to the newest.
void OutpatientQueueTest::automaticRefreshKeepsTheChosenPrescription()
{
    Counter counter;
    counter.rows.header("S1", "1", "西药费", "已付", "2026-03-02 08:00:00");
    counter.rows.header("S2", "1", "西药费", "已付", "2026-03-02 09:00:00");
    counter.find<QRadioButton>("RadioButton27")->click();
    counter.tab->refresh();
    auto* queue = counter.tab->findChild<Dataset*>("ADOQuery10");
    // S1, the older prescription, is chosen, so the newer one that arrives must not take its
    // place.
    queue->first();

    counter.rows.header("S3", "1", "西药费", "已付", "2026-03-02 10:00:00");
    QMetaObject::invokeMethod(counter.tab->findChild<QTimer*>("Timer3"), "timeout");
    QCOMPARE(queue->recordCount(), 3);
    QCOMPARE(queue->text("serialnumber"), QString("S1"));

    // BitBtn15 is the manual refresh, and it moves to the newest prescription, S3.
    counter.find<QPushButton>("BitBtn15")->click();
    QCOMPARE(queue->text("serialnumber"), QString("S3"));
}

// What other seats and the charging side do between two ticks, in the view
// shown, with the queue the tick shows and the prescription current after
// it. S1 to S3 are in the view, S2 chosen; S0 (08:30) is in the other view.
// In administration mode the user's lines are on every prescription but S4.
// A change names a prescription by its serial number and, after its status,
// its number when that is not 1; a second prescription of one serial number
// is listed as "S3/2".
void OutpatientQueueTest::timerFollowsChangesMadeElsewhere_data()
{
    QTest::addColumn<bool>("dispensedView");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("current");

    QTest::newRow("charged") << false << false << QStringList{"S4 已付"} << QStringList{"S1", "S2", "S3", "S4"} << "S2";
    QTest::newRow("charged, not the user's") << false << true << QStringList{"S4 已付", "S5 已付"}
                                             << QStringList{"S1", "S2", "S3", "S5"} << "S2";
    QTest::newRow("dispensed elsewhere") << false << true << QStringList{"S1 已发"} << QStringList{"S2", "S3"} << "S2";
    QTest::newRow("the chosen one dispensed elsewhere") << false << false << QStringList{"S2 已发"}
                                                        << QStringList{"S1", "S3"} << "S3";
    QTest::newRow("dispensed view: one dispensed between") << true << false << QStringList{"S0 已发"}
                                                          << QStringList{"S1", "S0", "S2", "S3"} << "S2";
    QTest::newRow("dispensed view: one returned, one dispensed") << true << true << QStringList{"S3 已退", "S0 已发"}
                                                                << QStringList{"S1", "S0", "S2"} << "S2";
    QTest::newRow("the second of a serial number joins") << false << false << QStringList{"S3 已付 2"}
                                                         << QStringList{"S1", "S2", "S3", "S3/2"} << "S2";
    QTest::newRow("one of a serial number leaves as the other joins")
        << false << true << QStringList{"S3 已付 2", "S3 已发"} << QStringList{"S1", "S2", "S3/2"} << "S2";
}

void OutpatientQueueTest::timerFollowsChangesMadeElsewhere()
{
    QFETCH(bool, dispensedView);
    QFETCH(bool, admin);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, listed);
    QFETCH(QString, current);
    Counter counter(admin, QStringLiteral("王药师"));
    const QString shown = dispensedView ? "已发" : "已付";
    const auto prescription = [&](const QString& serial, const QString& status, const QString& time,
                                  const QString& number = "1") {
        counter.rows.header(serial, number, "西药费", status, "2026-03-02 " + time);
        // Each prescription gets one line with the same status as its header. Every line belongs
        // to 王药师 except S4's, which belongs to 李药师.
        counter.rows.line(serial, number.toInt(), 1, "药" + serial, 1, "片", 1, serial == "S4" ? "李药师" : "王药师",
                          status);
    };
    // S0 is given the status of the view not shown, so a later change can move it into the shown
    // view.
    prescription("S0", dispensedView ? "已付" : "已发", "08:30:00");
    prescription("S1", shown, "08:00:00");
    prescription("S2", shown, "09:00:00");
    prescription("S3", shown, "10:00:00");
    counter.find<QRadioButton>(dispensedView ? "RadioButton29" : "RadioButton28")->click();
    counter.find<QRadioButton>("RadioButton27")->click();
    auto* queue = counter.tab->findChild<Dataset*>("ADOQuery10");
    // S2 is made current before the tick.
    QVERIFY(queue->locate({{"serialnumber", "S2"}}));

    for (const QString& change : changes) {
        const QStringList words = change.split(' ');
        const QString number = words.value(2, "1");
        const QString which = QString("serialnumber='%1' and number='%2'").arg(words[0], number);
        // A serial number and prescription number not yet present are added at 11:00; an existing
        // one has only its header status updated.
        if (counter.rows.value("select count(*) from todaybalancedetail where " + which) == "0")
            prescription(words[0], words[1], "11:00:00", number);
        else
            counter.db.connection().execute(
                QString("update todaybalancedetail set status='%1' where %2").arg(words[1], which));
    }
    // A reset would mean the tick re-read the whole queue; the count of 0 expected below shows the
    // tick changed the records in place.
    QSignalSpy reread(queue, &Dataset::reset);
    QMetaObject::invokeMethod(counter.tab->findChild<QTimer*>("Timer3"), "timeout");

    QStringList serials;
    for (int r = 0; r < queue->recordCount(); ++r) {
        const QString number = queue->valueAt(r, "number").toString();
        // Prescription number 1 is listed as the bare serial number, and any other number is added
        // after a slash, as in "S3/2".
        serials << queue->valueAt(r, "serialnumber").toString() + (number == "1" ? QString() : '/' + number);
    }
    QCOMPARE(serials, listed);
    QCOMPARE(queue->text("serialnumber"), current);
    auto* grid = counter.find<DataGrid>("DBGridEh7");
    QCOMPARE(grid->rowCount(), listed.size());
    // The grid's cursor must follow the dataset's current record after the tick.
    QCOMPARE(grid->view()->currentIndex().row(), queue->recNo());
    QCOMPARE(reread.count(), 0);
    auto* lines = counter.find<DataGrid>("DBGridEh8");
    // The line grid has to show the lines of the prescription that is current after the tick.
    QCOMPARE(lines->cellText(0, lines->columnIndex("medication")), "药" + current);
    // Each listed prescription adds 7.5 to the footer sum.
    QCOMPARE(grid->footerText(grid->columnIndex("trueprice")), QString::number(7.5 * listed.size(), 'f', 2));
}

void OutpatientQueueTest::statusViewSwitchesTheButtons()
{
    Counter counter;
    auto* dispense = counter.find<QPushButton>("BitBtn17");
    auto* giveBack = counter.find<QPushButton>("BitBtn16");
    QVERIFY(dispense->isEnabled());
    QVERIFY(!giveBack->isEnabled());

    // RadioButton29 selects the dispensed view, where only the return button BitBtn16 is enabled;
    // RadioButton28 restores the dispense button BitBtn17.
    counter.find<QRadioButton>("RadioButton29")->click();
    QVERIFY(!dispense->isEnabled());
    QVERIFY(giveBack->isEnabled());
    counter.find<QRadioButton>("RadioButton28")->click();
    QVERIFY(dispense->isEnabled());
    QVERIFY(!giveBack->isEnabled());
}

void OutpatientQueueTest::doubleClickShowsTheChargeDetail()
{
    Counter counter;
    TodayRows& rows = counter.rows;
    auto* queue = counter.find<DataGrid>("DBGridEh7");

    // An empty queue opens nothing.
    counter.tab->refresh();
    bool opened = false;
    // The driver watches for a modal dialog for 200 ms, and the wait of 300 ms that follows
    // outlasts it, so a dialog opened for row −1 would have been seen.
    ModalDriver::whenModal([&](QWidget* w) { opened = true; static_cast<QDialog*>(w)->reject(); }, 200);
    emit queue->rowDoubleClicked(-1);
    QTest::qWait(300);
    QVERIFY(!opened);

    rows.header("S1", "1", "西药费", "已付", "2026-03-02 08:00:00", 7.5, "李四");
    rows.header("S1", "2", "挂号费", "已付", "2026-03-02 08:00:00", 1, "李四");
    rows.header("S9", "1", "诊查费", "已付", "2026-03-02 07:00:00", 10, "李四"); // earlier visit today
    // Choosing the Western kind rereads the queue, so S1, its only Western prescription, becomes
    // current.
    counter.find<QRadioButton>("RadioButton20")->click();
    QVERIFY(counter.tab->findChild<Dataset*>("ADOQuery10")->text("serialnumber") == QStringLiteral("S1"));

    QString title, bySerial, byName;
    QStringList sums;
    ModalDriver::whenModal([&](QWidget* w) {
        title = w->windowTitle();
        bySerial = w->findChild<Dataset*>("ADOQuery1")->sql();
        byName = w->findChild<Dataset*>("ADOQuery2")->sql();
        for (const char* name : {"DBGridEh1", "DBGridEh2"}) {
            auto* grid = w->findChild<DataGrid*>(name);
            sums << QString::number(grid->rowCount()) + "/" + grid->footerText(grid->columnIndex("trueprice"));
        }
        static_cast<QDialog*>(w)->accept();
    });
    emit queue->rowDoubleClicked(0);

    QCOMPARE(title, QStringLiteral("病人费用明细"));
    QCOMPARE(bySerial, QStringLiteral("select * from todaybalancedetail where serialnumber='S1'"));
    QCOMPARE(byName, QStringLiteral("select * from todaybalancedetail where name='李四'"));
    // By serial number S1 has 2 rows summing to 7.5 + 1 = 8.50; by name 李四 has 3 rows, which adds
    // S9's 10 to give 18.50.
    QCOMPARE(sums, (QStringList{"2/8.50", "3/18.50"}));
    // The tab keeps its detail window after the dialog closes.
    QCOMPARE(counter.tab->detailWindow()->objectName(), QStringLiteral("Tdetail"));
}

void OutpatientQueueTest::exitClosesTheWindow()
{
    // The main window closes on the tab's request.
    Counter counter;
    QSignalSpy closing(counter.tab.get(), &PharmacyPage::closeRequested);

    // BitBtn19 is the exit button, and it must emit closeRequested exactly once.
    counter.find<QPushButton>("BitBtn19")->click();

    QCOMPARE(closing.count(), 1);
}

// The queue tests create widgets and dialogs, so they need a full application.
QTEST_MAIN(OutpatientQueueTest)
#include "test_outpatient_queue.moc"
