// The tab "调拨计划": the alarm list's categories, the plan list's views,
// adding a drug to the plan, alarm save, drug and request delete, Timer2.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "StockFixture.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "stock/TransferPlanTab.h"
#include "ui/DataGrid.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Builds a drug row for StockRows::stock with the name, alarm level, xiaoqi and pihao set. The
// default xiaoqi lies far past the pinned test date, so only rows given an earlier xiaoqi fall
// into the expiry category.
StockRows::Drug drug(const QString& name, int alarm, const QString& xiaoqi = QStringLiteral("2027-06-30"),
                     const QString& pihao = QStringLiteral("B1"))
{
    StockRows::Drug d;
    d.name = name;
    d.alarm = alarm;
    d.xiaoqi = xiaoqi;
    d.pihao = pihao;
    return d;
}

// Builds the tab over the fixture's session and applies its date defaults from Clock::now().
// Because init pins the clock to 2026-03-02 09:30, the default periods and the plan times the tab
// writes are predictable.
struct Desk : StockDesk<TransferPlanTab> {
    explicit Desk(bool admin = false, const QString& user = QString()) : StockDesk(admin, user)
    {
        tab = std::make_unique<TransferPlanTab>(session);
        tab->applyDateDefaults(Clock::now());
    }
    // Finds the alarm list and plan list datasets by their object names inside the tab.
    Dataset* alarms() const { return tab->findChild<Dataset*>("ADOQuery4"); }
    Dataset* plans() const { return tab->findChild<Dataset*>("ADOQuery6"); }
    // Reads the medication column of every record in dataset order, so a comparison against it
    // also checks the list's order unless the caller sorts first.
    static QStringList names(Dataset* ds)
    {
        QStringList n;
        for (int r = 0; r < ds->recordCount(); ++r)
            n << ds->valueAt(r, "medication").toString();
        return n;
    }
    void show()
    {
        tab->resize(794, 530);
        tab->show();
    }
};

} // namespace

class TransferPlanTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts at 2026-03-02 09:30, and cleanup removes the override so the real clock
    // comes back.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void alarmCategories_data();
    void alarmCategories();
    void editsNormaliseTheirNumbers_data();
    void editsNormaliseTheirNumbers();
    void doubleClickPlansTheDrug();
    void severalBatchesAsk();
    void planViews();
    void dateChosenInACalendarListsItsPeriod();
    void deleteRequest_data();
    void deleteRequest();
    void alarmSaveAndDrugDelete();
    void timerKeepsTheChosenRequest();
    void printsBothLists();
};

// Each row names the category radio button, the exact where-clause the alarm dataset must carry,
// and the western drugs it lists. On-hand stock is the third stock() figure minus the fourth. 刚到预警
// has 30-10=20 against alarm 20, so 20>=20 lists it. 预警之上 has 21 against 20 and is left out, and
// so is 断货 with 0 against -1. 负库存 has -2 against 0 and is listed, while 近效期 has 4 against 1 and is
// not.
void TransferPlanTest::alarmCategories_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("at or below the alarm level")
        << "RadioButton11" << "alarm>=(smallamount-saleamount)" << QStringList{"刚到预警", "负库存"};
    QTest::newRow("out of stock") << "RadioButton12" << "(smallamount-saleamount)<=0" << QStringList{"断货", "负库存"};
    QTest::newRow("expiring by the date") << "RadioButton45" << "xiaoqi<='2026-03-15'" << QStringList{"近效期", "负库存"};
    // With Edit1 at its initial value the condition reads <5. That takes 断货 (0), 近效期 (4) and 负库存
    // (-2), but not 刚到预警 (20).
    QTest::newRow("quantity below 5") << "RadioButton13" << "(smallamount-saleamount)<5"
                                      << QStringList{"断货", "近效期", "负库存"};
}

