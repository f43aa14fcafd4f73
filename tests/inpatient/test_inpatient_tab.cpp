// The tab "住院发药" driven through its widgets: the queue, dispensing and
// returns.

#include "MessageRecorder.h"
#include "TestDatabase.h"
#include "WardFixture.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "domain/Status.h"
#include "inpatient/InpatientTab.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Every test starts with the clock fixed here; the default date ranges and the statistical-day
// cases depend on it.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30, 0));
// The queue's rows, and the one row of figures a tick asks first.
const QString kRows = QStringLiteral("select a.id,a.serialnumber");
// The first line of the one-row figures query a timer tick sends before deciding whether to read
// rows; tests count statements starting with it to tell a cheap tick from a re-read.
const QString kProbe = QStringLiteral("select (select count(*) from wardbalancedetail\n");

} // namespace

// Each slot builds a seeded database, a WardFixture over it and a Session in init, and opens the
// tab through openTab or directly.
class InpatientTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void queueStatement_data();
    void queueStatement();
    void rangeKeepsItsDatesAcrossRefreshes();
    void queueFollowsViewAndFilters();
    void queueShowsTheViewsColour();
    void autoRefreshRunsOnTheTimer();
    void autoRefreshKeepsTheChosenPrescription();
    void timerFollowsChangesMadeElsewhere_data();
    void timerFollowsChangesMadeElsewhere();
    void timerWithoutChangeReadsNoRows();
    void timerKeepsTheRowsShown_data();
    void timerKeepsTheRowsShown();
    void timerTickDuringConfirmationKeepsThePrescription_data();
    void timerTickDuringConfirmationKeepsThePrescription();
    void leavingTheSecondsForAButtonKeepsThePrescription_data();
    void leavingTheSecondsForAButtonKeepsThePrescription();
    void aDatePickedReadsTheDispensedViewAgain();
    void dispensedViewOpensOnTheStatisticalDayOfNow_data();
    void dispensedViewOpensOnTheStatisticalDayOfNow();

    void dispensingMovesThePrescription();
    void dispensingADemoPrescription();
    void administeredDispensingUsesTheUsersStock();
    void dispensingRefusals_data();
    void dispensingRefusals();
    void staleAndRepairedHeaders();
    void anotherSeatDispensesFirst();

    void returnWholePrescription();
    void returnSingleLines();
    void returnsForbidden();
    void failedReturnChangesNothing();

private:
    // Builds the tab over session_, fills the department combo and shows it at a fixed size so
    // painting and focus behave as on screen.
    InpatientTab& openTab();
    template <typename T>
    T* child(const char* name)
    {
        // Widgets are found by their object names; a missing name aborts the run at once instead
        // of letting a null pointer fail later.
        T* w = tab_->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The first combo is the dispensing signature and the second the fetching one, as the EXEC
    // arguments in dispensingMovesThePrescription show; an empty first one is refused.
    void setSignatures(const QString& checker, const QString& fetcher);
    static void buttonsActingOnTheChosen();
    void chooseTheOlderOfTwo(const QString& status);
    void activate();
    void dispensedView();
    QStringList queueSerials();
    QStringList lineNames();
    // Returns the traced statements that begin with the given text, in the order they were sent
    // since trace_ was last cleared.
    QStringList statementsLike(const QString& start) const;

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<WardFixture> ward_;
    Session session_;
    std::unique_ptr<InpatientTab> tab_;
    // Filled by the connection's statementSent signal; tests clear it right before the action they
    // inspect.
    QStringList trace_;
};

void InpatientTabTest::init()
{
    // The clock is set before the tab or the database exist, so every default derived from now
    // uses the fixed value.
    Clock::setNow(kNow);
    db_ = std::make_unique<TestDatabase>();
    ward_ = std::make_unique<WardFixture>(db_->connection());
    // The single queryset row holds tongjishi and tongjifen, the cut-off the date ranges use (0
    // and 0 give midnight), and tuiyao, which must stay 0 for returns to be allowed.
    db_->connection().execute("insert into queryset (tongjishi, tongjifen, tuiyao, is_draw) values (0, 0, 0, 1)");
    ward_->patient("Z001", "赵一");
    ward_->patient("Z002", "钱二", "自费");
    session_ = Session{};
    session_.connection = &db_->connection();
    session_.CurrentUserName = "药师甲";
    trace_.clear();
    // The lambda captures this; the connection is destroyed in cleanup together with the database,
    // which ends the connection.
    connect(&db_->connection(), &Connection::statementSent, this, [this](const QString& s) { trace_ << s; });
}

void InpatientTabTest::cleanup()
{
    // The tab goes first, then the fixture, then the database, because the tab and the session
    // still refer to the connection the database owns.
    tab_.reset();
    ward_.reset();
    db_.reset();
    // Resetting the clock lets later code see real time again.
    Clock::setNow(std::nullopt);
}

InpatientTab& InpatientTabTest::openTab()
{
    tab_ = std::make_unique<InpatientTab>(session_);
    auto* departments = child<QComboBox>("ComboBoxkeshi");
    // The items are added after construction; index 0 is "all", 1 and 2 are the two departments
    // the filters test.
    departments->addItems({"全部", "内科", "外科"});
    tab_->resize(1100, 650);
    tab_->show();
    return *tab_;
}

void InpatientTabTest::setSignatures(const QString& checker, const QString& fetcher)
{
    child<QComboBox>("ComboBox1")->setCurrentText(checker);
    child<QComboBox>("ComboBox2")->setCurrentText(fetcher);
}

// Picks a range wide enough to include the headers charged in the days before now and switches to
// the dispensed view, which reads the queue with that range.
void InpatientTabTest::dispensedView()
{
    child<QDateTimeEdit>("DateTimePicker5")->setDate(QDate(2026, 3, 1));
    child<QDateTimeEdit>("DateTimePicker6")->setDate(QDate(2026, 3, 11));
    child<QRadioButton>("RadioButton2")->click();
}

// Joins the first two grid columns with a slash; a header without a number yields for example
// "S2/".
QStringList InpatientTabTest::queueSerials()
{
    auto* grid = child<DataGrid>("DBGridEh1");
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, 0) + "/" + grid->cellText(r, 1);
    return out;
}

// Column 1 of the lines grid holds the medication name.
QStringList InpatientTabTest::lineNames()
{
    auto* grid = child<DataGrid>("DBGridEh2");
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, 1);
    return out;
}

QStringList InpatientTabTest::statementsLike(const QString& start) const
{
    QStringList out;
    for (const QString& s : trace_)
        if (s.startsWith(start))
            out << s;
    return out;
}

// kind selects one of the three kind radio buttons, and sort is the index of the radio button
// inside RadioGroup1: 0 ward number, 1 charge time, 2 dispensing time.
void InpatientTabTest::queueStatement_data()
{
    QTest::addColumn<bool>("dispensed");
    QTest::addColumn<int>("kind");    // 0 西药, 1 中药, 2 both
    QTest::addColumn<QString>("department");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("lines");

    const QString head = "select a.id,a.serialnumber,a.number,a.wardnumber,b.paytype as yibao,b.name as name,a.item,"
                         "a.totalprice,a.doctor,a.operator,a.time,a.fayaotime from wardbalancedetail a,wardbeinhospital b";
    // The waiting view has no time range; it filters on the 已付 status only.
    QTest::newRow("waiting, western, all, by time")
        << false << 0 << "全部" << false << 1
        << QStringList{head, "where a.item='西药费'", "and a.status='已付'", "and a.wardnumber=b.wardnumber",
                       " order by time"};
    QTest::newRow("waiting, herbal, department, by ward number")
        << false << 1 << "外科" << false << 0
        << QStringList{head, "where a.item='草药费'", "and a.status='已付'", "and a.wardnumber=b.wardnumber",
                       "and a.section='外科'", " order by a.wardnumber"};
    // The dispensed view adds the status 已发, the swapped and cut-off-adjusted range, and, in
    // administration mode, an exists clause limited to the current user's lines.
    QTest::newRow("dispensed, both, administered, by dispensing time")
        << true << 2 << "全部" << true << 2
        << QStringList{head, "where (a.item='西药费' or a.item='草药费')", "and a.wardnumber=b.wardnumber",
                       "and a.status='已发'", "and a.time between '2026-03-01 08:00:00' and '2026-03-10 07:59:59'",
                       " and exists(select 1 from wardrecipe r where r.admin='药师甲' and r.serialnumber=a.serialnumber)",
                       " order by fayaotime"};
}

