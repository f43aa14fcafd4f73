/*
 * Builds the main window: a tab widget whose pages all go in through addPage as PharmacyPage, and
 * a status bar that shows the current page's state. Workstation calls FormCreate, CreateWindows
 * and FormShow in that order, and FormShow needs the entry_ that CreateWindows makes in order to
 * run the login. Pages report their rows, actions and refresh mode by signals. addPage stores
 * these per page in pageStates_, and showPageState renders the entry of the visible tab. After the
 * first show, a timer numbers ward rows in short steps between the user's actions.
 */
#include "TForm2.h"

#include "Tentry.h"
#include "app/core/StartUp.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "inpatient/InpatientTab.h"
#include "outpatient/OutpatientTab.h"
#include "queries/FundsTab.h"
#include "queries/HistoryTab.h"
#include "queries/LedgerTab.h"
#include "queries/PurchaseSaleTab.h"
#include "queries/RankingTab.h"
#include "stock/LossReturnTab.h"
#include "stock/TransferCheckTab.h"
#include "stock/TransferPlanTab.h"
#include "stocktake/StocktakeTab.h"
#include "ui/Look.h"
#include "ui/Messages.h"

#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The outpatient counter: the tab the workstation opens on.
constexpr int kStartPage = 1;
// Between two steps of the first start's ward numbering, so that the window
// answers in between.
constexpr int kWardNumberingMs = 50;

} // namespace

TForm2::TForm2(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFont(Look::windowFont());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(Look::pageStyleSheet());
    QFont bold = font();
    bold.setBold(true);
    PageControl1->tabBar()->setFont(bold);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    userLabel_ = new QLabel(QStringLiteral("未登录"), StatusBar1);
    rowsLabel_ = new QLabel(StatusBar1);
    refreshLabel_ = new QLabel(StatusBar1);
    actionLabel_ = new QLabel(StatusBar1);
    userLabel_->setObjectName(QStringLiteral("StatusUser"));
    rowsLabel_->setObjectName(QStringLiteral("StatusRows"));
    refreshLabel_->setObjectName(QStringLiteral("StatusRefresh"));
    actionLabel_->setObjectName(QStringLiteral("StatusAction"));
    // The action label stretches on the left. The permanent labels sit on the right in the order
    // rows, refresh, user.
    StatusBar1->addWidget(actionLabel_, 1);
    StatusBar1->addPermanentWidget(rowsLabel_);
    StatusBar1->addPermanentWidget(refreshLabel_);
    StatusBar1->addPermanentWidget(userLabel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);
    // The tabs keep the window's client size of 794 x 560; the bar adds its
    // height. The window grows from there (maximised up to the screen).
    const QSize client(794, 560 + StatusBar1->sizeHint().height());
    resize(client);
    setMinimumSize(client);

    // Insertion order fixes the tab indices. The outpatient tab lands at index 1, which is what
    // kStartPage names.
    addPage(new InpatientTab(session_), QStringLiteral("住院发药"));
    addPage(new OutpatientTab(session_), QStringLiteral("门诊发药"));
    addPage(new TransferPlanTab(session_), QStringLiteral("调拨计划"));
    addPage(new TransferCheckTab(session_), QStringLiteral("调拨核对"));
    addPage(new StocktakeTab(session_), QStringLiteral("药房盘点"));
    // The loss and return tab identifies the user through the login dialog. Until CreateWindows
    // has set entry_, the lambda answers false.
    addPage(new LossReturnTab(session_, [this] { return entry_ && entry_->identifyAgain(); }),
            QStringLiteral("报损退库"));
    addPage(new PurchaseSaleTab(session_), QStringLiteral("进销查询"));
    addPage(new LedgerTab(session_), QStringLiteral("药品台帐"));
    addPage(new FundsTab(session_), QStringLiteral("资金统计"));
    addPage(new HistoryTab(session_), QStringLiteral("历史处方"));
    addPage(new RankingTab(session_), QStringLiteral("开单查询"));
    // Switching tabs redraws the status bar from the stored state of the page that is now current.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm2::showPageState);
}

TForm2::~TForm2() = default;

void TForm2::addPage(PharmacyPage* page, const QString& caption)
{
    PageControl1->addTab(page, caption);
    // pages_ follows tab order, so pages_.at(kStartPage) is the page shown at tab kStartPage.
    pages_ << page;
    connect(page, &PharmacyPage::closeRequested, this, &QWidget::close);
    // Each lambda captures its page, so a report lands in that page's entry even while another tab
    // is current. showPageState then displays only the current tab's values.
    connect(page, &PharmacyPage::actionDone, this, [this, page](const QString& text) {
        pageStates_[page].action = text;
        showPageState();
    });
    connect(page, &PharmacyPage::rowsShown, this, [this, page](int rows) {
        pageStates_[page].rows = rows;
        // The refresh time is stamped here from Clock when rows arrive; the page does not supply
        // it.
        pageStates_[page].refreshed = Clock::now().time();
        showPageState();
    });
    connect(page, &PharmacyPage::autoRefreshChanged, this, [this, page](const QString& text) {
        pageStates_[page].autoRefresh = text;
        showPageState();
    });
}

