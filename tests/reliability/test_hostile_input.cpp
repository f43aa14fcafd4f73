// Hostile input: every typed field of every screen × texts a pharmacist might
// type by mistake or on purpose. Whatever is typed, each statement keeps the
// shape it has with an ordinary value (the typed text lives only inside
// quoted literals), a refused value gets a message and writes nothing, an
// accepted one is written, and nothing crashes. A new screen adds its fields
// as rows of fields().

#include "../charging/ChargingFixture.h"
#include "../inpatient/WardFixture.h"
#include "../outpatient/CounterFixture.h"
#include "../queries/FinanceFixture.h"
#include "../stock/StockFixture.h"
#include "../stocktake/StocktakeDriver.h"
#include "../stocktake/StocktakeStock.h"
#include "MessageRecorder.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "app/Tentry.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "inpatient/InpatientTab.h"
#include "queries/FundsTab.h"
#include "queries/HistoryTab.h"
#include "queries/LedgerTab.h"
#include "queries/PurchaseSaleTab.h"
#include "queries/RankingTab.h"
#include "queries/Thuizong.h"
#include "stock/LossReturnTab.h"
#include "stock/TransferPlanTab.h"
#include "ui/DataGrid.h"
#include "ui/PharmacyPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// What a field's action does with a typed text: only reads (a search, a
// filter), refuses it with a message and writes nothing, or goes through
// and writes.
enum class Expect { Reads, Refused, Writes };

// One screen on its own database; the fixture owns the database, its rows
// and the window.
struct Screen {
    // The screen's fixture with its type erased. A shared_ptr<void> made from a make_shared result
    // still destroys the concrete fixture, so the database and window go away when the last Screen
    // copy does. fixture<T>() casts it back.
    std::shared_ptr<void> fixture;
    // Points into the fixture's own database, so it is only valid while fixture holds the fixture
    // alive.
    Connection* db = nullptr;
    // The widget under which a row's controls are looked up by object name. For the stocktake this
    // is the inner stocktake window, not the tab that owns it.
    QWidget* window = nullptr;
};

// One row of the table: how to open a fresh screen for the field, how to type a text into it and
// act, and what that action must do with each text.
struct Field {
    const char* name;
    // These tables are snapshotted before and after the action. The action's expectation compares
    // the two snapshots.
    QStringList tables; // what the action writes when it goes through
    std::function<void(Screen&)> open;
    std::function<void(Screen&, const QString&)> typeAndAct;
    // A field without its own rule must leave its tables unchanged for every input.
    std::function<Expect(const QString&)> expect = [](const QString&) { return Expect::Reads; };
    // This value is typed once per field, together with an empty text, to collect the statement
    // shapes the field may send. Where expect is set, it is the one value that rule calls Writes,
    // such as "2" for the charging quantity.
    QString ordinary = QStringLiteral("zz99"); // a value the field takes as the pharmacist means it
};

// Finds a control by object name anywhere below w. A missing control calls qFatal, which stops the
// whole run instead of failing one row, so a renamed control shows up at once.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The pharmacist empties the field and types or pastes the text; the edit's
// validator and length limit apply as at the keyboard (setText would pass
// them by).
void type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    edit->insert(text);
}

void type(QComboBox* list, const QString& text)
{
    // An editable list is typed into like any line edit. A fixed list cannot be typed into, so the
    // text is appended as a new item and selected, and the action then sees it as the current
    // text.
    if (list->isEditable()) {
        type(list->lineEdit(), text);
    } else {
        list->addItem(text);
        list->setCurrentIndex(list->count() - 1);
    }
}