void InpatientTabTest::queueStatement()
{
    QFETCH(bool, dispensed);
    QFETCH(int, kind);
    QFETCH(QString, department);
    QFETCH(bool, admin);
    QFETCH(int, sort);
    QFETCH(QStringList, lines);

    // A cut-off hour of 8 is stored before the tab opens, so the pickers' times become 08:00:00
    // and 07:59:59.
    db_->connection().execute("update queryset set tongjishi=8, tongjifen=0");
    session_.AdminRestriction = admin;
    openTab();
    auto* sortBox = child<QGroupBox>("RadioGroup1");
    // The radio buttons are taken in the order findChildren returns them, which the sort column
    // indexes.
    sortBox->findChildren<QRadioButton*>().at(sort)->click();
    const char* kinds[] = {"RadioButton4", "RadioButton5", "RadioButton6"};
    child<QRadioButton>(kinds[kind])->click();
    auto* departments = child<QComboBox>("ComboBoxkeshi");
    departments->setCurrentText(department);
    // The start date after the end date: the refresh swaps them.
    child<QDateTimeEdit>("DateTimePicker5")->setDate(QDate(2026, 3, 10));
    child<QDateTimeEdit>("DateTimePicker6")->setDate(QDate(2026, 3, 1));
    // Cleared after the setup clicks, so only the statement caused by the view button below is
    // checked.
    trace_.clear();
    child<QRadioButton>(dispensed ? "RadioButton2" : "RadioButton1")->click();

    const QStringList queue = statementsLike(kRows);
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue.first().split('\n'), lines);
    // Waiting and dispensed views have their own grid background colours, checked on the grid's
    // setting here and on the painted pixels in queueShowsTheViewsColour.
    QCOMPARE(child<DataGrid>("DBGridEh1")->backgroundColor(),
             dispensed ? QColor(141, 189, 241) : QColor(154, 228, 204));
    // After the swap the start picker holds the earlier day at the cut-off and the end picker the
    // later day one second before it.
    QCOMPARE(child<QDateTimeEdit>("DateTimePicker5")->dateTime(), QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    QCOMPARE(child<QDateTimeEdit>("DateTimePicker6")->date(), QDate(2026, 3, 10));
    QCOMPARE(child<QDateTimeEdit>("DateTimePicker6")->time().toString("HH:mm:ss"), QString("07:59:59"));
}

void InpatientTabTest::rangeKeepsItsDatesAcrossRefreshes()
{
    // Cut-off at midnight: the second picker holds the last moment of the
    // date it shows, and that date is the period's last day.
    openTab();
    child<QDateTimeEdit>("DateTimePicker5")->setDate(QDate(2026, 3, 9));
    child<QDateTimeEdit>("DateTimePicker6")->setDate(QDate(2026, 3, 10));
    trace_.clear();
    // One read from the view button and two from the refresh button, three statements in all, each
    // with the same range.
    child<QRadioButton>("RadioButton2")->click();
    child<QPushButton>("BitBtn1")->click();
    child<QPushButton>("BitBtn1")->click();
    const QStringList queue = statementsLike(kRows);
    QCOMPARE(queue.size(), 3);
    for (const QString& statement : queue)
        QVERIFY2(statement.contains("and a.time between '2026-03-09' and '2026-03-10 23:59:59'\n"), qPrintable(statement));
    QCOMPARE(child<QDateTimeEdit>("DateTimePicker6")->dateTime().toString("yyyy-MM-dd HH:mm:ss"),
             QString("2026-03-10 23:59:59"));

    // A date the user picks counts again.
    child<QDateTimeEdit>("DateTimePicker6")->setDate(QDate(2026, 3, 12));
    child<QPushButton>("BitBtn1")->click();
    // The last traced statement uses the newly picked end day with the same 23:59:59 end time.
    QVERIFY(statementsLike(kRows).last().contains("and a.time between '2026-03-09' and '2026-03-12 23:59:59'"));
}

void InpatientTabTest::queueShowsTheViewsColour()
{
    // What the rows' area really paints, not only the colour the grid was told.
    openTab();
    // No headers are inserted, so the centre of the viewport shows the background and not a row.
    QWidget* rows = child<DataGrid>("DBGridEh1")->view()->viewport();
    const auto painted = [rows] { return rows->grab().toImage().pixelColor(rows->rect().center()); };
    QCOMPARE(painted(), QColor(154, 228, 204));
    child<QRadioButton>("RadioButton2")->click();
    QCOMPARE(painted(), QColor(141, 189, 241));
    child<QRadioButton>("RadioButton1")->click();
    QCOMPARE(painted(), QColor(154, 228, 204));
}

