/*
 * Drives a Workstation's start against a seeded TestDatabase and checks what it sends and what it
 * builds. Each test writes one queryset row through settings(), calls start(), and then inspects
 * either the statement log in sent_ or widgets found by object name through control(). The
 * Connection's statementSent signal fills sent_ in send order. init() gives every test a fresh
 * database, and its log is connected only after seeding. Ordering checks find fixed runs of
 * statements with runAt() and indexOf() and then step through the log by offsets from them.
 */
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "app/TForm2.h"
#include "app/Workstation.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// The nine pick-list reads expected back to back, in this exact order and with their trailing
// spaces, since runAt compares whole strings.
const QStringList kPickLists = {
    "select distinct doctor from yishi  ",
    "select distinct doctor from balancedetail ",
    "select distinct section from section  ",
    "select distinct section from balancedetail ",
    "select distinct jiesuanfangshi from jiesuan  ",
    "select distinct jiesuanfangshi from balancedetail ",
    "select distinct name from caozuo where degree = '收费员'  ",
    "select distinct operator from balancedetail ",
    "select distinct operator from wardbalancedetail ",
};
const QString kFirstSettingsStatement =
    "if(not exists(select name from syscolumns where name='is_yfhj' and id in (select id from sysobjects where "
    "name='queryset'))) alter table queryset add is_yfhj bit ";
const QString kFirstAdminCheck = "select * from syscolumns where name='yaofangadmin' and id=object_id('queryset') ";
const QString kMarkerLookup = "select * from addfieldjilu where jilu='fayang070805'";
const QString kMarkerInsert = "if not exists (select * from addfieldjilu where jilu='fayang070805') "
                              "insert into addfieldjilu(jilu) values('fayang070805')";
// The rankings' working tables, the last step of the upgrade.
const QStringList kWorkingTables = {
    "BEGIN IMMEDIATE",
    "if(not exists(select name from sysobjects where name='kaidanchaxun' and type='U'))\n"
    " create table kaidanchaxun(medication nvarchar(50),unit nchar(4),totalamount int)",
    "if(not exists(select name from sysobjects where name='yishipaihang' and type='U'))\n"
    " create table yishipaihang(doctor nvarchar(10),totalamount int)",
    "COMMIT",
};
const QStringList kAfterUpgrade = {
    "select is_yflogin from queryset",
    "select * from yishi where section='西药房' or section='中药房'",
    "select is_yfhj from queryset",
    "select is_draw from queryset",
    "select * from section where type='住院'",
};

