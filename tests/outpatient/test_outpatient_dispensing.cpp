// Dispensing (BitBtn17) and returning (BitBtn16) at the outpatient counter,
// through the real buttons, the scripted message boxes and the embedded
// procedures.

#include "CounterFixture.h"
#include "MessageRecorder.h"
#include "db/Dataset.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "domain/Status.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

const QString kStale = Status::notDispensable();
const QString kRepeated = QStringLiteral("同处方中重名药品累计数量大于库存量，当前处方不能发药!");

QString shortage(const QString& drug, const QString& wanted, const QString& unit, const QString& stock)
{
    return QStringLiteral("当前药品：") + drug + QStringLiteral("”") + wanted + unit + QStringLiteral(",库存量：") + stock
        + unit + QStringLiteral(",不足支付，请先入库再发药！");
}

QString missing(const QString& drug)
{
    return QStringLiteral("当前处方中“") + drug
        + QStringLiteral("的药品在数据库中已经不存在！当前处方无法执行发药操作。\r\n请补充该药库存量，然后再进行发药操作。");
}

// Two waiting prescriptions of 1 and 5 布洛芬片, the older (S1) chosen and
// both signatures given.
void chooseTheOlderOfTwo(Counter& counter)
{
    TodayRows& rows = counter.rows;
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    rows.header("S1", "1", "西药费", "已付", "2026-03-02 08:00:00");
    rows.line("S1", 1, 1, "布洛芬片", 1, "片", 1);
    rows.header("S2", "1", "西药费", "已付", "2026-03-02 09:00:00");
    rows.line("S2", 1, 1, "布洛芬片", 5, "片", 1);
    counter.tab->refresh();
    // Refresh makes the newest prescription current, so first() is needed to choose S1, the older
    // one.
    counter.tab->findChild<Dataset*>("ADOQuery10")->first();
    counter.sign("药师甲", "王五");
}

// S1 dispensed, S2 still waiting.
void theOlderDispensed(TodayRows& rows)
{
    QCOMPARE(rows.value("select status from todaybalancedetail where serialnumber='S1'"), QStringLiteral("已发"));
    QCOMPARE(rows.value("select status from todaybalancedetail where serialnumber='S2'"), QStringLiteral("已付"));
    // Only S1's single tablet moved; dispensing S2 instead would have made this 5.
    QCOMPARE(rows.saleamount("xiyaofang", "布洛芬片"), 1);
}

// A line of a prescription as the test cases write it.
struct CaseLine {
    QString drug;
    double amount;
    QString unit;
    // The number of doses; the stock check compares amount × multiple against the stock on hand.
    int multiple;
};

} // namespace

// Lets QTest data columns hold QVector<CaseLine>.
Q_DECLARE_METATYPE(QVector<CaseLine>)

class OutpatientDispensingTest : public QObject {
    Q_OBJECT
private slots:
    void dispensesTheSelectedPrescription();
    void refusalsLeaveTheDatabaseAsItWas_data();
    void refusalsLeaveTheDatabaseAsItWas();
    void stockChecks_data();
    void stockChecks();
    void administrationModeUsesTheUsersStock();
    void returnsTheDispensedPrescription_data();
    void returnsTheDispensedPrescription();
    void timerTickDuringConfirmationKeepsThePrescription();
    void leavingTheSecondsForDispensingKeepsThePrescription();
    void returnRefusals_data();
    void returnRefusals();
    void anotherSeatFirstIsTold_data();
    void anotherSeatFirstIsTold();
};