void InpatientTabTest::queueFollowsViewAndFilters()
{
    WardFixture& w = *ward_;
    // S1 has two waiting lines and one dispensed; S2 is in the other department with a line owned
    // by another user; S3 is herbal with no lines; S4 and S5 are dispensed, S5 charged before the
    // dispensed range; S6 has status 已退 and shows in neither view.
    w.header("S1", "1", "西药费", "已付", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S1", 1, 2, "维C", 1, "片");
    w.line("S1", 1, 1, "阿莫西林", 1, "片");
    w.line("S1", 1, 3, "布洛芬", 1, "片", 1, "已发");
    w.header("S2", "1", "西药费", "已付", "外科", "Z002", "2026-03-09 10:00:00");
    w.line("S2", 1, 1, "头孢", 1, "片", 1, "已付", "西药费", "外科", "药师乙");
    w.header("S3", "1", "草药费", "已付", "内科", "Z001", "2026-03-09 11:00:00");
    w.header("S4", "1", "西药费", "已发", "内科", "Z001", "2026-03-05 09:00:00");
    w.line("S4", 1, 1, "布洛芬", 1, "片", 1, "已发");
    w.header("S5", "1", "西药费", "已发", "内科", "Z001", "2026-02-01 09:00:00");
    w.header("S6", "1", "西药费", "已退", "内科", "Z001", "2026-03-09 09:30:00");

    openTab();
    // Waiting view: the newest row is current and its waiting lines show, in order.
    QCOMPARE(queueSerials(), (QStringList{"S1/1", "S2/1"}));
    // recNo counts from zero, so row 1 is S2, the later of the two, and its line is shown.
    QCOMPARE(child<DataGrid>("DBGridEh1")->dataset()->recNo(), 1);
    QCOMPARE(lineNames(), QStringList{"头孢"});
    child<DataGrid>("DBGridEh1")->dataset()->first();
    // S1's lines come in the order of their line index, not of insertion, and its dispensed line
    // is left out.
    QCOMPARE(lineNames(), (QStringList{"阿莫西林", "维C"}));
    // In the waiting view the dispense button works and the whole-return button does not; the
    // dispensed view swaps them.
    QVERIFY(child<QPushButton>("BitBtn2")->isEnabled());
    QVERIFY(!child<QPushButton>("BitBtn3")->isEnabled());

    auto* departments = child<QComboBox>("ComboBoxkeshi");
    departments->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's pick
    // would.
    emit departments->activated(1);
    QCOMPARE(queueSerials(), QStringList{"S1/1"});

    child<QRadioButton>("RadioButton6")->click();
    // Both kinds bring in the herbal S3, which becomes current.
    QCOMPARE(queueSerials(), (QStringList{"S1/1", "S3/1"}));
    QVERIFY(lineNames().isEmpty()); // a header without lines in this state

    // Dispensed view: only dispensed headers charged within the period, and their dispensed lines.
    child<QRadioButton>("RadioButton4")->click();
    dispensedView();
    QCOMPARE(queueSerials(), QStringList{"S4/1"});
    QCOMPARE(lineNames(), QStringList{"布洛芬"});
    QVERIFY(!child<QPushButton>("BitBtn2")->isEnabled());
    QVERIFY(child<QPushButton>("BitBtn3")->isEnabled());
    QVERIFY(child<QDateTimeEdit>("DateTimePicker5")->isEnabled());

    // Administration mode: only prescriptions with a line of the user's.
    session_.AdminRestriction = true;
    // The session is changed after the tab opened; the next refresh already applies the
    // restriction, leaving only S2, whose line belongs to this user.
    session_.CurrentUserName = "药师乙";
    departments->setCurrentIndex(0);
    child<QRadioButton>("RadioButton1")->click();
    QCOMPARE(queueSerials(), QStringList{"S2/1"});
}

void InpatientTabTest::autoRefreshRunsOnTheTimer()
{
    openTab();
    auto* timer = child<QTimer>("Timer1");
    child<QLineEdit>("LabeledEdit1")->setText("1秒");
    // The refresh button applies the seconds; the leading digits are read, so "1秒" gives 1000 ms.
    child<QPushButton>("BitBtn1")->click();
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isActive()); // manual refresh chosen

    child<QRadioButton>("RadioButton7")->click();
    QVERIFY(timer->isActive());
    trace_.clear();
    // A real tick is awaited for up to three seconds and must send the figures query.
    QTRY_VERIFY_WITH_TIMEOUT(!statementsLike(kProbe).isEmpty(), 3000);

    child<QRadioButton>("RadioButton8")->click();
    QVERIFY(!timer->isActive());
    child<QLineEdit>("LabeledEdit1")->setText("x");
    child<QPushButton>("BitBtn1")->click();
    // Text without a number gives an interval of 0.
    QCOMPARE(timer->interval(), 0);
}

void InpatientTabTest::autoRefreshKeepsTheChosenPrescription()
{
    WardFixture& w = *ward_;
    w.header("S1", "1", "西药费", "已付", "内科", "Z001", "2026-03-10 08:00:00");
    w.header("S2", "1", "西药费", "已付", "内科", "Z001", "2026-03-10 09:00:00");
    openTab();
    // Sixty seconds keeps the real timer from firing during the test; ticks are triggered by
    // invoking timeout directly.
    child<QLineEdit>("LabeledEdit1")->setText("60");
    child<QRadioButton>("RadioButton7")->click();
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    queue->first();
    QCOMPARE(queue->text("serialnumber"), QString("S1"));

    w.header("S3", "1", "西药费", "已付", "内科", "Z001", "2026-03-10 10:00:00");
    QMetaObject::invokeMethod(child<QTimer>("Timer1"), "timeout");
    // The new header joins at the end while S1, chosen before, stays current.
    QCOMPARE(queueSerials(), (QStringList{"S1/1", "S2/1", "S3/1"}));
    QCOMPARE(queue->text("serialnumber"), QString("S1"));

    // A manual refresh goes to the newest, as before.
    child<QPushButton>("BitBtn1")->click();
    QCOMPARE(queue->text("serialnumber"), QString("S3"));
}

// What other seats and the charging side do between two ticks, with the
// queue the tick shows and the prescription current after it: S1 to S3
// wait (S0 was dispensed earlier), S2 is chosen. In administration mode the
// user's lines are on S0 to S3 and S4 but not on S5.
void InpatientTabTest::timerFollowsChangesMadeElsewhere_data()
{
    // admin, the changes applied between two ticks, the serials listed after the tick, and the
    // serial current after it.
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("current");

    // A "new" change inserts a waiting prescription at the given charge time; S5's time sorts it
    // above S1.
    const QString newS4 = "new S4 2026-03-10 11:00:00", newS5 = "new S5 2026-03-10 07:00:00";
    for (const bool admin : {false, true}) {
        const QByteArray mode = admin ? ", administration mode" : "";
        QTest::newRow("charged: newest below" + mode) << admin << QStringList{newS4}
                                                     << QStringList{"S1", "S2", "S3", "S4"} << "S2";
        QTest::newRow("returned: oldest above" + mode) << admin << QStringList{"S0 已付"}
                                                      << QStringList{"S0", "S1", "S2", "S3"} << "S2";
        QTest::newRow("dispensed elsewhere" + mode) << admin << QStringList{"S1 已发"} << QStringList{"S2", "S3"}
                                                   << "S2";
        QTest::newRow("one dispensed, one returned" + mode) << admin << QStringList{"S1 已发", "S0 已付"}
                                                           << QStringList{"S0", "S2", "S3"} << "S2";
        // Once the chosen S2 leaves, the expected current row is S4, the one that joined.
        QTest::newRow("the chosen one dispensed elsewhere" + mode)
            << admin << QStringList{"S2 已发", newS4} << QStringList{"S1", "S3", "S4"} << "S4";
    }
    // S5's line belongs to another user, so administration mode never lists it.
    QTest::newRow("charged above, not the user's") << true << QStringList{newS5} << QStringList{"S1", "S2", "S3"}
                                                   << "S2";
    QTest::newRow("charged above") << false << QStringList{newS5} << QStringList{"S5", "S1", "S2", "S3"} << "S2";
}