// A date picker takes a date by its calendar (within the picker's limits)
// and anything else by the keys, which it may refuse.
void type(QDateTimeEdit* picker, const QString& text)
{
    // Only a full ISO date such as "9999-12-31" takes the calendar path. Every other input, "abc"
    // and "1e19" included, goes through the keys.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) {
        picker->setDateTime(QDateTime(date, QTime(12, 0)));
        return;
    }
    // The focus and the year section are set so that the key events land in the year part of the
    // picker.
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::YearSection);
    // A character without a key of its own (a control character) comes as
    // the text of a key press.
    for (const QChar c : text.left(40)) {
        // Printable ASCII (0x20 to 0x7e) goes as ordinary key clicks. Tab, CR, LF, ESC, DEL, NUL
        // and anything non-ASCII go as a key press with Key_unknown that carries the character as
        // its text.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(picker, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, picker, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

template <typename Fixture>
Fixture& fixture(Screen& s)
{
    // The cast is unchecked: Fixture must be the type the row's open function made, for example
    // Funds only for rows opened by openFunds.
    return *static_cast<Fixture*>(s.fixture.get());
}

Expect blankRefused(const QString& text)
{
    // An empty text and "   " are refused. Anything with one visible character writes, including
    // "O'Brien" and the control-character text, which starts with 'a'.
    return text.trimmed().isEmpty() ? Expect::Refused : Expect::Writes;
}

// A number field: of the table's inputs only its ordinary value is one.
std::function<Expect(const QString&)> onlyNumbers(const QString& ordinary)
{
    // This is an exact text comparison, not a numeric parse. With onlyNumbers("2"), the inputs
    // "-1", "1e308" and "NaN" are all refused, and so is any other input.
    return [ordinary](const QString& text) { return text == ordinary ? Expect::Writes : Expect::Refused; };
}

// ------------------------------------------------------------------ login

struct Login {
    // Members are destroyed in reverse order, so the window goes before the session and the
    // database it uses.
    TestDatabase db;
    Session session;
    std::unique_ptr<Tentry> window;
};

void openLogin(Screen& s)
{
    auto f = std::make_shared<Login>();
    // The single user yf01 with password 123 is the partner value each login row keeps fixed while
    // the other entry is typed.
    f->db.connection().execute("insert into caozuo (code, password, name, xyf, zyf, degree) "
                               "values ('yf01', '123', '张药师', 1, 0, '药剂师')");
    // The session must point at the connection before Tentry is built with it.
    f->session.connection = &f->db.connection();
    f->window = std::make_unique<Tentry>(f->session);
    f->window->show();
    // s now shares ownership of the fixture, so it outlives the local f.
    s = {f, &f->db.connection(), f->window.get()};
}

void logIn(Screen& s, const QString& code, const QString& password)
{
    // setText fills the two entries directly, bypassing any validator or length limit on these
    // edits, so the text reaches the login check as given.
    child<QLineEdit>(s.window, "Edit1")->setText(code);
    child<QLineEdit>(s.window, "Edit2")->setText(password);
    child<QPushButton>(s.window, "BitBtn1")->click();
}

// ----------------------------------------------------- outpatient counter

// One charged prescription waiting, or (dispensed) one already dispensed.
void openOutpatient(Screen& s, bool dispensed)
{
    auto f = std::make_shared<Counter>();
    f->rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    f->rows.patient("S1");
    const QString status = dispensed ? QStringLiteral("已发") : QStringLiteral("已付");
    f->rows.header("S1", "1", "西药费", status);
    f->rows.line("S1", 1, 1, "布洛芬片", 2, "片", 3, QString(), status);
    // For a dispensed prescription, the radio button switches the queue view. Otherwise the queue
    // is refreshed so the paid prescription S1 is listed.
    if (dispensed)
        f->find<QRadioButton>("RadioButton29")->click();
    else
        f->tab->RefreshOutpatientQueue();
    f->sign("药师甲", "王五");
    // The tab itself is the window its controls are found under.
    s = {f, &f->db.connection(), f->tab.get()};
}

// ----------------------------------------------------------- ward counter

struct Ward {
    TestDatabase db;
    Session session;
    // rows is built from db.connection(), which works only because db is declared, and therefore
    // constructed, before rows.
    WardFixture rows{db.connection()};
    std::unique_ptr<InpatientTab> tab;
};

// One waiting ward prescription of the internal medicine ward.
void openWard(Screen& s)
{
    auto f = std::make_shared<Ward>();
    Connection& c = f->db.connection();
    // The settings row goes in before the tab exists.
    c.execute("insert into queryset (tongjishi, tongjifen, tuiyao) values (8, 0, 0)");
    f->rows.stock("xiyaofang", "布洛芬片", "片", "瓶", 100, 1000, 0);
    f->rows.patient("Z001", "李四");
    f->rows.header("W1", "1", "西药费", "已付");
    f->rows.line("W1", 1, 1, "布洛芬片", 2, "片");
    f->session.connection = &c;
    f->session.CurrentUserName = QStringLiteral("王药师");
    f->tab = std::make_unique<InpatientTab>(f->session);
    // The department list is filled by the test, after construction and before the first refresh.
    child<QComboBox>(f->tab.get(), "ComboBoxkeshi")->addItems({QStringLiteral("全部"), QStringLiteral("内科")});
    f->tab->setSignatureLists({QStringLiteral("王药师")}, true);
    f->tab->show();
    // The refresh puts W1 in the queue before any field acts on it.
    f->tab->RefreshInpatientQueue();
    s = {f, &c, f->tab.get()};
}

// The dispensed view between the two pickers.
void wardPeriod(Screen& s, const char* picker, const QString& text)
{
    // The dispensed view is chosen first, and the queue is refreshed explicitly afterwards, so
    // that the typed date is the one the query uses.
    child<QRadioButton>(s.window, "RadioButton2")->click();
    type(child<QDateTimeEdit>(s.window, picker), text);
    static_cast<InpatientTab*>(s.window)->RefreshInpatientQueue();
}

// -------------------------------------------------------- charging window

void openCharging(Screen& s)
{
    auto f = std::make_shared<Charging>();
    f->open();
    f->kind(QStringLiteral("西药处方"));
    s = {f, &f->db.connection(), f->window};
}

// One line of 阿莫西林胶囊 for 王小明, with one entry of it typed instead.
void addAmoxicillin(Screen& s, QLineEdit* typed = nullptr, const QString& text = QString())
{
    Charging& c = fixture<Charging>(s);
    // The order matters. Patient, drug search "A", leaving the search and quantity 2 make a
    // complete line, and only then is one entry overwritten. For the quantity row, type() replaces
    // the "2" set here.
    c.patient();
    c.search(QStringLiteral("A")); // finds AMX alone
    c.leaveSearch();
    c.w<QLineEdit>("Edit2")->setText(QStringLiteral("2"));
    if (typed)
        type(typed, text);
    c.w<QPushButton>("BtnOK")->click();
    // Queued work from the click finishes before the after-snapshot is taken.
    QCoreApplication::processEvents();
}

// The tables an added prescription line writes to.
const QStringList kChargingTables{"tddatatemp", "tdbalancedetailtemp", "tdrecipetemp"};

// ------------------------------------------------------------ stock desks

struct LossDesk : StockDesk<LossReturnTab> {
    LossDesk()
    {
        // The tab is given a callback that returns true.
        tab = std::make_unique<LossReturnTab>(session, [] { return true; });
        tab->applyDateDefaults(Clock::now());
        StockRows::Drug d;
        d.name = QStringLiteral("阿莫西林胶囊");
        // The same drug is stocked in two tables, and kLossTables watches both of them.
        rows.stock("xiyaofang", d, 30, 20);
        rows.stock("xiyaoku", d, 100, 0);
    }
};

void openLoss(Screen& s)
{
    auto f = std::make_shared<LossDesk>();
    s = {f, &f->db.connection(), f->tab.get()};
}

// A loss of 2 small units for 破损, signed, with one entry typed instead.
void reportLoss(Screen& s, const char* typed, const QString& text)
{
    LossDesk& d = fixture<LossDesk>(s);
    // This is the same button the code filter row presses, here with the filter left untouched.
    d.find<QPushButton>("BitBtn21")->click();
    d.sign("ComboBox7", QStringLiteral("药师甲"));
    type(d.find<QLineEdit>("Edit4"), QStringLiteral("2"));
    type(d.find<QLineEdit>("Edit6"), QStringLiteral("破损"));
    d.find<QComboBox>("ComboBox8")->setCurrentIndex(0);
    // The typed text overwrites one of the entries just filled: Edit4 replaces the quantity 2, and
    // Edit6 replaces the reason.
    type(d.find<QLineEdit>(typed), text);
    // Submits the report.
    d.find<QPushButton>("BitBtn22")->click();
}

// The tables a reported loss writes to.
const QStringList kLossTables{"xiyaofang", "xiyaoku", "taizhang", "xiyaofangbaosuntuiku"};

struct PlanDesk : StockDesk<TransferPlanTab> {
    PlanDesk()
    {
        tab = std::make_unique<TransferPlanTab>(session);
        tab->applyDateDefaults(Clock::now());
        StockRows::Drug d;
        d.name = QStringLiteral("阿莫西林胶囊");
        // The alarm level is 30, against the 30 in stock. The alarm-level row raises it to its
        // ordinary value of 40.
        d.alarm = 30;
        rows.stock("xiyaofang", d, 30, 20);
        // Unlike LossDesk, this tab is shown.
        tab->show();
    }
};

void openPlan(Screen& s)
{
    auto f = std::make_shared<PlanDesk>();
    s = {f, &f->db.connection(), f->tab.get()};
}

// -------------------------------------------------------------- stocktake

struct Stocktaking {
    TestDatabase db;
    Session session;
    std::unique_ptr<StocktakeTab> tab;
    // Returns the window held inside tab, so it is only valid while tab lives.
    Tyaofangpandian& win() const { return stocktakeWindow(*tab); }
};

// The Western pharmacy's stocktake with its counts open for entry, or
// (entered) finished and open for corrections.
void openStocktake(Screen& s, bool entered)
{
    auto f = std::make_shared<Stocktaking>();
    Connection& c = f->db.connection();
    addStock(c, "xiyaofang", {.code = "A01", .medication = "阿莫西林", .smallamount = 30, .saleamount = 12});
    // A02 is the row with an empty pihao, and it is the row the correction rows search for.
    addStock(c, "xiyaofang", {.code = "A02", .medication = "布洛芬", .pihao = "", .smallamount = 50});
    f->session.connection = &c;
    f->session.CurrentUserName = QStringLiteral("孙晓梅");
    f->tab = std::make_unique<StocktakeTab>(f->session);
    Tyaofangpandian& w = f->win();
    w.setOperatorName(f->session.CurrentUserName);
    // The 1 ms intervals let timer-driven steps finish within the QTRY wait below.
    child<QTimer>(&w, "Timer1")->setInterval(1);
    child<QTimer>(&w, "Timer2")->setInterval(1);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // This recorder lives only over the steps that open the stocktake. It ends with this function,
    // before typeAndAct makes the field's own recorder.
    MessageRecorder yes;
    child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(1);
    choose(child<QComboBox>(&w, "ComboBox6"), QStringLiteral("西药房"));
    child<QPushButton>(&w, "BitBtn5")->click();
    // Waits, processing events, until the counts' dataset has opened after the page-1 button.
    QTRY_VERIFY(child<Dataset>(&w, "ADOQuery1")->isOpen());
    if (entered) {
        // For the entered state, the count is finished and page 3 is shown, where the correction
        // controls are.
        child<QPushButton>(&w, "BitBtn6")->click();
        child<QTabWidget>(&w, "PageControl1")->setCurrentIndex(3);
    }
    // Here the window is the stocktake window w, not the tab.
    s = {f, &c, &w};
}

// The correction search: the box entered, the text typed, the box left.
void searchCorrection(Screen& s, const QString& text)
{
    auto* box = child<QComboBox>(s.window, "ComboBox12");
    // The search runs when the box is left, so all three steps are needed.
    enterSearch(box);
    typeSearch(box, text);
    leaveSearch(box);
}

// A correction of 布洛芬 to 45 for 复点, with one entry typed instead.
void correctCount(Screen& s, const char* typed, const QString& text)
{
    // A02 is selected first so that the correction has a row to apply to.
    searchCorrection(s, QStringLiteral("A02"));
    type(child<QLineEdit>(s.window, "Edit5"), QStringLiteral("45"));
    type(child<QLineEdit>(s.window, "Edit7"), QStringLiteral("复点"));
    type(child<QLineEdit>(s.window, typed), text);
    // Submits the correction.
    child<QPushButton>(s.window, "BitBtn11")->click();
}

// The tables a count or a correction writes to.
const QStringList kStocktakeTables{"xiyaofang_temp_0", "pdchangejilu"};

// ---------------------------------------------------------------- queries

struct History : FinanceHost {
    // Made with the host. The struct holds a raw pointer and never deletes it.
    HistoryTab* tab = new HistoryTab(session, &host);
};

void openHistory(Screen& s)
{
    auto f = std::make_shared<History>();
    f->tab->applyDateDefaults(Clock::now());
    FilterLists lists;
    lists.operators = QStringList{QStringLiteral("全部"), QStringLiteral("林小红")};
    // Only the operator list is filled. The history operator row types its text into that list.
    f->tab->fillFilterLists(lists);
    s = {f, &f->db.connection(), f->tab};
}

void searchHistory(Screen& s, const char* typed, const QString& text)
{
    QWidget* w = child<QWidget>(s.window, typed);
    // The cast is checked for a line edit only. Any other name in a row must be a QComboBox,
    // because the cast to QComboBox is unchecked.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        type(edit, text);
    else
        type(static_cast<QComboBox*>(w), text);
    // Runs the history search.
    child<QPushButton>(s.window, "BitBtn38")->click();
}

struct Funds : FinanceHost {
    FundsTab* tab = new FundsTab(session, &host);
    // Members initialize in declaration order, so this runs after tab is built. It takes the first
    // Thuizong found under host.
    Thuizong* reconciliation = host.findChild<Thuizong*>();
};

void openFunds(Screen& s)
{
    auto f = std::make_shared<Funds>();
    f->tab->applyDateDefaults(Clock::now());
    FilterLists lists;
    lists.operators = QStringList{QStringLiteral("全部"), QStringLiteral("林小红")};
    f->tab->fillFilterLists(lists);
    s = {f, &f->db.connection(), f->tab};
}

void reconcile(Screen& s, const char* typed, const QString& text)
{
    Thuizong* r = fixture<Funds>(s).reconciliation;
    QWidget* w = child<QWidget>(r, typed);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        type(edit, text);
        // insert() emits no editingFinished, so it is emitted here to run whatever the edit does
        // when it is left.
        emit edit->editingFinished();
    } else {
        type(static_cast<QComboBox*>(w), text);
    }
    // Runs the search on the reconciliation window, not on the funds tab.
    child<QPushButton>(r, "BitBtn1")->click();
}

