/*
 * Tests PeriodPair, which turns a start and an end date picker into a period of whole days or of
 * statistical days that begin at a cut-off time. Pickers builds the two date-only pickers with
 * calendar popups, plus a field to move focus to; pairOf wraps them and picks the kind of day from
 * whether the cut-off is valid. The tests cover the period derived from the chosen dates, the day
 * that holds a given moment, and that picked is emitted only when the pharmacist changes a date,
 * never when the screen sets one.
 */
#include "ui/PeriodPair.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QDateTime at(const char* text)
{
    // The format requires milliseconds, so every literal in the tests carries ".zzz"; otherwise
    // the result would be an invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// A screen's two pickers, as the screens make them.
struct Pickers {
    QWidget window;
    QDateTimeEdit* start = new QDateTimeEdit(&window);
    QDateTimeEdit* end = new QDateTimeEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    Pickers()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QDateTimeEdit* picker : {start, end}) {
            // The pickers show only the date, but each one still holds a full date and time, which
            // is what the tests compare.
            picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            picker->setCalendarPopup(true);
            layout->addWidget(picker);
        }
        layout->addWidget(other);
    }
};

// An invalid cut-off stands for whole days.
std::unique_ptr<PeriodPair> pairOf(Pickers& p, QTime cutoff)
{
    auto pair = std::make_unique<PeriodPair>(p.start, p.end,
                                             cutoff.isValid() ? PeriodPair::Days::Statistical : PeriodPair::Days::Whole);
    // The cut-off is set after construction, and only for statistical days.
    if (cutoff.isValid())
        pair->setStatisticalDay(StatisticalDay(cutoff));
    return pair;
}

} // namespace

class PeriodPairTest : public QObject {
    Q_OBJECT
private slots:
    void chosenDates_data();
    void chosenDates();
    void dayHoldingNow_data();
    void dayHoldingNow();
    void pickedOnlyWhenThePharmacistChangesADate();
};

void PeriodPairTest::chosenDates_data()
{
    QTest::addColumn<QTime>("cutoff");
    QTest::addColumn<QDateTime>("start"); // on the pickers
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("from"); // the period
    QTest::addColumn<QDateTime>("to");

    // A default-constructed QTime is invalid, so these rows use whole days.
    const QTime whole;
    // Whole days end at 23:59:59.000, while statistical days end one millisecond before the next
    // cut-off.
    QTest::newRow("whole days") << whole << at("2026-05-01 10:00:00.000") << at("2026-05-03 09:00:00.000")
                                << at("2026-05-01 00:00:00.000") << at("2026-05-03 23:59:59.000");
    QTest::newRow("whole days reversed") << whole << at("2026-05-03 09:00:00.000") << at("2026-05-01 10:00:00.000")
                                         << at("2026-05-01 00:00:00.000") << at("2026-05-03 23:59:59.000");
    // With a cut-off at 08:00, start date 05-01 begins at 05-01 08:00, and end date 05-02 ends at
    // 05-02 07:59:59.999.
    QTest::newRow("cut-off 08:00") << QTime(8, 0) << at("2026-05-01 10:00:00.000") << at("2026-05-02 10:00:00.000")
                                   << at("2026-05-01 08:00:00.000") << at("2026-05-02 07:59:59.999");
    // The earlier date comes first whatever picker holds it, and the picker's time of day (07:00)
    // has no effect.
    QTest::newRow("cut-off 08:00 reversed") << QTime(8, 0) << at("2026-05-02 07:00:00.000")
                                            << at("2026-05-01 10:00:00.000") << at("2026-05-01 08:00:00.000")
                                            << at("2026-05-02 07:59:59.999");
    // With the cut-off at midnight, end date 05-03 gives a period ending 05-02 23:59:59.999.
    QTest::newRow("cut-off at midnight") << QTime(0, 0) << at("2026-05-01 10:00:00.000")
                                         << at("2026-05-03 10:00:00.000") << at("2026-05-01 00:00:00.000")
                                         << at("2026-05-02 23:59:59.999");
}