// A tick brings the rows that joined and drops the rows that left, without
// reading the queue again; the chosen prescription stays current and is the
// one dispensed.
void InpatientTabTest::timerFollowsChangesMadeElsewhere()
{
    QFETCH(bool, admin);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, listed);
    QFETCH(QString, current);
    WardFixture& w = *ward_;
    // Each prescription is one header and one line in the same status; only S5's line belongs to
    // another user.
    const auto prescription = [&](const QString& serial, const QString& status, const QString& time) {
        w.header(serial, "1", "西药费", status, "内科", "Z001", time);
        w.line(serial, 1, 1, "阿莫西林", 1, "片", 1, status, "西药费", "内科", serial == "S5" ? "药师乙" : "药师甲");
    };
    prescription("S0", "已发", "2026-03-10 07:30:00");
    prescription("S1", "已付", "2026-03-10 08:00:00");
    prescription("S2", "已付", "2026-03-10 09:00:00");
    prescription("S3", "已付", "2026-03-10 10:00:00");
    session_.AdminRestriction = admin;
    openTab();
    child<QLineEdit>("LabeledEdit1")->setText("60");
    child<QRadioButton>("RadioButton7")->click();
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    QVERIFY(queue->locate({{"serialnumber", "S2"}}));

    for (const QString& change : changes) {
        const QStringList words = change.split(' ');
        if (words[0] == "new")
            prescription(words[1], "已付", words[2] + ' ' + words[3]);
        else // as the procedures leave it: a dispensing stamps its time
            db_->connection().execute(
                QString("update wardbalancedetail set status='%1', fayaotime=%2 where serialnumber='%3'")
                    .arg(words[1], words[1] == "已发" ? "'2026-03-10 10:20:00'" : "fayaotime", words[0]));
    }
    // A reset would mean the dataset was rebuilt from a full read; the tick must patch rows in
    // place instead.
    QSignalSpy reread(queue, &Dataset::reset);
    trace_.clear();
    QMetaObject::invokeMethod(child<QTimer>("Timer1"), "timeout");

    QStringList serials;
    for (const QString& row : queueSerials())
        serials << row.section('/', 0, 0);
    QCOMPARE(serials, listed);
    QCOMPARE(queue->text("serialnumber"), current);
    // The grid's current row must follow the dataset's, or the buttons would act on a different
    // prescription than the one highlighted.
    QCOMPARE(child<DataGrid>("DBGridEh1")->view()->currentIndex().row(), queue->recNo());
    QCOMPARE(reread.count(), 0);
    for (const QString& rows : statementsLike(kRows))
        QVERIFY2(rows.contains("\nand a.id in("), qPrintable(rows)); // only the rows that joined
    QCOMPARE(lineNames(), QStringList{"阿莫西林"});

    // 100 small units with 10 sold cover the one tablet; in administration mode the stock row must
    // belong to the user.
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10, admin ? "药师甲" : QString());
    setSignatures("药师甲", "护士乙");
    // The recorder keeps the confirmation from blocking; the status check below shows the dispense
    // went ahead.
    MessageRecorder yes;
    child<QPushButton>("BitBtn2")->click();
    QCOMPARE(w.value(QString("select status from wardbalancedetail where serialnumber='%1'").arg(current)), "已发");
    // One taizhang row, one for the single line dispensed.
    QCOMPARE(w.integer("select count(*) from taizhang"), 1);
}

// A tick that finds the queue as it was asks one row of figures and reads
// neither the rows nor the lines.
void InpatientTabTest::timerWithoutChangeReadsNoRows()
{
    WardFixture& w = *ward_;
    w.header("S1", "1", "西药费", "已付", "内科", "Z001", "2026-03-10 08:00:00");
    w.header("S2", "1", "西药费", "已付", "内科", "Z001", "2026-03-10 09:00:00");
    w.line("S1", 1, 1, "阿莫西林", 1, "片");
    openTab();
    child<QLineEdit>("LabeledEdit1")->setText("60");
    child<QRadioButton>("RadioButton7")->click();
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    queue->first();
    QSignalSpy reread(queue, &Dataset::reset);
    trace_.clear();

    QMetaObject::invokeMethod(child<QTimer>("Timer1"), "timeout");

    // Exactly one figures query, and neither a rows statement nor a lines read.
    QCOMPARE(statementsLike(kProbe).size(), 1);
    QCOMPARE(statementsLike("select a.").size(), 0);
    QCOMPARE(statementsLike("select * from wardrecipe").size(), 0);
    QCOMPARE(reread.count(), 0);
    QCOMPARE(queue->text("serialnumber"), QString("S1"));
    QCOMPARE(lineNames(), QStringList{"阿莫西林"});
}

// Forty prescriptions, the grid scrolled to show the twentieth at its top
// (S20): rows joining or leaving above leave the rows shown where they are.
void InpatientTabTest::timerKeepsTheRowsShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("top");

    // S00 to S04 join above the shown rows, and the top row stays S20.
    QTest::newRow("returned above") << "update wardbalancedetail set status='已付' where serialnumber<'S05'" << "S20";
    QTest::newRow("dispensed above") << "update wardbalancedetail set status='已发' where serialnumber<'S15'" << "S20";
    // When the top row itself leaves, the next remaining row, S22, takes its place.
    QTest::newRow("the top one and the next dispensed")
        << "update wardbalancedetail set status='已发' where serialnumber in ('S20','S21')" << "S22";
    QTest::newRow("charged below") << "update wardbalancedetail set status='已付' where serialnumber>'S45'" << "S20";
}

void InpatientTabTest::timerKeepsTheRowsShown()
{
    QFETCH(QString, change);
    QFETCH(QString, top);
    WardFixture& w = *ward_;
    for (int i = 0; i < 50; ++i)
        w.header(QString("S%1").arg(i, 2, 10, QLatin1Char('0')), "1", "西药费", i < 5 || i > 45 ? "已发" : "已付", "内科",
                 "Z001", QDateTime(QDate(2026, 3, 10), QTime(8, i)).toString("yyyy-MM-dd HH:mm:ss"));
    openTab();
    child<QLineEdit>("LabeledEdit1")->setText("60");
    child<QRadioButton>("RadioButton7")->click();
    QTableView* view = child<DataGrid>("DBGridEh1")->view();
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    // S30 is current and untouched by every change, so it must stay current.
    QVERIFY(queue->locate({{"serialnumber", "S30"}}));
    // The scroll bar counts rows, so 15 means the sixteenth waiting row, S20.
    view->verticalScrollBar()->setValue(15);
    const auto topRow = [&] { return queue->valueAt(view->rowAt(0), "serialnumber").toString(); };
    QCOMPARE(topRow(), QString("S20"));

    db_->connection().execute(change);
    QMetaObject::invokeMethod(child<QTimer>("Timer1"), "timeout");

    QCOMPARE(topRow(), top);
    QCOMPARE(queue->text("serialnumber"), QString("S30"));
}

// The buttons that act on the chosen prescription, with the status both
// prescriptions have before and the one the chosen one has after.
void InpatientTabTest::buttonsActingOnTheChosen()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("changed");
    // BitBtn2 dispenses, BitBtn3 returns the whole prescription and BitBtn28 returns the current
    // line.
    QTest::newRow("dispense") << "BitBtn2" << "已付" << "已发";
    QTest::newRow("return whole prescription") << "BitBtn3" << "已发" << "已付";
    QTest::newRow("return one line") << "BitBtn28" << "已发" << "已付";
}

// Two prescriptions of 1 and 5 片 in `status`, in their view, the older (S1)
// chosen and both signatures given.
void InpatientTabTest::chooseTheOlderOfTwo(const QString& status)
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.header("S1", "1", "西药费", status, "内科", "Z001", "2026-03-09 08:00:00");
    w.line("S1", 1, 1, "阿莫西林", 1, "片", 1, status);
    w.header("S2", "1", "西药费", status, "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S2", 1, 1, "阿莫西林", 5, "片", 1, status);
    openTab();
    if (status == "已发")
        dispensedView();
    setSignatures("药师甲", "护士乙");
    child<DataGrid>("DBGridEh1")->dataset()->first();
    QCOMPARE(child<DataGrid>("DBGridEh1")->dataset()->text("serialnumber"), QString("S1"));
}

// The tab as the active window, so that focus moves as it does for the
// pharmacist.
void InpatientTabTest::activate()
{
    tab_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab_.get()));
}

// The refresh timer ticks while the pharmacist is asked to confirm; the
// prescription chosen before the question is the one acted on.
void InpatientTabTest::timerTickDuringConfirmationKeepsThePrescription_data()
{
    buttonsActingOnTheChosen();
}