void TransferPlanTest::alarmCategories()
{
    QFETCH(QString, category);
    QFETCH(QString, condition);
    QFETCH(QStringList, listed);
    Desk desk;
    StockRows& f = desk.rows;
    f.stock("xiyaofang", drug("刚到预警", 20), 30, 10);    // stock 20, alarm 20
    f.stock("xiyaofang", drug("预警之上", 20), 31, 10);    // stock 21
    f.stock("xiyaofang", drug("断货", -1), 10, 10);        // nothing, no alarm level
    f.stock("xiyaofang", drug("负库存", 0, "2026-03-15"), 8, 10);
    f.stock("xiyaofang", drug("近效期", 1, "2026-03-14"), 4, 0);
    // The only herbal row never shows in the western lists; the later switch to the herbal
    // pharmacy checks only the SQL.
    f.stock("zhongyaofang", drug("黄芪", 500), 100, 0);
    // The date picked here becomes the bound of the xiaoqi condition. 负库存 (2026-03-15) and 近效期
    // (2026-03-14) fall on or before it, while the rows with the default xiaoqi do not.
    desk.find<QDateTimeEdit>("DateTimePicker20")->setDate(QDate(2026, 3, 15));
    MessageRecorder messages;

    desk.find<QRadioButton>(qPrintable(category))->click();
    // Choosing the quantity category only enables its controls; BitBtn6 runs the query with
    // Edit1's value.
    if (category == "RadioButton13")
        desk.find<QPushButton>("BitBtn6")->click();

    // Any message box raised while switching categories fails the test, and the recorded texts are
    // given as the reason.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(desk.alarms()->sql(), "select * from xiyaofang where\n" + condition + "\norder by medication");
    QStringList names = Desk::names(desk.alarms());
    // Both lists are sorted so the comparison checks membership only, not how the database
    // collates the names in its order by.
    names.sort();
    listed.sort();
    QCOMPARE(names, listed);
    // Only the quantity category enables its button and threshold edit; every other category
    // leaves them disabled.
    const bool quantity = category == "RadioButton13";
    QCOMPARE(desk.find<QPushButton>("BitBtn6")->isEnabled(), quantity);
    QCOMPARE(desk.find<QLineEdit>("Edit1")->isEnabled(), quantity);

    // The other pharmacy: same category, its own table; the quantity test
    // stays applied with its controls disabled.
    desk.find<QRadioButton>("RadioButton10")->click();
    QCOMPARE(desk.alarms()->sql(), "select * from zhongyaofang where\n" + condition + "\norder by medication");
    QVERIFY(!desk.find<QPushButton>("BitBtn6")->isEnabled());
}

// Edit1 keeps only the leading integer, or 0 when there is none, so "5' or 1=1" becomes 5 and only
// a number reaches the quantity condition. Edit2 raises anything below 1 to 1, but leaves text
// with no number as typed; that text is refused when the level is saved.
void TransferPlanTest::editsNormaliseTheirNumbers_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("quantity test: leading number") << "Edit1" << "12abc" << "12";
    QTest::newRow("quantity test: no number") << "Edit1" << "abc" << "0";
    QTest::newRow("quantity test: negative") << "Edit1" << "-3" << "-3";
    QTest::newRow("quantity test: a quote") << "Edit1" << "5' or 1=1" << "5";
    QTest::newRow("alarm level: zero") << "Edit2" << "0" << "1";
    QTest::newRow("alarm level: negative") << "Edit2" << "-4" << "1";
    QTest::newRow("alarm level: positive") << "Edit2" << "30" << "30";
    QTest::newRow("alarm level: no number") << "Edit2" << "abc" << "abc";
}

void TransferPlanTest::editsNormaliseTheirNumbers()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Desk desk;
    auto* e = desk.find<QLineEdit>(qPrintable(edit));
    // Edit1 starts disabled outside the quantity category, so it is enabled here. setText does not
    // emit editingFinished, so the signal is emitted by hand to run the tab's normalising handler.
    e->setEnabled(true);
    e->setText(typed);
    emit e->editingFinished();
    QCOMPARE(e->text(), kept);
}

