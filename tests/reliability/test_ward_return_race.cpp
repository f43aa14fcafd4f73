// Two ward counters return the same dispensed prescription: each read it
// before the other wrote. The second finds the lines changed under it and is
// told; the stock goes back once.

#include "../inpatient/WardFixture.h"
#include "MessageRecorder.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "inpatient/InpatientTab.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// The exact wording the second counter must show; the test looks for this text among the recorded
// messages, so a change of wording in the tab breaks the check.
const QString kStale = QStringLiteral("该记录已被其他工作站修改或删除，本次修改未保存。请刷新后重试。");

// One workstation: its own connection, session and ward tab on the dispensed view.
struct Counter {
    // The members are destroyed in reverse order, so the tab goes first, then the session, and the
    // connection, which the session only points to, goes last.
    std::unique_ptr<Connection> connection;
    Session session;
    std::unique_ptr<InpatientTab> tab;

    // Each counter opens its own connection to the same database file, so the two read and write
    // independently, as two workstations would.
    explicit Counter(const QString& path) : connection(EmbeddedDatabase::connect(path))
    {
        session.connection = connection.get();
        session.CurrentUserName = QStringLiteral("药师甲");
        tab = std::make_unique<InpatientTab>(session);
        tab->findChild<QComboBox*>(QStringLiteral("ComboBoxkeshi"))->addItems({QStringLiteral("全部")});
        tab->show();
        // The range from 1 to 11 March holds S1's dispensing time of 9 March, so the prescription
        // appears in the list.
        tab->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker5"))->setDate(QDate(2026, 3, 1));
        tab->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker6"))->setDate(QDate(2026, 3, 11));
        tab->findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
        tab->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("药师丙"));
        tab->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentText(QStringLiteral("护士丁"));
    }
    void returnWhole() { tab->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click(); }
};

} // namespace

class WardReturnRaceTest : public QObject {
    Q_OBJECT

private slots:
    // Fixes the current time at the day after S1 was dispensed; cleanup clears it so other tests
    // see the real time.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(10, 0))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void secondReturnOfTheSamePrescriptionIsRefused()
    {
        TestDatabase db;
        WardFixture w(db.connection());
        db.connection().execute("insert into queryset (tongjishi, tongjifen, tuiyao, is_draw) values (0, 0, 0, 1)");
        w.patient("Z001", "赵一");
        // saleamount starts at 10, so the whole return of 3 tablets takes it to 7, and a second
        // return would take it to 4.
        w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 10);
        w.header("S1", "1", "西药费", "已发", "内科", "Z001", "2026-03-09 09:00:00");
        w.line("S1", 1, 1, "阿莫西林", 3, "片", 1, "已发");

        // Both counters are built before either one returns anything, so each has read S1 in its
        // dispensed state.
        Counter first(db.path());
        Counter second(db.path()); // both show S1 as dispensed
        MessageRecorder messages;
        first.returnWhole();
        QCOMPARE(w.saleamount("阿莫西林"), 7);
        // Taken after the first return, so the comparison below shows that the second return
        // changed none of these rows.
        const QStringList before = w.snapshot();
        // Clearing here leaves only the messages the second return raises.
        messages.clear();
        second.returnWhole();
        QVERIFY2(messages.texts().contains(kStale), qPrintable(messages.texts().join('\n')));
        QCOMPARE(w.saleamount("阿莫西林"), 7); // back once
        QCOMPARE(w.snapshot(), before);
    }
};

QTEST_MAIN(WardReturnRaceTest)
#include "test_ward_return_race.moc"
