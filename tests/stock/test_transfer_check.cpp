// The tab "调拨核对": the documents list of each mode, the lines with their
// unit and money, the confirmation with its stock checks, and the print.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "StockFixture.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "db/embedded/EmbeddedBackend.h"
#include "stock/TransferCheckTab.h"
#include "ui/DataGrid.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Exercises TransferCheckTab through a Desk fixture. Each test seeds rows with StockRows,
// refreshes the tab, clicks its buttons and radio buttons, and then checks several things: the
// documents list (ADOQuery7), the lines of the current document (ADOQuery8), messages caught by
// MessageRecorder, the SQL trace and the stock tables. Desk builds the tab once StockDesk has set
// up the session, so the date pickers take their defaults from the clock pinned in init.
// Confirmation asks kAsk first, then compares units with stocked rows, then looks YPHeDui up
// before calling it. A refusal must leave the tables unchanged and the confirm button enabled.
const QString kAsk = QStringLiteral("请确定核对列表中所有药品无误！确实要进入核对入库吗？");

// Standard defaults to 10, the value of every transferred line here.
StockRows::Drug drug(const QString& name, int standard = 10)
{
    StockRows::Drug d;
    d.name = name;
    d.standard = standard;
    return d;
}

// Expected when a received drug's units or standard differ from the stocked row of the same name.
QString mismatch(const QString& name)
{
    return QStringLiteral("检测到现有库存药品“") + name
        + QStringLiteral("”与调拨来的同名药品的“大零单位”“小零单位”或“规格”不相同，所以不能核对入库，"
                         "请库房人员回退该药品并确认药品信息是否正确。");
}

struct Desk : StockDesk<TransferCheckTab> {
    // The pickers' range comes from Clock::now, here thirty days back to the pinned day, the range
    // documentStatements expects.
    Desk(bool admin = false, const QString& user = QString()) : StockDesk(admin, user)
    {
        tab = std::make_unique<TransferCheckTab>(session);
        tab->applyDateDefaults(Clock::now());
    }
    Dataset* documents() const { return tab->findChild<Dataset*>("ADOQuery7"); }
    Dataset* lines() const { return tab->findChild<Dataset*>("ADOQuery8"); }
    // Numbers in list order. Tests whose list has no order sort them first.
    QStringList documentNumbers() const
    {
        QStringList n;
        for (int r = 0; r < documents()->recordCount(); ++r)
            n << documents()->valueAt(r, "chukudanhao1").toString();
        return n;
    }
};

} // namespace

class TransferCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void confirmingMovesTheDocumentIntoStock();
    void unitMismatchStopsBeforeTheProcedure();
    void refusals_data();
    void refusals();
    void documentStatements_data();
    void documentStatements();
    void dateChosenInACalendarListsItsPeriod();
    void linesShowUnitAndMoneyOfTheCurrentDocument();
    void printCarriesTheDocumentInItsTitle();
};

void TransferCheckTest::confirmingMovesTheDocumentIntoStock()
{
    Desk desk;
    StockRows& f = desk.rows;
    f.stock("xiyaofang", drug("阿莫西林胶囊"), 120, 20);   // 100 on hand
    f.stock("xiyaofang", drug("维生素C片", 100), 30, 30); // exhausted, other standard
    f.transfer("D1", 1, "西药房", drug("阿莫西林胶囊"), 5, 0);
    f.transfer("D1", 2, "西药房", drug("维生素C片"), 2, 0);
    // D0 is already checked, so the unchecked list shows only D1.
    f.transfer("D0", 1, "西药房", drug("阿莫西林胶囊"), 1, 0, "已核", "2026-02-27 08:00:00");
    desk.tab->refresh();
    QCOMPARE(desk.documentNumbers(), QStringList{"D1"});
    desk.sign("ComboBox4", "药师甲");
    MessageRecorder messages;
    // Clearing the trace keeps only the statements issued by the click.
    desk.trace.clear();

    desk.find<QPushButton>("BitBtn14")->click();

    QCOMPARE(messages.texts(), QStringList{kAsk});
    // Before the procedure runs, the tab reads the stocked rows of a received drug, looks the
    // procedure up in sysobjects, then calls it with named values.
    QVERIFY(desk.trace.contains("select * from xiyaofang where medication='维生素C片'"));
    QVERIFY(desk.trace.contains("SELECT name FROM sysobjects WHERE  name = 'YPHeDui' AND type = 'P'"));
    QVERIFY(desk.trace.contains("EXEC YPHeDui @Flag=1, @HeduiName='药师甲', @ChuKuDanHao1='D1'"));
    // Each drug rose by the small units of its line; the exhausted row made
    // way for the received one.
    QCOMPARE(f.rows("select medication, standard, smallamount-saleamount from xiyaofang order by rowid"),
             (QStringList{"阿莫西林胶囊|10|150", "维生素C片|10|20"}));
    // The confirmed document leaves the unchecked list, and the button is usable again.
    QVERIFY(desk.documents()->isEmpty());
    QVERIFY(desk.find<QPushButton>("BitBtn14")->isEnabled());

    // Listed among the checked documents of its issue date (the list asks
    // for no order).
    desk.find<QRadioButton>("RadioButton19")->click();
    QStringList checked = desk.documentNumbers();
    checked.sort();
    QCOMPARE(checked, (QStringList{"D0", "D1"}));
    // Confirmation is disabled in the checked list.
    QVERIFY(!desk.find<QPushButton>("BitBtn14")->isEnabled());
    // Moving the start past D0's issue day and refreshing with BitBtn34 drops D0.
    desk.find<QDateTimeEdit>("DateTimePicker1")->setDate(QDate(2026, 3, 1));
    desk.find<QPushButton>("BitBtn34")->click();
    QCOMPARE(desk.documentNumbers(), QStringList{"D1"});
}

