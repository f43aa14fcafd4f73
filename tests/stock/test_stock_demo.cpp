// The demo hospital on its first start: each stock tab has its cases to show.

#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "stock/TransferCheckTab.h"
#include "stock/TransferPlanTab.h"

#include <QRadioButton>
#include <QtTest>

// Checks that a TestDatabase built with true already holds rows for each stock tab. No rows are
// inserted here. On TransferCheckTab, the unchecked document list must be non-empty in each of the
// three unit modes, and so must the checked list. On TransferPlanTab, the alarm dataset must have
// a row at its alarm level and a row below it, and the plan dataset must be non-empty in both
// views.
class StockDemoTest : public QObject {
    Q_OBJECT
private slots:
    void eachTabShowsItsCases();
};

void StockDemoTest::eachTabShowsItsCases()
{
    TestDatabase db(true);
    Session session;
    session.connection = &db.connection();
    const auto count = [&](Dataset* ds) { return ds->recordCount(); };

    TransferCheckTab check(session);
    check.applyDateDefaults(Clock::now());
    auto* documents = check.findChild<Dataset*>("ADOQuery7");
    for (const char* mode : {"RadioButton16", "RadioButton17", "RadioButton24"}) {
        check.findChild<QRadioButton*>(mode)->click();
        QVERIFY2(count(documents) > 0, mode); // unchecked documents waiting
    }
    // Returns to RadioButton16 first, so the checked list that RadioButton19 opens belongs to that
    // unit mode.
    check.findChild<QRadioButton*>("RadioButton16")->click();
    check.findChild<QRadioButton*>("RadioButton19")->click();
    QVERIFY(count(documents) > 0); // and checked ones of the last 30 days

    TransferPlanTab plan(session);
    plan.applyDateDefaults(Clock::now());
    plan.refresh();
    auto* alarms = plan.findChild<Dataset*>("ADOQuery4");
    bool atLevel = false, below = false;
    // Scans every alarm row. The test needs one row whose store equals its alarm and one whose
    // store is below it.
    for (int r = 0; r < alarms->recordCount(); ++r) {
        const double store = alarms->valueAt(r, "store").toDouble();
        const double alarm = alarms->valueAt(r, "alarm").toDouble();
        atLevel = atLevel || store == alarm;
        below = below || store < alarm;
    }
    QVERIFY(atLevel);
    QVERIFY(below);
    auto* plans = plan.findChild<Dataset*>("ADOQuery6");
    QVERIFY(count(plans) > 0);
    plan.findChild<QRadioButton*>("RadioButton15")->click();
    QVERIFY(count(plans) > 0);
}

QTEST_MAIN(StockDemoTest)
#include "test_stock_demo.moc"
