// The nurse's bulk draw window "护士代领本科室全部药品".

#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "WardFixture.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "domain/Status.h"
#include "inpatient/InpatientTab.h"
#include "inpatient/TFrmAllDraw.h"
#include "ui/DataGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// A fixed instant for Clock, so the printed time in printsTheList can be compared as literal text.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30, 0));

// One string per grid row, its cells in column order joined by '|'; an empty cell leaves two bars
// side by side, as in 阿莫西林|8||||.
QStringList rows(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columns().size(); ++c)
            cells << grid->cellText(r, c);
        out << cells.join('|');
    }
    return out;
}

} // namespace

class WardDrawTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsDepartmentsStaffAndDrugs();
    void drawChecksThenHandsOverTheWholeWard();
    void refusals();
    void drawBeyondStockWithDosesIsRefused();
    void anotherCounterDrawsFirst();
    void printsTheList();
    void quantitiesAddUpPerUnit();
    void missingReferenceLists();
    void closingRebuildsTheQueue();

private:
    // Replaces window_, so each call builds a window that reads the database as it stands then;
    // drawBeyondStockWithDosesIsRefused changes the doses first.
    TFrmAllDraw& openWindow();
    template <typename T>
    T* child(const char* name)
    {
        T* w = window_->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void sign();
    // Only statements beginning with Exec, so checks see procedure calls and ignore the window's
    // reads.
    QStringList exec() const;

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<WardFixture> ward_;
    Session session_;
    std::unique_ptr<TFrmAllDraw> window_;
    QStringList trace_;
};

void WardDrawTest::init()
{
    Clock::setNow(kNow);
    db_ = std::make_unique<TestDatabase>();
    ward_ = std::make_unique<WardFixture>(db_->connection());
    Connection& c = db_->connection();
    // Three inpatient sections and one outpatient; the department box shows only 内科 and 外科.
    for (const char* row : {"('内科','住院')", "('外科','住院')", "('中药房','住院')", "('门诊部','门诊')"})
        c.execute(QString("insert into section (section, type) values ") + QString::fromUtf8(row));
    for (const char* row : {"('药师甲','西药房')", "('药师乙','中药房')", "('王医生','内科')"})
        c.execute(QString("insert into yishi (doctor, section) values ") + QString::fromUtf8(row));
    c.execute("insert into queryset (tongjishi, tongjifen, tuiyao, is_draw) values (0, 0, 0, 1)");

    WardFixture& w = *ward_;
    // A box of 10 tablets at 12 gives the list's 1.20 a tablet; the next two give 10 / 20 = 0.50 a
    // tablet and 5 / 10 = 0.50 a gram.
    w.stock("xiyaofang", "阿莫西林", "片", "盒", 10, 100, 0, "", 12);
    w.stock("xiyaofang", "维C", "片", "瓶", 20, 50, 0, "", 10);
    w.stock("zhongyaofang", "当归", "克", "包", 10, 1000, 0, "", 5);
    w.header("S1", "1", "西药费", "已付");
    // S1's 阿莫西林 is 2 boxes = 20 tablets plus 5 tablets; with the herbal line's 1 tablet, the
    // western list shows 26.
    w.line("S1", 1, 1, "阿莫西林", 2, "盒");
    w.line("S1", 1, 2, "阿莫西林", 5, "片");
    w.line("S1", 1, 3, "维C", 4, "片");
    w.header("S2", "1", "草药费", "已付");
    w.line("S2", 1, 1, "当归", 30, "克", 1, "已付", "草药费");
    w.line("S2", 1, 2, "阿莫西林", 1, "片", 1, "已付", "草药费"); // the other kind still counts in the total
    // S9 has a line in 外科 but no header; the 内科 draw leaves it 已付 and the 外科 list comes back
    // empty.
    w.line("S9", 1, 1, "维C", 9, "片", 1, "已付", "西药费", "外科");

    session_ = Session{};
    session_.connection = &c;
    session_.CurrentUserName = "药师甲";
    trace_.clear();
    // Connected after seeding, so trace_ holds only what the window and the tests send afterwards.
    connect(&c, &Connection::statementSent, this, [this](const QString& s) { trace_ << s; });
}

void WardDrawTest::cleanup()
{
    // Window, fixture, then database, the reverse of the order they are built; the clock goes back
    // to real time last.
    window_.reset();
    ward_.reset();
    db_.reset();
    Clock::setNow(std::nullopt);
}