void TransferCheckTest::unitMismatchStopsBeforeTheProcedure()
{
    Desk desk;
    StockRows& f = desk.rows;
    f.stock("xiyaofang", drug("维生素C片"), 40, 40);      // exhausted: deleted
    f.stock("xiyaofang", drug("阿莫西林胶囊", 12), 50, 0); // standard 12 in stock, 10 on the line
    f.stock("xiyaofang", drug("阿莫西林胶囊", 10), 50, 0); // a later row of the name is not examined
    f.transfer("D1", 1, "西药房", drug("维生素C片"), 2, 0);
    f.transfer("D1", 2, "西药房", drug("阿莫西林胶囊"), 5, 0);
    f.transfer("D1", 3, "西药房", drug("布洛芬片"), 1, 0); // not stocked: passes
    desk.tab->refresh();
    desk.sign("ComboBox4", "药师甲");
    // Only the tables the procedure would write are snapshotted. xiyaofang is compared separately,
    // because its exhausted row is deleted before the stop.
    const QStringList before = tableSnapshot(desk.db.connection(), {"chukujilu", "taizhang", "zhongyaofang"});
    MessageRecorder messages;
    desk.trace.clear();

    desk.find<QPushButton>("BitBtn14")->click();

    // The mismatch comes from the first stocked 阿莫西林胶囊 row, standard 12 against the line's 10.
    QCOMPARE(messages.texts(), (QStringList{kAsk, mismatch("阿莫西林胶囊")}));
    QCOMPARE(messages.last().kind, Messages::Kind::Plain);
    // No statement names YPHeDui, not even the sysobjects lookup.
    QVERIFY(std::none_of(desk.trace.begin(), desk.trace.end(), [](const QString& s) { return s.contains("YPHeDui"); }));
    // The exhausted 维生素C片 row stays deleted although the confirmation stopped.
    QCOMPARE(f.rows("select medication, standard from xiyaofang order by rowid"),
             (QStringList{"阿莫西林胶囊|12", "阿莫西林胶囊|10"}));
    QCOMPARE(tableSnapshot(desk.db.connection(), {"chukujilu", "taizhang", "zhongyaofang"}), before);
    QCOMPARE(desk.documentNumbers(), QStringList{"D1"});
}

void TransferCheckTest::refusals_data()
{
    // Whether D1 exists, the signature, the answer to kAsk, whether YPHeDui is unregistered, and
    // the exact messages expected.
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("checker");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("dropProcedure");
    QTest::addColumn<QStringList>("texts");

    // The checks run in this order. No document stops silently, and a missing signature stops
    // before the question. A No stops after it, and a missing procedure after a Yes gives a
    // warning.
    QTest::newRow("no document") << false << "药师甲" << int(Messages::Yes) << false << QStringList{};
    QTest::newRow("no signature") << true << "" << int(Messages::Yes) << false << QStringList{"请签名！"};
    QTest::newRow("answer no") << true << "药师甲" << int(Messages::No) << false << QStringList{kAsk};
    QTest::newRow("procedure missing")
        << true << "药师甲" << int(Messages::Yes) << true
        << QStringList{kAsk, "数据库程序不存在，暂时不能核对。\n\n请联系系统服务提供商!"};
}

