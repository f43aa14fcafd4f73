// Settling a cashier's period from the charging window, and the whole road
// of a pharmacy charge: the counter's pricing button, submission, the
// outpatient queue, dispensing, settlement and the next period's serial
// number.

#include "ChargingFixture.h"
#include "ModalDriver.h"

#include "db/Clock.h"
#include "db/embedded/EmbeddedBackend.h"
#include "outpatient/OutpatientTab.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// Drives the settlement of a cashier's period through the charging window and checks what it
// leaves in the database. Each test seeds the day tables todaydata, todaybalancedetail and
// todayrecipe with raw rows through charge and patientRow, opens the window on a fresh Charging
// fixture and clicks BtnJiezhang. It then reads back the jiezhangjilu record, the archive tables
// data, balancedetail and recipe, and the window's next serial number. Refusals compare table
// snapshots taken before the click with those after it. The last two tests start at the counter's
// OutpatientTab, where ModalDriver::whenModal operates the modal charging window while the pricing
// button's click is still running, so submission, dispensing and settlement follow in one flow.
const QString kUndispensed =
    QStringLiteral("检测到目前你划价的处方中仍有未发药的处方，请发药后再进行结帐操作");

// A charge of the day as the charging window leaves it once dispensed or returned.
void charge(Charging& c, const QString& serial, const QString& number, const QString& item, double money,
            const QString& status, const QString& user = QStringLiteral("孙药师"))
{
    // The string values are pasted between quotes as they are and the money goes through
    // Sql::number, so callers pass text without quote marks.
    c.db.connection().execute(
        QStringLiteral("insert into todaybalancedetail (serialnumber, number, item, trueprice, status, operator) "
                       "values ('%1', '%2', '%3', %4, '%5', '%6')")
            .arg(serial, number, item, Sql::number(money), status, user));
    // Only the two drug items also get a recipe row, with amount 1 and a medication named from
    // serial and number: serial 010-1-1, number 1 gives 药-010-1-1-1, so each drug line names its
    // own medication.
    if (item == QStringLiteral("西药费") || item == QStringLiteral("草药费"))
        c.db.connection().execute(
            QStringLiteral("insert into todayrecipe (serialnumber, number, medication, amount, status, operator) "
                           "values ('%1', %2, '药-%1-%2', 1, '%3', '%4')")
                .arg(serial, number, status, user));
}

// One patient row per serial, with a fixed name; its status and operator are what the settlement
// tests vary.
void patientRow(Charging& c, const QString& serial, const QString& status, const QString& user = QStringLiteral("孙药师"))
{
    c.db.connection().execute(QStringLiteral("insert into todaydata (serialnumber, name, status, operator) values "
                                             "('%1', '病人', '%2', '%3')")
                                  .arg(serial, status, user));
}

} // namespace

// Each slot builds its own Charging fixture, so no database state passes from one test to the
// next; the _data slot feeds rows to refusalsWriteNothing.
class ChargingSettlementTest : public QObject {
    Q_OBJECT
private slots:
    void settlementRecordsTheTakingsAndArchivesTheDispensed();
    void settlementAddsCents();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void aChargeSubmittedMeanwhileStaysForTheNextPeriod();
    void settledElsewhereMeanwhileOpensNoEmptyPeriod();
    void pharmacyChargeFromCounterToSettlement();
    void herbalDosesToTheCentOnTheDemo();
};