void OutpatientDispensingTest::dispensesTheSelectedPrescription()
{
    Counter counter;
    TodayRows& rows = counter.rows;
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    rows.stock("xiyaofang", "阿莫西林胶囊", "粒", "盒", 24, 240, 0);
    rows.patient("S1");
    rows.header("S1", "1", "西药费", "已付");
    rows.line("S1", 1, 1, "布洛芬片", 2, "片", 3);
    rows.line("S1", 1, 2, "阿莫西林胶囊", 1, "盒", 2);
    counter.tab->refresh();
    counter.sign("药师甲", "王五");
    MessageRecorder messages;
    // Cleared after setup, so the assertions see only the statements the click caused.
    counter.trace.clear();

    counter.find<QPushButton>("BitBtn17")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"});
    // The click re-reads the header, asks whether MZHFAYAO exists, and then executes it with the
    // serial, the number and both signatures.
    QVERIFY(counter.trace.contains(QStringLiteral("select * from todaybalancedetail where serialnumber='S1' and number='1'")));
    QVERIFY(counter.trace.contains(QStringLiteral("SELECT name FROM sysobjects WHERE  name = 'MZHFAYAO' AND type = 'P'")));
    QVERIFY(counter.trace.contains(
        QStringLiteral("EXEC MZHFAYAO @Flag=1, @SerialNumber='S1', @Number=1, @FayaoName='药师甲', @QuyaoName='王五'")));
    // saleamount counts small units: 2 片 × 3 doses = 6, and 1 盒 × 2 doses × 24 per 盒 = 48.
    QCOMPARE(rows.saleamount("xiyaofang", "布洛芬片"), 6);
    QCOMPARE(rows.saleamount("xiyaofang", "阿莫西林胶囊"), 48);
    QCOMPARE(rows.value("select status from todaydata where serialnumber='S1'"), QStringLiteral("已发"));
    // The queue was rebuilt: the prescription left the waiting view.
    QVERIFY(counter.tab->findChild<Dataset*>("ADOQuery10")->isEmpty());
    QVERIFY(counter.find<QPushButton>("BitBtn17")->isEnabled());
}

void OutpatientDispensingTest::refusalsLeaveTheDatabaseAsItWas_data()
{
    QTest::addColumn<QString>("checker");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("change"); // what another seat did meanwhile
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("refreshed");

    // Without a checker only 请签字！ appears, before any confirmation is asked.
    QTest::newRow("no checker") << "" << int(Messages::Yes) << "" << QStringList{"请签字！"} << false;
    QTest::newRow("answer no") << "药师甲" << int(Messages::No) << "" << QStringList{"确定要发药吗？"} << false;
    // The change is made before the click to stand for another seat. A prescription already 已发 or
    // gone gets kStale and a queue refresh.
    QTest::newRow("dispensed elsewhere")
        << "药师甲" << int(Messages::Yes) << "update todaybalancedetail set status='已发'"
        << QStringList{"确定要发药吗？", kStale} << true;
    QTest::newRow("settled elsewhere")
        << "药师甲" << int(Messages::Yes) << "delete from todaybalancedetail" << QStringList{"确定要发药吗？", kStale}
        << true;
    QTest::newRow("no lines") << "药师甲" << int(Messages::Yes) << "delete from todayrecipe"
                              << QStringList{"确定要发药吗？", "处方明细中无药品！不能发药。"} << false;
    // drop MZHFAYAO is not SQL; the test turns it into removing the procedure from the embedded
    // backend.
    QTest::newRow("procedure missing")
        << "药师甲" << int(Messages::Yes) << "drop MZHFAYAO"
        << QStringList{"确定要发药吗？", "数据库程序不存在，暂时不能门诊发药。\n\n请联系系统服务提供商!"} << false;
}

void OutpatientDispensingTest::refusalsLeaveTheDatabaseAsItWas()
{
    QFETCH(QString, checker);
    QFETCH(int, answer);
    QFETCH(QString, change);
    QFETCH(QStringList, texts);
    QFETCH(bool, refreshed);
    Counter counter;
    TodayRows& rows = counter.rows;
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    rows.patient("S1");
    rows.header("S1", "1", "西药费", "已付");
    rows.line("S1", 1, 1, "布洛芬片", 2, "片", 1);
    counter.tab->refresh();
    counter.sign(checker, "王五");
    if (change == QLatin1String("drop MZHFAYAO"))
        static_cast<EmbeddedBackend&>(counter.db.connection().backend()).unregisterProcedure("MZHFAYAO");
    else if (!change.isEmpty())
        counter.db.connection().execute(change);
    // Taken after the other seat's change, so only the click's own effect is compared.
    const QStringList before = rows.snapshot();
    MessageRecorder messages;
    messages.answer(answer);
    counter.trace.clear();

    counter.find<QPushButton>("BitBtn17")->click();

    QCOMPARE(messages.texts(), texts);
    QCOMPARE(rows.snapshot(), before);
    // This admin update is used as the sign that the queue was refreshed; only the stale rows
    // expect it.
    QCOMPARE(counter.trace.contains(QStringLiteral("update xiyaofang set admin='' where admin is null")), refreshed);
    QVERIFY(counter.find<QPushButton>("BitBtn17")->isEnabled());
    // The missing-procedure message must come with the caption 系统提示.
    if (texts.last().startsWith(QStringLiteral("数据库程序不存在")))
        QCOMPARE(messages.last().caption, QStringLiteral("系统提示"));
}