// Each question shown fires a timer tick before answering Yes, so a refresh runs between the
// question and the action.
void InpatientTabTest::timerTickDuringConfirmationKeepsThePrescription()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QString, changed);
    chooseTheOlderOfTwo(status);
    child<QLineEdit>("LabeledEdit1")->setText("60");
    child<QRadioButton>("RadioButton7")->click();
    QCOMPARE(child<DataGrid>("DBGridEh1")->dataset()->text("serialnumber"), QString("S1"));
    auto* timer = child<QTimer>("Timer1");
    Messages::setResponder([&](const Messages::Message&) {
        QMetaObject::invokeMethod(timer, "timeout");
        return int(Messages::Yes);
    });

    child<QPushButton>(qPrintable(button))->click();
    // The responder is removed so later tests are not answered by this lambda.
    Messages::setResponder({});

    WardFixture& w = *ward_;
    QCOMPARE(w.value("select status from wardrecipe where serialnumber='S1'"), changed);
    QCOMPARE(w.value("select status from wardrecipe where serialnumber='S2'"), status);
    // 11 after dispensing S1's one tablet, 9 after returning it; S2 acted on instead would give 15
    // or 5.
    QCOMPARE(w.saleamount("阿莫西林"), status == "已付" ? 11 : 9);
}

// New seconds typed and the seconds edit left by pressing a button: the
// refresh that applies them keeps the prescription chosen before, and the
// button acts on it.
void InpatientTabTest::leavingTheSecondsForAButtonKeepsThePrescription_data()
{
    buttonsActingOnTheChosen();
}

void InpatientTabTest::leavingTheSecondsForAButtonKeepsThePrescription()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QString, changed);
    chooseTheOlderOfTwo(status);
    activate();
    auto* seconds = child<QLineEdit>("LabeledEdit1");
    // The typed text replaces the selection, so the edit holds 30.
    seconds->setFocus();
    seconds->selectAll();
    QTest::keyClicks(seconds, "30");
    MessageRecorder yes;
    trace_.clear();

    // A real mouse click moves focus out of the edit, which applies the new seconds and refreshes
    // before the button's own action runs.
    QTest::mouseClick(child<QPushButton>(qPrintable(button)), Qt::LeftButton);

    QCOMPARE(child<QTimer>("Timer1")->interval(), 30000);
    // The figures query sent during the click shows the refresh happened.
    QVERIFY(!statementsLike(kProbe).isEmpty()); // looked at again before the button acted
    WardFixture& w = *ward_;
    QCOMPARE(w.value("select status from wardrecipe where serialnumber='S1'"), changed);
    QCOMPARE(w.value("select status from wardrecipe where serialnumber='S2'"), status);
    QCOMPARE(w.saleamount("阿莫西林"), status == "已付" ? 11 : 9);
}

// A date the pharmacist changes and leaves reads the dispensed view again;
// going through a picker without a change reads nothing.
void InpatientTabTest::aDatePickedReadsTheDispensedViewAgain()
{
    db_->connection().execute("update queryset set tongjishi=8, tongjifen=0");
    openTab();
    activate();
    child<QRadioButton>("RadioButton2")->click();
    auto* from = child<QDateTimeEdit>("DateTimePicker5");
    auto* to = child<QDateTimeEdit>("DateTimePicker6");
    trace_.clear();

    from->setFocus();
    // Focus passes through both pickers without a change, and leaving them must read nothing.
    to->setFocus();
    child<QPushButton>("BitBtn1")->setFocus();
    QVERIFY(statementsLike(kRows).isEmpty());

    // The start moved a day past the end date: the two dates in order.
    from->setFocus();
    from->setCurrentSection(QDateTimeEdit::DaySection);
    // Up in the day section moves the start date by one day.
    QTest::keyClick(from, Qt::Key_Up);
    // Leaving the picker is what applies the change and reads the queue once.
    child<QPushButton>("BitBtn1")->setFocus();
    const QStringList queue = statementsLike(kRows);
    QCOMPARE(queue.size(), 1);
    QVERIFY2(queue.first().contains("and a.time between '2026-03-10 08:00:00' and '2026-03-11 07:59:59'\n"),
             qPrintable(queue.first()));
    // Both pickers keep the cut-off: 08:00 on the start day, and the end day one day later.
    QCOMPARE(from->dateTime(), QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    QCOMPARE(to->date(), QDate(2026, 3, 11));
}

void InpatientTabTest::dispensedViewOpensOnTheStatisticalDayOfNow_data()
{
    QTest::addColumn<int>("cutoff");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("listed");

    // Dispensed prescriptions charged on the 9th at 20:00, and on the 10th at
    // 07:30 and 09:00.
    const QDate d10(2026, 3, 10);
    // At 10:30 with an 08:00 cut-off the statistical day started at 08:00 today, so only S3 at
    // 09:00 falls in it.
    QTest::newRow("after the cut-off") << 8 << QDateTime(d10, QTime(10, 30))
                                       << "between '2026-03-10 08:00:00' and '2026-03-11 07:59:59'"
                                       << QStringList{"S3/1"};
    // At 07:45 the day began at 08:00 yesterday, covering yesterday's 20:00 S1 and today's 07:30
    // S2.
    QTest::newRow("before the cut-off") << 8 << QDateTime(d10, QTime(7, 45))
                                        << "between '2026-03-09 08:00:00' and '2026-03-10 07:59:59'"
                                        << QStringList{"S1/1", "S2/1"};
    // With a midnight cut-off the range is the calendar day, which holds S2 and S3.
    QTest::newRow("cut-off at midnight") << 0 << QDateTime(d10, QTime(10, 30))
                                         << "between '2026-03-10' and '2026-03-10 23:59:59'"
                                         << QStringList{"S2/1", "S3/1"};
}

// The pickers start on the statistical day that holds now, so that what was
// dispensed today is listed and can be returned.
void InpatientTabTest::dispensedViewOpensOnTheStatisticalDayOfNow()
{
    QFETCH(int, cutoff);
    QFETCH(QDateTime, now);
    QFETCH(QString, range);
    QFETCH(QStringList, listed);
    db_->connection().execute(QString("update queryset set tongjishi=%1, tongjifen=0").arg(cutoff));
    WardFixture& w = *ward_;
    w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 20:00:00");
    w.header("S2", "1", "西药费", "已发", "内科", "Z001", "2026-03-10 07:30:00");
    w.header("S3", "1", "西药费", "已发", "内科", "Z001", "2026-03-10 09:00:00");
    // The clock is moved to the case's now before the tab exists.
    Clock::setNow(now);
    tab_ = std::make_unique<InpatientTab>(session_);
    // The pickers are set from now explicitly; the view click below reads with those defaults.
    tab_->applyDateDefaults(now);
    tab_->show();
    trace_.clear();
    child<QRadioButton>("RadioButton2")->click();

    const QStringList queue = statementsLike(kRows);
    QCOMPARE(queue.size(), 1);
    QVERIFY2(queue.first().contains("and a.time " + range + "\n"), qPrintable(queue.first()));
    QCOMPARE(queueSerials(), listed);
}

void InpatientTabTest::dispensingMovesThePrescription()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "维C", "片", "瓶", 20, 50, 0);
    // The header's id is kept because the EXEC call must carry it.
    const int id = w.header("S1", "1", "西药费", "已付");
    // Two boxes of 10 are 20 small units, so saleamount goes from 10 to 30.
    w.line("S1", 1, 1, "阿莫西林", 2, "盒", 1);
    // Three tablets over two doses are 6, so saleamount goes from 0 to 6.
    w.line("S1", 1, 2, "维C", 3, "片", 2);
    openTab();
    setSignatures("药师甲", "护士乙");
    MessageRecorder messages;
    trace_.clear();
    child<QPushButton>("BitBtn2")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"});
    QCOMPARE(statementsLike("EXEC "),
             QStringList{QString("EXEC ZHYFAYAO @Flag=1, @SerialNumber='S1', @Number=1, @ID=%1, "
                                 "@FayaoName='药师甲', @QuyaoName='护士乙'").arg(id)});
    QVERIFY(child<QPushButton>("BitBtn2")->isEnabled());
    // The prescription has left the waiting view, and the button is usable again.
    QVERIFY(queueSerials().isEmpty());
    QCOMPARE(w.saleamount("阿莫西林"), 30);
    QCOMPARE(w.saleamount("维C"), 6);
    // Two taizhang rows, one per dispensed line.
    QCOMPARE(w.integer("select count(*) from taizhang"), 2);

    dispensedView();
    QCOMPARE(queueSerials(), QStringList{"S1/1"});
    QCOMPARE(lineNames(), (QStringList{"阿莫西林", "维C"}));
}