template <typename Tab>
struct StockQuery : FinanceHost {
    // The same host-and-tab pattern serves every query tab built from (session, &host).
    Tab* tab = new Tab(session, &host);
};

template <typename Tab>
void openStockQuery(Screen& s)
{
    auto f = std::make_shared<StockQuery<Tab>>();
    f->tab->applyDateDefaults(Clock::now());
    s = {f, &f->db.connection(), f->tab};
}

void typeAndClick(Screen& s, const char* typed, const QString& text, const char* button)
{
    // Same dispatch as searchHistory: a line edit gets typed into, and anything else is taken as a
    // combo box.
    QWidget* w = child<QWidget>(s.window, typed);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        type(edit, text);
    else
        type(static_cast<QComboBox*>(w), text);
    child<QPushButton>(s.window, button)->click();
}

const QList<Field>& fields()
{
    // Built once, on first use. A row's index is its identity in the test data and in the cache of
    // ordinary shapes, so rows must not be reordered between calls.
    static const QList<Field> list = {
        {"login code", {"caozuo"}, openLogin,
         [](Screen& s, const QString& text) { logIn(s, text, QStringLiteral("123")); }},
        {"login password", {"caozuo"}, openLogin,
         [](Screen& s, const QString& text) { logIn(s, QStringLiteral("yf01"), text); }},

        {"outpatient: queue search", {}, [](Screen& s) { openOutpatient(s, false); },
         [](Screen& s, const QString& text) {
             auto* search = child<QLineEdit>(s.window, "EditSearch2");
             type(search, text);
             // Return starts the queue search.
             QTest::keyClick(search, Qt::Key_Return);
         }},
        {"outpatient: dispensing checker", {"todaybalancedetail", "todayrecipe", "xiyaofang", "taizhang"},
         [](Screen& s) { openOutpatient(s, false); },
         [](Screen& s, const QString& text) {
             type(child<QComboBox>(s.window, "ComboBox5"), text);
             child<QPushButton>(s.window, "BitBtn17")->click();
         },
         blankRefused},
        {"outpatient: return fetcher", {"todaybalancedetail", "todayrecipe", "xiyaofang", "taizhang"},
         [](Screen& s) { openOutpatient(s, true); },
         [](Screen& s, const QString& text) {
             type(child<QComboBox>(s.window, "ComboBox6"), text);
             child<QPushButton>(s.window, "BitBtn16")->click();
         },
         blankRefused},
        {"outpatient: refresh interval", {}, [](Screen& s) { openOutpatient(s, false); },
         [](Screen& s, const QString& text) {
             type(child<QLineEdit>(s.window, "LabeledEdit2"), text);
             child<QPushButton>(s.window, "BitBtn15")->click();
         }},

        {"ward: department list text", {"wardbalancedetail", "wardrecipe"}, openWard,
         [](Screen& s, const QString& text) {
             type(child<QComboBox>(s.window, "ComboBoxkeshi"), text);
             // The refresh builds the queue query with the typed department.
             static_cast<InpatientTab*>(s.window)->RefreshInpatientQueue();
         }},
        {"ward: queue search", {}, openWard,
         [](Screen& s, const QString& text) {
             auto* search = child<QLineEdit>(s.window, "EditSearch1");
             type(search, text);
             QTest::keyClick(search, Qt::Key_Return);
         }},
        {"ward: dispensing checker", {"wardbalancedetail", "wardrecipe", "xiyaofang", "taizhang"}, openWard,
         [](Screen& s, const QString& text) {
             type(child<QComboBox>(s.window, "ComboBox1"), text);
             child<QPushButton>(s.window, "BitBtn2")->click();
         },
         blankRefused},
        {"ward: dispensing fetcher", {"wardbalancedetail", "wardrecipe", "xiyaofang", "taizhang"}, openWard,
         [](Screen& s, const QString& text) {
             type(child<QComboBox>(s.window, "ComboBox2"), text);
             child<QPushButton>(s.window, "BitBtn2")->click();
         },
         blankRefused},
        {"ward: refresh interval", {}, openWard,
         [](Screen& s, const QString& text) {
             auto* edit = child<QLineEdit>(s.window, "LabeledEdit1");
             type(edit, text);
             QTest::keyClick(edit, Qt::Key_Return);
         }},
        {"ward: dispensed from", {}, openWard,
         [](Screen& s, const QString& text) { wardPeriod(s, "DateTimePicker5", text); }},
        {"ward: dispensed to", {}, openWard,
         [](Screen& s, const QString& text) { wardPeriod(s, "DateTimePicker6", text); }},

        {"charging: patient name", kChargingTables, openCharging,
         [](Screen& s, const QString& text) {
             Charging& c = fixture<Charging>(s);
             c.search(QStringLiteral("A")); // finds AMX alone
             c.leaveSearch();
             c.w<QLineEdit>("Edit2")->setText(QStringLiteral("2"));
             // The patient name is typed after the drug line is set up. The patient() step used by
             // other rows is skipped, so the typed name is the only patient entry.
             type(c.w<QLineEdit>("Edit1"), text);
             c.w<QPushButton>("BtnOK")->click();
         },
         blankRefused},
        {"charging: age", kChargingTables, openCharging,
         [](Screen& s, const QString& text) { addAmoxicillin(s, fixture<Charging>(s).w<QLineEdit>("Edit5"), text); },
         // The age is kept as typed, at most the four characters of its column.
         [](const QString&) { return Expect::Writes; }, QStringLiteral("30")},
        {"charging: doctor", kChargingTables, openCharging,
         [](Screen& s, const QString& text) {
             Charging& c = fixture<Charging>(s);
             type(c.w<QComboBox>("CBoxYishi"), text);
             addAmoxicillin(s);
         },
         blankRefused},
        {"charging: drug search", kChargingTables, openCharging,
         [](Screen& s, const QString& text) {
             Charging& c = fixture<Charging>(s);
             c.patient();
             type(c.w<QComboBox>("CBoxMed"), text);
             c.leaveSearch();
             c.w<QPushButton>("BtnOK")->click();
         },
         // What finds no drug adds nothing; a blank takes the first drug offered.
         [](const QString& text) {
             // Trace for the drug search: "A" writes, "   " is non-empty yet blank and so writes
             // the first drug offered, and "" reads.
             return text == QStringLiteral("A") || (!text.isEmpty() && text.trimmed().isEmpty()) ? Expect::Writes
                                                                                                : Expect::Reads;
         },
         QStringLiteral("A")}, // finds AMX alone
        {"charging: quantity", kChargingTables, openCharging,
         [](Screen& s, const QString& text) { addAmoxicillin(s, fixture<Charging>(s).w<QLineEdit>("Edit2"), text); },
         onlyNumbers(QStringLiteral("2")), QStringLiteral("2")},
        {"charging: unit price", kChargingTables, openCharging,
         [](Screen& s, const QString& text) { addAmoxicillin(s, fixture<Charging>(s).w<QLineEdit>("Edit3"), text); },
         onlyNumbers(QStringLiteral("1.5")), QStringLiteral("1.5")},
        {"charging: doses", kChargingTables, openCharging,
         [](Screen& s, const QString& text) { addAmoxicillin(s, fixture<Charging>(s).w<QLineEdit>("Edit6"), text); },
         onlyNumbers(QStringLiteral("3")), QStringLiteral("3")},

        {"loss: code filter", {}, openLoss,
         [](Screen& s, const QString& text) { typeAndClick(s, "Edit3", text, "BitBtn21"); }},
        {"loss: quantity", kLossTables, openLoss,
         [](Screen& s, const QString& text) { reportLoss(s, "Edit4", text); }, onlyNumbers(QStringLiteral("2")),
         QStringLiteral("2")},
        {"loss: reason", kLossTables, openLoss, [](Screen& s, const QString& text) { reportLoss(s, "Edit6", text); },
         // The reason's column holds 50 characters: a longer one is refused, not cut.
         [](const QString& text) { return text.size() > 50 ? Expect::Refused : blankRefused(text); }},
        {"transfer plan: quantity filter", {}, openPlan,
         [](Screen& s, const QString& text) {
             // The filter mode is chosen before the number is typed.
             child<QRadioButton>(s.window, "RadioButton13")->click();
             typeAndClick(s, "Edit1", text, "BitBtn6");
         }},
        {"transfer plan: alarm level", {"xiyaofang"}, openPlan,
         [](Screen& s, const QString& text) {
             // The alarm-level mode is chosen before the level is typed and applied.
             child<QRadioButton>(s.window, "RadioButton11")->click();
             typeAndClick(s, "Edit2", text, "BitBtn7");
         },
         onlyNumbers(QStringLiteral("40")), QStringLiteral("40")},

        {"stocktake: counted quantity", kStocktakeTables, [](Screen& s) { openStocktake(s, false); },
         [](Screen& s, const QString& text) {
             DataGrid* grid = child<DataGrid>(s.window, "DBGridEh1");
             QAbstractItemView* view = grid->view();
             const int column = grid->columnIndex(QStringLiteral("pandainvalue"));
             // What the cell's editor hands to the grid when the count is confirmed;
             // a refusal is said once the grid is done with the editor.
             QLineEdit editor;
             // The editor is a QLineEdit outside any window. setModelData passes its text to row 0
             // of the pandainvalue column, as the grid does when a count is confirmed.
             editor.setText(text);
             view->itemDelegateForColumn(column)->setModelData(&editor, view->model(), view->model()->index(0, column));
             // Lets the grid report a refusal before the after-snapshot is taken.
             QCoreApplication::processEvents();
         },
         // An emptied cell is a drug not counted yet.
         [](const QString& text) {
             // Blank texts and "19" write. Every other input, for example "-1" or "1e308", is
             // refused.
             return text.trimmed().isEmpty() || text == QStringLiteral("19") ? Expect::Writes : Expect::Refused;
         },
         QStringLiteral("19")},
        {"stocktake: correction search", {}, [](Screen& s) { openStocktake(s, true); },
         [](Screen& s, const QString& text) { searchCorrection(s, text); }},
        {"stocktake: corrected count", kStocktakeTables, [](Screen& s) { openStocktake(s, true); },
         [](Screen& s, const QString& text) {
             correctCount(s, "Edit5", text);
         },
         // The edit falls back to 0 without a leading number; a count is whole
         // small units up to 9,999,999, so a number followed by anything else
         // or a larger one is refused.
         [](const QString& text) {
             // Traces: "1e308" gives "1", then "e" as the non-digit, so it is refused.
             // "1752-09-14" is refused at the "-". "-1", "abc" and "NaN" do not match, so they
             // write.
             static const QRegularExpression numberThenMore(QStringLiteral("^[0-9.]*[1-9].*[^0-9]"));
             // Eight or more significant digits are refused: "10000000" and "99999999999999999999"
             // are refused, and "9999999" passes.
             static const QRegularExpression beyondRange(QStringLiteral("^0*[1-9][0-9]{7,}$"));
             return numberThenMore.match(text).hasMatch() || beyondRange.match(text).hasMatch() ? Expect::Refused
                                                                                                 : Expect::Writes;
         },
         QStringLiteral("45")},
        {"stocktake: correction reason", kStocktakeTables, [](Screen& s) { openStocktake(s, true); },
         [](Screen& s, const QString& text) {
             correctCount(s, "Edit7", text);
         },
         [](const QString& text) {
             // Examples: "O'Brien" writes, while "   " and the 4000 quotes are refused.
             return text.trimmed().isEmpty() || text.size() > 25 ? Expect::Refused : Expect::Writes;
         }},

        {"reconciliation: inpatient number", {}, openFunds,
         [](Screen& s, const QString& text) { reconcile(s, "Edit1", text); }},
        {"reconciliation: name", {}, openFunds, [](Screen& s, const QString& text) { reconcile(s, "Edit2", text); }},
        {"reconciliation: operator", {}, openFunds,
         [](Screen& s, const QString& text) { reconcile(s, "ComboBox1", text); }},
        {"reconciliation: payment", {}, openFunds,
         [](Screen& s, const QString& text) { reconcile(s, "ComboBox2", text); }},
        {"reconciliation: ward", {}, openFunds, [](Screen& s, const QString& text) { reconcile(s, "ComboBox3", text); }},
        {"fund statistics: operator", {}, openFunds,
         [](Screen& s, const QString& text) { typeAndClick(s, "ComboBox15", text, "BitBtn33"); }},
        {"history: name", {}, openHistory, [](Screen& s, const QString& text) { searchHistory(s, "Edit8", text); }},
        {"history: age", {}, openHistory, [](Screen& s, const QString& text) { searchHistory(s, "Edit9", text); },
         [](const QString& text) {
             // toInt gives 0 on failure, so "abc", "   ", "1e19" and "NaN" fall below 1 and are
             // refused, as is "-1". The ordinary "40" only reads.
             const int age = text.toInt();
             return text.isEmpty() || (age >= 1 && age <= 120) ? Expect::Reads : Expect::Refused;
         },
         QStringLiteral("40")},
        {"history: serial or inpatient number", {}, openHistory,
         [](Screen& s, const QString& text) { searchHistory(s, "Edit10", text); }},
        {"history: doctor", {}, openHistory, [](Screen& s, const QString& text) { searchHistory(s, "ComboBox11", text); }},
        {"history: operator", {}, openHistory,
         [](Screen& s, const QString& text) { searchHistory(s, "ComboBox10", text); }},
        {"purchase and sale: code", {}, openStockQuery<PurchaseSaleTab>,
         [](Screen& s, const QString& text) { typeAndClick(s, "Edit7", text, "BitBtn30"); }},
        {"prescribed quantities: drug code", {}, openStockQuery<RankingTab>,
         [](Screen& s, const QString& text) {
             // The drug-name filter is switched on so the typed code takes part in the query.
             child<QCheckBox>(s.window, "ChkMedName")->setChecked(true);
             typeAndClick(s, "EditMedName", text, "BitBtn42");
         }},
        {"ledger: drug", {}, openStockQuery<LedgerTab>,
         [](Screen& s, const QString& text) { typeAndClick(s, "ComboBoxindex", text, "BitBtn35"); }},
    };
    return list;
}

