/*
 * Builds the inpatient pharmacy page and drives it. ADOQuery1 holds the ward prescription queue,
 * read through WardQueue and liveQueue_, and ADOQuery2 holds the lines of its current
 * prescription, linked to it through setMaster. Every refresh, whether from a button, a filter,
 * the period or the timer, goes through showQueue, which reads the queue with the filter the
 * controls make up. Dispensing re-reads the header and its lines, checks stock, then calls the
 * procedure. The two returns put lines back inside a transaction and reset the header once nothing
 * stays dispensed. showViewControls keeps the buttons and period pickers in step with the chosen
 * view.
 */
#include "InpatientTab.h"

#include "TFrmAllDraw.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "dispensing/Dispensing.h"
#include "dispensing/StockCheck.h"
#include "dispensing/WardCounter.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"
#include "ui/QueueSearch.h"
#include "ui/RefreshInterval.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The two background colours tell the waiting view from the dispensed view in the queue grid.
const QColor kWaitingColor(154, 228, 204);   // 13427866
const QColor kDispensedColor(141, 189, 241); // 15842701

QGroupBox* groupBox(const char* name, const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}


} // namespace

// The datasets and the timer are made before buildControls, because the controls it builds are
// given ADOQuery1, ADOQuery2 and Timer1. liveQueue_ is made right after ADOQuery1, which it works
// on.
InpatientTab::InpatientTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet1"), parent)
{
    ADOQuery1 = new Dataset(session_.db(), this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    liveQueue_ = std::make_unique<LiveQueue>(*ADOQuery1);
    ADOQuery2 = new Dataset(session_.db(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    buildControls();
}

InpatientTab::~InpatientTab() = default;

// The dispensed view opens on the statistical day that holds now, so that
// today's dispensing can be found to be returned.
void InpatientTab::applyDateDefaults(const QDateTime& now)
{
    try {
        // If reading the settings fails, the error is shown and the pickers are not moved to the
        // day that holds now.
        period_->setStatisticalDay(QuerySet::read(session_.db()).statisticalDay());
        period_->showDay(now);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void InpatientTab::setSignatureLists(const QStringList& staff, bool loggedIn)
{
    signaturePair_->fill(staff, loggedIn);
}

void InpatientTab::applySettings(const StartSettings& settings)
{
    // The bulk-draw button stays hidden unless the settings switch the draw on.
    BtnDraw->setVisible(settings.draw);
}

void InpatientTab::openStartLists()
{
    ComboBoxkeshi->clear();
    // "全部" sits at index 0 as the all-departments choice; queueFilter reads it as no department.
    ComboBoxkeshi->addItems(QStringList{QStringLiteral("全部")} + WardQueue::departments(session_.db()));
    ComboBoxkeshi->setCurrentIndex(0);
    // The pharmacist's own choices of the last start.
    restoreChoices();
    // The view radios are among the remembered choices, so the enabled buttons and pickers are set
    // after they are restored.
    showViewControls();
}

void InpatientTab::buildControls()
{
    // Queue of prescriptions.
    auto* queueBox = groupBox("GroupBox1", QStringLiteral("处方队列"), this);
    auto* queueLayout = new QVBoxLayout(queueBox);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(named(new QLabel(QStringLiteral("科室选择:"), queueBox), "Label27"));
    ComboBoxkeshi = named(new QComboBox(queueBox), "ComboBoxkeshi");
    ComboBoxkeshi->setMinimumWidth(140);
    filterRow->addWidget(ComboBoxkeshi);
    filterRow->addStretch();
    filterRow->addWidget(named(new QLabel(QStringLiteral("查找："), queueBox), "LabelSearch1"));
    // The search works on the queue dataset, with serialnumber and wardnumber in its first list
    // and name in its second.
    EditSearch1 = named(new QueueSearch(ADOQuery1, {QStringLiteral("serialnumber"), QStringLiteral("wardnumber")},
                                        {QStringLiteral("name")}, queueBox),
                        "EditSearch1");
    EditSearch1->setMinimumWidth(150);
    filterRow->addWidget(EditSearch1);
    BtnDraw = named(new QPushButton(QStringLiteral("病区集中领药"), queueBox), "BtnDraw");
    BtnDraw->setVisible(false); // shown when ward bulk draw is switched on
    filterRow->addWidget(BtnDraw);
    queueLayout->addLayout(filterRow);
    DBGridEh1 = named(new DataGrid(queueBox), "DBGridEh1");
    DBGridEh1->setDataset(ADOQuery1);
    // The field names are the columns the queue read names; the amount column's footer adds up the
    // shown rows.
    DBGridEh1->setColumns({
        {.field = QStringLiteral("serialnumber"), .caption = QStringLiteral("流水号"), .width = 70},
        {.field = QStringLiteral("number"), .caption = QStringLiteral("序号"), .width = 30},
        {.field = QStringLiteral("yibao"), .caption = QStringLiteral("类型"), .width = 34},
        {.field = QStringLiteral("name"), .caption = QStringLiteral("姓名"), .width = 46},
        {.field = QStringLiteral("item"), .caption = QStringLiteral("项目"), .width = 40},
        {.field = QStringLiteral("totalprice"), .caption = QStringLiteral("金额"), .width = 59,
         .displayFormat = QStringLiteral("0.00"), .footer = GridColumn::Sum, .footerText = QStringLiteral("0.00")},
        {.field = QStringLiteral("doctor"), .caption = QStringLiteral("医师"), .width = 42},
        {.field = QStringLiteral("operator"), .caption = QStringLiteral("操作员"), .width = 40},
        {.field = QStringLiteral("time"), .caption = QStringLiteral("发生时间"), .width = 125},
        {.field = QStringLiteral("fayaotime"), .caption = QStringLiteral("发药时间")},
    });
    DBGridEh1->setBackgroundColor(kWaitingColor);
    queueLayout->addWidget(DBGridEh1);

    // Lines of the current prescription.
    auto* linesBox = groupBox("GroupBox2", QStringLiteral("处方明细"), this);
    auto* linesLayout = new QVBoxLayout(linesBox);
    DBGridEh2 = named(new DataGrid(linesBox), "DBGridEh2");
    DBGridEh2->setDataset(ADOQuery2);
    // Amount and multiple are shown apart: one dose and the number of doses.
    DBGridEh2->setColumns({
        {.field = QStringLiteral("number2"), .caption = QStringLiteral("序号"), .width = 28},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 120},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("数量"), .width = 30},
        {.field = QStringLiteral("multiple"), .caption = QStringLiteral("付数"), .width = 28},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 33},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价"), .width = 46,
         .displayFormat = DisplayFormat::kPrice},
        {.field = QStringLiteral("price"), .caption = QStringLiteral("金额"), .width = 45,
         .displayFormat = QStringLiteral("0.00"), .footer = GridColumn::Sum, .footerText = QStringLiteral("0.00")},
    });
    DBGridEh2->setStretchColumns(true);
    linesLayout->addWidget(DBGridEh2);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(queueBox);
    splitter->addWidget(linesBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    // Sort order, view, kind and period.
    auto* sortBox = groupBox("RadioGroup1", QStringLiteral("排序"), this);
    auto* sortLayout = new QVBoxLayout(sortBox);
    // Button ids 0, 1 and 2 are what queueFilter maps: 0 to ward number, 2 to dispensing time, and
    // any other id, 1 included, to time.
    RadioGroup1 = new QButtonGroup(sortBox);
    const QString sortItems[] = {QStringLiteral("按住院号"), QStringLiteral("按发生时间"), QStringLiteral("按发药时间")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(sortItems[i], sortBox);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        RadioGroup1->addButton(item, i);
        sortLayout->addWidget(item);
    }
    // Ordering by time is checked at start, as WardQueueFilter's default order is.
    RadioGroup1->button(1)->setChecked(true);

    // The two views over each other, and under them the period of the
    // dispensed view, one date per line so that each stays readable.
    auto* viewBox = groupBox("GroupBox16", QStringLiteral("处方状态选择"), this);
    auto* viewLayout = new QGridLayout(viewBox);
    RadioButton1 = named(new QRadioButton(QStringLiteral("待发处方队列"), viewBox), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("已发处方队列"), viewBox), "RadioButton2");
    RadioButton1->setChecked(true);
    viewLayout->addWidget(RadioButton1, 0, 0, 1, 2);
    viewLayout->addWidget(RadioButton2, 1, 0, 1, 2);
    DateTimePicker5 = named(new QDateTimeEdit(Clock::now(), viewBox), "DateTimePicker5");
    DateTimePicker6 = named(new QDateTimeEdit(Clock::now(), viewBox), "DateTimePicker6");
    viewLayout->addWidget(named(new QLabel(QStringLiteral("自"), viewBox), "Label13"), 2, 0);
    viewLayout->addWidget(DateTimePicker5, 2, 1);
    viewLayout->addWidget(named(new QLabel(QStringLiteral("至"), viewBox), "Label14"), 3, 0);
    viewLayout->addWidget(DateTimePicker6, 3, 1);
    for (QDateTimeEdit* picker : {DateTimePicker5, DateTimePicker6}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        // The pickers start disabled because the page opens on the waiting view, which has no
        // period.
        picker->setEnabled(false);
    }
    // PeriodPair takes over both pickers on statistical days; showQueue gives it the cut-off
    // before every read.
    period_ = new PeriodPair(DateTimePicker5, DateTimePicker6, PeriodPair::Days::Statistical, this);

    auto* kindBox = groupBox("GroupBox4", QStringLiteral("处方类别选择"), this);
    auto* kindLayout = new QVBoxLayout(kindBox);
    RadioButton4 = named(new QRadioButton(QStringLiteral("西药处方"), kindBox), "RadioButton4");
    RadioButton5 = named(new QRadioButton(QStringLiteral("中药处方"), kindBox), "RadioButton5");
    RadioButton6 = named(new QRadioButton(QStringLiteral("西药、中药处方"), kindBox), "RadioButton6");
    RadioButton4->setChecked(true);
    for (QRadioButton* b : {RadioButton4, RadioButton5, RadioButton6})
        kindLayout->addWidget(b);

    // Refresh controls: seconds, the two modes over each other, the button below.
    auto* refreshBox = groupBox("RadioGroup2", QStringLiteral("数据刷新控制"), this);
    auto* refreshLayout = new QGridLayout(refreshBox);
    LabeledEdit1 = named(new QLineEdit(QStringLiteral("60"), refreshBox), "LabeledEdit1");
    LabeledEdit1->setMaximumWidth(48);
    LabeledEdit1->setValidator(new QIntValidator(0, 99999, LabeledEdit1)); // whole seconds
    refreshLayout->addWidget(LabeledEdit1, 0, 0);
    refreshLayout->addWidget(named(new QLabel(QStringLiteral("秒"), refreshBox), "StaticText1"), 0, 1);
    RadioButton7 = named(new QRadioButton(QStringLiteral("自动刷新"), refreshBox), "RadioButton7");
    RadioButton8 = named(new QRadioButton(QStringLiteral("手动刷新"), refreshBox), "RadioButton8");
    RadioButton8->setChecked(true);
    refreshLayout->addWidget(RadioButton7, 1, 0, 1, 2);
    refreshLayout->addWidget(RadioButton8, 2, 0, 1, 2);
    BitBtn1 = named(new QPushButton(QStringLiteral("刷新(&R)"), refreshBox), "BitBtn1");
    refreshLayout->addWidget(BitBtn1, 3, 0, 1, 2);
    // RefreshInterval is handed the automatic radio, the seconds edit, Timer1, and Timer1Timer to
    // call.
    refreshInterval_ = new RefreshInterval(session_, RadioButton7, LabeledEdit1, Timer1, [this] { Timer1Timer(); }, this);

    // Signatures and actions.
    auto* signBox = groupBox("GroupBox3", QStringLiteral("签字"), this);
    auto* signLayout = new QGridLayout(signBox);
    signLayout->addWidget(named(new QLabel(QStringLiteral("核对："), signBox), "Label1"), 0, 0);
    ComboBox1 = named(new QComboBox(signBox), "ComboBox1");
    signLayout->addWidget(ComboBox1, 0, 1);
    signLayout->addWidget(named(new QLabel(QStringLiteral("取药："), signBox), "Label2"), 1, 0);
    ComboBox2 = named(new QComboBox(signBox), "ComboBox2");
    signLayout->addWidget(ComboBox2, 1, 1);
    for (QComboBox* list : {ComboBox1, ComboBox2}) {
        list->setEditable(true);
        list->setMinimumWidth(80);
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The first list is the checker and the second the fetcher, as signatures() reads them.
    signaturePair_ = std::make_unique<SignaturePair>(ComboBox1, ComboBox2);

    auto* actions = new QVBoxLayout;
    BitBtn2 = named(new QPushButton(QStringLiteral("发药(&F)"), this), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("全退(&A)"), this), "BitBtn3");
    BitBtn28 = named(new QPushButton(QStringLiteral("单退(&T)"), this), "BitBtn28");
    BitBtn5 = named(new QPushButton(QStringLiteral("退出(&C)"), this), "BitBtn5");
    BitBtn2->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; padding: 6px 18px; }"));
    // The return buttons start disabled with the waiting view; showViewControls switches them with
    // the view.
    BitBtn3->setEnabled(false);
    BitBtn28->setEnabled(false);
    auto* returns = new QHBoxLayout;
    returns->addWidget(BitBtn3);
    returns->addWidget(BitBtn28);
    actions->addWidget(BitBtn2);
    actions->addLayout(returns);
    actions->addWidget(BitBtn5);

    auto* panel = new QHBoxLayout;
    panel->addWidget(sortBox);
    panel->addWidget(viewBox);
    panel->addWidget(kindBox);
    panel->addWidget(refreshBox);
    panel->addWidget(signBox, 1); // a wide window widens the signature lists
    panel->addLayout(actions);

    auto* page = new QVBoxLayout(this);
    page->addWidget(splitter, 1);
    page->addLayout(panel);

    // Events.
    connect(RadioButton1, &QRadioButton::clicked, this, &InpatientTab::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &InpatientTab::RadioButton2Click);
    // Filter changes refresh with follow off, so the queue is read afresh.
    for (QRadioButton* b : {RadioButton4, RadioButton5, RadioButton6})
        connect(b, &QRadioButton::clicked, this, &InpatientTab::RefreshInpatientQueue);
    connect(BitBtn1, &QPushButton::clicked, this, &InpatientTab::RefreshInpatientQueue);
    connect(refreshInterval_, &RefreshInterval::secondsEntered, this, &InpatientTab::Timer1Timer);
    connect(refreshInterval_, &RefreshInterval::statusChanged, this, &InpatientTab::autoRefreshChanged);
    connect(ComboBoxkeshi, &QComboBox::activated, this, &InpatientTab::RefreshInpatientQueue);
    connect(period_, &PeriodPair::picked, this, &InpatientTab::RefreshInpatientQueue);
    connect(BitBtn2, &QPushButton::clicked, this, &InpatientTab::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &InpatientTab::BitBtn3Click);
    connect(BitBtn28, &QPushButton::clicked, this, &InpatientTab::BitBtn28Click);
    closesWindow(BitBtn5);
    connect(BtnDraw, &QPushButton::clicked, this, &InpatientTab::BtnDrawClick);

    // Every listed control is remembered, each sort button included.
    setMainList(ADOQuery1);
    QList<QWidget*> choices{ComboBox1, ComboBox2, ComboBoxkeshi, LabeledEdit1, RadioButton7, RadioButton8,
                            RadioButton1, RadioButton2, RadioButton4, RadioButton5, RadioButton6};
    for (QAbstractButton* item : RadioGroup1->buttons())
        choices << item;
    rememberChoices(choices);
}