TFrmAllDraw& WardDrawTest::openWindow()
{
    window_ = std::make_unique<TFrmAllDraw>(session_);
    window_->show();
    return *window_;
}

void WardDrawTest::sign()
{
    child<QComboBox>("ComboHedui")->setCurrentIndex(0);
    child<QComboBox>("ComboQuyao")->setCurrentIndex(1);
}

QStringList WardDrawTest::exec() const
{
    QStringList out;
    for (const QString& s : trace_)
        if (s.startsWith("Exec", Qt::CaseInsensitive) || s.startsWith("EXEC"))
            out << s;
    return out;
}

void WardDrawTest::listsDepartmentsStaffAndDrugs()
{
    openWindow();
    QCOMPARE(window_->windowTitle(), QString("护士代领本科室全部药品"));
    QCOMPARE(window_->size(), QSize(575, 376));
    auto* department = child<QComboBox>("ComboKeshi");
    QCOMPARE(department->count(), 2);
    QCOMPARE(department->currentText(), QString("内科"));
    QCOMPARE(department->itemText(1), QString("外科"));
    for (const char* list : {"ComboHedui", "ComboQuyao"}) {
        QCOMPARE(child<QComboBox>(list)->count(), 2);
        // No signer is chosen when the window opens, so a draw is refused until sign() runs.
        QCOMPARE(child<QComboBox>(list)->currentIndex(), -1);
    }
    QCOMPARE(child<QLabel>("Label1")->text(), QString("请护士将本科室\n需要的所有药品\n全部录入完毕后\n再进行全部领取"));
    QCOMPARE(child<QGroupBox>("spGrpBox")->title(), QString("科室病人西药处方全部药品清单"));

    // 2 boxes of 10 + 5 tablets + 1 tablet of a herbal line = 26 tablets at 1.20.
    auto* grid = child<DataGrid>("DBGridlist");
    QCOMPARE(rows(grid), (QStringList{"阿莫西林|26|片|10|1.20|31.20", "维C|4|片|20|0.50|2.00"}));
    // 31.20 + 2.00.
    QCOMPARE(grid->footerText(5), QString("33.20"));

    // The herbal list: drugs of herbal lines, priced from the herbal pharmacy;
    // a drug it does not stock has no units, so its lines' amounts add up as written.
    child<QRadioButton>("ChkCaoyao")->click();
    QCOMPARE(child<QGroupBox>("spGrpBox")->title(), QString("科室病人草药处方全部药品清单"));
    // 8 = 2 + 5 + 1, the amounts of all three 阿莫西林 lines, with the two boxes left unconverted.
    QCOMPARE(rows(grid), (QStringList{"当归|30|克|10|0.50|15.00", "阿莫西林|8||||"}));

    department->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would.
    emit department->activated(1);
    QCOMPARE(grid->rowCount(), 0);
}

// Another counter draws the department after this window's checks, just
// before its own call: the call is refused, the window says so like a
// counter's re-read and lists the department again; the stock moved once.
void WardDrawTest::anotherCounterDrawsFirst()
{
    openWindow();
    sign();
    // Two more connections on the same database file stand for another counter and for this
    // window's own call.
    std::shared_ptr<Connection> other = EmbeddedDatabase::connect(db_->path());
    std::shared_ptr<Connection> mine = EmbeddedDatabase::connect(db_->path());
    // AllDraw on the main connection now runs the real procedure on other first, then on mine,
    // where nothing is left to draw.
    static_cast<EmbeddedBackend&>(db_->connection().backend())
        .registerProcedure("AllDraw", [=](EmbeddedBackend&, const QVariantList& args) {
            static_cast<EmbeddedBackend&>(other->backend()).callProcedure("AllDraw", args);
            static_cast<EmbeddedBackend&>(mine->backend()).callProcedure("AllDraw", args);
        });
    MessageRecorder messages;

    child<QPushButton>("BtnAllDraw")->click();

    QCOMPARE(messages.texts(), (QStringList{"请确认是否全部领取？", Status::notDispensable()}));
    QCOMPARE(messages.last().kind, Messages::Kind::Information);
    // 25 = 20 + 5 from S1's two lines, not 50: the second call moved nothing; taizhang has one row
    // per drawn line, three in all.
    QCOMPARE(ward_->saleamount("阿莫西林"), 25);
    QCOMPARE(ward_->integer("select count(*) from taizhang"), 3);
    // The list is reloaded after the refusal and is empty, since the other draw took everything.
    QCOMPARE(child<DataGrid>("DBGridlist")->rowCount(), 0);
}