const QList<std::pair<const char*, QString>>& inputs()
{
    // Every input is run against every field, so the test has fields().size() times 16 rows.
    static const QList<std::pair<const char*, QString>> list = {
        {"a quote", QStringLiteral("O'Brien")},
        {"drop table", QStringLiteral("'; drop table caozuo --")},
        {"always true", QStringLiteral("' or '1'='1")},
        {"backslash", QStringLiteral("a\\'b\\")},
        {"4000 characters", QString(4000, QLatin1Char('\''))},
        {"empty", QString()},
        {"blanks", QStringLiteral("   ")},
        {"non-numeric", QStringLiteral("abc")},
        {"negative", QStringLiteral("-1")},
        {"huge number", QStringLiteral("1e308")},
        {"beyond 64 bits", QStringLiteral("1e19")},
        {"beyond 64 bits, in digits", QStringLiteral("99999999999999999999")},
        {"not a number", QStringLiteral("NaN")},
        {"control characters", QStringLiteral("a\tb\r\n\x1b\x7f") + QChar(0) + QStringLiteral("c")},
        // A date picker's limits (QDateTimeEdit's minimum and maximum).
        {"earliest date", QStringLiteral("1752-09-14")},
        {"latest date", QStringLiteral("9999-12-31")},
    };
    return list;
}