// The view is decided by RadioButton1 alone; anything else is the dispensed view.
bool InpatientTab::waitingView() const
{
    return RadioButton1->isChecked();
}

void InpatientTab::showEvent(QShowEvent* event)
{
    // The whole date beside the calendar button, in the font and style the
    // main window gave the page.
    for (QDateTimeEdit* picker : {DateTimePicker5, DateTimePicker6})
        picker->setMinimumWidth(picker->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 40);
    QWidget::showEvent(event);
    // Only a show the program causes, such as switching to the tab, refreshes the queue. A
    // spontaneous show from the window system does not.
    if (!event->spontaneous())
        TabSheet1Show();
}

void InpatientTab::TabSheet1Show()
{
    // In the dispensed view only 发药 is disabled here; the return buttons keep the state
    // showViewControls last gave them.
    if (waitingView()) {
        BitBtn3->setEnabled(false);
        BitBtn28->setEnabled(false);
        BitBtn2->setEnabled(true);
    } else {
        BitBtn2->setEnabled(false);
    }
    RefreshInpatientQueue();
}

// The period and the returns belong to the dispensed view, dispensing to the
// waiting view.
void InpatientTab::showViewControls()
{
    const bool waiting = waitingView();
    DateTimePicker5->setEnabled(!waiting);
    DateTimePicker6->setEnabled(!waiting);
    BitBtn3->setEnabled(!waiting);
    BitBtn28->setEnabled(!waiting);
    BitBtn2->setEnabled(waiting);
}

