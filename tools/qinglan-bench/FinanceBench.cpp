// The finance office's queries on the hospital-sized database: the
// department reconciliation and the fund statistics over a month and a year,
// and a history search by name over a year, whose first rows must show at
// once, the rest read as the grid asks, all of it near one read of the result.

#include "Bench.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "queries/FundsTab.h"
#include "queries/HistoryTab.h"
#include "queries/Thuizong.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void financeBench(Session& session, int runs)
{
    QWidget host;
    auto* funds = new FundsTab(session, &host);
    auto* history = new HistoryTab(session, &host);
    auto* reconciliation = host.findChild<Thuizong*>();
    const QDateTime now = Clock::now();
    const std::pair<const char*, int> periods[] = {{"a month", 30}, {"a year", 365}};

    reconciliation->show(); // the lists and the default period, as each showing reads them
    const Dataset* built = child<Dataset>(*reconciliation, "ADOQuery2");
    for (const auto& [name, days] : periods) {
        child<QDateTimeEdit>(*reconciliation, "DateTimePicker1")->setDateTime(now.addDays(-days));
        child<QDateTimeEdit>(*reconciliation, "DateTimePicker2")->setDateTime(now);
        const Timing ms = timeMedian(runs, [&] { child<QPushButton>(*reconciliation, "BitBtn1")->click(); });
        expectDone(built->recordCount() > 0, QStringLiteral("reconciliation report"));
        report(QStringLiteral("reconciliation report, %1").arg(QLatin1String(name)).toUtf8().constData(),
               built->recordCount(), ms);
    }

    showTab(*funds);
    child<QRadioButton>(*funds, "RadioButton35")->click();
    child<QRadioButton>(*funds, "RadioButton38")->click();
    const Dataset* statistics = child<Dataset>(*funds, "ADOQuery12");
    for (const auto& [name, days] : periods) {
        const Timing ms = timeMedian(runs, [&] {
            child<QDateTimeEdit>(*funds, "DateTimePicker13")->setDate(now.date().addDays(-days));
            child<QDateTimeEdit>(*funds, "DateTimePicker12")->setDate(now.date());
            child<QPushButton>(*funds, "BitBtn33")->click();
            QCoreApplication::processEvents();
        });
        expectDone(statistics->recordCount() > 0, QStringLiteral("fund statistics"));
        report(QStringLiteral("fund statistics, settled, %1").arg(QLatin1String(name)).toUtf8().constData(),
               statistics->recordCount(), ms);
    }

    // History by name over a year: the first rows on screen with the sum of
    // all, then every row, against one read of the same statement.
    showTab(*history);
    child<QDateTimeEdit>(*history, "DateTimePicker16")->setDate(now.date().addDays(-365));
    child<QDateTimeEdit>(*history, "DateTimePicker17")->setDate(now.date());
    child<QRadioButton>(*history, "RadioButton47")->click();
    child<QLineEdit>(*history, "Edit8")->setText(QStringLiteral("患者"));
    Dataset* found = child<Dataset>(*history, "ADOQuery20");
    QVector<double> first, whole;
    qlonglong shown = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        child<QPushButton>(*history, "BitBtn38")->click();
        QCoreApplication::processEvents(); // the grid paints
        first << clock.nsecsElapsed() / 1e6;
        shown = found->rowsRead();
        found->fetchAll();
        QCoreApplication::processEvents();
        whole << clock.nsecsElapsed() / 1e6;
    }
    const qlonglong rows = found->recordCount();
    expectDone(rows > shown, QStringLiteral("history search"));
    const double oneRead = timeMedian(runs, [&] { session.db().query(found->sql()); });
    report("history by name, a year: first rows shown", shown, median(first));
    report("history by name, a year: every row read", rows, median(whole));
    report("floor: one read of the result", rows, oneRead);
}
