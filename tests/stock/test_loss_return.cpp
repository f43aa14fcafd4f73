// The tab "报损退库": the stock list and its key filter, the checks before a
// loss or return, the re-identification, the procedure, the records list and
// its print.

#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "PrintCapture.h"
#include "StockFixture.h"
#include "app/Tentry.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "db/embedded/EmbeddedBackend.h"
#include "stock/LossReturnTab.h"
#include "ui/DataGrid.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The expected message texts are matched exactly, including the \r\n breaks.
const QString kSure = QStringLiteral("请慎重！\r\n报损（退库）操作执行后不可反悔！\r\n提交报损（退库）记录吗？");
const QString kCut = QStringLiteral("输入数量大于现有库存量！将按最大库存量操作。");
const QString kPrice = QStringLiteral("输入了最大库存量，将不能修改报损（退库）价格！按原价退库或报损吗?");
const QString kDone = QStringLiteral("报损（退库）操作成功！");

// With the defaults, a small unit costs 12/10 = 1.2, which is the @JiaGe the procedure calls
// expect.
StockRows::Drug drug(const QString& name, int standard = 10, double bigprice = 12)
{
    StockRows::Drug d;
    d.name = name;
    d.standard = standard;
    d.bigprice = bigprice;
    return d;
}

// Desk counts every call to the identification step, which returns the identified flag, and sets
// the date pickers from Clock::now, fixed by init().
struct Desk : StockDesk<LossReturnTab> {
    int identifications = 0;
    bool identified = true;

    Desk(bool admin = false, const QString& user = QString()) : StockDesk(admin, user)
    {
        tab = std::make_unique<LossReturnTab>(session, [this] {
            ++identifications;
            return identified;
        });
        tab->applyDateDefaults(Clock::now());
    }
    Dataset* stock() const { return tab->findChild<Dataset*>("ADOQuery13"); }
    Dataset* records() const { return tab->findChild<Dataset*>("ADOQuery14"); }

    // Loads the stock list and fills the operation's fields.
    void prepare(const QString& quantity, const QString& reason = QStringLiteral("破损"), int kind = 0,
                 const QString& signer = QStringLiteral("药师甲"))
    {
        // Loading the list writes the chosen row's on-hand figure into Edit4 (see the 90 expected
        // later), so the quantity is typed only after the click.
        find<QPushButton>("BitBtn21")->click();
        sign("ComboBox7", signer);
        find<QLineEdit>("Edit4")->setText(quantity);
        find<QLineEdit>("Edit6")->setText(reason);
        // Index 0 is 报损 and index 1 is 退库; index -1 leaves no kind chosen.
        find<QComboBox>("ComboBox8")->setCurrentIndex(kind);
    }
};

} // namespace

class LossReturnTest : public QObject {
    Q_OBJECT
private slots:
    // A fixed clock makes the date defaults, and any period built from them, the same on every
    // run.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void lossAboveStockIsCutThenBooked_data();
    void lossAboveStockIsCutThenBooked();
    void roundedPriceAsksAtTheWholeStock();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void stockListStatementsAndDrugFields_data();
    void stockListStatementsAndDrugFields();
    void actsOnTheRowTheFieldsShow();
    void administrationModeIdentifiesAndUsesTheFgProcedure();
    void recordsOfAPeriodAndTheirPrint();
};

void LossReturnTest::lossAboveStockIsCutThenBooked_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("warehouse"); // small units of the warehouse's row after
    // A loss leaves the warehouse row at 100, while a return adds the 10 small units back, giving
    // 110.
    QTest::newRow("loss") << 0 << 100;
    QTest::newRow("return to the warehouse") << 1 << 110;
}