void OutpatientDispensingTest::stockChecks_data()
{
    QTest::addColumn<QVector<CaseLine>>("lines");
    QTest::addColumn<QStringList>("problems"); // empty: the prescription is dispensed

    const QString w = QStringLiteral("维生素C片"), a = QStringLiteral("阿莫西林胶囊"), b = QStringLiteral("板蓝根颗粒"),
                  h = QStringLiteral("黄连上清丸");
    // Stock: 维生素C片 2 片 on hand; 阿莫西林胶囊 25 粒, 10 in a 盒; 板蓝根颗粒 5 袋;
    // 黄连上清丸 stocked with standard 0.
    QTest::newRow("3 small units against 2")
        << QVector<CaseLine>{{w, 3, "片", 1}} << QStringList{shortage(w, "3.00", "片", "2.00")};
    // 25 粒 at 10 per 盒 counts as 2 whole boxes, shown as 2.00, so 2.5 盒 is short even though 25 粒
    // would cover it.
    QTest::newRow("2.5 big units against 25 small units, standard 10")
        << QVector<CaseLine>{{a, 2.5, "盒", 1}} << QStringList{shortage(a, "2.50", "盒", "2.00")};
    // Each line of 3 fits within 5 on its own; together they need 6, which gives kRepeated instead
    // of a shortage.
    QTest::newRow("same drug on two lines, 3 and 3 against 5")
        << QVector<CaseLine>{{b, 3, "袋", 1}, {b, 3, "袋", 1}} << QStringList{kRepeated};
    // The six bags of three doses against five on hand.
    QTest::newRow("one line of 2 x 3 doses against 5")
        << QVector<CaseLine>{{b, 2, "袋", 3}} << QStringList{shortage(b, "6.00", "袋", "5.00")};
    // 2 × 2 = 4 fits within the 5 on hand, so the prescription is dispensed.
    QTest::newRow("one line of 2 x 2 doses against 5") << QVector<CaseLine>{{b, 2, "袋", 2}} << QStringList{};
    // A unit that is neither 片 nor 瓶 skips the stock check, so 30 passes with only 2 on hand.
    QTest::newRow("unit neither small nor big") << QVector<CaseLine>{{w, 30, "支", 1}} << QStringList{};
    // With standard 0 the 100 丸 count as 0.00 boxes, so one 盒 is short.
    QTest::newRow("big unit with standard 0")
        << QVector<CaseLine>{{h, 1, "盒", 1}} << QStringList{shortage(h, "1.00", "盒", "0.00")};
    // One click reports the missing drug, the shortage and the repeat, each with its own message.
    QTest::newRow("every problem has its own message")
        << QVector<CaseLine>{{"不存在的药", 1, "片", 1}, {w, 3, "片", 1}, {b, 3, "袋", 1}, {b, 3, "袋", 1}}
        << QStringList{missing("不存在的药"), shortage(w, "3.00", "片", "2.00"), kRepeated};
    // When the repeated drug has no stock row, its missing message appears three times and the
    // 板蓝根颗粒 repeat is never reported.
    QTest::newRow("repeated drug without stock row ends the check")
        << QVector<CaseLine>{{"不存在的药", 1, "片", 1}, {"不存在的药", 1, "片", 1}, {b, 3, "袋", 1}, {b, 3, "袋", 1}}
        << QStringList{missing("不存在的药"), missing("不存在的药"), missing("不存在的药")};
}