// Both view radios do the same: set the controls for the new view, then read the queue afresh.
void InpatientTab::RadioButton1Click()
{
    showViewControls();
    RefreshInpatientQueue();
}

void InpatientTab::RadioButton2Click()
{
    showViewControls();
    RefreshInpatientQueue();
}

// Leaving the seconds edit (for 发药, say) reads the queue again like a tick:
// the prescription chosen stays the one acted on.
void InpatientTab::Timer1Timer()
{
    showQueue(true);
}

// Timer ticks follow the shown queue; every other refresh reads it afresh.
void InpatientTab::RefreshInpatientQueue()
{
    showQueue(false);
}

// With RadioButton6 checked no kind is set, so both pharmacies are shown. An empty department or
// "全部" means every department. The period is always passed and is the dispensed view's.
WardQueueFilter InpatientTab::queueFilter(const Period& period) const
{
    WardQueueFilter filter;
    filter.waiting = waitingView();
    if (RadioButton4->isChecked())
        filter.kind = PharmacyKind::Western;
    else if (RadioButton5->isChecked())
        filter.kind = PharmacyKind::Herbal;
    const QString section = ComboBoxkeshi->currentText();
    if (!section.isEmpty() && section != QStringLiteral("全部"))
        filter.department = section;
    filter.period = period;
    switch (RadioGroup1->checkedId()) {
    case 0: filter.order = WardQueueFilter::Order::WardNumber; break;
    case 2: filter.order = WardQueueFilter::Order::DispensingTime; break;
    default: filter.order = WardQueueFilter::Order::Time; break;
    }
    return filter;
}