void InpatientTabTest::dispensingADemoPrescription()
{
    // The per-test database is dropped and rebuilt as TestDatabase(true); the test needs only that
    // its queue is not empty.
    cleanup();
    Clock::setNow(kNow);
    db_ = std::make_unique<TestDatabase>(true);
    ward_ = std::make_unique<WardFixture>(db_->connection());
    session_.connection = &db_->connection();
    openTab();
    setSignatures("药师甲", "护士乙");
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    auto* lines = child<DataGrid>("DBGridEh2")->dataset();
    QVERIFY(!queue->isEmpty());

    // The newest prescription whose stock covers it, and what each drug's
    // saleamount should become: the lines' small units times their doses.
    QString table;
    QMap<QString, qlonglong> expected;
    // Walks from the last row back and stops at the first prescription whose lines are all
    // covered, which leaves it current for the dispense.
    for (int row = queue->recordCount() - 1; row >= 0 && expected.isEmpty(); --row) {
        queue->setRecNo(row);
        table = queue->text("item") == "草药费" ? "zhongyaofang" : "xiyaofang";
        QMap<QString, qlonglong> sale;
        // A prescription without lines never counts as covered.
        bool covered = !lines->isEmpty();
        for (int r = 0; r < lines->recordCount() && covered; ++r) {
            const QString drug = lines->valueAt(r, "medication").toString();
            const ResultSet stock = db_->connection().query(
                QString("select smallunit, bigunit, standard, saleamount, smallamount from %1 where medication='%2'")
                    .arg(table, drug));
            if (stock.rows.isEmpty())
                break;
            const auto& s = stock.rows.first();
            // The first line of a drug starts from its current saleamount; later lines of the same
            // drug add to it.
            if (!sale.contains(drug))
                sale[drug] = s[3].toLongLong();
            const QString unit = lines->valueAt(r, "unit").toString();
            // A line in the small unit counts 1 per unit and one in the big unit counts standard,
            // and any other unit counts 0.
            const double perUnit = unit == s[0].toString() ? 1 : unit == s[1].toString() ? s[2].toDouble() : 0;
            // For example 2 boxes of 10 over one dose add 20 to saleamount.
            sale[drug] += std::llround(lines->valueAt(r, "amount").toDouble()
                                       * lines->valueAt(r, "multiple").toDouble() * perUnit);
            // Covered while the new saleamount stays within smallamount.
            covered = sale[drug] <= s[4].toLongLong();
        }
        if (covered)
            expected = sale;
    }
    QVERIFY(!expected.isEmpty());
    const QString serial = queue->text("serialnumber");
    const int ledger = ward_->integer("select count(*) from taizhang");
    const int lineCount = lines->recordCount();
    MessageRecorder messages;
    child<QPushButton>("BitBtn2")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"});
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(ward_->saleamount(it.key(), table), int(it.value()));
    // One taizhang row per line of the chosen prescription.
    QCOMPARE(ward_->integer("select count(*) from taizhang") - ledger, lineCount);
    QVERIFY(!queueSerials().contains(serial + "/1"));
    dispensedView();
    QVERIFY(queueSerials().contains(serial + "/1"));
}

void InpatientTabTest::administeredDispensingUsesTheUsersStock()
{
    WardFixture& w = *ward_;
    // Two rows of the same drug with different admins; only the current user's row may change.
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0, "药师乙");
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0, "药师甲");
    w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, "阿莫西林", 30, "片", 1, "已付", "西药费", "内科", "药师甲");
    session_.AdminRestriction = true;
    openTab();
    setSignatures("药师甲", "护士乙");
    MessageRecorder messages;
    trace_.clear();
    child<QPushButton>("BitBtn2")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"});
    // The stock lookup is limited to the user's rows, as stockLookupSql builds it.
    QVERIFY(trace_.contains("select * from xiyaofang where medication='阿莫西林'\nand admin='药师甲'"));
    QCOMPARE(trace_.filter("SELECT name FROM sysobjects"),
             QStringList{"SELECT name FROM sysobjects WHERE  name = 'ZHYFAYAOFG' AND type = 'P'"});
    QCOMPARE(statementsLike("EXEC ").size(), 1);
    QVERIFY(statementsLike("EXEC ").first().startsWith("EXEC ZHYFAYAOFG @Flag=1"));
    // Read in insertion order: the other user's row stays at 0 and this user's row takes the 30
    // tablets.
    QCOMPARE(w.value("select group_concat(admin || saleamount, ',') from (select * from xiyaofang order by rowid)"),
             QString("药师乙0,药师甲30"));
}

void InpatientTabTest::dispensingRefusals_data()
{
    QTest::addColumn<QString>("checker");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("drug");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("doses");
    QTest::addColumn<QString>("drug2"); // second line, empty for none
    QTest::addColumn<QStringList>("messages");

    const QString sure = "确定要发药吗？";
    // Without a dispensing signature the confirmation is never shown.
    QTest::newRow("no signature") << "" << int(Messages::Yes) << "阿莫西林" << 1.0 << "片" << 1 << "" << QStringList{"请签字！"};
    QTest::newRow("answered no") << "药师甲" << int(Messages::No) << "阿莫西林" << 1.0 << "片" << 1 << "" << QStringList{sure};
    QTest::newRow("10 against 4 small units")
        << "药师甲" << int(Messages::Yes) << "少量" << 10.0 << "片" << 1 << ""
        << QStringList{sure, "当前药品：少量”10.00片,库存量：4.00片,不足支付，请先入库再发药！"};
    // 20 - 5 = 15 small units are 1.50 boxes, too few for 2.
    QTest::newRow("2 boxes against 15 small units")
        << "药师甲" << int(Messages::Yes) << "头孢" << 2.0 << "盒" << 1 << ""
        << QStringList{sure, "当前药品：头孢”2.00盒,库存量：1.50盒,不足支付，请先入库再发药！"};
    // The second line adds 4 tablets of the same drug: 3 + 4 = 7 against 5.
    QTest::newRow("3 and 4 against 5")
        << "药师甲" << int(Messages::Yes) << "维C" << 3.0 << "片" << 1 << "维C"
        << QStringList{sure, "同处方中重名药品累计数量大于库存量，当前处方不能发药!"};
    QTest::newRow("big unit without standard")
        << "药师甲" << int(Messages::Yes) << "无规格" << 1.0 << "盒" << 1 << ""
        << QStringList{sure, "当前药品：无规格”1.00盒,库存量：0.00盒,不足支付，请先入库再发药！"};
    // The procedure moves 4 片 three times: the check counts the same.
    QTest::newRow("4 x 3 doses against 5")
        << "药师甲" << int(Messages::Yes) << "维C" << 4.0 << "片" << 3 << ""
        << QStringList{sure, "当前药品：维C”12.00片,库存量：5.00片,不足支付，请先入库再发药！"};
    // A missing drug ends the check before the second line is looked at.
    QTest::newRow("drug missing from stock")
        << "药师甲" << int(Messages::Yes) << "不存在" << 1.0 << "片" << 1 << "维C"
        << QStringList{sure, "当前处方中“不存在的药品在数据库中已经不存在！\r\n当前处方无法执行发药操作。\r\n"
                             "请从库房中将此药品出库调拨至药房，然后再进行发药操作。"};
}