void LossReturnTest::lossAboveStockIsCutThenBooked()
{
    QFETCH(int, kind);
    QFETCH(int, warehouse);
    Desk desk;
    desk.rows.stock("xiyaofang", drug("阿莫西林胶囊"), 30, 20); // 10 on hand
    desk.rows.stock("xiyaoku", drug("阿莫西林胶囊"), 100, 0);
    // 15 is more than the 10 on hand, so the quantity is cut to 10 and the procedure books
    // @ShuLiang=10.
    desk.prepare("15", "破损", kind);
    MessageRecorder messages;
    // The trace is cleared so that it holds only the statements sent by the button.
    desk.trace.clear();

    desk.find<QPushButton>("BitBtn22")->click();

    // The cut notice comes before the confirmation, and identification happens once, after it.
    QCOMPARE(messages.texts(), (QStringList{kCut, kSure, kDone}));
    QCOMPARE(desk.identifications, 1);
    const QString leibie = kind == 0 ? "报损" : "退库";
    QVERIFY2(desk.trace.contains("EXEC BSTuiKu @Flag=1, @Medication='阿莫西林胶囊', @JiaGe=1.2, @ShuLiang=10, "
                                 "@YuanYin='破损', @LeiBie='" + leibie + "', @Operator='药师甲'"),
             qPrintable(desk.trace.filter("EXEC").join('\n')));
    QCOMPARE(desk.rows.number("select smallamount-saleamount from xiyaofang"), 0);
    QCOMPARE(desk.rows.rows("select shuliang, leibie from xiyaofangbaosuntuiku"), QStringList{"10|" + leibie});
    // The ledger row records the issue as a store of -10.
    QCOMPARE(desk.rows.rows("select store from taizhang"), QStringList{"-10"});
    QCOMPARE(desk.rows.number("select smallamount from xiyaoku"), warehouse);
    // The list shows the new stock; the next operation starts from a drug
    // chosen anew.
    QCOMPARE(desk.stock()->value("remain").toInt(), 0);
    QVERIFY(desk.find<QLabel>("Label20")->text().isEmpty());
    QVERIFY(desk.find<QPushButton>("BitBtn22")->isEnabled());
}

void LossReturnTest::roundedPriceAsksAtTheWholeStock()
{
    Desk desk;
    // 10/3 gives 3.3333... a small unit, and Edit5 shows it cut to four decimals. Typing 6 equals
    // the whole stock, which raises the price question.
    desk.rows.stock("xiyaofang", drug("维生素C片", 3, 10), 6, 0); // 3.3333... a small unit
    desk.prepare("6");
    QCOMPARE(desk.find<QLineEdit>("Edit5")->text(), QStringLiteral("3.3333"));
    const QStringList before = desk.rows.snapshot();
    {
        MessageRecorder messages;
        // Answering No to the price question stops the operation before the confirmation, so every
        // table keeps its snapshot.
        messages.answer(Messages::No);
        desk.find<QPushButton>("BitBtn22")->click();
        QCOMPARE(messages.texts(), QStringList{kPrice});
        QCOMPARE(messages.last().kind, Messages::Kind::Information);
        QCOMPARE(desk.rows.snapshot(), before);
    }
    // With the recorder's default answers, the same press runs through to the end and books the
    // rounded price 3.3333 for 6 units.
    MessageRecorder messages;
    desk.trace.clear();
    desk.find<QPushButton>("BitBtn22")->click();
    QCOMPARE(messages.texts(), (QStringList{kPrice, kSure, kDone}));
    QVERIFY(desk.trace.filter("EXEC BSTuiKu").value(0).contains("@JiaGe=3.3333, @ShuLiang=6"));
}