void WardDrawTest::drawChecksThenHandsOverTheWholeWard()
{
    openWindow();
    MessageRecorder messages;
    auto* draw = child<QPushButton>("BtnAllDraw");

    draw->click();
    // Unsigned: refused before the confirmation question is asked.
    QCOMPARE(messages.texts(), QStringList{"请确认处方正确后签名!"});
    QCOMPARE(messages.last().caption, QString("系统提示"));

    // 24 tablets on hand against 26 wanted.
    db_->connection().execute("update xiyaofang set saleamount=76 where medication='阿莫西林'");
    sign();
    messages.clear();
    draw->click();
    QCOMPARE(messages.texts(), (QStringList{"请确认是否全部领取？",
                                            "检测到药品---阿莫西林---的库存量小于当前需求数量.\n请药房调拨该药品后再次进行发药操作!"}));
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    // The stock check is the window's own: no Exec was sent.
    QVERIFY(exec().isEmpty());

    // Answered no: nothing.
    db_->connection().execute("update xiyaofang set saleamount=0 where medication='阿莫西林'");
    messages.clear();
    messages.answer(Messages::No);
    draw->click();
    QCOMPARE(messages.texts(), QStringList{"请确认是否全部领取？"});
    QVERIFY(exec().isEmpty());

    messages.clear();
    draw->click();
    QCOMPARE(messages.texts(), QStringList{"请确认是否全部领取？"});
    // Flag 1 for the western list, then the department, checker and fetcher chosen in sign().
    QCOMPARE(exec(), QStringList{"Exec AllDraw 1,'内科','药师甲','药师乙'"});
    QCOMPARE(child<DataGrid>("DBGridlist")->rowCount(), 0);
    // 20 + 5 from S1; the herbal line's tablet is not part of the western draw.
    QCOMPARE(ward_->saleamount("阿莫西林"), 25);
    QCOMPARE(ward_->saleamount("维C"), 4);
    QCOMPARE(ward_->value("select status from wardrecipe where serialnumber='S9'"), QString("已付"));
    QCOMPARE(ward_->value("select status from wardbalancedetail where serialnumber='S1'"), QString("已发"));

    // Nothing left: the empty-list refusal.
    messages.clear();
    draw->click();
    QCOMPARE(messages.texts(), QStringList{"没有发现该科室的药品数据，请确认已经录入！"});
}

void WardDrawTest::refusals()
{
    openWindow();
    sign();
    MessageRecorder messages;
    db_->connection().execute("delete from xiyaofang where medication='维C'");
    child<QPushButton>("BtnAllDraw")->click();
    QCOMPARE(messages.texts(), (QStringList{"请确认是否全部领取？",
                                            "药房中没有找到药品---维C---的相关数据,可能该药品的信息已经被删除!"}));

    // Without the procedure only its own message appears, with no confirmation before it, though
    // 维C is still missing.
    static_cast<EmbeddedBackend&>(db_->connection().backend()).unregisterProcedure("AllDraw");
    messages.clear();
    child<QPushButton>("BtnAllDraw")->click();
    QCOMPARE(messages.texts(), QStringList{"数据库程序不存在，当前不能进行护士代领科室全部药品操作!\n请联系系统服务提供商！"});
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    QVERIFY(exec().isEmpty());
    // Neither attempt moved stock.
    QCOMPARE(ward_->saleamount("阿莫西林"), 0);
}

void WardDrawTest::drawBeyondStockWithDosesIsRefused()
{
    // Five doses of the boxes line: the list counts 2 x 5 x 10 + 5 + 1 = 106
    // tablets against 100 on hand, and the window refuses before any draw.
    db_->connection().execute("update wardrecipe set multiple=5 where serialnumber='S1' and number2=1");
    openWindow();
    sign();
    // 106 × 1.20 = 127.20.
    QCOMPARE(rows(child<DataGrid>("DBGridlist")).first(), QString("阿莫西林|106|片|10|1.20|127.20"));
    const QStringList before = ward_->snapshot();
    MessageRecorder messages;
    child<QPushButton>("BtnAllDraw")->click();
    QCOMPARE(messages.texts(), (QStringList{"请确认是否全部领取？",
                                            "检测到药品---阿莫西林---的库存量小于当前需求数量.\n请药房调拨该药品后再次进行发药操作!"}));
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    QVERIFY(exec().isEmpty());
    QCOMPARE(ward_->snapshot(), before);
    // The list is left as it was, with both rows still shown.
    QCOMPARE(child<DataGrid>("DBGridlist")->rowCount(), 2);
}