// A double click on an alarm row writes a waiting plan row for that drug unless one already
// exists, switches the plan view back to waiting, and stamps time1 with the pinned clock. The
// herbal drug is written with 中药房 and its bigunit 公斤, the western one with 西药房.
void TransferPlanTest::doubleClickPlansTheDrug()
{
    Desk desk;
    StockRows& f = desk.rows;
    StockRows::Drug herb = drug("黄芪", 500);
    herb.bigunit = "公斤";
    f.stock("zhongyaofang", herb, 100, 0);
    f.stock("xiyaofang", drug("阿莫西林胶囊", 96), 50, 0);
    f.plan("罗红霉素片", "西药房", "未处理", "2026-03-01 08:00:00");
    f.stock("xiyaofang", drug("罗红霉素片", 60), 30, 0);
    desk.show();
    auto* grid = desk.find<DataGrid>("DBGridEh3");
    desk.find<QRadioButton>("RadioButton15")->click(); // processed view: a double click goes back to the waiting one
    MessageRecorder messages;

    // RadioButton10 shows zhongyaofang, where 黄芪 is the only row, so row 0 is that drug.
    // RadioButton9 returns to the western table before rows are located by name.
    desk.find<QRadioButton>("RadioButton10")->click();
    emit grid->rowDoubleClicked(0);
    desk.find<QRadioButton>("RadioButton9")->click();
    QVERIFY(desk.alarms()->locate({{"medication", "阿莫西林胶囊"}}));
    emit grid->rowDoubleClicked(desk.alarms()->recNo());
    QVERIFY(desk.alarms()->locate({{"medication", "罗红霉素片"}}));
    // 罗红霉素片 already has a waiting plan, so this click only raises the refusal message and writes
    // nothing.
    emit grid->rowDoubleClicked(desk.alarms()->recNo());

    QCOMPARE(messages.texts(), QStringList{"所选药品已经有了调拨计划，不必重复添加计划！"});
    QVERIFY(desk.find<QRadioButton>("RadioButton14")->isChecked());
    QCOMPARE(desk.rows.rows("select medication, amount, bigunit, status, yaofang, time1 from yaofangjihua order by rowid"),
             (QStringList{"罗红霉素片|10|盒|未处理|西药房|2026-03-01 08:00:00",
                          "黄芪|1000|公斤|未处理|中药房|2026-03-02 09:30:00",
                          "阿莫西林胶囊|10|盒|未处理|西药房|2026-03-02 09:30:00"}));
    // The plan list shows western waiting plans by time1: 罗红霉素片 (03-01) before 阿莫西林胶囊 (03-02). 黄芪
    // belongs to the herbal pharmacy and is not listed.
    QCOMPARE(Desk::names(desk.plans()), (QStringList{"罗红霉素片", "阿莫西林胶囊"}));
}

// Two batches of the same drug make the tab ask before planning it. The second batch has 60-20=40
// on hand, as the question shows. The text is compared exactly, including its mixed \n\r and \r\n
// line breaks.
void TransferPlanTest::severalBatchesAsk()
{
    Desk desk;
    StockRows& f = desk.rows;
    f.stock("xiyaofang", drug("阿莫西林胶囊", 96, "2026-05-01", "240318"), 48, 0);
    f.stock("xiyaofang", drug("阿莫西林胶囊", 96, "2027-05-01", "251001"), 60, 20);
    desk.show();
    auto* grid = desk.find<DataGrid>("DBGridEh3");
    const QString question = QStringLiteral("程序检测到当前药品在药房中有不止一条记录，情况如下:\n\r"
                                            "1、阿莫西林胶囊 批号:240318  库存量：48片\r\n"
                                            "2、阿莫西林胶囊 批号:251001  库存量：40片\r\n"
                                            "\n\r是否继续添加该药品的领药计划？");
    MessageRecorder messages;
    messages.answer(Messages::No);
    emit grid->rowDoubleClicked(0);
    QCOMPARE(messages.texts(), QStringList{question});
    // The question's default button is No, and refusing it writes no plan row.
    QVERIFY(messages.last().buttons & Messages::DefaultNo);
    QCOMPARE(desk.rows.number("select count(*) from yaofangjihua"), 0);

    // After the recorder is cleared, the same double click is no longer refused and writes the
    // single plan row.
    messages.clear();
    emit grid->rowDoubleClicked(0);
    QCOMPARE(messages.texts(), QStringList{question});
    QCOMPARE(desk.rows.number("select count(*) from yaofangjihua"), 1);
}