void OutpatientDispensingTest::stockChecks()
{
    QFETCH(QVector<CaseLine>, lines);
    QFETCH(QStringList, problems);
    Counter counter;
    TodayRows& rows = counter.rows;
    // The stock on hand is smallamount minus saleamount: 10 − 8 = 2 片, which the shortage messages
    // show as 2.00.
    rows.stock("xiyaofang", "维生素C片", "片", "瓶", 100, 10, 8);
    rows.stock("xiyaofang", "阿莫西林胶囊", "粒", "盒", 10, 25, 0);
    rows.stock("xiyaofang", "板蓝根颗粒", "袋", "袋", 1, 5, 0);
    rows.stock("xiyaofang", "黄连上清丸", "丸", "盒", 0, 100, 0);
    rows.patient("S1");
    rows.header("S1", "1", "西药费", "已付");
    for (int i = 0; i < lines.size(); ++i)
        rows.line("S1", 1, i + 1, lines[i].drug, lines[i].amount, lines[i].unit, lines[i].multiple);
    counter.tab->refresh();
    counter.sign("药师甲", "王五");
    const QStringList before = rows.snapshot();
    MessageRecorder messages;

    counter.find<QPushButton>("BitBtn17")->click();

    // The problems are listed after the confirmation, so the stock is checked only after the
    // answer Yes.
    QCOMPARE(messages.texts(), QStringList{"确定要发药吗？"} + problems);
    if (problems.isEmpty())
        QCOMPARE(rows.value("select status from todaybalancedetail"), QStringLiteral("已发"));
    else
        QCOMPARE(rows.snapshot(), before);
}

void OutpatientDispensingTest::administrationModeUsesTheUsersStock()
{
    Counter counter(true, QStringLiteral("王药师"));
    TodayRows& rows = counter.rows;
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0, "李药师");
    rows.stock("xiyaofang", "维生素C片", "片", "瓶", 100, 1000, 0, "王药师");
    rows.header("S1", "1", "西药费", "已付");
    rows.line("S1", 1, 1, "布洛芬片", 2, "片", 1, "王药师");
    rows.header("S2", "1", "西药费", "已付", "2026-03-02 07:00:00");
    rows.line("S2", 1, 1, "维生素C片", 2, "片", 1, "王药师");
    counter.tab->refresh();
    counter.sign("王药师", "王五");
    MessageRecorder messages;

    // 布洛芬片 is stocked only under another pharmacist: missing for this one.
    counter.find<QPushButton>("BitBtn17")->click();
    QCOMPARE(messages.texts(), (QStringList{"确定要发药吗？", missing("布洛芬片")}));
    // In administration mode the stock lookup is limited to rows whose admin is the current user.
    QVERIFY(counter.trace.contains("select * from xiyaofang where medication='布洛芬片'\nand admin='王药师'"));

    // S2's header is the older one, so first() makes it current; its 维生素C片 is stocked under 王药师.
    counter.tab->findChild<Dataset*>("ADOQuery10")->first();
    counter.trace.clear();
    counter.find<QPushButton>("BitBtn17")->click();
    // In administration mode the existence check asks for MZHFAYAOFG.
    QVERIFY(counter.trace.contains(QStringLiteral("SELECT name FROM sysobjects WHERE  name = 'MZHFAYAOFG' AND type = 'P'")));
    QCOMPARE(rows.saleamount("xiyaofang", "维生素C片", "王药师"), 2);
}

void OutpatientDispensingTest::returnsTheDispensedPrescription_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("statement");

    QTest::newRow("plain") << false << "Exec MZHTuiYao 0,'010-15-2',1,'A','B',2.5";
    // The plain procedure is looked up for both variants.
    QTest::newRow("administration mode") << true << "Exec MZHTuiYaoFG 0,'010-15-2',1,'A','B',2.5";
}