void TransferCheckTest::refusals()
{
    QFETCH(bool, document);
    QFETCH(QString, checker);
    QFETCH(int, answer);
    QFETCH(bool, dropProcedure);
    QFETCH(QStringList, texts);
    Desk desk;
    StockRows& f = desk.rows;
    f.stock("xiyaofang", drug("阿莫西林胶囊"), 120, 20);
    if (document)
        f.transfer("D1", 1, "西药房", drug("阿莫西林胶囊"), 5, 0);
    if (dropProcedure)
        static_cast<EmbeddedBackend&>(desk.db.connection().backend()).unregisterProcedure("YPHeDui");
    desk.tab->refresh();
    desk.sign("ComboBox4", checker);
    const QStringList before = f.snapshot();
    MessageRecorder messages;
    messages.answer(answer);

    desk.find<QPushButton>("BitBtn14")->click();

    QCOMPARE(messages.texts(), texts);
    QCOMPARE(f.snapshot(), before);
    // Each refusal leaves the button enabled for another try.
    QVERIFY(desk.find<QPushButton>("BitBtn14")->isEnabled());
    if (dropProcedure) {
        QCOMPARE(messages.last().caption, QStringLiteral("系统提示"));
        QCOMPARE(messages.last().kind, Messages::Kind::Warning);
    }
}

void TransferCheckTest::documentStatements_data()
{
    QTest::addColumn<QString>("pharmacy");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("statement");

    // The shared head of the drug statements; each case appends its unit, status and date clauses,
    // newlines included.
    const QString drugs = "select distinct chukudanhao1,tuiku,qiuhuodanwei,yaokuname,operator,chukuriqi,status from "
                          "chukujilu where\n";
    QTest::newRow("western, unchecked")
        << "RadioButton16" << false << false << drugs + "qiuhuodanwei='西药房'\nand status='未核' and tuiku=0";
    // Herbal mode matches both 草药房 and 中药房. Checked mode adds the picker range with whole-day
    // bounds, earlier date first.
    QTest::newRow("herbal, checked, dates in reverse")
        << "RadioButton17" << true << false
        << drugs + "(qiuhuodanwei='草药房' or qiuhuodanwei='中药房')\nand status='已核' and tuiku=0\n"
                   "and chukuriqi between '2026-01-31 00:00:00' and '2026-03-02 23:59:59'";
    // Supplies come from weicaioutlog with a constant yaokuname. Administration mode adds a filter
    // on the desk's user.
    QTest::newRow("supplies, administration mode")
        << "RadioButton24" << false << true
        << "select distinct chukudanhao1,tuiku,qiuhuodanwei,'卫材物资' as yaokuname,operator,chukuriqi,status from "
           "weicaioutlog where qiuhuodanwei='西药房'\n and admin='孙晓梅'\nand status='未核' and tuiku=0";
}

void TransferCheckTest::documentStatements()
{
    QFETCH(QString, pharmacy);
    QFETCH(bool, checked);
    QFETCH(bool, admin);
    QFETCH(QString, statement);
    Desk desk(admin, "孙晓梅");
    auto* from = desk.find<QDateTimeEdit>("DateTimePicker1");
    auto* to = desk.find<QDateTimeEdit>("DateTimePicker2");
    // Given in reverse: the pickers exchange their values.
    const QDateTime start = from->dateTime();
    from->setDateTime(to->dateTime());
    to->setDateTime(start);
    MessageRecorder messages;

    desk.find<QRadioButton>(qPrintable(pharmacy))->click();
    if (checked)
        desk.find<QRadioButton>("RadioButton19")->click();

    // The reversed range must raise no message.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(desk.documents()->sql(), statement);
    QVERIFY(desk.documents()->isOpen());
    // The start picker is enabled only in checked mode. Unchecked statements carry no date clause.
    QCOMPARE(from->isEnabled(), checked);
    if (checked) {
        QCOMPARE(from->date(), QDate(2026, 1, 31));
        QCOMPARE(to->date(), QDate(2026, 3, 2));
    }
}

void TransferCheckTest::dateChosenInACalendarListsItsPeriod()
{
    Desk desk;
    // D0 lies one day before the default range, so only D1 is listed at first.
    desk.rows.transfer("D0", 1, "西药房", drug("阿莫西林胶囊"), 1, 0, "已核", "2026-01-30 08:00:00");
    desk.rows.transfer("D1", 1, "西药房", drug("阿莫西林胶囊"), 1, 0, "已核", "2026-02-27 08:00:00");
    desk.find<QRadioButton>("RadioButton19")->click();
    QCOMPARE(desk.documentNumbers(), QStringList{"D1"}); // 2026-01-31 to 03-02

    // A calendar click on D0's day moves the start back and reloads the list. QTRY_COMPARE polls
    // the event loop, so the reload may come after the signal returns.
    emit desk.find<QDateTimeEdit>("DateTimePicker1")->calendarWidget()->clicked(QDate(2026, 1, 30));
    QTRY_COMPARE(desk.documents()->recordCount(), 2);
    QStringList listed = desk.documentNumbers();
    listed.sort();
    QCOMPARE(listed, (QStringList{"D0", "D1"}));
}