// By default the plan list shows waiting western requests ordered by time1, with grid column 2
// editable and the delete button BitBtn10 enabled. The SQL is compared character for character,
// doubled space included.
void TransferPlanTest::planViews()
{
    Desk desk;
    StockRows& f = desk.rows;
    f.plan("罗红霉素片", "西药房", "未处理", "2026-03-01 08:00:00");
    f.plan("川芎", "草药房", "未处理", "2026-03-01 09:00:00");
    f.plan("卡托普利片", "西药房", "已处理", "2026-01-20 08:00:00", "2026-02-01 10:00:00");
    f.plan("雷尼替丁胶囊", "西药房", "已处理", "2026-01-29 08:00:00", "2026-01-30 10:00:00");
    desk.show();
    auto* grid = desk.find<DataGrid>("DBGridEh4");
    QCOMPARE(desk.plans()->sql(), QStringLiteral("select * from yaofangjihua where status='未处理'\n"
                                                 "and yaofang='西药房'  order by time1"));
    QCOMPARE(Desk::names(desk.plans()), QStringList{"罗红霉素片"});
    QVERIFY(grid->columns()[2].editable);
    QVERIFY(desk.find<QPushButton>("BitBtn10")->isEnabled());
    // 川芎 is stored under 草药房 and shows only in the herbal view.
    desk.find<QRadioButton>("RadioButton10")->click();
    QCOMPARE(Desk::names(desk.plans()), QStringList{"川芎"});
    desk.find<QRadioButton>("RadioButton9")->click();

    // Processed requests of a period given in reverse.
    auto* from = desk.find<QDateTimeEdit>("DateTimePicker3");
    auto* to = desk.find<QDateTimeEdit>("DateTimePicker4");
    from->setDate(QDate(2026, 3, 2));
    to->setDate(QDate(2026, 1, 31));
    // The processed view swaps the reversed dates: it queries 2026-01-31 00:00:00 to 2026-03-02
    // 23:59:59 and resets the from picker to 2026-01-31. 卡托普利片, processed on 02-01, falls inside
    // the period; 雷尼替丁胶囊, processed on 01-30, does not.
    desk.find<QRadioButton>("RadioButton15")->click();
    QCOMPARE(desk.plans()->sql(), QStringLiteral("select * from yaofangjihua where status='已处理'\n"
                                                 "and time2 between '2026-01-31 00:00:00' and '2026-03-02 23:59:59'\n"
                                                 "and yaofang='西药房'  order by time2"));
    QCOMPARE(from->date(), QDate(2026, 1, 31));
    QCOMPARE(Desk::names(desk.plans()), QStringList{"卡托普利片"});
    // The time column names and shows the time of processing.
    const int time = grid->columnIndex("time2");
    QVERIFY(time >= 0);
    QCOMPARE(grid->columns()[time].caption, QStringLiteral("处理时间"));
    QCOMPARE(grid->cellText(0, time), QStringLiteral("2026-02-01 10:00:00"));
    QVERIFY(!grid->columns()[2].editable);
    QVERIFY(!desk.find<QPushButton>("BitBtn10")->isEnabled());
}