void OutpatientDispensingTest::returnsTheDispensedPrescription()
{
    QFETCH(bool, admin);
    QFETCH(QString, statement);
    Counter counter(admin, QStringLiteral("A"));
    TodayRows& rows = counter.rows;
    rows.stock("zhongyaofang", "当归", "克", "克", 1, 5000, 70, "A");
    rows.header("010-15-2", "1", "草药费", "已发");
    rows.line("010-15-2", 1, 1, "当归", 10, "克", 7, "A", "已发");
    // These two clicks bring the dispensed 草药费 prescription into the queue without a refresh call.
    counter.find<QRadioButton>("RadioButton21")->click();
    counter.find<QRadioButton>("RadioButton29")->click();
    counter.sign("A", "B");
    MessageRecorder messages;
    counter.trace.clear();

    counter.find<QPushButton>("BitBtn16")->click();

    QCOMPARE(messages.texts(), QStringList{"确定要进对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。"});
    QVERIFY(counter.trace.contains(QStringLiteral("SELECT name FROM sysobjects WHERE  name = 'MZHTuiYao' AND type = 'P'")));
    QVERIFY(counter.trace.contains(statement));
    // The return takes back 10 克 × 7 doses = 70, bringing saleamount from 70 to 0.
    QCOMPARE(rows.saleamount("zhongyaofang", "当归", "A"), 0);
    QCOMPARE(rows.value("select status from todaybalancedetail"), QStringLiteral("已退"));
    // The line keeps the signatures given for the return, A as fayao and B as quyao.
    QCOMPARE(rows.value("select fayao from todayrecipe"), QStringLiteral("A"));
    QCOMPARE(rows.value("select quyao from todayrecipe"), QStringLiteral("B"));
    QVERIFY(counter.tab->findChild<Dataset*>("ADOQuery10")->isEmpty());
    QVERIFY(counter.find<QPushButton>("BitBtn16")->isEnabled());
}

// The refresh timer ticks while the confirmation is open; the prescription the
// pharmacist confirmed is the one dispensed.
void OutpatientDispensingTest::timerTickDuringConfirmationKeepsThePrescription()
{
    Counter counter;
    chooseTheOlderOfTwo(counter);
    auto* timer = counter.tab->findChild<QTimer*>("Timer3");
    // The timeout fires while the confirmation is being answered. The queue is rebuilt between
    // choosing and dispensing, and a rebuild makes the newest prescription, S2, current.
    Messages::setResponder([&](const Messages::Message&) {
        QMetaObject::invokeMethod(timer, "timeout");
        return int(Messages::Yes);
    });

    counter.find<QPushButton>("BitBtn17")->click();
    // Resets the responder so later tests get the default behaviour again.
    Messages::setResponder({});

    theOlderDispensed(counter.rows);
}

// New seconds typed and the seconds edit left by pressing 发药: the refresh
// that applies them keeps the prescription chosen before, and it is the one
// dispensed.
void OutpatientDispensingTest::leavingTheSecondsForDispensingKeepsThePrescription()
{
    Counter counter;
    chooseTheOlderOfTwo(counter);
    counter.tab->show();
    counter.tab->activateWindow();
    // The window must be active so that clicking the button takes the focus away from
    // LabeledEdit2.
    QVERIFY(QTest::qWaitForWindowActive(counter.tab.get()));
    auto* seconds = counter.find<QLineEdit>("LabeledEdit2");
    seconds->setFocus();
    seconds->selectAll();
    QTest::keyClicks(seconds, "30");
    MessageRecorder yes;

    // A real mouse click moves the focus, so the seconds edit finishes editing before dispensing
    // starts.
    QTest::mouseClick(counter.find<QPushButton>("BitBtn17"), Qt::LeftButton);

    // 30 seconds become a 30000 ms timer interval.
    QCOMPARE(counter.tab->findChild<QTimer*>("Timer3")->interval(), 30000);
    theOlderDispensed(counter.rows);
}

void OutpatientDispensingTest::returnRefusals_data()
{
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<QString>("checker");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("dropProcedure");
    QTest::addColumn<QStringList>("texts");

    const QString ask = QStringLiteral("确定要进对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。");
    // With tuiyao set to 1 the refusal comes first, before the signature check and the
    // confirmation.
    QTest::newRow("returns forbidden") << true << "A" << int(Messages::Yes) << false << QStringList{"退药功能被禁止！"};
    QTest::newRow("no checker") << false << "" << int(Messages::Yes) << false << QStringList{"请签字！"};
    QTest::newRow("answer no") << false << "A" << int(Messages::No) << false << QStringList{ask};
    QTest::newRow("procedure missing")
        << false << "A" << int(Messages::Yes) << true
        << QStringList{ask, "数据库程序不存在，暂时不能退药。\n\n请联系系统服务提供商!"};
}