// The user's rows: 010-1-1 with a dispensed Western drug of 12.5 and a 诊查费 of 5, and 010-1-2 with
// dispensed herbs of 30 and a returned Western drug of 8. Another cashier's paid row of 3 must be
// left alone.
void ChargingSettlementTest::settlementRecordsTheTakingsAndArchivesTheDispensed()
{
    Charging c;
    // A fixed clock makes jiezhangtime comparable to an exact string; it is set back to the real
    // clock at the end.
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(17, 30)));
    patientRow(c, "010-1-1", "已发");
    charge(c, "010-1-1", "1", "西药费", 12.5, "已发");
    charge(c, "010-1-1", "2", "诊查费", 5, "已发");
    patientRow(c, "010-1-2", "已发");
    charge(c, "010-1-2", "1", "草药费", 30, "已发");
    charge(c, "010-1-2", "2", "西药费", 8, "已退");
    patientRow(c, "020-4-1", "已付", "别的收费员");
    charge(c, "020-4-1", "1", "西药费", 3, "已付", "别的收费员");
    MessageRecorder messages;
    THJForm& form = c.open();
    // Two patients of the first period already exist, so the window offers the third: 010-1-3.
    QCOMPARE(form.serialNumber(), QStringLiteral("010-1-3"));
    QVERIFY(c.w<QPushButton>("BtnJiezhang")->isEnabled());

    c.w<QPushButton>("BtnJiezhang")->click();

    QCOMPARE(messages.texts(), (QStringList{"是否进行结帐操作?", "结帐完毕!"}));
    const ResultSet record = c.db.connection().query(
        "select zhangmuhao, jiezhangoperator, jiezhangtime, xiyaofei, caoyaofei, qitafei, totalmoney, menzhenliang "
        "from jiezhangjilu");
    QCOMPARE(record.rows.size(), 1);
    // The first settlement of a user gets account number 0.
    QCOMPARE(record.rows[0][0].toInt(), 0);
    QCOMPARE(record.rows[0][1].toString(), QStringLiteral("孙药师"));
    QCOMPARE(record.rows[0][2].toString(), QStringLiteral("2026-03-02 17:30:00"));
    // 12.5 only: the returned Western line of 8 is not takings.
    QCOMPARE(record.rows[0][3].toDouble(), 12.5);
    QCOMPARE(record.rows[0][4].toDouble(), 30.0);
    QCOMPARE(record.rows[0][5].toDouble(), 5.0);
    // 12.5 Western plus 30 herbal plus 5 other makes 47.5.
    QCOMPARE(record.rows[0][6].toDouble(), 47.5);
    // Two patients of this user were settled.
    QCOMPARE(record.rows[0][7].toInt(), 2);
    // Exactly the dispensed rows are archived; the returned ones just go.
    QCOMPARE(c.count("select * from data"), 2);
    // The three dispensed lines (12.5, 5 and 30) reach balancedetail; the returned line of 8 does
    // not.
    QCOMPARE(c.count("select * from balancedetail where status='已发'"), 3);
    QCOMPARE(c.count("select * from balancedetail"), 3);
    // Two recipe rows, the Western one of 010-1-1 and the herbal one of 010-1-2; the returned
    // drug's recipe row is deleted, not archived.
    QCOMPARE(c.count("select * from recipe where status='已发'"), 2);
    QCOMPARE(c.count("select * from recipe"), 2);
    // The user's day rows are all gone from the three day tables.
    QCOMPARE(c.count("select * from todaydata where operator='孙药师'"), 0);
    QCOMPARE(c.count("select * from todaybalancedetail where operator='孙药师'"), 0);
    QCOMPARE(c.count("select * from todayrecipe where operator='孙药师'"), 0);
    // Another cashier's day is untouched.
    QCOMPARE(c.count("select * from todaybalancedetail where operator='别的收费员'"), 1);
    // With nothing left to settle the button is disabled.
    QVERIFY(!c.w<QPushButton>("BtnJiezhang")->isEnabled());
    // The window had written nothing: its patient is the first of the new period.
    QCOMPARE(form.serialNumber(), QStringLiteral("010-2-1"));

    // The next settlement is the user's second.
    c.form.reset();
    // One more dispensed patient for the new period, so the window can settle again once reopened.
    patientRow(c, "010-2-1", "已发");
    charge(c, "010-2-1", "1", "西药费", 1, "已发");
    c.open();
    c.w<QPushButton>("BtnJiezhang")->click();
    // The second settlement of the same user carries account number 1.
    QCOMPARE(c.value("select max(zhangmuhao) from jiezhangjilu").toInt(), 1);
    Clock::setNow(std::nullopt);
}