// Collects every item text in index order; an empty combo box gives an empty list.
QStringList items(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// `part` occurs in `all` as a contiguous run; its position, or -1.
int runAt(const QStringList& all, const QStringList& part)
{
    // Tries each start where the whole run still fits: with all = a,b,c,d and part = c,d, i goes
    // 0..2 and returns 2. An empty part matches at 0.
    for (int i = 0; i + part.size() <= all.size(); ++i)
        if (all.mid(i, part.size()) == part)
            return i;
    return -1;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    // Replaced by each start(), so the previous workstation is destroyed before the new one is
    // made.
    std::unique_ptr<Workstation> ws_;
    // Every statement sent after init() finished seeding, in send order; tests clear it before a
    // second start or a damaged start.
    QStringList sent_;

    Connection& db() { return db_->connection(); }

    // The reconciliation tables' step, its own transaction, starting at
    // `begin`: where its commit is.
    int reconciliationStepEnd(int begin) const
    {
        // value() gives an empty string past either end, so an out-of-range begin yields -1
        // instead of reading outside the list.
        if (sent_.value(begin) != QStringLiteral("BEGIN IMMEDIATE") || !sent_.value(begin + 1).contains("'section'"))
            return -1;
        // The first COMMIT at or after begin; callers treat the statements right after it as the
        // next step.
        return static_cast<int>(sent_.indexOf(QStringLiteral("COMMIT"), begin));
    }

    // Arguments map in order to is_yflogin, is_yfhj, is_draw and yaofangadmin; the other queryset
    // columns are the same for every test.
    void settings(int login, int pricing, int draw, int admin)
    {
        db().execute(QString("insert into queryset (tongjishi, tongjifen, is_yflogin, is_yfhj, is_draw, yaofangadmin, "
                             "jiajialu) values (8, 0, %1, %2, %3, %4, 0)")
                         .arg(login)
                         .arg(pricing)
                         .arg(draw)
                         .arg(admin));
    }

    // Assigning ws_ first destroys any earlier workstation, so two never run on the same
    // connection at once.
    Workstation::Start start()
    {
        ws_ = std::make_unique<Workstation>(db());
        return ws_->start();
    }

    // Looks up the tab page by object name and then the control inside it; returns null when
    // either is missing, which callers check with QVERIFY.
    template <typename T>
    T* control(const char* tab, const char* name)
    {
        QWidget* page = ws_->mainWindow()->findChild<QWidget*>(QString::fromLatin1(tab));
        return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

private slots:
    // QtTest calls this before each test function, so no test sees another's rows or log. The seed
    // deliberately lets balancedetail and wardbalancedetail hold names absent from yishi, section,
    // jiesuan and caozuo, which the merged filter lists must then show.
    void init()
    {
        db_ = std::make_unique<TestDatabase>();
        Connection& c = db();
        for (const char* s : {
                 "insert into yishi (doctor, section, popedom) values ('张医生', '内科', 1)",
                 "insert into yishi (doctor, section, popedom) values ('王药师', '西药房', 0)",
                 "insert into yishi (doctor, section, popedom) values ('李医生', '外科', 1)",
                 "insert into yishi (doctor, section, popedom) values ('陈药师', '中药房', 0)",
                 "insert into section (section, type, px) values ('内科', '住院', 1)",
                 "insert into section (section, type, px) values ('门诊部', '门诊', 2)",
                 "insert into section (section, type, px) values ('外科', '住院', 3)",
                 "insert into jiesuan (jiesuanfangshi) values ('现金')",
                 "insert into caozuo (code, password, name, xyf, zyf, degree) values ('sf01', '1', '收费甲', 0, 0, '收费员')",
                 "insert into caozuo (code, password, name, xyf, zyf, degree) values ('yf01', '123', '王药师', 1, 0, '药剂师')",
                 "insert into balancedetail (serialnumber, number, doctor, section, jiesuanfangshi, operator) "
                 "values ('010-1', '1', '李医生', '内科', '现金', '收费甲')",
                 "insert into balancedetail (serialnumber, number, doctor, section, jiesuanfangshi, operator) "
                 "values ('010-2', '1', '赵医生', '急诊科', '医保', '收费乙')",
                 "insert into wardbalancedetail (serialnumber, number, operator) values ('Z-1', '1', '收费乙')",
                 "insert into wardbalancedetail (serialnumber, number, operator) values ('Z-2', '1', '护士丙')",
             })
            c.execute(QString::fromUtf8(s));
        // Cleared and connected only after seeding, so the inserts above never reach the log.
        sent_.clear();
        connect(&c, &Connection::statementSent, this, [this](const QString& s) { sent_ << s; });
    }

    // The workstation was built on this database's connection, so it goes first.
    void cleanup()
    {
        ws_.reset();
        db_.reset();
    }

    // The main window refreshes the outpatient queue once at start; coming back
    // to the tab from another one refreshes it again.
    void outpatientQueueReadOnceAtStartAndOnReturn()
    {
        settings(0, 1, 1, 0);
        MessageRecorder messages;
        QCOMPARE(start(), Workstation::Start::Running);
        // Counts queue reads by their fixed prefix, whatever column list follows name.
        const auto queueReads = [this] {
            const QRegularExpression queue(QStringLiteral("^select serialnumber,number,name,\\S* from todaybalancedetail\\n"));
            return sent_.filter(queue).size();
        };
        QCOMPARE(queueReads(), 1);
        auto* tabs = ws_->mainWindow()->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        QVERIFY(tabs);
        // The window starts on index 1, so choosing 0 adds no read and going back to 1 adds
        // exactly one, taking the count from 1 to 2.
        tabs->setCurrentIndex(0);
        QCOMPARE(queueReads(), 1);
        tabs->setCurrentIndex(1);
        QCOMPARE(queueReads(), 2);
    }

    void startupOrder()
    {
        settings(0, 1, 1, 0);
        MessageRecorder messages;
        QCOMPARE(start(), Workstation::Start::Running);
        // No message of any kind may appear on a clean start; a failure prints the recorded texts.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));

        // Pick lists, then the settings columns step straight after them, in
        // one transaction with the settings row check.
        const int pickLists = runAt(sent_, kPickLists);
        QVERIFY(pickLists >= 0);
        // The settings step is laid out as BEGIN at s, the row check at s+1, six settings
        // statements at s+2..s+7 and COMMIT at s+8. For example, with the pick lists at 5, s is
        // 14, the first settings statement is 16 and the admin step's BEGIN is 23.
        const int settingsStep = pickLists + kPickLists.size();
        QCOMPARE(sent_.value(settingsStep), QStringLiteral("BEGIN IMMEDIATE"));
        QCOMPARE(sent_.value(settingsStep + 2), kFirstSettingsStatement);
        // The admin columns step, its own transaction, follows the six
        // settings statements.
        QCOMPARE(sent_.mid(settingsStep + 8, 3), (QStringList{"COMMIT", "BEGIN IMMEDIATE", kFirstAdminCheck}));
        // The one-time list runs on this first start and ends with the marker
        // and its commit; the reconciliation tables' step, the login check and
        // the lists of the first show follow at once.
        const int marker = sent_.indexOf(kMarkerInsert);
        QVERIFY(marker > sent_.indexOf(kMarkerLookup));
        QVERIFY(sent_.indexOf(kMarkerLookup) > pickLists);
        QCOMPARE(sent_.value(marker + 1), QStringLiteral("COMMIT"));
        // On a first start the marker's COMMIT sits at marker+1, so the reconciliation step must
        // open at marker+2.
        const int reconciled = reconciliationStepEnd(marker + 2);
        QCOMPARE(sent_.mid(reconciled + 1, kWorkingTables.size()), kWorkingTables);
        const int upgraded = reconciled + 1 + kWorkingTables.size();
        QCOMPARE(sent_.mid(upgraded, kAfterUpgrade.size()), kAfterUpgrade);
        // Then the lists the other tabs show from the start, in this order.
        int at = reconciled + kWorkingTables.size() + kAfterUpgrade.size();
        for (const QString& s : {QString("select * from yaofangjihua order by time1"),
                                 QString("select * from xiyaofang where alarm>=0"), QString("select * from chukujilu"),
                                 QString("select * from chukujilu where chukudanhao1=NULL and tuiku=0 order by chukudanhao2"),
                                 QString("select * from wardbeinhospital")}) {
            const int next = sent_.indexOf(s, at + 1);
            QVERIFY2(next > at, qPrintable(s));
            at = next;
        }
        // Last, the outpatient queue is read.
        QVERIFY(std::any_of(sent_.begin() + at + 1, sent_.end(),
                            [](const QString& s) { return s.startsWith("select serialnumber,number,name"); }));
        // Each of these datasets must be left open by the start, not merely queried once.
        for (const char* name : {"ADOQuery6", "ADOQuery4", "ADOQuery7", "ADOQuery8", "ADOQuerybeinhospital"})
            QVERIFY2(ws_->mainWindow()->findChild<Dataset*>(name)->isOpen(), name);

        // A second start on the same database skips the one-time list.
        ws_.reset();
        sent_.clear();
        QCOMPARE(start(), Workstation::Start::Running);
        QVERIFY(!sent_.contains(kMarkerInsert));
        // No statement ending in " where 1=0" is sent on this second start.
        QVERIFY(std::none_of(sent_.begin(), sent_.end(), [](const QString& s) { return s.endsWith(" where 1=0"); }));
        const int lookup = sent_.indexOf(kMarkerLookup);
        // Must be above 0, since the pick lists and settings steps still come before the lookup.
        QVERIFY(lookup > 0);
        // Without the insert, the lookup is followed directly by its COMMIT and then the same
        // reconciliation, working-table and after-upgrade runs as on the first start.
        QCOMPARE(sent_.value(lookup + 1), QStringLiteral("COMMIT"));
        const int reconciledAgain = reconciliationStepEnd(lookup + 2);
        QCOMPARE(sent_.mid(reconciledAgain + 1, kWorkingTables.size()), kWorkingTables);
        QCOMPARE(sent_.mid(reconciledAgain + 1 + kWorkingTables.size(), kAfterUpgrade.size()), kAfterUpgrade);
    }

    void mainWindow()
    {
        settings(0, 1, 1, 0);
        QCOMPARE(start(), Workstation::Start::Running);
        TForm2* form = ws_->mainWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral("青岚药房发药及管理系统"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("青岚药房发药及管理系统"));
        // The tabs have the client size 794 x 560; the status bar comes under
        // them, and the window may grow from there.
        QCOMPARE(form->pageControl()->size(), QSize(794, 560));
        // The window cannot shrink below the size it opened with, but it can grow well past a
        // full-HD screen.
        QCOMPARE(form->minimumSize(), form->size());
        QVERIFY(form->maximumSize().width() > 1920 && form->maximumSize().height() > 1080);
        QVERIFY(form->isVisible());

        const QStringList names = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet7", "TabSheet5",
                                   "TabSheet6", "TabSheet9", "TabSheet8", "TabSheet10", "TabSheet11"};
        const QStringList captions = {"住院发药", "门诊发药", "调拨计划", "调拨核对", "药房盘点", "报损退库",
                                      "进销查询", "药品台帐", "资金统计", "历史处方", "开单查询"};
        QTabWidget* tabs = form->pageControl();
        QCOMPARE(tabs->count(), 11);
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), names[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        QCOMPARE(tabs->currentIndex(), 1);

        // The windows built once at start, by the main window and its tabs,
        // all hidden (Qt's own pop-ups of lists and date pickers aside).
        QStringList windows;
        // Only windows of the program's own classes are counted, skipping Qt classes whose names
        // begin with Q; all of them must exist yet stay hidden.
        for (QWidget* child : form->findChildren<QWidget*>())
            if (child->isWindow() && !QString(child->metaObject()->className()).startsWith('Q')) {
                windows << child->metaObject()->className();
                QVERIFY2(!child->isVisible(), child->metaObject()->className());
            }
        windows.sort();
        QCOMPARE(windows, (QStringList{"Tdetail", "Tentry", "Thuizong", "Tpandianreport",
                                       "Tpandianviewreport", "Tpdchangereport", "Tprintkucun", "Tprintpan",
                                       "Tyaofangpandian"}));

        // The transfer-plan tab's Timer2 (the stocktaking window has one of its own).
        auto* timer = form->findChild<QWidget*>("TabSheet3")->findChild<QTimer*>("Timer2");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        // Each tick reads the transfer-plan list again.
        sent_.clear();
        // A 1 ms interval makes the next tick come at once; QTRY_VERIFY runs the event loop until
        // the read appears or it times out.
        timer->setInterval(1);
        QTRY_VERIFY(sent_.contains("select * from yaofangjihua order by time1"));
    }

    void filterListsAreMergedWithoutDuplicates()
    {
        settings(0, 1, 1, 0);
        QCOMPARE(start(), Workstation::Start::Running);
        // A missing combo box aborts the whole run, since this lambda returns a list and cannot
        // use QVERIFY.
        const auto list = [this](const char* tab, const char* name) {
            QComboBox* c = control<QComboBox>(tab, name);
            if (!c)
                qFatal("no %s on %s", name, tab);
            return items(c);
        };
        // got[0] must be 全部, the next first.size() items may come in any order, and the rest must
        // equal then exactly. For ComboBox11 that means 全部, the four yishi doctors, and then only
        // 赵医生, because 李医生 is already listed.
        const auto check = [](const QStringList& got, const QStringList& first, const QStringList& then) {
            QCOMPARE(got.value(0), QStringLiteral("全部"));
            QCOMPARE(QSet<QString>(got.begin() + 1, got.begin() + 1 + first.size()),
                     QSet<QString>(first.begin(), first.end()));
            QCOMPARE(got.mid(1 + first.size()), then);
        };
        // A doctor of yishi who also prescribed is listed once.
        check(list("TabSheet10", "ComboBox11"), {"张医生", "王药师", "李医生", "陈药师"}, {"赵医生"});
        check(list("TabSheet10", "ComboBox12"), {"内科", "门诊部", "外科"}, {"急诊科"});
        check(list("TabSheet10", "ComboBox13"), {"现金"}, {"医保"});
        // A cashier who also charged on the wards is listed twice.
        const QStringList operators = list("TabSheet10", "ComboBox10");
        // 全部 first, then the balancedetail operators in order, then the ward operators in any
        // order; a size of 5 proves that 收费乙 appears in both parts.
        QCOMPARE(operators.mid(0, 3), (QStringList{"全部", "收费甲", "收费乙"}));
        QCOMPARE(QSet<QString>(operators.begin() + 3, operators.end()), (QSet<QString>{"收费乙", "护士丙"}));
        QCOMPARE(operators.size(), 5);
        QCOMPARE(list("TabSheet8", "ComboBox15"), operators);
        QCOMPARE(control<QComboBox>("TabSheet8", "ComboBox15")->currentText(), QStringLiteral("全部"));
    }

    void settingsFlags_data()
    {
        QTest::addColumn<int>("pricing");
        QTest::addColumn<int>("draw");
        QTest::newRow("pricing and ward draw") << 1 << 1;
        QTest::newRow("neither") << 0 << 0;
        QTest::newRow("pricing only") << 1 << 0;
        QTest::newRow("ward draw only") << 0 << 1;
    }

    void settingsFlags()
    {
        QFETCH(int, pricing);
        QFETCH(int, draw);
        settings(0, pricing, draw, 0);
        QCOMPARE(start(), Workstation::Start::Running);
        auto* hj = control<QWidget>("TabSheet2", "BtnHJSF");
        auto* grid = control<QWidget>("TabSheet2", "DBGridEh7");
        auto* drawButton = control<QWidget>("TabSheet1", "BtnDraw");
        QVERIFY(hj && grid && drawButton);
        // The button is shown exactly when is_yfhj is 1.
        QCOMPARE(!hj->isHidden(), pricing == 1);
        // The queue lies below the pricing button while the button shows and
        // takes its place when it is hidden: the same bottom, its top where the
        // button's top was. Flipping the setting shows the other state.
        auto* page = qobject_cast<PharmacyPage*>(ws_->mainWindow()->pageControl()->widget(1));
        // Delivers pending layout requests several times so geometries settle without running the
        // full event loop.
        auto settle = [] {
            for (int i = 0; i < 4; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        settle();
        const QRect first = grid->geometry();
        const QRect firstButton = hj->geometry();
        // Flips only pricing and keeps the draw flag, so the second geometry is the other state.
        page->applySettings({.pricing = pricing == 0, .draw = draw == 1});
        settle();
        const QRect second = grid->geometry();
        // Whichever start state the row has, below is the grid while the button shows and instead
        // is the grid while it is hidden. With pricing 1 the first measurements are the shown
        // state; with pricing 0 the button is measured after it has just been shown.
        const QRect button = pricing ? firstButton : hj->geometry();
        const QRect below = pricing ? first : second;
        const QRect instead = pricing ? second : first;
        // Restoring the original setting must bring the grid back to exactly its first geometry.
        page->applySettings({.pricing = pricing == 1, .draw = draw == 1});
        settle();
        QCOMPARE(grid->geometry(), first);
        QVERIFY(below.top() > button.bottom());
        // The grid starts below the button with a gap of at most 12 pixels.
        QVERIFY(below.top() - button.bottom() <= 12);
        QCOMPARE(instead.top(), button.top());
        QCOMPARE(instead.bottom(), below.bottom());
        QVERIFY(below.height() >= 300); // the queue takes the tab's height
        QCOMPARE(!drawButton->isHidden(), draw == 1);

        auto* keshi = control<QComboBox>("TabSheet1", "ComboBoxkeshi");
        QVERIFY(keshi);
        QCOMPARE(keshi->itemText(0), QStringLiteral("全部"));
        QCOMPARE(keshi->currentIndex(), 0);
        // Only sections of type 住院 are listed, each of them once.
        const QStringList wards = items(keshi).mid(1);
        QCOMPARE(QSet<QString>(wards.begin(), wards.end()), (QSet<QString>{"内科", "外科"}));
        QCOMPARE(wards.size(), 2);
    }

    void withoutLoginTheStaffSign()
    {
        // yaofangadmin is honoured only after a login.
        settings(0, 1, 1, 1);
        QCOMPARE(start(), Workstation::Start::Running);
        // yaofangadmin is 1 here, yet without a login no restriction applies and no user is set.
        QVERIFY(!ws_->session().AdminRestriction);
        QVERIFY(ws_->session().CurrentUserName.isEmpty());
        for (const auto& [tab, name] : {std::pair{"TabSheet1", "ComboBox1"}, std::pair{"TabSheet1", "ComboBox2"},
                                        std::pair{"TabSheet2", "ComboBox5"}, std::pair{"TabSheet2", "ComboBox6"}}) {
            auto* list = control<QComboBox>(tab, name);
            QVERIFY2(list, name);
            // Both pharmacy rows of yishi, in seed order, with nothing selected.
            QCOMPARE(items(list), (QStringList{"王药师", "陈药师"}));
            QCOMPARE(list->currentIndex(), -1);
        }
    }

    void loginFillsEverySignatureList_data()
    {
        QTest::addColumn<int>("admin");
        QTest::newRow("pharmacy-administration mode") << 1;
        QTest::newRow("shared stock") << 0;
    }

    void loginFillsEverySignatureList()
    {
        QFETCH(int, admin);
        settings(1, 1, 1, admin);
        // Fills the Tentry dialog with the code, including its leading space, and the password,
        // then confirms.
        ModalDriver::whenModal([](QWidget* dialog) {
            QCOMPARE(dialog->metaObject()->className(), "Tentry");
            ModalDriver::find<QLineEdit>(dialog, "Edit1")->setText(" yf01");
            ModalDriver::find<QLineEdit>(dialog, "Edit2")->setText("123");
            ModalDriver::find<QPushButton>(dialog, "BitBtn1")->click();
        });
        // The stored code gets the same leading space, so the login matches, while the session
        // code is expected back without it.
        db().execute("update caozuo set code=' yf01' where code='yf01'");
        QCOMPARE(start(), Workstation::Start::Running);
        QCOMPARE(ws_->session().CurrentUserName, QStringLiteral("王药师"));
        QCOMPARE(ws_->session().CurrentUserCode, QStringLiteral("yf01"));
        QCOMPARE(ws_->session().AdminRestriction, admin == 1);
        QVERIFY(sent_.contains("select yaofangadmin from  queryset"));
        // After a login the yishi pharmacy query is not sent; each list holds only the logged-in
        // user.
        QVERIFY(!sent_.contains("select * from yishi where section='西药房' or section='中药房'"));
        for (const auto& [tab, name] : {std::pair{"TabSheet1", "ComboBox1"}, std::pair{"TabSheet1", "ComboBox2"},
                                        std::pair{"TabSheet2", "ComboBox5"}, std::pair{"TabSheet2", "ComboBox6"}}) {
            auto* list = control<QComboBox>(tab, name);
            QVERIFY2(list, name);
            QCOMPARE(items(list), QStringList{"王药师"});
            QCOMPARE(list->currentText(), QStringLiteral("王药师"));
        }
    }

    // Each tab's close button closes the main window, which ends the run.
    void closeButtonsCloseTheMainWindow()
    {
        settings(0, 1, 1, 0);
        QCOMPARE(start(), Workstation::Start::Running);
        TForm2* form = ws_->mainWindow();
        for (const auto& [tab, name] :
             {std::pair{"TabSheet1", "BitBtn5"}, std::pair{"TabSheet2", "BitBtn19"}, std::pair{"TabSheet3", "BitBtn11"},
              std::pair{"TabSheet4", "BitBtn12"}, std::pair{"TabSheet7", "BitBtn27"}, std::pair{"TabSheet5", "BitBtn25"},
              std::pair{"TabSheet9", "BitBtn37"}, std::pair{"TabSheet8", "BitBtn32"},
              std::pair{"TabSheet10", "BitBtn40"}}) {
            // Shown again on each pass, because the previous click hid it.
            form->show();
            auto* button = control<QPushButton>(tab, name);
            QVERIFY2(button, name);
            // The button has to be on the current tab to be visible and clickable.
            form->pageControl()->setCurrentWidget(form->findChild<QWidget*>(QString::fromLatin1(tab)));
            QVERIFY2(button->isVisible(), name);
            button->click();
            QVERIFY2(!form->isVisible(), name);
        }
    }

    void cancelledLoginEndsTheStart()
    {
        settings(1, 1, 1, 0);
        // Cancels the login dialog.
        ModalDriver::whenModal([](QWidget* dialog) { ModalDriver::find<QPushButton>(dialog, "BitBtn2")->click(); });
        QCOMPARE(start(), Workstation::Start::LoginCancelled);
        QVERIFY(!ws_->mainWindow()->isVisible());
        // The start stops at the login: neither the pricing flag nor the admin flag is read.
        QVERIFY(!sent_.contains("select is_yfhj from queryset"));
        QVERIFY(!sent_.contains("select yaofangadmin from  queryset"));
    }

    void databaseErrorEndsTheStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("lastStatement");
        // lastStatement is the first read of the dropped table, which has to be the final
        // statement sent.
        QTest::newRow("no department table") << "drop table section" << "select distinct section from section  ";
        QTest::newRow("no ward patient table") << "drop table wardbeinhospital" << "select * from wardbeinhospital";
    }

    void databaseErrorEndsTheStart()
    {
        QFETCH(QString, damage);
        QFETCH(QString, lastStatement);
        settings(0, 1, 1, 0);
        // Damage is done before the log is cleared, so the drop itself is not recorded.
        db().execute(damage);
        sent_.clear();
        MessageRecorder messages;
        QCOMPARE(start(), Workstation::Start::Failed);
        // Exactly one error message, with the program's title as its caption and some text.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().kind, Messages::Kind::Error);
        QCOMPARE(messages.last().caption, QStringLiteral("青岚药房发药及管理系统"));
        QVERIFY(!messages.last().text.isEmpty());
        QCOMPARE(sent_.last(), lastStatement);
        // The main window either was never built or stays hidden.
        QVERIFY(!ws_->mainWindow() || !ws_->mainWindow()->isVisible());
    }
};

// Builds the application object and runs every private slot of StartupTest, with init and cleanup
// around each test function.
QTEST_MAIN(StartupTest)
#include "test_startup.moc"