// The period is put on the pickers, the earlier date first; shown again it
// stays the same period.
void PeriodPairTest::chosenDates()
{
    QFETCH(QTime, cutoff);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    Pickers p;
    p.start->setDateTime(start);
    p.end->setDateTime(end);
    auto pair = pairOf(p, cutoff);
    // dates().first is the earlier of the two chosen dates.
    QCOMPARE(pair->dates().first, from.date());

    // The second round starts from the pickers that the first round set. The period must come out
    // the same, so showing it again does not drift it.
    for (int shown = 0; shown < 2; ++shown) {
        const Period period = pair->showPeriod();
        QCOMPARE(period.start, from);
        QCOMPARE(period.end, to);
        QCOMPARE(p.start->dateTime(), from);
        QCOMPARE(p.end->dateTime(), to);
    }
}

void PeriodPairTest::dayHoldingNow_data()
{
    QTest::addColumn<QTime>("cutoff");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");

    // 07:59:59 on 05-02 is still before the cut-off, so it belongs to the day that began at 05-01
    // 08:00.
    QTest::newRow("before the cut-off") << QTime(8, 0) << at("2026-05-02 07:59:59.000")
                                        << at("2026-05-01 08:00:00.000") << at("2026-05-02 07:59:59.999");
    // Exactly at the cut-off, a new day begins.
    QTest::newRow("at the cut-off") << QTime(8, 0) << at("2026-05-02 08:00:00.000") << at("2026-05-02 08:00:00.000")
                                    << at("2026-05-03 07:59:59.999");
    QTest::newRow("after the cut-off") << QTime(8, 0) << at("2026-05-02 21:00:00.000")
                                       << at("2026-05-02 08:00:00.000") << at("2026-05-03 07:59:59.999");
    QTest::newRow("cut-off at midnight") << QTime(0, 0) << at("2026-05-02 09:00:00.000")
                                         << at("2026-05-02 00:00:00.000") << at("2026-05-02 23:59:59.999");
    // Without a cut-off, the moment falls in its calendar day.
    QTest::newRow("whole days") << QTime() << at("2026-05-02 09:00:00.000") << at("2026-05-02 00:00:00.000")
                                << at("2026-05-02 23:59:59.000");
}

void PeriodPairTest::dayHoldingNow()
{
    QFETCH(QTime, cutoff);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    Pickers p;
    auto pair = pairOf(p, cutoff);

    pair->showDay(now);
    QCOMPARE(p.start->dateTime(), from);
    QCOMPARE(p.end->dateTime(), to);
    QCOMPARE(pair->period().start, from);
    QCOMPARE(pair->period().end, to);
}

void PeriodPairTest::pickedOnlyWhenThePharmacistChangesADate()
{
    Pickers p;
    auto pair = pairOf(p, QTime(8, 0));
    QSignalSpy picked(pair.get(), &PeriodPair::picked);
    // Dates set by the screen: picked stays silent.
    pair->showDates(QDate(2026, 5, 1), QDate(2026, 5, 2));
    p.window.show();
    p.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.window));

    // Into a picker and out again: nothing chosen.
    p.start->setFocus();
    p.other->setFocus();
    QCOMPARE(picked.size(), 0);

    // A day typed up and the picker left.
    p.start->setFocus();
    // Up in the day section moves the start from 05-01 to 05-02. picked is emitted once the picker
    // is left, and both dates are then 05-02.
    p.start->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(p.start, Qt::Key_Up);
    p.other->setFocus();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(pair->dates(), std::pair(QDate(2026, 5, 2), QDate(2026, 5, 2)));

    // A date clicked in the end picker's calendar.
    emit p.end->calendarWidget()->clicked(QDate(2026, 5, 9));
    QTRY_COMPARE(picked.size(), 2);
    // The end date 05-09 ends at 07:59:59.999 that day, one millisecond before the 08:00 cut-off.
    QCOMPARE(pair->period().end, at("2026-05-09 07:59:59.999"));

    // The screen showing the period is no choice of the pharmacist's.
    pair->showPeriod();
    pair->showDay(at("2026-06-01 12:00:00.000"));
    p.end->setFocus();
    p.other->setFocus();
    // showPeriod, showDay and a focus pass with no edit add no further picked signal.
    QCOMPARE(picked.size(), 2);
}

QTEST_MAIN(PeriodPairTest)
#include "test_period_pair.moc"