void OutpatientDispensingTest::returnRefusals()
{
    QFETCH(bool, forbidden);
    QFETCH(QString, checker);
    QFETCH(int, answer);
    QFETCH(bool, dropProcedure);
    QFETCH(QStringList, texts);
    Counter counter;
    TodayRows& rows = counter.rows;
    // A saleamount of 6 matches the dispensed 2 片 × 3 doses.
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 6);
    rows.header("S1", "1", "西药费", "已发");
    rows.line("S1", 1, 1, "布洛芬片", 2, "片", 3, QString(), "已发");
    counter.find<QRadioButton>("RadioButton29")->click();
    counter.sign(checker, "B");
    if (forbidden)
        counter.db.connection().execute("update queryset set tuiyao=1");
    if (dropProcedure)
        static_cast<EmbeddedBackend&>(counter.db.connection().backend()).unregisterProcedure("MZHTuiYao");
    const QStringList before = rows.snapshot();
    MessageRecorder messages;
    messages.answer(answer);

    counter.find<QPushButton>("BitBtn16")->click();

    QCOMPARE(messages.texts(), texts);
    QCOMPARE(rows.snapshot(), before);
    QVERIFY(counter.find<QPushButton>("BitBtn16")->isEnabled());
}

void OutpatientDispensingTest::anotherSeatFirstIsTold_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("status"); // of the prescription shown
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("saleamount"); // after the other seat's call

    QTest::newRow("dispensing") << "MZHFAYAO" << "已付" << "BitBtn17"
                                << QStringList{"确定要发药吗？", Status::notDispensable()} << 8;
    QTest::newRow("return") << "MZHTuiYao" << "已发" << "BitBtn16"
                            << QStringList{"确定要进对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。",
                                           Status::notReturnable()}
                            << 0;
}

// Another workstation makes the same call after this counter's checks and
// just before its own call: the procedure refuses this counter's call, the
// counter says so like its own re-read, refreshes its queue and keeps its
// button; the stock moved once.
void OutpatientDispensingTest::anotherSeatFirstIsTold()
{
    QFETCH(QString, procedure);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QStringList, texts);
    QFETCH(int, saleamount);
    Counter counter;
    TodayRows& rows = counter.rows;
    // For a dispensed prescription, 8 is the 2 × 4 already taken; a return brings it to 0, a
    // dispensing from 0 to 8.
    rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, status == QStringLiteral("已发") ? 8 : 0);
    rows.header("S1", "1", "西药费", status);
    rows.line("S1", 1, 1, "布洛芬片", 2, "片", 4, QString(), status);
    if (status == QStringLiteral("已发"))
        counter.find<QRadioButton>("RadioButton29")->click();
    else
        counter.tab->refresh();
    counter.sign("药师甲", "王五");
    // other plays the second workstation and mine repeats this counter's own call, each on its own
    // connection to the same file.
    std::shared_ptr<Connection> other = EmbeddedDatabase::connect(counter.db.path());
    std::shared_ptr<Connection> mine = EmbeddedDatabase::connect(counter.db.path());
    // Calls to the procedure from the tab's connection now run it on other first and then on mine.
    // The lambda copies both shared pointers, so the connections live as long as the registration.
    static_cast<EmbeddedBackend&>(counter.db.connection().backend())
        .registerProcedure(procedure, [=](EmbeddedBackend&, const QVariantList& args) {
            static_cast<EmbeddedBackend&>(other->backend()).callProcedure(procedure, args);
            static_cast<EmbeddedBackend&>(mine->backend()).callProcedure(procedure, args);
        });
    MessageRecorder messages;
    counter.trace.clear();

    counter.find<QPushButton>(qPrintable(button))->click();

    QCOMPARE(messages.texts(), texts);
    // The refusal comes as an Information message, like the one for the counter's own re-read.
    QCOMPARE(messages.last().kind, Messages::Kind::Information);
    QCOMPARE(rows.saleamount("xiyaofang", "布洛芬片"), saleamount);
    // A single taizhang row shows that only one of the two calls was recorded.
    QCOMPARE(rows.value("select count(*) from taizhang"), QStringLiteral("1"));
    QVERIFY(counter.tab->findChild<Dataset*>("ADOQuery10")->isEmpty()); // refreshed: it left the view
    QVERIFY(counter.find<QPushButton>(qPrintable(button))->isEnabled());
}

QTEST_MAIN(OutpatientDispensingTest)
#include "test_outpatient_dispensing.moc"