void InpatientTabTest::dispensingRefusals()
{
    QFETCH(QString, checker);
    QFETCH(int, answer);
    QFETCH(QString, drug);
    QFETCH(double, amount);
    QFETCH(QString, unit);
    QFETCH(int, doses);
    QFETCH(QString, drug2);
    QFETCH(QStringList, messages);

    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0);
    w.stock("xiyaofang", "少量", "片", "盒", 10, 4, 0);
    w.stock("xiyaofang", "头孢", "片", "盒", 10, 20, 5);
    w.stock("xiyaofang", "维C", "片", "瓶", 10, 5, 0);
    w.stock("xiyaofang", "无规格", "支", "盒", 0, 100, 0);
    w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, drug, amount, unit, doses);
    if (!drug2.isEmpty())
        w.line("S1", 1, 2, drug2, 4, "片");
    openTab();
    setSignatures(checker, "护士乙");
    // The snapshot taken before the click must match afterwards, so a refusal writes nothing.
    const QStringList before = w.snapshot();
    MessageRecorder recorder;
    recorder.answer(answer);
    trace_.clear();
    child<QPushButton>("BitBtn2")->click();

    QCOMPARE(recorder.texts(), messages);
    // No procedure call is sent for any refusal.
    QVERIFY(statementsLike("EXEC").isEmpty());
    QCOMPARE(w.snapshot(), before);
    QCOMPARE(queueSerials(), QStringList{"S1/1"});
}

void InpatientTabTest::staleAndRepairedHeaders()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0);
    const int s1 = w.header("S1", "1", "西药费", "已付", "内科", "Z001", "2026-03-09 08:00:00");
    w.line("S1", 1, 1, "阿莫西林", 1, "片");
    const int s3 = w.header("S3", "1", "西药费", "已付", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S3", 1, 1, "阿莫西林", 3, "片", 1, "已发");
    // A null number, shown as "S2/"; S2 is the newest and so current when the tab opens.
    const int s2 = w.header("S2", QString(), "西药费", "已付", "内科", "Z001", "2026-03-09 10:00:00");
    w.line("S2", 1, 1, "阿莫西林", 2, "片");
    openTab();
    setSignatures("药师甲", "护士乙");
    const QString stale = "该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。";
    auto* queue = child<DataGrid>("DBGridEh1")->dataset();
    // S3's header waits although its only line is already dispensed.
    QCOMPARE(queueSerials(), (QStringList{"S1/1", "S3/1", "S2/"}));

    // A header without number is repaired but not found under its old number;
    // after the refresh it carries number 1 and is dispensed.
    MessageRecorder messages;
    child<QPushButton>("BitBtn2")->click();
    // The missing number is repaired but the header is not found under its old number, so the
    // stale notice is shown and the queue refreshed.
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", stale}));
    QCOMPARE(queueSerials(), (QStringList{"S1/1", "S3/1", "S2/1"}));
    messages.clear();
    child<QPushButton>("BitBtn2")->click();
    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"});
    QCOMPARE(w.value(QString("select status from wardbalancedetail where id=%1").arg(s2)), QString("已发"));
    // S2's two tablets moved the stock from 0 to 2.
    QCOMPARE(w.saleamount("阿莫西林"), 2);

    // Lines all dispensed elsewhere: the header follows them.
    messages.clear();
    child<QPushButton>("BitBtn2")->click();
    // S3 is now current; with no waiting line the tab sets its header to 已发 and refuses.
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", "处方明细中无药品！不能发药。"}));
    QCOMPARE(w.value(QString("select status from wardbalancedetail where id=%1").arg(s3)), QString("已发"));
    QCOMPARE(queueSerials(), QStringList{"S1/1"});

    // Dispensed by another workstation after the queue was built.
    db_->connection().execute(QString("update wardbalancedetail set status='已发' where id=%1").arg(s1));
    queue->first();
    messages.clear();
    trace_.clear();
    child<QPushButton>("BitBtn2")->click();
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", stale}));
    QVERIFY(statementsLike("EXEC").isEmpty());
    QVERIFY(queueSerials().isEmpty());

    // A missing procedure: the system notice, and the button is usable again.
    w.header("S4", "1", "西药费", "已付");
    w.line("S4", 1, 1, "阿莫西林", 1, "片");
    // The procedure is removed from the embedded backend, so the call fails.
    static_cast<EmbeddedBackend&>(db_->connection().backend()).unregisterProcedure("ZHYFAYAO");
    child<QPushButton>("BitBtn1")->click();
    messages.clear();
    child<QPushButton>("BitBtn2")->click();
    // The missing-procedure notice carries the system-notice caption and warning kind, and the
    // button is enabled again.
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", "数据库程序不存在，暂时不能住院发药。\n\n请联系系统服务提供商!"}));
    QCOMPARE(messages.last().caption, QString("系统提示"));
    QCOMPARE(messages.last().kind, Messages::Kind::Warning);
    QVERIFY(child<QPushButton>("BitBtn2")->isEnabled());
}

// Another workstation dispenses the prescription after this counter's checks,
// just before its own call: the procedure refuses this counter's call, which
// is told like its own re-read, refreshes the queue and keeps its button; the
// stock moved once.
void InpatientTabTest::anotherSeatDispensesFirst()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0);
    w.header("S1", "1", "西药费", "已付");
    w.line("S1", 1, 1, "阿莫西林", 3, "片");
    openTab();
    setSignatures("药师甲", "护士乙");
    // Two more connections to the same database file play the other workstation and this one.
    std::shared_ptr<Connection> other = EmbeddedDatabase::connect(db_->path());
    std::shared_ptr<Connection> mine = EmbeddedDatabase::connect(db_->path());
    // The replacement procedure runs the real dispensing on the other connection first, so the
    // same call then made on this connection is refused.
    static_cast<EmbeddedBackend&>(db_->connection().backend())
        .registerProcedure("ZHYFAYAO", [=](EmbeddedBackend&, const QVariantList& args) {
            static_cast<EmbeddedBackend&>(other->backend()).callProcedure("ZHYFAYAO", args);
            static_cast<EmbeddedBackend&>(mine->backend()).callProcedure("ZHYFAYAO", args);
        });
    MessageRecorder messages;

    child<QPushButton>("BitBtn2")->click();

    // The refusal is reported with the same notice and information kind the tab uses when its own
    // re-read finds the prescription gone.
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", Status::notDispensable()}));
    QCOMPARE(messages.last().kind, Messages::Kind::Information);
    // Three tablets moved once and one taizhang row was written, not two.
    QCOMPARE(w.saleamount("阿莫西林"), 3);
    QCOMPARE(w.integer("select count(*) from taizhang"), 1);
    QVERIFY(queueSerials().isEmpty());
    QVERIFY(child<QPushButton>("BitBtn2")->isEnabled());
}