// A statement with each quoted literal and each number replaced by ?: its
// shape.
QString shape(const QString& statement)
{
    // Matches either a quoted literal, where a doubled quote stays inside it, or a number not
    // joined to a word character or dot. For example, "code = 'O''Brien' and n = 3" becomes "code
    // = ? and n = ?", while a quote pasted in raw, "code = 'O'Brien'", becomes "code = ?Brien'", a
    // new shape.
    static const QRegularExpression literal(QStringLiteral("N?'(?:[^']|'')*'|(?<![\\w.])-?\\d+(?:\\.\\d+)?(?![\\w.])"));
    return QString(statement).replace(literal, QStringLiteral("?"));
}

// Types the text into a fresh screen and acts; checks what the field's
// action must do with it and adds the shapes of the statements sent.
void typeAndAct(const Field& f, const QString& text, QSet<QString>& shapes)
{
    Screen s;
    // Each call opens a fresh screen, so an earlier input cannot leave rows behind for the next
    // one.
    f.open(s);
    // Made after open, so messages from opening the screen do not count as a refusal.
    MessageRecorder messages;
    const QStringList before = tableSnapshot(*s.db, f.tables);
    const QVariant users = s.db->scalar("select count(*) from caozuo");
    QStringList sent;
    // Statements are captured only while the field acts. Disconnecting before the after-snapshot
    // keeps any statements the snapshot itself sends out of the shapes.
    const auto c = QObject::connect(s.db, &Connection::statementSent, [&](const QString& sql) { sent << sql; });
    f.typeAndAct(s, text);
    QObject::disconnect(c);
    for (const QString& sql : sent)
        shapes << shape(sql);
    const QStringList after = tableSnapshot(*s.db, f.tables);
    // The failure text names the field, the first 30 characters of the input and every message
    // shown.
    const QByteArray what = QStringLiteral("%1 with \"%2\", messages: %3")
                                .arg(QLatin1String(f.name), text.left(30), messages.texts().join(QLatin1Char('|')))
                                .toUtf8();
    switch (f.expect(text)) {
    case Expect::Reads:
        QVERIFY2(after == before, what.constData());
        break;
    case Expect::Refused:
        QVERIFY2(!messages.isEmpty(), what.constData());
        QVERIFY2(after == before, what.constData());
        break;
    case Expect::Writes:
        // Writes checks only that the tables changed. A message shown along the way does not fail
        // it.
        QVERIFY2(after != before, what.constData());
        break;
    }
    // The users' table whole.
    QCOMPARE(s.db->scalar("select count(*) from caozuo"), users);
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    // Fixing the clock makes each tab's date defaults the same on every run. cleanup removes the
    // fixed time again.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void typedTextNeverShapesAStatement_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("input");
        // Each row carries the field's index and the input text, named "field: input".
        for (int f = 0; f < fields().size(); ++f)
            for (const auto& [name, text] : inputs())
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(fields()[f].name),
                                                                       QLatin1String(name))))
                    << f << text;
    }

    void typedTextNeverShapesAStatement()
    {
        QFETCH(int, field);
        QFETCH(QString, input);
        const Field& f = fields()[field];

        // The shapes the field's ordinary value and an empty field give (an
        // empty filter is a filter not in force), once per field.
        static QHash<int, QSet<QString>> ordinary;
        if (!ordinary.contains(field)) {
            QSet<QString> shapes;
            for (const QString& value : {f.ordinary, QString()}) {
                typeAndAct(f, value, shapes);
                // A failure while typing the ordinary value returns before caching, so the next
                // row of that field tries again.
                if (QTest::currentTestFailed())
                    return;
            }
            ordinary.insert(field, shapes);
        }
        QSet<QString> shapes;
        typeAndAct(f, input, shapes);
        // Each shape the input produced must be one the ordinary or the empty value also produced.
        // A statement sent only because of the input fails here, even if its literals are quoted.
        for (const QString& sql : std::as_const(shapes))
            QVERIFY2(ordinary[field].contains(sql), qPrintable(QStringLiteral("a new shape: ") + sql.left(300)));
    }
};

// Provides main, with the application object the widgets need.
QTEST_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