void TForm2::showPageState()
{
    // A page that has reported nothing yet, or a current widget that is not a PharmacyPage, gets a
    // default PageState: rows -1, an invalid time and empty texts. That clears all three labels.
    const PageState state = pageStates_.value(qobject_cast<PharmacyPage*>(PageControl1->currentWidget()));
    rowsLabel_->setText(state.rows < 0 ? QString() : QStringLiteral("共 %1 条").arg(state.rows));
    QStringList refresh;
    // Example: a refresh at 09:05:03 with an auto-refresh text gives 刷新于 09:05:03，followed by that
    // text. Either part on its own is shown without the separator.
    if (state.refreshed.isValid())
        refresh << QStringLiteral("刷新于 ") + state.refreshed.toString(QStringLiteral("HH:mm:ss"));
    if (!state.autoRefresh.isEmpty())
        refresh << state.autoRefresh;
    refreshLabel_->setText(refresh.join(QStringLiteral("，")));
    actionLabel_->setText(state.action);
}

void TForm2::FormCreate()
{
    // One clock reading feeds all pages, so their date defaults agree with each other.
    const QDateTime now = Clock::now();
    for (PharmacyPage* page : pages_)
        page->applyDateDefaults(now);
    // The filter lists are read once and the same lists are handed to each page.
    const FilterLists lists = readFilterLists();
    for (PharmacyPage* page : pages_)
        page->fillFilterLists(lists);
    EnsureSettingsColumns(session_.db());
    PageControl1->setCurrentIndex(kStartPage);
}

// The filter lists of the query tabs; their statements go in this order.
FilterLists TForm2::readFilterLists()
{
    Connection& db = session_.db();
    FilterLists lists;
    lists.doctors = StartUp::doctors(db);
    lists.sections = StartUp::sections(db);
    lists.methods = StartUp::settlementMethods(db);
    lists.operators = StartUp::cashiers(db);
    return lists;
}

void TForm2::CreateWindows()
{
    // The dialog is parented to this window, so it is deleted with it. FormShow and the loss and
    // return tab reach it through entry_.
    entry_ = new Tentry(session_, this);
}

bool TForm2::FormShow()
{
    setWindowTitle(Messages::title());

    Connection& db = session_.db();
    // The column and schema upgrades run before any setting or login is read from the database.
    EnsureAdminColumns(db);
    UpgradeSchema(db);

    // Reset first, so that without a login the restriction stays off. It is read only after an
    // accepted login.
    session_.AdminRestriction = false;
    const bool login = StartUp::loginRequired(db);
    if (login) {
        // With no dialog, or when the user leaves it, the start ends. Workstation turns this false
        // into LoginCancelled.
        if (!entry_ || entry_->exec() != QDialog::Accepted)
            return false;
        session_.AdminRestriction = StartUp::adminRestriction(db);
    }
    userLabel_->setText(login ? QStringLiteral("用户：") + session_.CurrentUserName : QStringLiteral("未登录"));
    // After a login the user alone signs.
    const QStringList staff = login ? QStringList{session_.CurrentUserName} : StartUp::pharmacyStaff(db);
    for (PharmacyPage* page : pages_)
        page->setSignatureLists(staff, login);

    StartSettings settings;
    // Both switches are read once and reach all pages in one StartSettings.
    settings.pricing = StartUp::pricingAtCounter(db);
    settings.draw = StartUp::wardDraw(db);
    for (PharmacyPage* page : pages_)
        page->applySettings(settings);
    // The start lists are opened only after every page has received its settings.
    for (PharmacyPage* page : pages_)
        page->openStartLists();
    PageControl1->setCurrentIndex(kStartPage);
    // Only the outpatient start page is refreshed at this point.
    pages_.at(kStartPage)->refresh();
    // Upgrade steps added since run after the first show's statements, which
    // keep their order.
    EnsureChargingWorkingTables(db);
    // Ward rows a first start left without their number get it in short
    // steps while the workstation is in use.
    wardNumbering_ = new QTimer(this);
    wardNumbering_->setInterval(kWardNumberingMs);
    // Each timeout runs one step. The timer belongs to the window and runs until a step returns
    // false or throws.
    connect(wardNumbering_, &QTimer::timeout, this, &TForm2::NumberWardRowsTimer);
    wardNumbering_->start();
    return true;
}

void TForm2::NumberWardRowsTimer()
{
    // A handler acting on a chosen row (or its question) goes first.
    if (session_.busy())
        return;
    try {
        // A false result stops the timer; true leaves it running for the next tick, 50 ms later.
        if (!NumberWardRows(session_.db()))
            wardNumbering_->stop();
    } catch (const DbError& e) {
        wardNumbering_->stop(); // the next start goes on from where this one stopped
        Messages::databaseError(e);
    }
}