void LossReturnTest::refusalsWriteNothing_data()
{
    QTest::addColumn<int>("onHand");
    QTest::addColumn<QString>("change"); // before the button: a setting, a signature, a field
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<QStringList>("texts");

    // In the rows expecting only kSure, the operation stops at or right after the confirmation.
    const QStringList yes{kSure};
    QTest::newRow("forbidden by the settings") << 10 << "forbid" << "5" << int(Messages::Yes) << true
                                               << QStringList{"报损退库功能被禁止！"};
    QTest::newRow("no drug chosen") << 10 << "unloaded" << "5" << int(Messages::Yes) << true
                                    << QStringList{"请选择一种药品！"};
    QTest::newRow("nothing on hand") << 0 << "" << "5" << int(Messages::Yes) << true
                                     << QStringList{"库存量为0！不能进行报损（或退库）操作。"};
    QTest::newRow("negative stock") << -4 << "" << "5" << int(Messages::Yes) << true
                                    << QStringList{"库存量为-4，小于0！不能进行报损（或退库）操作。"};
    QTest::newRow("no signature") << 10 << "unsigned" << "5" << int(Messages::Yes) << true << QStringList{"请签名！"};
    QTest::newRow("empty quantity") << 10 << "" << "" << int(Messages::Yes) << true
                                    << QStringList{"“小零数量”不能为空或0！"};
    QTest::newRow("quantity 0") << 10 << "" << "0" << int(Messages::Yes) << true << QStringList{"“小零数量”不能为空或0！"};
    QTest::newRow("quantity with a decimal point") << 10 << "" << "2.5" << int(Messages::Yes) << true
                                                   << QStringList{"“小零数量”必须是不带小数点的整数！"};
    QTest::newRow("no reason") << 10 << "no reason" << "5" << int(Messages::Yes) << true
                               << QStringList{"请输入报损（退库）原因！"};
    QTest::newRow("reason beyond its column") << 10 << "long reason" << "5" << int(Messages::Yes) << true
                                              << QStringList{"报损（退库）原因不能超过50个字！"};
    QTest::newRow("no kind") << 10 << "no kind" << "5" << int(Messages::Yes) << true
                             << QStringList{"请选择是报损还是退库！"};
    QTest::newRow("answer no") << 10 << "" << "5" << int(Messages::No) << true << yes;
    QTest::newRow("login cancelled") << 10 << "" << "5" << int(Messages::Yes) << false << yes;
    QTest::newRow("procedure missing") << 10 << "drop" << "5" << int(Messages::Yes) << true
                                       << QStringList{kSure, "数据库程序不存在，暂时不能报损退库操作。\n\n请联系系统服务提供商!"};
}

void LossReturnTest::refusalsWriteNothing()
{
    QFETCH(int, onHand);
    QFETCH(QString, change);
    QFETCH(QString, quantity);
    QFETCH(int, answer);
    QFETCH(bool, identified);
    QFETCH(QStringList, texts);
    Desk desk;
    desk.identified = identified;
    // smallamount is 20+onHand with saleamount 20, so 0 and -4 give an empty and a negative stock.
    desk.rows.stock("xiyaofang", drug("阿莫西林胶囊"), 20 + onHand, 20);
    // "unloaded" skips prepare entirely, so no list is loaded and no drug is chosen.
    if (change != "unloaded")
        desk.prepare(quantity,
                     change == "no reason"     ? QString()
                     : change == "long reason" ? QString(51, QChar(0x635F)) // 51 characters of "损"
                                               : QStringLiteral("破损"),
                     change == "no kind" ? -1 : 0,
                     change == "unsigned" ? QString() : QStringLiteral("药师甲"));
    if (change == "forbid")
        desk.db.connection().execute("update queryset set yaofangbaosun=1");
    if (change == "drop")
        static_cast<EmbeddedBackend&>(desk.db.connection().backend()).unregisterProcedure("BSTuiKu");
    const QStringList before = desk.rows.snapshot();
    MessageRecorder messages;
    messages.answer(answer);

    desk.find<QPushButton>("BitBtn22")->click();

    QCOMPARE(messages.texts(), texts);
    QCOMPARE(desk.rows.snapshot(), before);
    // The login is asked for only once both questions are answered.
    QCOMPARE(desk.identifications, texts.value(0) == kSure && answer == Messages::Yes ? 1 : 0);
    // Every refusal leaves the button enabled for another try.
    QVERIFY(desk.find<QPushButton>("BitBtn22")->isEnabled());
}