void TransferPlanTest::dateChosenInACalendarListsItsPeriod()
{
    Desk desk;
    desk.rows.plan("卡托普利片", "西药房", "已处理", "2026-01-20 08:00:00", "2026-02-01 10:00:00");
    desk.rows.plan("雷尼替丁胶囊", "西药房", "已处理", "2026-01-29 08:00:00", "2026-01-30 10:00:00");
    desk.find<QRadioButton>("RadioButton15")->click();
    // With no dates set, the defaults from the pinned clock already cover 2026-01-31 to 03-02.
    QCOMPARE(Desk::names(desk.plans()), QStringList{"卡托普利片"}); // 2026-01-31 to 03-02

    // A click in the from picker's calendar sets 2026-01-30 and re-queries, so 雷尼替丁胶囊 (processed
    // 01-30) now comes first by time2. QTRY_COMPARE keeps processing events until the list
    // matches, since the refresh need not finish inside the emit.
    emit desk.find<QDateTimeEdit>("DateTimePicker3")->calendarWidget()->clicked(QDate(2026, 1, 30));
    QTRY_COMPARE(Desk::names(desk.plans()), (QStringList{"雷尼替丁胶囊", "卡托普利片"}));
}

// Rows give the answer to the delete question, whether the request is processed after the list was
// loaded, the messages expected and the rows left out of two. 罗红霉素片 is current because its time1
// (08:00) sorts first.
void TransferPlanTest::deleteRequest_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("processedMeanwhile");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("left");

    const QString ask = QStringLiteral("删除当前药品“罗红霉素片”的领药计划吗？");
    QTest::newRow("yes") << int(Messages::Yes) << false << QStringList{ask} << 1;
    QTest::newRow("no") << int(Messages::No) << false << QStringList{ask} << 2;
    QTest::newRow("processed by the warehouse meanwhile")
        << int(Messages::Yes) << true << QStringList{ask, "当前药品领药计划已经被库房管理人员处理，不能删除！"} << 2;
}

void TransferPlanTest::deleteRequest()
{
    QFETCH(int, answer);
    QFETCH(bool, processedMeanwhile);
    QFETCH(QStringList, texts);
    QFETCH(int, left);
    Desk desk;
    desk.rows.plan("罗红霉素片", "西药房", "未处理", "2026-03-01 08:00:00");
    desk.rows.plan("雷尼替丁胶囊", "西药房", "未处理", "2026-03-01 08:30:00");
    desk.show();
    // The update goes straight to the database after the list is shown. The tab still lists the
    // request as waiting and has to find its new status when deleting.
    if (processedMeanwhile)
        desk.db.connection().execute("update yaofangjihua set status='已处理' where medication='罗红霉素片'");
    MessageRecorder messages;
    messages.answer(answer);

    desk.find<QPushButton>("BitBtn10")->click();

    QCOMPARE(messages.texts(), texts);
    QCOMPARE(desk.rows.number("select count(*) from yaofangjihua"), left);
    // The other request survives in every case.
    QCOMPARE(desk.rows.number("select count(*) from yaofangjihua where medication='雷尼替丁胶囊'"), 1);
}

void TransferPlanTest::alarmSaveAndDrugDelete()
{
    Desk desk;
    // Both rows are at or below alarm 10 (0 and 5 on hand), so the default alarm category lists
    // both.
    desk.rows.stock("xiyaofang", drug("断货", 10), 10, 10);
    desk.rows.stock("xiyaofang", drug("有货", 10), 15, 10);
    desk.show();
    MessageRecorder messages;
    QVERIFY(desk.alarms()->locate({{"medication", "有货"}}));
    desk.find<QLineEdit>("Edit2")->setText("30");
    desk.find<QPushButton>("BitBtn7")->click();
    // Saving asks for confirmation with the drug and the new level, then reports success and
    // writes 30.
    QCOMPARE(messages.texts(), (QStringList{"确定要修改药品:有货 的预警值为30吗？", "保存成功！"}));
    QCOMPARE(desk.rows.number("select alarm from xiyaofang where medication='有货'"), 30);

    // A level that is no number is refused when saved, once the edit is left.
    messages.clear();
    auto* level = desk.find<QLineEdit>("Edit2");
    level->setText("abc");
    emit level->editingFinished();
    desk.find<QPushButton>("BitBtn7")->click();
    // The edit keeps "abc", and the save refuses it before writing, so the level stays 30.
    QCOMPARE(messages.texts(), QStringList{"预警值必须是大于0的整数！"});
    QCOMPARE(desk.rows.number("select alarm from xiyaofang where medication='有货'"), 30);

    messages.clear();
    QVERIFY(desk.alarms()->locate({{"medication", "有货"}}));
    desk.find<QPushButton>("BitBtn20")->click();
    // 有货 still has 5 on hand, so its delete is refused with a plain message and both rows stay.
    // 断货, with 0 on hand, is deleted after confirmation.
    QCOMPARE(messages.texts(), QStringList{"不能删除还有库存量的药品！"});
    QCOMPARE(messages.last().kind, Messages::Kind::Plain);
    QCOMPARE(desk.rows.number("select count(*) from xiyaofang"), 2);

    messages.clear();
    QVERIFY(desk.alarms()->locate({{"medication", "断货"}}));
    desk.find<QPushButton>("BitBtn20")->click();
    QCOMPARE(messages.texts(), QStringList{"删除当前选定药品？"});
    QCOMPARE(desk.rows.rows("select medication from xiyaofang"), QStringList{"有货"});

    // Nothing listed: nothing to save.
    desk.db.connection().execute("delete from xiyaofang");
    // Re-clicking the out-of-stock category reloads the now empty list, so the save finds no
    // current drug.
    desk.find<QRadioButton>("RadioButton12")->click();
    messages.clear();
    desk.find<QPushButton>("BitBtn7")->click();
    QCOMPARE(messages.texts(), QStringList{"当前无选中药品！"});
}