// Charges of the day whose money has a fraction of a cent (written before
// lines were kept to the cent) are settled as the counter shows them: each to
// the cent, the takings added in cents.
void ChargingSettlementTest::settlementAddsCents()
{
    // Settled to the cent each: 6.25, 0.10 and 0.20 Western make 6.55, herbs 25.85, other 73.55,
    // and their cents sum to 105.95; adding the raw amounts would give 105.956, which rounds to
    // 105.96.
    Charging c;
    patientRow(c, "010-1-1", "已发");
    charge(c, "010-1-1", "1", "西药费", 6.252, "已发");
    charge(c, "010-1-1", "2", "草药费", 25.852, "已发");
    charge(c, "010-1-1", "3", "诊查费", 73.552, "已发");
    charge(c, "010-1-1", "4", "西药费", 0.1, "已发");
    charge(c, "010-1-1", "5", "西药费", 0.2, "已发");
    MessageRecorder messages;
    c.open();
    c.w<QPushButton>("BtnJiezhang")->click();
    QCOMPARE(messages.texts(), (QStringList{"是否进行结帐操作?", "结帐完毕!"}));
    const ResultSet record =
        c.db.connection().query("select xiyaofei, caoyaofei, qitafei, totalmoney from jiezhangjilu");
    QStringList takings;
    // Sql::number renders each figure as text, so the comparison does not rest on binary
    // fractions.
    for (const QVariant& money : record.rows.value(0))
        takings << Sql::number(money.toDouble());
    QCOMPARE(takings, (QStringList{"6.55", "25.85", "73.55", "105.95"}));
}

// Three refusals: answering No stops at the question; a paid but undispensed patient of the user
// blocks with kUndispensed; and a dropped table makes a statement of the settlement error out
// after it has begun.
void ChargingSettlementTest::refusalsWriteNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("waiting"); // a patient of the user still at the pharmacy
    QTest::addColumn<bool>("failing");    // a statement fails half-way
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("answer no") << int(Messages::No) << "" << false << QStringList{"是否进行结帐操作?"};
    QTest::newRow("undispensed patient") << int(Messages::Yes) << "010-1-2" << false
                                         << QStringList{"是否进行结帐操作?", kUndispensed};
    // For this row the texts column is not compared; only the count and the kind of the second
    // message are, since the error text comes from the database.
    QTest::newRow("statement fails") << int(Messages::Yes) << "" << true << QStringList{"是否进行结帐操作?"};
}

void ChargingSettlementTest::refusalsWriteNothing()
{
    QFETCH(int, answer);
    QFETCH(QString, waiting);
    QFETCH(bool, failing);
    QFETCH(QStringList, texts);
    Charging c;
    patientRow(c, "010-1-1", "已发");
    charge(c, "010-1-1", "1", "西药费", 12.5, "已发");
    // A status of 已付 means paid and not yet dispensed, which is what blocks the settlement.
    if (!waiting.isEmpty()) {
        patientRow(c, waiting, "已付");
        charge(c, waiting, "1", "西药费", 4, "已付");
    }
    // With recipe dropped, the archiving into it errors out, so the snapshot comparison below
    // requires the settlement's earlier statements to be undone as well.
    if (failing)
        c.run("drop table recipe");
    const QStringList before = tableSnapshot(c.db.connection(), {"todaydata", "todaybalancedetail", "todayrecipe",
                                                                 "data", "balancedetail", "jiezhangjilu"});
    MessageRecorder messages;
    // Scripts the reply to the confirmation question.
    messages.answer(answer);
    c.open();
    c.w<QPushButton>("BtnJiezhang")->click();

    if (failing) {
        // The confirmation question, then an error box.
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().kind, Messages::Kind::Error);
    } else {
        QCOMPARE(messages.texts(), texts);
    }
    QCOMPARE(tableSnapshot(c.db.connection(), {"todaydata", "todaybalancedetail", "todayrecipe", "data",
                                               "balancedetail", "jiezhangjilu"}),
             before);
    // Nothing was settled, so the button stays enabled for another try.
    QVERIFY(c.w<QPushButton>("BtnJiezhang")->isEnabled());
}