void LossReturnTest::stockListStatementsAndDrugFields_data()
{
    QTest::addColumn<QString>("pharmacy");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("listed");

    // The code filter is a like '%code%' clause, administration mode adds the admin clause with
    // "and" after it or "where" alone, and rows are ordered by code. The codes set below put
    // 阿莫西林胶囊 first, then 维生素C片, then 阿司匹林肠溶片.
    QTest::newRow("whole Western stock in code order")
        << "RadioButton3" << "" << false << "select * from xiyaofang\norder by code"
        << QStringList{"阿莫西林胶囊", "维生素C片", "阿司匹林肠溶片"};
    QTest::newRow("part of a code") << "RadioButton3" << "AM" << false
                                    << "select * from xiyaofang\nwhere code like '%AM%'\norder by code"
                                    << QStringList{"阿莫西林胶囊"};
    QTest::newRow("administration mode, no code")
        << "RadioButton3" << "" << true << "select * from xiyaofang\nwhere admin='孙晓梅'\norder by code"
        << QStringList{"阿莫西林胶囊", "阿司匹林肠溶片"};
    QTest::newRow("administration mode with a code")
        << "RadioButton3" << "S" << true
        << "select * from xiyaofang\nwhere code like '%S%'\nand admin='孙晓梅'\norder by code"
        << QStringList{"阿司匹林肠溶片"};
    QTest::newRow("herbal") << "RadioButton23" << "" << false << "select * from zhongyaofang\norder by code"
                            << QStringList{"黄芪"};
}

void LossReturnTest::stockListStatementsAndDrugFields()
{
    QFETCH(QString, pharmacy);
    QFETCH(QString, code);
    QFETCH(bool, admin);
    QFETCH(QString, statement);
    QFETCH(QStringList, listed);
    Desk desk(admin, "孙晓梅");
    // Each drug is stocked with 100 and 10, leaving 90 on hand, and then its code is overwritten
    // so the order and the like filter can be checked.
    auto add = [&](const char* table, const char* name, const char* c, const char* who, int standard, double price) {
        StockRows::Drug d = drug(name, standard, price);
        d.admin = who;
        desk.rows.stock(table, d, 100, 10);
        desk.db.connection().execute(QStringLiteral("update %1 set code='%2' where medication='%3'").arg(table, c, name));
    };
    add("xiyaofang", "维生素C片", "B-WSS", "吴静", 100, 2.8);
    add("xiyaofang", "阿莫西林胶囊", "A-AMX", "孙晓梅", 3, 10);
    add("xiyaofang", "阿司匹林肠溶片", "C-ASP", "孙晓梅", 30, 13.8);
    add("zhongyaofang", "黄芪", "H-HQ", "冯玉兰", 1000, 68);
    // The radio button selects the table: RadioButton3 reads xiyaofang and RadioButton23 reads
    // zhongyaofang.
    desk.find<QRadioButton>(qPrintable(pharmacy))->click();
    desk.find<QLineEdit>("Edit3")->setText(code);

    desk.find<QPushButton>("BitBtn21")->click();

    QCOMPARE(desk.stock()->sql(), statement);
    QStringList names;
    for (int r = 0; r < desk.stock()->recordCount(); ++r)
        names << desk.stock()->valueAt(r, "medication").toString();
    QCOMPARE(names, listed);
    // The first row is the chosen drug.
    QCOMPARE(desk.find<QLabel>("Label20")->text(), listed.first());
    // The quantity field takes the chosen row's on-hand figure, 100-10 = 90.
    QCOMPARE(desk.find<QLineEdit>("Edit4")->text(), QStringLiteral("90"));
    const QString price = desk.find<QLineEdit>("Edit5")->text();
    // The price is bigprice/standard printed with %3.4f; for 阿莫西林胶囊 that is 10/3, shown as 3.3333.
    // The field cannot be edited.
    QCOMPARE(price, QString::asprintf("%3.4f", desk.stock()->number("bigprice") / desk.stock()->number("standard")));
    QVERIFY(!desk.find<QLineEdit>("Edit5")->isEnabled());
}