// The tick reloads the plan list but keeps the current request when its row moves. 卡托普利片 at 07:00
// sorts before both others and pushes 雷尼替丁胶囊 down one row, yet that request stays current.
void TransferPlanTest::timerKeepsTheChosenRequest()
{
    Desk desk;
    desk.rows.plan("罗红霉素片", "西药房", "未处理", "2026-03-01 08:00:00");
    desk.rows.plan("雷尼替丁胶囊", "西药房", "未处理", "2026-03-01 08:30:00");
    desk.show();
    auto* timer = desk.find<QTimer>("Timer2");
    QVERIFY(desk.plans()->locate({{"medication", "雷尼替丁胶囊"}}));
    // A request arrives before the chosen one; the tick keeps the choice.
    desk.rows.plan("卡托普利片", "西药房", "未处理", "2026-03-01 07:00:00");
    desk.trace.clear();
    // invokeMethod emits QTimer's timeout signal through the meta-object, and the direct
    // connection runs the tab's handler before the checks.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QCOMPARE(desk.plans()->recordCount(), 3);
    QCOMPARE(desk.plans()->text("medication"), QStringLiteral("雷尼替丁胶囊"));

    // While the pharmacist acts on a row, the tick waits.
    desk.trace.clear();
    {
        // While a Session::Busy guard is held, the tick sends nothing the trace records; the guard
        // ends at the closing brace.
        const Session::Busy busy(desk.session);
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
    QVERIFY(desk.trace.isEmpty());
}

// BitBtn8 prints the alarm list and BitBtn9 the plan list, captured in click order: 7 columns then
// 8, with the drug name in column 1 of each first row.
void TransferPlanTest::printsBothLists()
{
    Desk desk;
    desk.rows.stock("xiyaofang", drug("刚到预警", 20), 30, 10);
    desk.rows.plan("罗红霉素片", "西药房", "未处理", "2026-03-01 08:00:00");
    desk.show();
    PrintCapture prints;
    desk.find<QPushButton>("BitBtn8")->click();
    desk.find<QPushButton>("BitBtn9")->click();
    QCOMPARE(prints.count(), 2);
    QCOMPARE(prints.jobs()[0].columns.size(), 7);
    QCOMPARE(prints.jobs()[0].rows.value(0).value(1), QStringLiteral("刚到预警"));
    QCOMPARE(prints.jobs()[1].columns.size(), 8);
    QCOMPARE(prints.jobs()[1].rows.value(0).value(1), QStringLiteral("罗红霉素片"));
}

// QTEST_MAIN builds a full application, which the shown widgets need.
QTEST_MAIN(TransferPlanTest)
#include "test_transfer_plan.moc"