void InpatientTabTest::returnWholePrescription()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "头孢", "片", "盒", 12, 100, 50);
    w.stock("xiyaofang", "维C", "片", "瓶", 10, 100, 20);
    const int id = w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S1", 1, 1, "阿莫西林", 3, "片", 1, "已发"); // 10 -> 7
    w.line("S1", 1, 2, "头孢", 2, "盒", 1, "已发");     // 50 -> 26
    w.line("S1", 1, 3, "维C", 2, "片", 3, "已发");      // three doses: 20 -> 14
    w.line("S1", 1, 4, "维C", 1, "支", 1, "已发");      // neither unit: no stock change
    // The trailing 2.5 is the line's price, which the created stock row takes over.
    w.line("S1", 1, 5, "停用药", 4, "袋", 1, "已发", "西药费", "内科", "", 2.5); // no stock row any more
    openTab();
    dispensedView();
    setSignatures("药师丙", "护士丁");
    MessageRecorder messages;
    child<QPushButton>("BitBtn3")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。"});
    QCOMPARE(w.saleamount("阿莫西林"), 7);
    QCOMPARE(w.saleamount("头孢"), 26);
    QCOMPARE(w.saleamount("维C"), 14);
    // Without a stock row the return creates one from the line: both units 袋, standard 1, the 4
    // returned units in stock, nothing sold, and the line's price.
    QCOMPARE(w.value("select producingarea || '|' || smallunit || '|' || bigunit || '|' || standard || '|' || "
                     "storeamount || '|' || smallamount || '|' || saleamount || '|' || code || '|' || costprice || '|' || "
                     "bigprice || '|' || tebiejia || '|' || times || '|' || alarm || '|' || pihao || '|' || type || '|' || "
                     "coalesce(admin,'') from xiyaofang where medication='停用药'"),
             QString("退药未知|袋|袋|1|4.0|4|0|C-停用药|2.5|2.5|0.0|1|5|P-1|退药未知|"));
    // Every line, even the one in neither unit, goes back to 已付 with the returning signatures.
    QCOMPARE(w.value("select group_concat(status || fayao || quyao, ',') from wardrecipe"),
             QString("已付药师丙护士丁,已付药师丙护士丁,已付药师丙护士丁,已付药师丙护士丁,已付药师丙护士丁"));
    // The header goes back to 已付, leaving the dispensed view and waiting again.
    QCOMPARE(w.value(QString("select status from wardbalancedetail where id=%1").arg(id)), QString("已付"));
    QVERIFY(queueSerials().isEmpty());
    child<QRadioButton>("RadioButton1")->click();
    QCOMPARE(queueSerials(), QStringList{"S1/1"});
}

void InpatientTabTest::returnSingleLines()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "维C", "片", "瓶", 10, 100, 20);
    const int id = w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S1", 1, 1, "阿莫西林", 3, "片", 1, "已发");
    w.line("S1", 1, 2, "维C", 2.5, "支", 1, "已发"); // neither unit
    w.line("S1", 1, 3, "维C", 2, "瓶", 1, "已发");
    openTab();
    dispensedView();
    setSignatures("药师丙", "护士丁");
    auto* lines = child<DataGrid>("DBGridEh2")->dataset();
    const auto header = [&] { return w.value(QString("select status from wardbalancedetail where id=%1").arg(id)); };

    MessageRecorder messages;
    // The first line is current: 3 tablets back make saleamount 10 - 3 = 7.
    child<QPushButton>("BitBtn28")->click();
    QCOMPARE(messages.texts(),
             QStringList{"确定要对名称为:“阿莫西林”数量为: “3”的药品进行“退药”操作吗？如果确定请收回已经发出的药品。"});
    QCOMPARE(w.saleamount("阿莫西林"), 7);
    QCOMPARE(lineNames(), (QStringList{"维C", "维C"}));
    // With lines still dispensed the header keeps 已发.
    QCOMPARE(header(), QString("已发"));

    // A line in neither unit is left as it is by a single return.
    const QStringList before = w.snapshot();
    messages.clear();
    lines->first();
    // The line in 支 gets its confirmation, but the unchanged snapshot shows nothing is written.
    child<QPushButton>("BitBtn28")->click();
    QCOMPARE(messages.texts(),
             QStringList{"确定要对名称为:“维C”数量为: “2.5”的药品进行“退药”操作吗？如果确定请收回已经发出的药品。"});
    QCOMPARE(w.snapshot(), before);

    // Answering no changes nothing either.
    messages.answer(Messages::No);
    lines->last();
    child<QPushButton>("BitBtn28")->click();
    QCOMPARE(w.snapshot(), before);

    // Two boxes of 10: 20 small units back.
    lines->last();
    child<QPushButton>("BitBtn28")->click();
    // 2 bottles of 10 small units are 20, taking saleamount from 20 to 0.
    QCOMPARE(w.saleamount("维C"), 0);
    QCOMPARE(lineNames(), QStringList{"维C"});
    QCOMPARE(header(), QString("已发"));

    // The last dispensed line: after a whole return of the rest the header waits again.
    w.line("S2", 1, 1, "阿莫西林", 1, "片", 1, "已发");
    const int s2 = w.header("S2", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 10:00:00");
    child<QPushButton>("BitBtn1")->click();
    QCOMPARE(lineNames(), QStringList{"阿莫西林"});
    messages.clear();
    child<QPushButton>("BitBtn28")->click();
    // Returning the only dispensed line sets the header back to 已付 and takes saleamount from 7 to
    // 6.
    QCOMPARE(w.value(QString("select status from wardbalancedetail where id=%1").arg(s2)), QString("已付"));
    QCOMPARE(w.saleamount("阿莫西林"), 6);
    QCOMPARE(queueSerials(), QStringList{"S1/1"});
}

void InpatientTabTest::returnsForbidden()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S1", 1, 1, "阿莫西林", 3, "片", 1, "已发");
    // tuiyao=1 refuses both return buttons with the same notice before anything is written.
    db_->connection().execute("update queryset set tuiyao=1");
    openTab();
    dispensedView();
    setSignatures("药师丙", "护士丁");
    const QStringList before = w.snapshot();
    MessageRecorder messages;
    child<QPushButton>("BitBtn3")->click();
    child<QPushButton>("BitBtn28")->click();
    QCOMPARE(messages.texts(), (QStringList{"退药功能被禁止！", "退药功能被禁止！"}));
    QCOMPARE(w.snapshot(), before);

    db_->connection().execute("update queryset set tuiyao=0");
    // Returns allowed again, but without a dispensing signature both buttons stop at the signature
    // notice.
    setSignatures("", "护士丁");
    messages.clear();
    child<QPushButton>("BitBtn3")->click();
    child<QPushButton>("BitBtn28")->click();
    QCOMPARE(messages.texts(), (QStringList{"请签字！", "请签字！"}));
    QCOMPARE(w.snapshot(), before);
}

void InpatientTabTest::failedReturnChangesNothing()
{
    WardFixture& w = *ward_;
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
    w.stock("xiyaofang", "坏药", "片", "盒", 10, 100, 10);
    w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 09:00:00");
    w.line("S1", 1, 1, "阿莫西林", 3, "片", 1, "已发");
    w.line("S1", 1, 2, "坏药", 3, "片", 1, "已发");
    // The second stock row cannot be written.
    static_cast<EmbeddedBackend&>(db_->connection().backend())
        .run("create trigger locked before update on xiyaofang when old.medication='坏药' "
             "begin select raise(abort, '库存记录被锁定'); end");
    openTab();
    dispensedView();
    setSignatures("药师丙", "护士丁");
    const QStringList before = w.snapshot();
    MessageRecorder messages;
    child<QPushButton>("BitBtn3")->click();

    // The confirmation and then the error, which carries the trigger's message.
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    QVERIFY2(messages.last().text.contains("库存记录被锁定"), qPrintable(messages.last().text));
    // The unchanged snapshot shows that no line's change was kept, and the prescription stays
    // dispensed with both lines.
    QCOMPARE(w.snapshot(), before);
    QCOMPARE(queueSerials(), QStringList{"S1/1"});
    QCOMPARE(lineNames(), (QStringList{"阿莫西林", "坏药"}));
}

// The full GUI main, since the tab is shown, painted and focused.
QTEST_MAIN(InpatientTabTest)
#include "test_inpatient_tab.moc"