// Another workstation of the same cashier submits a charge while the
// settlement runs (here: as soon as the settlement record is written). It
// is neither archived, nor counted, nor lost.
void ChargingSettlementTest::aChargeSubmittedMeanwhileStaysForTheNextPeriod()
{
    Charging c;
    patientRow(c, "010-1-1", "已发");
    charge(c, "010-1-1", "1", "西药费", 12.5, "已发");
    // The trigger fires inside the settlement, just after its jiezhangjilu row is written, adding
    // a paid patient 010-1-2 with a Western line of 9 for the same user. The cast assumes the
    // fixture's connection runs on the embedded backend.
    static_cast<EmbeddedBackend&>(c.db.connection().backend())
        .run(QStringLiteral("create trigger submitted_meanwhile after insert on jiezhangjilu begin "
                            "insert into todaydata (serialnumber, status, operator) values ('010-1-2', '已付', '孙药师'); "
                            "insert into todaybalancedetail (serialnumber, number, item, trueprice, status, operator) "
                            "values ('010-1-2', '1', '西药费', 9, '已付', '孙药师'); "
                            "insert into todayrecipe (serialnumber, number, medication, status, operator) "
                            "values ('010-1-2', 1, '阿莫西林胶囊', '已付', '孙药师'); end"));
    MessageRecorder messages;
    c.open();
    c.w<QPushButton>("BtnJiezhang")->click();

    QCOMPARE(messages.texts(), (QStringList{"是否进行结帐操作?", "结帐完毕!"}));
    // 12.5 and one patient: the line of 9 added by the trigger is neither counted nor archived,
    // and it stays in the day tables as paid.
    QCOMPARE(c.value("select totalmoney from jiezhangjilu").toDouble(), 12.5);
    QCOMPARE(c.value("select menzhenliang from jiezhangjilu").toInt(), 1);
    QCOMPARE(c.count("select * from balancedetail"), 1);
    QCOMPARE(c.count("select * from todaydata where serialnumber='010-1-2' and status='已付'"), 1);
    QCOMPARE(c.count("select * from todaybalancedetail where serialnumber='010-1-2'"), 1);
    QCOMPARE(c.count("select * from todayrecipe where serialnumber='010-1-2'"), 1);
}

// The counter's pricing button opens the window anew; the submitted
// prescription joins the queue, is dispensed there, and settled.
// The same cashier settles at another workstation after this window opened:
// the click finds nothing left, says so and writes no empty settlement.
void ChargingSettlementTest::settledElsewhereMeanwhileOpensNoEmptyPeriod()
{
    Charging c;
    patientRow(c, "010-1-1", "已发");
    charge(c, "010-1-1", "1", "西药费", 12.5, "已发");
    MessageRecorder messages;
    c.open();
    QVERIFY(c.w<QPushButton>("BtnJiezhang")->isEnabled());
    // Another workstation settles in the meantime: it writes the record and empties the user's day
    // rows while this window still shows the button enabled.
    c.run("insert into jiezhangjilu (zhangmuhao, jiezhangoperator, totalmoney) values (0, '孙药师', 12.5)");
    c.run("delete from todaydata where operator='孙药师'");
    c.run("delete from todaybalancedetail where operator='孙药师'");
    c.run("delete from todayrecipe where operator='孙药师'");

    c.w<QPushButton>("BtnJiezhang")->click();

    QCOMPARE(messages.texts(),
             (QStringList{"是否进行结帐操作?", "没有需要结帐的数据，可能已经在其他工作站结帐！"}));
    // The click wrote no second, empty record and turned the button off.
    QCOMPARE(c.count("select * from jiezhangjilu"), 1);
    QVERIFY(!c.w<QPushButton>("BtnJiezhang")->isEnabled());
}

