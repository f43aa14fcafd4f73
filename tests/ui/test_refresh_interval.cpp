/*
 * Tests RefreshInterval. It reads seconds from a line edit when focus leaves it, sets the timer
 * interval and runs the timer only while "自动刷新" is checked and after apply. It reports its state
 * through statusChanged. On each tick it calls the refresh callback, but only when the session is
 * not busy. It holds the session busy during the call and shows a DbError in the message box. The
 * Queue fixture wires real widgets and counts refreshes.
 */
#include "MessageRecorder.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/RefreshInterval.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A queue's refresh controls as the counters make them: "自动刷新" chosen,
// 60 seconds.
struct Queue {
    Session session;
    QWidget window;
    QRadioButton* automatic = new QRadioButton(QStringLiteral("自动刷新"), &window);
    QRadioButton* manual = new QRadioButton(QStringLiteral("手动刷新"), &window);
    QLineEdit* seconds = new QLineEdit(QStringLiteral("60"), &window);
    QLineEdit* other = new QLineEdit(&window);
    QTimer* timer = new QTimer(&window);
    int refreshes = 0;
    bool busyWhileRefreshing = false;
    // This is a member, so a test can replace it. The control calls it through a lambda, which
    // means a later assignment takes effect.
    std::function<void()> refresh = [this] {
        ++refreshes;
        // This records whether the control held the session busy during the call.
        busyWhileRefreshing = session.busy();
    };
    // Members are built in declaration order, so the session, widgets, timer and refresh all exist
    // before the control takes them.
    RefreshInterval control{session, automatic, seconds, timer, [this] { refresh(); }};
    QSignalSpy status{&control, &RefreshInterval::statusChanged};

    Queue()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{automatic, manual, seconds, other})
            layout->addWidget(w);
        automatic->setChecked(true);
    }
    // Invokes timeout directly, so a test ticks at once without waiting out the interval.
    void tick() { QMetaObject::invokeMethod(timer, "timeout"); }
    // Returns the first argument of the latest statusChanged, or an empty string if none was
    // emitted.
    QString lastStatus() const { return status.isEmpty() ? QString() : status.last().first().toString(); }
};

} // namespace

class RefreshIntervalTest : public QObject {
    Q_OBJECT
private slots:
    void secondsTypedAndLeft_data();
    void secondsTypedAndLeft();
    void ticksRefreshOnlyWhenAutomaticAndNotBusy();
};

void RefreshIntervalTest::secondsTypedAndLeft_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval"); // milliseconds the timer holds
    QTest::addColumn<QString>("status");

    const QString stopped = QStringLiteral("自动刷新已停止（间隔为 0 秒）");
    QTest::newRow("30 seconds") << true << "30" << 30000 << "每 30 秒自动刷新";
    QTest::newRow("leading digits") << true << "45s" << 45000 << "每 45 秒自动刷新";
    QTest::newRow("blanks before") << true << "  7" << 7000 << "每 7 秒自动刷新";
    QTest::newRow("zero") << true << "0" << 0 << stopped;
    QTest::newRow("no number") << true << "abc" << 0 << stopped;
    QTest::newRow("negative") << true << "-5" << 0 << stopped;
    QTest::newRow("empty") << true << "" << 0 << stopped;
    // The value is clamped to 2147483 s, so 2147483 × 1000 = 2147483000 ms still fits an int (max
    // 2147483647).
    QTest::newRow("beyond the timer") << true << "99999999999" << 2147483000 << "每 2147483 秒自动刷新";
    // Manual refresh: the timer holds the seconds typed but does not run.
    QTest::newRow("manual, 30 seconds") << false << "30" << 30000 << "手动刷新";
    QTest::newRow("manual, no number") << false << "abc" << 0 << "手动刷新";
}

void RefreshIntervalTest::secondsTypedAndLeft()
{
    QFETCH(bool, automatic);
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QFETCH(QString, status);
    Queue q;
    if (!automatic)
        q.manual->setChecked(true);
    QSignalSpy entered(&q.control, &RefreshInterval::secondsEntered);
    q.control.apply();
    q.window.show();
    q.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&q.window));

    q.seconds->setFocus();
    q.seconds->clear();
    QTest::keyClicks(q.seconds, typed);
    // Moving focus away is what makes the control read the typed seconds.
    q.other->setFocus();

    QCOMPARE(entered.size(), 1);
    QCOMPARE(q.timer->isActive(), automatic && interval > 0);
    QCOMPARE(q.timer->interval(), interval);
    QCOMPARE(q.lastStatus(), status);
}

void RefreshIntervalTest::ticksRefreshOnlyWhenAutomaticAndNotBusy()
{
    Queue q;
    // Checking "自动刷新" alone does not start the timer; apply must come first.
    QVERIFY(!q.timer->isActive()); // no ticks before the first refresh
    q.manual->setChecked(true);
    q.automatic->setChecked(true);
    QVERIFY(!q.timer->isActive());

    q.control.apply();
    QVERIFY(q.timer->isActive());
    QCOMPARE(q.lastStatus(), QString("每 60 秒自动刷新"));
    q.tick();
    QCOMPARE(q.refreshes, 1);
    QVERIFY(q.busyWhileRefreshing);
    QVERIFY(!q.session.busy());

    // A tick while a handler acts on the chosen row waits for the next one.
    {
        // Busy marks the session for its scope. A tick inside it is skipped, not queued.
        const Session::Busy busy(q.session);
        q.tick();
    }
    QCOMPARE(q.refreshes, 1);

    q.manual->setChecked(true);
    QVERIFY(!q.timer->isActive());
    QCOMPARE(q.lastStatus(), QString("手动刷新"));
    q.tick();
    QCOMPARE(q.refreshes, 1);

    q.automatic->setChecked(true);
    QVERIFY(q.timer->isActive());
    QCOMPARE(q.lastStatus(), QString("每 60 秒自动刷新"));

    // A database error shows in the standard box; the session is free again.
    MessageRecorder messages;
    // The control must catch the throw, show its text, and still free the session.
    q.refresh = [] { throw DbError(QStringLiteral("连接已断开")); };
    q.tick();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().text, QString("连接已断开"));
    QVERIFY(!q.session.busy());
}

QTEST_MAIN(RefreshIntervalTest)
#include "test_refresh_interval.moc"