// With follow set, the queue is compared with what is shown and left alone when unchanged;
// otherwise it is read afresh. The lines are reopened on a fresh read, or when the statement or
// the current prescription changed.
void InpatientTab::showQueue(bool follow)
{
    try {
        // The dispensed view runs over statistical days from the settings'
        // cut-off, and the pickers show the period's first and last moment.
        period_->setStatisticalDay(QuerySet::read(session_.db()).statisticalDay());
        const Period period = period_->showPeriod();
        // The pickers show dates; the exact moments at the cut-off are in their tips.
        DateTimePicker5->setToolTip(period.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        DateTimePicker6->setToolTip(period.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

        refreshInterval_->apply();

        const bool waiting = waitingView();
        const QueueReads reads = WardQueue::reads(queueFilter(period), session_);
        // The grid's colour follows the view on every read.
        DBGridEh1->setBackgroundColor(waiting ? kWaitingColor : kDispensedColor);
        // The lines are read once, for the prescription current at the end.
        const QVariant chosen = ADOQuery1->isOpen() && !ADOQuery1->isEmpty() ? ADOQuery1->value(QStringLiteral("id"))
                                                                             : QVariant();
        // The master link is cut while the queue is re-read. It is set again when the queue is
        // unchanged and at the normal end, but not when the queue is empty or an error is thrown.
        ADOQuery2->setMaster(nullptr);
        if (follow && liveQueue_->follow(reads) == LiveQueue::Outcome::Unchanged) {
            ADOQuery2->setMaster(ADOQuery1);
            return;
        }
        // When following, LiveQueue::follow has done the reading; read is called only for a fresh
        // refresh.
        if (!follow)
            liveQueue_->read(reads);
        // An empty queue closes the lines, so no earlier prescription's lines stay on show.
        if (ADOQuery1->isEmpty()) {
            ADOQuery2->close();
            return;
        }
        const QString lines = WardQueue::linesStatement(waiting);
        // A fresh refresh always reopens the lines. A follow reopens them only when they are
        // closed, when the view's statement differs, or when another prescription is current;
        // otherwise the open lines keep their position.
        if (!follow || !ADOQuery2->isOpen() || ADOQuery2->sql() != lines
            || ADOQuery1->value(QStringLiteral("id")) != chosen) {
            ADOQuery2->setSql(lines);
            // The parameters are the current header's serialnumber and number, filling
            // :serialnumber and :number.
            ADOQuery2->setParam(QStringLiteral("serialnumber"), ADOQuery1->value(QStringLiteral("serialnumber")));
            ADOQuery2->setParam(QStringLiteral("number"), ADOQuery1->value(QStringLiteral("number")));
            ADOQuery2->open();
        }
        ADOQuery2->setMaster(ADOQuery1);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// Reads the current queue row; each action checks for an empty queue or empty lines before calling
// it.
WardPrescription InpatientTab::chosenPrescription() const
{
    return {ADOQuery1->value(QStringLiteral("id")), ADOQuery1->text(QStringLiteral("serialnumber")),
            ADOQuery1->value(QStringLiteral("number")), ADOQuery1->text(QStringLiteral("item"))};
}

Signatures InpatientTab::signatures() const
{
    return {signaturePair_->checker(), signaturePair_->fetcher()};
}

void InpatientTab::BitBtn2Click()
{
    // Session::Busy is held for the whole click, across the dialogs and the procedure call.
    const Session::Busy busy(session_);
    try {
        if (ADOQuery1->isEmpty())
            return;
        // The prescription chosen when the button was pressed is the one
        // dispensed, whatever the pharmacist answers below.
        const WardPrescription p = chosenPrescription();
        // The patient's name is read now, for the done message after the refresh.
        const QString patient = ADOQuery1->text(QStringLiteral("name"));
        if (!signaturePair_->confirmSigned())
            return;
        if (!Messages::ask(QStringLiteral("确定要发药吗？")))
            return;
        Connection& db = session_.db();
        // repairNumbers runs before any of the checks below read the header and its lines.
        WardDispensing::repairNumbers(db);
        // The re-read catches a header another seat dispensed or changed since the queue was read;
        // the pharmacist is told and the queue refreshed.
        if (!WardDispensing::stillWaiting(db, p)) {
            Messages::info(Status::notDispensable());
            RefreshInpatientQueue();
            return;
        }

        // The lines are reopened so that the empty test and the stock check see them as they are
        // now, not as the grid last showed them.
        ADOQuery2->close();
        ADOQuery2->open();
        // A waiting header with no lines is marked dispensed, so it leaves the waiting queue
        // instead of staying there with nothing to dispense.
        if (ADOQuery2->isEmpty()) {
            Messages::info(QStringLiteral("处方明细中无药品！不能发药。"));
            WardDispensing::markDispensed(db, p);
            RefreshInpatientQueue();
            return;
        }

        // The stock check runs on the fresh lines with the inpatient rules for the prescription's
        // pharmacy. Its notices are shown whatever it decides, and only a finding of not
        // dispensable stops here.
        const StockFindings found =
            StockCheck(session_, p.kind(), StockRules::inpatient()).run(dispenseLines(*ADOQuery2));
        Messages::infoEach(found.notices);
        if (!found.dispensable)
            return;

        // The button stays disabled while the procedure runs. It is enabled again when the
        // procedure is missing, after a dispense, and on the not-dispensable error; another
        // database error after this point leaves it disabled.
        BitBtn2->setEnabled(false);
        const QString procedure = WardDispensing::procedure(session_);
        // The procedure's name depends on pharmacy-administration mode, so its presence is checked
        // by that name before each dispense.
        if (!db.procedureExists(procedure)) {
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能住院发药。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn2->setEnabled(true);
            return;
        }
        WardDispensing::dispense(db, procedure, p, signatures());
        emit actionDone(QStringLiteral("已发药：") + p.serialnumber + QLatin1Char(' ') + patient);
        RefreshInpatientQueue();
        BitBtn2->setEnabled(true);
    } catch (const DbError& e) {
        // Another seat dispensed it between the re-read and the call: the
        // procedure refused, nothing was dispensed here; shown like the
        // re-read's own finding.
        if (!e.message().contains(Status::notDispensable())) {
            Messages::databaseError(e);
            return;
        }
        BitBtn2->setEnabled(true);
        Messages::info(Status::notDispensable());
        RefreshInpatientQueue();
    }
}

// Tells the pharmacist when returns are switched off, so each return button only has to stop.
bool InpatientTab::returnsForbidden()
{
    if (!Dispensing::returnsForbidden(session_.db()))
        return false;
    Messages::info(QStringLiteral("退药功能被禁止！"));
    return true;
}

// A new stock row for a returned drug is of unknown type while the queue
// shows Western prescriptions.
void InpatientTab::returnCurrentLine(const WardPrescription& p, WardReturn::Mode mode)
{
    // The stock used is the prescription's own pharmacy, taken from its item, whichever kind radio
    // is checked.
    WardReturn::returnLine(session_, *ADOQuery2, p.kind(), signatures(), mode, RadioButton4->isChecked());
}

void InpatientTab::BitBtn3Click()
{
    const Session::Busy busy(session_);
    try {
        // Returns are refused before the queue is looked at.
        if (returnsForbidden())
            return;
        if (ADOQuery1->isEmpty())
            return;
        const WardPrescription p = chosenPrescription();
        // The done message is built before the return, while ADOQuery1 still shows the patient.
        const QString done = QStringLiteral("已退药：") + p.serialnumber + QLatin1Char(' ')
                             + ADOQuery1->text(QStringLiteral("name"));
        if (!signaturePair_->confirmSigned())
            return;
        if (!Messages::ask(QStringLiteral("确定要对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。")))
            return;
        // All lines, their stock and the header go back together or not at all.
        {
            Connection::Transaction transaction(session_.db());
            // Every line of ADOQuery2 is returned in whole-prescription mode, starting from the
            // first.
            for (ADOQuery2->first(); !ADOQuery2->eof(); ADOQuery2->next())
                returnCurrentLine(p, WardReturn::Mode::WholePrescription);
            // The header is reset inside the same transaction as its lines.
            WardReturn::resetHeader(session_.db(), p);
            transaction.commit();
        }
        emit actionDone(done);
        RefreshInpatientQueue();
    } catch (const DbError& e) {
        Messages::databaseError(e);
        RefreshInpatientQueue();
    }
}

void InpatientTab::BitBtn28Click()
{
    const Session::Busy busy(session_);
    try {
        if (returnsForbidden())
            return;
        // A single return needs an open, non-empty line list; it acts on ADOQuery2's current line.
        if (!ADOQuery2->isOpen() || ADOQuery2->isEmpty())
            return;
        const WardPrescription p = chosenPrescription();
        const QString medication = ADOQuery2->text(QStringLiteral("medication"));
        const QString done = QStringLiteral("已退药：") + p.serialnumber + QLatin1Char(' ')
                             + ADOQuery1->text(QStringLiteral("name")) + QLatin1Char(' ') + medication;
        if (!signaturePair_->confirmSigned())
            return;
        // The question shows the dose amount as read, not amount x multiple.
        if (!Messages::ask(QStringLiteral("确定要对名称为:“") + medication + QStringLiteral("”数量为: “")
                           + QString::number(ADOQuery2->number(QStringLiteral("amount")))
                           + QStringLiteral("”的药品进行“退药”操作吗？如果确定请收回已经发出的药品。")))
            return;
        bool lastLine = false;
        {
            Connection::Transaction transaction(session_.db());
            returnCurrentLine(p, WardReturn::Mode::SingleLine);
            // The lines are re-read inside the transaction. In the dispensed view a returned line
            // is no longer listed, so an empty result means it was the last one.
            ADOQuery2->requery();
            lastLine = ADOQuery2->isEmpty();
            // Only then is the header reset; otherwise it stays dispensed with its other lines.
            if (lastLine)
                WardReturn::resetHeader(session_.db(), p);
            transaction.commit();
        }
        emit actionDone(done);
        // The queue is refreshed only when the header changed; otherwise the re-read lines already
        // show the return.
        if (lastLine)
            RefreshInpatientQueue();
    } catch (const DbError& e) {
        Messages::databaseError(e);
        RefreshInpatientQueue();
    }
}

// The draw dialog is modal and gone before the refresh, so the queue shows what the draw changed.
void InpatientTab::BtnDrawClick()
{
    {
        TFrmAllDraw draw(session_, this);
        draw.exec();
    }
    RefreshInpatientQueue();
}