// Pricing at the counter, submission, the outpatient queue, dispensing and settlement in one run.
// The charging window opened by the pricing button is modal, so each step inside it is done by a
// whenModal callback before click returns.
void ChargingSettlementTest::pharmacyChargeFromCounterToSettlement()
{
    Charging c;
    OutpatientTab counter(c.session);
    // Pricing is switched on in the counter's settings before the queue is loaded and the tab is
    // shown.
    counter.applySettings({.pricing = true});
    counter.RefreshOutpatientQueue();
    counter.show();
    // The tab must be the active window before the key and modal driving below can reach it.
    QVERIFY(QTest::qWaitForWindowActive(&counter));
    auto* pricing = counter.findChild<QPushButton*>("BtnHJSF");
    MessageRecorder messages;
    // actionDone carries the status-bar text the counter shows after a submission.
    QSignalSpy statusBar(&counter, &PharmacyPage::actionDone);
    QString serial;

    // Fills a patient with 阿莫西林胶囊, 2 a dose for 3 doses at 1 each (6), and a 诊查费 of 3, then
    // submits: 9.00 in all over 2 entries.
    ModalDriver::whenModal([&](QWidget* modal) {
        c.attach(qobject_cast<THJForm*>(modal));
        serial = c.window->serialNumber();
        c.patient();
        c.kind("西药处方");
        c.add("a", 2, 3);
        c.kind("自定义项");
        c.add("zc", 1);
        c.w<QPushButton>("BtnPut")->click();
    });
    pricing->click();

    QCOMPARE(serial, QStringLiteral("010-1-1"));
    QCOMPARE(messages.texts(), QStringList{"确认提交该病人的处方?"});
    // The status bar says what was submitted.
    QCOMPARE(statusBar.count(), 1);
    QCOMPARE(statusBar.at(0).at(0).toString(), QStringLiteral("已提交划价：010-1-1 王小明，2 条，合计 9.00 元"));
    auto* queue = counter.findChild<Dataset*>("ADOQuery10");
    QCOMPARE(queue->recordCount(), 1);
    QCOMPARE(queue->text("serialnumber"), serial);
    // The queue row holds the drug prescription of 6; the charge item does not appear in it.
    QCOMPARE(queue->number("trueprice"), 6.0);

    // Both pharmacist lists get a name before BitBtn17 dispenses the queue's prescription.
    for (const char* list : {"ComboBox5", "ComboBox6"}) {
        auto* box = counter.findChild<QComboBox*>(list);
        box->addItem("药师甲");
        box->setCurrentIndex(0);
    }
    counter.findChild<QPushButton*>("BitBtn17")->click();
    QCOMPARE(c.value("select status from todaydata").toString(), QStringLiteral("已发"));
    // Dispensing adds 2 × 3 = 6 to the drug's sold amount.
    QCOMPARE(c.value("select saleamount from xiyaofang where medication='阿莫西林胶囊'").toInt(), 6);

    messages.clear();
    // The window is reopened to settle, then closed; closing asks whether to leave, so three
    // messages are expected.
    ModalDriver::whenModal([&](QWidget* modal) {
        c.attach(qobject_cast<THJForm*>(modal));
        c.w<QPushButton>("BtnJiezhang")->click();
        c.w<QPushButton>("BtnExit")->click();
    });
    pricing->click();
    QCOMPARE(messages.texts(), (QStringList{"是否进行结帐操作?", "结帐完毕!", "是否退出药房划价?"}));
    QCOMPARE(c.value("select totalmoney from jiezhangjilu").toDouble(), 9.0);
    QCOMPARE(c.value("select xiyaofei from jiezhangjilu").toDouble(), 6.0);
    QCOMPARE(c.count("select * from data"), 1);
    // Two archived lines, the Western header and the charge item, but only one recipe line, the
    // drug.
    QCOMPARE(c.count("select * from balancedetail"), 2);
    QCOMPARE(c.count("select * from recipe"), 1);
    QCOMPARE(c.count("select * from todaybalancedetail"), 0);

    // The cashier's next patient carries the next period.
    ModalDriver::whenModal([&](QWidget* modal) {
        c.attach(qobject_cast<THJForm*>(modal));
        serial = c.window->serialNumber();
        c.w<QPushButton>("BtnExit")->click();
    });
    pricing->click();
    QCOMPARE(serial, QStringLiteral("010-2-1"));
}