void LossReturnTest::actsOnTheRowTheFieldsShow()
{
    Desk desk;
    desk.rows.stock("xiyaofang", drug("阿莫西林胶囊", 3, 10), 50, 0);
    desk.rows.stock("xiyaofang", drug("维生素C片", 100, 2.8), 80, 0);
    desk.prepare("5");
    // Another row chosen: the fields show it, with the price's six decimals.
    QCOMPARE(desk.find<QLabel>("Label20")->text(), QStringLiteral("阿莫西林胶囊")); // first in code (pinyin) order
    // Moving the current row with locate is enough to refill the fields.
    QVERIFY(desk.stock()->locate({{"medication", "维生素C片"}}));
    QCOMPARE(desk.find<QLabel>("Label20")->text(), QStringLiteral("维生素C片"));
    // 2.8/100 = 0.028.
    QCOMPARE(desk.find<QLineEdit>("Edit5")->text(), QStringLiteral("0.028000"));
    desk.find<QLineEdit>("Edit4")->setText("5");
    MessageRecorder messages;

    desk.find<QPushButton>("BitBtn22")->click();

    QCOMPARE(messages.texts(), (QStringList{kSure, kDone}));
    // Only the row the fields showed loses 5, going from 80 to 75.
    QCOMPARE(desk.rows.rows("select medication, smallamount-saleamount from xiyaofang order by rowid"),
             (QStringList{"阿莫西林胶囊|50", "维生素C片|75"}));
    // Pressed again without choosing: nothing is taken.
    messages.clear();
    desk.find<QPushButton>("BitBtn22")->click();
    // After a successful operation the chosen drug is cleared, so a second press is refused.
    QCOMPARE(messages.texts(), QStringList{"请选择一种药品！"});
}

void LossReturnTest::administrationModeIdentifiesAndUsesTheFgProcedure()
{
    // The session is built by hand without Desk, with administration mode on, 吴静 logged in, and a
    // caozuo row that lets yf02 with password 456 identify as 孙晓梅.
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("insert into queryset (tongjishi, tongjifen, yaofangbaosun) values (8, 0, 0)");
    c.execute("insert into caozuo (code, password, name, xyf, zyf, degree) values ('yf02', '456', '孙晓梅', 1, 0, '药剂师')");
    StockRows rows(c);
    StockRows::Drug mine = drug("阿莫西林胶囊");
    mine.admin = "孙晓梅";
    rows.stock("xiyaofang", mine, 30, 0);
    StockRows::Drug theirs = drug("阿莫西林胶囊");
    theirs.admin = "吴静";
    rows.stock("xiyaofang", theirs, 30, 0);
    Session session;
    session.connection = &c;
    session.AdminRestriction = true;
    session.CurrentUserName = "吴静"; // logged in earlier; 孙晓梅 identifies now
    Tentry entry(session);
    // Identification here runs the real Tentry dialog; the ModalDriver callback below fills in and
    // accepts it.
    LossReturnTab tab(session, [&] { return entry.exec() == QDialog::Accepted; });
    QStringList trace;
    QObject::connect(&c, &Connection::statementSent, [&](const QString& s) { trace << s; });
    // The list is the logged-in user's stock.
    tab.findChild<QPushButton*>("BitBtn21")->click();
    auto* signer = tab.findChild<QComboBox*>("ComboBox7");
    signer->addItem("孙晓梅");
    signer->setCurrentIndex(0);
    tab.findChild<QLineEdit*>("Edit4")->setText("12");
    tab.findChild<QLineEdit*>("Edit6")->setText("过期");
    tab.findChild<QComboBox*>("ComboBox8")->setCurrentIndex(1);
    MessageRecorder messages;
    ModalDriver::whenModal([](QWidget* w) {
        // Edit1 takes the code, Edit2 the password, and BitBtn1 confirms.
        ModalDriver::find<QLineEdit>(w, "Edit1")->setText("yf02");
        ModalDriver::find<QLineEdit>(w, "Edit2")->setText("456");
        ModalDriver::find<QPushButton>(w, "BitBtn1")->click();
    });

    tab.findChild<QPushButton*>("BitBtn22")->click();

    QCOMPARE(messages.texts(), (QStringList{kSure, kDone}));
    // Identifying replaces the session's current user with the person who identified.
    QCOMPARE(session.CurrentUserName, QStringLiteral("孙晓梅"));
    // In administration mode the operation calls BSTuiKuFG, which adds @admin for the identified
    // user.
    QVERIFY2(trace.contains("EXEC BSTuiKuFG @Flag=1, @Medication='阿莫西林胶囊', @JiaGe=1.2, @ShuLiang=12, "
                            "@YuanYin='过期', @LeiBie='退库', @Operator='孙晓梅', @admin='孙晓梅'"),
             qPrintable(trace.filter("EXEC").join('\n')));
    // Only 孙晓梅's row loses the 12 (30-12 = 18), even though the list was loaded for 吴静.
    QCOMPARE(rows.rows("select admin, smallamount-saleamount from xiyaofang order by rowid"),
             (QStringList{"孙晓梅|18", "吴静|30"}));
    QCOMPARE(rows.rows("select admin, shuliang from xiyaofangbaosuntuiku"), QStringList{"孙晓梅|12"});
}