void TransferCheckTest::linesShowUnitAndMoneyOfTheCurrentDocument()
{
    Desk desk;
    StockRows& f = desk.rows;
    StockRows::Drug a = drug("阿莫西林胶囊");
    a.bigprice = 12; // the lines carry 13
    f.transfer("D1", 2, "西药房", a, 25, 1);            // 25 small units: 13 x 25 / 10
    f.transfer("D1", 1, "西药房", drug("维生素C片"), 2, 0); // 2 boxes: 26
    f.transfer("D1", 3, "西药房", drug("布洛芬片"), 0, 1);  // nothing: 0
    f.transfer("D2", 1, "西药房", drug("甲硝唑片"), 1, 0);
    f.supplies("WC1", 1, "一次性注射器", "5ml", 100, 2);
    desk.tab->refresh();
    auto* grid = desk.find<DataGrid>("DBGridEh6");
    // Choosing D1 makes the lines dataset load its rows.
    desk.documents()->locate({{"chukudanhao1", "D1"}});

    QCOMPARE(desk.lines()->recordCount(), 3);
    const int unit = grid->columnIndex("unit"), money = grid->columnIndex("bigamount");
    QCOMPARE(grid->cellText(0, unit), QStringLiteral("盒"));
    QCOMPARE(grid->cellText(0, money), QStringLiteral("26.00"));
    QCOMPARE(grid->cellText(1, unit), QStringLiteral("片"));
    QCOMPARE(grid->cellText(1, money), QStringLiteral("32.50"));
    QCOMPARE(grid->cellText(2, money), QStringLiteral("0.00"));
    QCOMPARE(grid->footerText(money), QStringLiteral("58.50"));
    QCOMPARE(grid->footerText(grid->columnIndex("medication")), QStringLiteral("合计"));

    // The lines follow the document chosen.
    desk.documents()->locate({{"chukudanhao1", "D2"}});
    QCOMPARE(desk.lines()->recordCount(), 1);
    QCOMPARE(desk.lines()->text("medication"), QStringLiteral("甲硝唑片"));

    // Supplies: their own titles, names and models, counted in big units.
    desk.find<QRadioButton>("RadioButton24")->click();
    QCOMPARE(desk.find<QGroupBox>("GroupBox9")->title(), QStringLiteral("卫材物资明细"));
    QCOMPARE(grid->columns()[1].caption, QStringLiteral("卫材物资"));
    QCOMPARE(grid->columns()[2].caption, QStringLiteral("型号"));
    QCOMPARE(grid->cellText(0, grid->columnIndex("medication")), QStringLiteral("一次性注射器"));
    QCOMPARE(grid->cellText(0, grid->columnIndex("pihao")), QStringLiteral("5ml"));
    // 2 big units at 45 each give 90.00.
    QCOMPARE(grid->cellText(0, money), QStringLiteral("90.00"));

    // No supplies document waiting: no lines of another document are shown.
    desk.db.connection().execute("update weicaioutlog set status='已核'");
    // BitBtn34 reloads the supplies list, now empty.
    desk.find<QPushButton>("BitBtn34")->click();
    QVERIFY(desk.lines()->isEmpty());
    // Back in drug mode the group title and column captions return.
    desk.find<QRadioButton>("RadioButton16")->click();
    QCOMPARE(desk.find<QGroupBox>("GroupBox9")->title(), QStringLiteral("药品明细"));
    QCOMPARE(grid->columns()[2].caption, QStringLiteral("批号"));
}

void TransferCheckTest::printCarriesTheDocumentInItsTitle()
{
    Desk desk;
    desk.rows.transfer("20260301-4", 1, "西药房", drug("阿莫西林胶囊"), 5, 0);
    desk.tab->refresh();
    PrintCapture prints;

    // BitBtn13 prints the current document once.
    desk.find<QPushButton>("BitBtn13")->click();

    QCOMPARE(prints.count(), 1);
    // The second title line is built from the document row: number, warehouse, pharmacy, issue
    // time, storekeeper and status.
    QCOMPARE(prints.last().title,
             (QStringList{"药品调拨明细", "出库单号：20260301-4   药库：西药库   药房:西药房  出库时间:2026-03-01 10:00:00  "
                                        "库管员:蒋立军  状态：未核"}));
    QCOMPARE(prints.last().columns.size(), 14);
    QCOMPARE(prints.column("药品名称"), QStringList{"阿莫西林胶囊"});
    // The footer total is 5 big units at the line price of 13, 65.00.
    QVERIFY(prints.last().footerRow.contains("65.00"));
}

QTEST_MAIN(TransferCheckTest)
#include "test_transfer_check.moc"