// On the demo hospital: 30 g of 黄芪 at 0.068 a gram for 7 doses costs
// 14.28, which the counter's queue shows, the settlement takes and the
// prescription carries with its 7 doses.
void ChargingSettlementTest::herbalDosesToTheCentOnTheDemo()
{
    Charging c;
    // The demo database replaces the fixture's own: it is given the working tables and the session
    // is pointed at it, so every statement below runs on the demo data.
    TestDatabase demo(true);
    EnsureChargingWorkingTables(demo.connection());
    c.session.connection = &demo.connection();
    Connection& db = demo.connection();
    OutpatientTab counter(c.session);
    counter.applySettings({.pricing = true});
    counter.show();
    QVERIFY(QTest::qWaitForWindowActive(&counter));
    MessageRecorder messages;
    QString serial;
    ModalDriver::whenModal([&](QWidget* modal) {
        c.attach(qobject_cast<THJForm*>(modal));
        serial = c.window->serialNumber();
        c.patient();
        c.kind("草药处方");
        // 30 g of the herb per dose for 7 doses: 210 g at 0.068 gives 14.28, or 2.04 a dose.
        c.add("hqi", 30, 7);
        c.w<QPushButton>("BtnPut")->click();
    });
    counter.findChild<QPushButton*>("BtnHJSF")->click();
    QCOMPARE(messages.texts(), QStringList{"确认提交该病人的处方?"});

    // Every figure is rendered through Sql::number so it is compared as text to the cent.
    const auto figure = [&](const QString& sql) { return Sql::number(db.scalar(sql).toDouble()); };
    const QString ours = QStringLiteral(" where serialnumber='%1'").arg(serial);
    QCOMPARE(figure("select price from todayrecipe" + ours), QStringLiteral("14.28"));
    // The recipe row counts grams across all doses (30 × 7 = 210), while the header counts the 7
    // doses.
    QCOMPARE(figure("select amount from todayrecipe" + ours), QStringLiteral("210"));
    QCOMPARE(figure("select amount from todaybalancedetail" + ours), QStringLiteral("7"));
    QCOMPARE(figure("select trueprice from todaybalancedetail" + ours), QStringLiteral("14.28"));
    QCOMPARE(figure("select totalprice from todaydata" + ours), QStringLiteral("14.28"));
    counter.findChild<QRadioButton*>("RadioButton21")->click(); // the herbal queue
    auto* queue = counter.findChild<Dataset*>("ADOQuery10");
    QVERIFY(queue->locate({{QStringLiteral("serialnumber"), serial}}));
    QCOMPARE(Sql::number(queue->number("trueprice")), QStringLiteral("14.28"));

    // Dispensed at the counter, then settled.
    for (const char* list : {"ComboBox5", "ComboBox6"}) {
        auto* box = counter.findChild<QComboBox*>(list);
        box->addItem("药师甲");
        // The name just added is selected, since the demo lists may already hold other names.
        box->setCurrentIndex(box->count() - 1);
    }
    counter.findChild<QPushButton*>("BitBtn17")->click();
    QCOMPARE(db.scalar("select status from todaydata" + ours).toString(), QStringLiteral("已发"));
    messages.clear();
    ModalDriver::whenModal([&](QWidget* modal) {
        c.attach(qobject_cast<THJForm*>(modal));
        c.w<QPushButton>("BtnJiezhang")->click();
        c.w<QPushButton>("BtnExit")->click();
    });
    counter.findChild<QPushButton*>("BtnHJSF")->click();
    QCOMPARE(messages.texts(), (QStringList{"是否进行结帐操作?", "结帐完毕!", "是否退出药房划价?"}));
    // Filtered by operator, so only this user's settlement record is read from the demo data.
    QCOMPARE(figure("select caoyaofei from jiezhangjilu where jiezhangoperator='孙药师'"), QStringLiteral("14.28"));
    QCOMPARE(figure("select totalmoney from jiezhangjilu where jiezhangoperator='孙药师'"), QStringLiteral("14.28"));
}

QTEST_MAIN(ChargingSettlementTest)
#include "test_charging_settlement.moc"