void LossReturnTest::recordsOfAPeriodAndTheirPrint()
{
    Desk desk;
    StockRows& f = desk.rows;
    auto record = [&](const char* drugName, double jiage, double shuliang, double costprice, int standard, const char* at) {
        f.insert("xiyaofangbaosuntuiku", {{"medication", drugName}, {"jiage", jiage}, {"shuliang", shuliang},
                                          {"yuanyin", "破损"}, {"leibie", "报损"}, {"operator", "药师甲"},
                                          {"time", at}, {"costprice", costprice}, {"standard", standard}});
    };
    // In the period, the totals are 1.25*4 = 5.00 and 0.03*100 = 3.00, so the footer shows 8.00.
    // The costs are 20/10*4 = 8.00 and 0, which also sum to 8.00.
    record("阿莫西林胶囊", 1.25, 4, 20, 10, "2026-02-27 15:00:00"); // 5.00, cost 8.00
    record("维生素C片", 0.03, 100, 0, 100, "2026-03-01 23:59:59");  // 3.00, cost 0
    // 2026-03-03 00:00:00 falls one second after the period's last day ends.
    record("甲硝唑片", 0.065, 10, 5.2, 100, "2026-03-03 00:00:00"); // after the period
    auto* from = desk.find<QDateTimeEdit>("DateTimePicker7");
    auto* to = desk.find<QDateTimeEdit>("DateTimePicker8");
    from->setDate(QDate(2026, 3, 2));
    // The dates are set in reverse; searching exchanges them, so the statement runs from 02-27 to
    // 03-02.
    to->setDate(QDate(2026, 2, 27)); // in reverse: exchanged

    desk.find<QPushButton>("BitBtn23")->click();

    QCOMPARE(desk.records()->sql(), QStringLiteral("select * from xiyaofangbaosuntuiku where time between "
                                                   "'2026-02-27 00:00:00' and '2026-03-02 23:59:59' order by time"));
    QCOMPARE(from->date(), QDate(2026, 2, 27));
    QCOMPARE(to->date(), QDate(2026, 3, 2));
    auto* grid = desk.find<DataGrid>("DBGridEh10");
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->footerText(grid->columnIndex("total")), QStringLiteral("8.00"));
    QCOMPARE(grid->footerText(grid->columnIndex("costtotal")), QStringLiteral("8.00"));
    // Prices in the grid are shown with four decimals.
    QCOMPARE(grid->cellText(0, grid->columnIndex("jiage")), QStringLiteral("1.2500"));

    PrintCapture prints;
    desk.find<QPushButton>("BitBtn24")->click();
    QCOMPARE(prints.count(), 1);
    QCOMPARE(prints.last().headerCenter, QStringList{"药品退库（报损）记录"});
    // The print carries 16 columns, headed by their titles; 药品名称 holds the two listed drugs.
    QCOMPARE(prints.last().columns.size(), 16);
    QCOMPARE(prints.column("药品名称"), (QStringList{"阿莫西林胶囊", "维生素C片"}));
}

QTEST_MAIN(LossReturnTest)
#include "test_loss_return.moc"