void WardDrawTest::printsTheList()
{
    openWindow();
    PrintCapture prints;
    child<QPushButton>("spSkinButton1")->click();
    QCOMPARE(prints.count(), 1);
    const PrintJob& job = prints.last();
    // The first header item is empty; the second starts on a new line with the department.
    QCOMPARE(job.headerLeft, (QStringList{QString(), "\n内科-----科室病人西药处方全部药品清单"}));
    QCOMPARE(job.beforeGrid, QStringList{"时间：2026-03-10 10:30:00"});
    QCOMPARE(prints.column("药品名称"), (QStringList{"阿莫西林", "维C"}));
    QCOMPARE(prints.column("合计"), (QStringList{"31.20", "2.00"}));
    // Column 5 is the money column, the same footer as on screen.
    QCOMPARE(job.footerRow.value(5), QString("33.20"));
}

// Tablets, bottles and grams are never one figure: the 数量 footer adds up
// each unit on its own, on screen and on paper; a price shows its decimals.
void WardDrawTest::quantitiesAddUpPerUnit()
{
    WardFixture& w = *ward_;
    // A case of 12 bottles at 5.25 gives 0.4375 a bottle.
    w.stock("xiyaofang", "葡萄糖", "瓶", "箱", 12, 60, 0, "", 0.4375 * 12);
    w.line("S1", 1, 4, "葡萄糖", 3, "瓶", 2);
    openWindow();
    auto* grid = child<DataGrid>("DBGridlist");
    // 3 bottles × 2 doses = 6; 6 × 0.4375 = 2.625, shown as 2.63.
    QCOMPARE(rows(grid).last(), QString("葡萄糖|6|瓶|12|0.4375|2.63"));
    // 26 + 4 = 30 tablets across the two drugs, with the bottles kept apart.
    QCOMPARE(grid->footerText(1), QString("30片 6瓶"));
    PrintCapture prints;
    child<QPushButton>("spSkinButton1")->click();
    QCOMPARE(prints.last().footerRow.value(1), QString("30片 6瓶"));

    // A drug the herbal pharmacy does not stock has no unit to count in.
    child<QRadioButton>("ChkCaoyao")->click();
    // 30 grams of 当归; the 8 of 阿莫西林 has no unit and is left out.
    QCOMPARE(grid->footerText(1), QString("30克"));
}

void WardDrawTest::missingReferenceLists()
{
    db_->connection().execute("delete from yishi");
    MessageRecorder messages;
    // The staff list is empty: the window warns at opening and still fills the departments.
    openWindow();
    QCOMPARE(messages.texts(), QStringList{"数据库有误，请联系系统服务提供商!"});
    QCOMPARE(child<QComboBox>("ComboKeshi")->count(), 2);
    QCOMPARE(child<QComboBox>("ComboHedui")->count(), 0);

    // Without signatures to choose the draw is refused.
    child<QPushButton>("BtnAllDraw")->click();
    QCOMPARE(messages.last().text, QString("请确认处方正确后签名!"));
    QVERIFY(exec().isEmpty());
}

void WardDrawTest::closingRebuildsTheQueue()
{
    InpatientTab tab(session_);
    tab.show();
    auto* button = tab.findChild<QPushButton*>("BtnDraw");
    QVERIFY(button);
    bool seen = false;
    // Runs once the draw window is shown modally; clearing trace_ there leaves only what is sent
    // from then on, including the tab's reload after BtnExit.
    ModalDriver::whenModal([&](QWidget* w) {
        seen = w->objectName() == "TFrmAllDraw";
        trace_.clear();
        w->findChild<QPushButton*>("BtnExit")->click();
    });
    button->click();
    QVERIFY(seen);
    // The queue query was sent again after the window closed.
    QVERIFY(!trace_.filter(QRegularExpression("^select a\\.id,a\\.serialnumber")).isEmpty());
}

QTEST_MAIN(WardDrawTest)
#include "test_ward_draw.moc"
