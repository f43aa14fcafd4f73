/*
 * Builds the outpatient counter page: a queue of charged prescription headers (ADOQuery10) on the
 * left and, on the right, the lines of the queue's current header (ADOQuery11, tied to the queue
 * as its detail), the view and kind choices, the two signature lists, the refresh controls and the
 * action buttons. Every refresh ends in showQueue, which turns the radio buttons into an
 * OutpatientQueueFilter, gets the statements from OutpatientQueue::reads and hands them to
 * liveQueue_, either reading anew or following the chosen header. The waiting or dispensed view
 * also decides which of 发药 and 退药 can be pressed.
 */
#include "OutpatientTab.h"

#include "Tdetail.h"

#include "charging/THJForm.h"

#include "db/Dataset.h"
#include "db/Session.h"
#include "dispensing/OutpatientCounter.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/Named.h"
#include "ui/QueueSearch.h"
#include "ui/RefreshInterval.h"

#include <QComboBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The queue grid's colour tells which view it shows: this one only until the first refresh, after
// which showQueue switches between the waiting and dispensed colours.
const QColor kQueueStartColour(193, 232, 151);
const QColor kWaitingColour(154, 228, 204);
const QColor kDispensedColour(141, 189, 241);
const QColor kDetailColour(208, 208, 255);

// Creates a named radio button; checked is only the first state, since the buttons listed in
// rememberChoices get the pharmacist's last choices back in openStartLists.
QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, bool checked = false)
{
    auto* r = named(new QRadioButton(caption, parent), name);
    r->setChecked(checked);
    return r;
}

} // namespace

OutpatientTab::OutpatientTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet2"), parent)
{
    // The datasets come first because buildScreen hands ADOQuery10 and ADOQuery11 to the grids and
    // the search box, and the screen before the refresh interval because RefreshInterval is given
    // RadioButton27, LabeledEdit2 and Timer3.
    buildDatasets();
    buildScreen();
    detail_ = new Tdetail(session_, this);

    Timer3 = named(new QTimer(this), "Timer3");
    // Timer ticks call Timer3Timer directly, while newly entered seconds go through handled like
    // the other handlers.
    refreshInterval_ = new RefreshInterval(session_, RadioButton27, LabeledEdit2, Timer3, [this] { Timer3Timer(); }, this);
    connect(refreshInterval_, &RefreshInterval::secondsEntered, this, [this] { handled(&OutpatientTab::Timer3Timer); });
    connect(refreshInterval_, &RefreshInterval::statusChanged, this, &OutpatientTab::autoRefreshChanged);

    // The refresh button and the three kind buttons only refresh; the two view buttons also switch
    // which action button is enabled.
    connect(BitBtn15, &QPushButton::clicked, this, &OutpatientTab::refreshHandled);
    for (QRadioButton* kind : {RadioButton20, RadioButton21, RadioButton22})
        connect(kind, &QRadioButton::clicked, this, &OutpatientTab::refreshHandled);
    connect(RadioButton28, &QRadioButton::clicked, this, &OutpatientTab::RadioButton28Click);
    connect(RadioButton29, &QRadioButton::clicked, this, &OutpatientTab::RadioButton29Click);
    connect(DBGridEh7, &DataGrid::rowDoubleClicked, this, [this] { handled(&OutpatientTab::DBGridEh7DblClick); });
    connect(BitBtn17, &QPushButton::clicked, this, &OutpatientTab::BitBtn17Click);
    connect(BitBtn16, &QPushButton::clicked, this, &OutpatientTab::BitBtn16Click);
    closesWindow(BitBtn19);
    connect(BtnHJSF, &QPushButton::clicked, this, &OutpatientTab::BtnHJSFClick);

    setMainList(ADOQuery10);
    // These controls are the ones whose values restoreChoices brings back at the next start.
    rememberChoices({ComboBox5, ComboBox6, LabeledEdit2, RadioButton27, RadioButton26, RadioButton28, RadioButton29,
                     RadioButton20, RadioButton21, RadioButton22});
}

void OutpatientTab::buildDatasets()
{
    ADOQuery10 = named(new Dataset(session_.db(), this), "ADOQuery10");
    // liveQueue_ wraps ADOQuery10 and must exist before the first showQueue, which reads only
    // through it.
    liveQueue_ = std::make_unique<LiveQueue>(*ADOQuery10);

    // The lines of the queue's current prescription, in line order, with the
    // quantity and money over all doses, the prescription's doses from its
    // header (the queue's current row as the lines are read) and one dose.
    ADOQuery11 = named(new Dataset(session_.db(), this), "ADOQuery11");
    ADOQuery11->setSql(OutpatientQueue::linesStatement());
    // The lambda reads the header's amount from ADOQuery10 each time a line is computed, so the
    // totals are right only while the queue's current row is the header those lines belong to.
    ADOQuery11->setCalculatedFields(
        {QStringLiteral("num"), QStringLiteral("total"), QStringLiteral("doses"), QStringLiteral("perdose")},
        [this](Dataset::Row& line) { OutpatientQueue::lineTotals(line, ADOQuery10->value(QStringLiteral("amount"))); });
    // No prescription until the queue opens.
    ADOQuery11->setParam(QStringLiteral("serialnumber"), QVariant());
    // The parameter names match the queue's serialnumber and number fields, which identify one
    // prescription header.
    ADOQuery11->setParam(QStringLiteral("number"), QVariant());
    ADOQuery11->setMaster(ADOQuery10);
}

void OutpatientTab::buildScreen()
{
    // Left: the queue, under its search box and the pricing button; the
    // queue takes the button's place when the pricing setting hides it.
    GroupBox12 = named(new QGroupBox(QStringLiteral("处方队列"), this), "GroupBox12");
    // The search box works on the queue dataset, given the serialnumber field in its first list
    // and name in its second.
    EditSearch2 = named(new QueueSearch(ADOQuery10, {QStringLiteral("serialnumber")}, {QStringLiteral("name")}, GroupBox12),
                        "EditSearch2");
    BtnHJSF = named(new QPushButton(QStringLiteral("药房划价收费"), GroupBox12), "BtnHJSF");
    BtnHJSF->setMinimumSize(130, 30);
    DBGridEh7 = named(new DataGrid(GroupBox12), "DBGridEh7");
    DBGridEh7->setToolTip(QStringLiteral("查看今日已划处方队列"));
    DBGridEh7->setDataset(ADOQuery10);
    // The trueprice footer sums what was actually received over every listed row, so the
    // pharmacist sees the total of the shown view.
    DBGridEh7->setColumns({
        {.field = "serialnumber", .caption = "流水号", .width = 70},
        {.field = "number", .caption = "序号", .width = 30},
        {.field = "name", .caption = "姓名", .width = 41},
        {.field = "jiesuanfangshi", .caption = "类型", .width = 50},
        {.field = "item", .caption = "项目", .width = 40},
        {.field = "trueprice", .caption = "实收", .width = 41, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "doctor", .caption = "医师", .width = 42},
        {.field = "operator", .caption = "操作员", .width = 40},
        {.field = "time", .caption = "时间", .width = 117},
    });
    DBGridEh7->setBackgroundColor(kQueueStartColour);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(named(new QLabel(QStringLiteral("查找："), GroupBox12), "LabelSearch2"));
    searchRow->addWidget(EditSearch2, 1);
    auto* pricingRow = new QHBoxLayout;
    pricingRow->addWidget(BtnHJSF);
    pricingRow->addStretch();
    auto* queueLayout = new QVBoxLayout(GroupBox12);
    queueLayout->addLayout(searchRow);
    queueLayout->addLayout(pricingRow);
    // Stretch 1 gives the grid all the height the search and pricing rows leave; when BtnHJSF is
    // hidden the pricing row takes no room.
    queueLayout->addWidget(DBGridEh7, 1);

    // Right: the lines of the selected prescription and the counter's controls.
    GroupBox13 = named(new QGroupBox(QStringLiteral("处方明细"), this), "GroupBox13");
    DBGridEh8 = named(new DataGrid(GroupBox13), "DBGridEh8");
    DBGridEh8->setDataset(ADOQuery11);
    // perdose, doses, num and total are the calculated fields that buildDatasets sets up; the rest
    // come from the line statement.
    DBGridEh8->setColumns({
        {.field = "number2", .caption = "序号", .width = 28},
        {.field = "medication", .caption = "药品名称", .width = 150},
        {.field = "perdose", .caption = "每付", .width = 30},
        {.field = "doses", .caption = "付数", .width = 28},
        {.field = "num", .caption = "数量", .width = 30},
        {.field = "unit", .caption = "单位", .width = 26},
        {.field = "unitprice", .caption = "单价", .width = 35, .displayFormat = DisplayFormat::kPrice},
        {.field = "total", .caption = "金额", .width = 47, .displayFormat = "0.00", .footer = GridColumn::Sum},
    });
    DBGridEh8->setStretchColumns(true);
    DBGridEh8->setBackgroundColor(kDetailColour);
    (new QVBoxLayout(GroupBox13))->addWidget(DBGridEh8);

    GroupBox17 = named(new QGroupBox(QStringLiteral("处方状态选择"), this), "GroupBox17");
    RadioButton28 = radio(GroupBox17, "RadioButton28", QStringLiteral("待发处方队列"), true);
    RadioButton29 = radio(GroupBox17, "RadioButton29", QStringLiteral("已发处方队列"));
    auto* viewLayout = new QVBoxLayout(GroupBox17);
    viewLayout->addWidget(RadioButton28);
    viewLayout->addWidget(RadioButton29);

    GroupBox14 = named(new QGroupBox(QStringLiteral("处方类别选择"), this), "GroupBox14");
    RadioButton20 = radio(GroupBox14, "RadioButton20", QStringLiteral("西药处方"), true);
    RadioButton21 = radio(GroupBox14, "RadioButton21", QStringLiteral("中药处方"));
    RadioButton22 = radio(GroupBox14, "RadioButton22", QStringLiteral("西药、中药处方"));
    auto* kindLayout = new QVBoxLayout(GroupBox14);
    for (QRadioButton* kind : {RadioButton20, RadioButton21, RadioButton22})
        kindLayout->addWidget(kind);

    GroupBox15 = named(new QGroupBox(QStringLiteral("签字"), this), "GroupBox15");
    Label11 = named(new QLabel(QStringLiteral("核对："), GroupBox15), "Label11");
    ComboBox5 = named(new QComboBox(GroupBox15), "ComboBox5");
    Label12 = named(new QLabel(QStringLiteral("取药："), GroupBox15), "Label12");
    ComboBox6 = named(new QComboBox(GroupBox15), "ComboBox6");
    auto* signLayout = new QHBoxLayout(GroupBox15);
    signLayout->addWidget(Label11);
    signLayout->addWidget(ComboBox5, 1);
    signLayout->addWidget(Label12);
    signLayout->addWidget(ComboBox6, 1);
    // The first combo is the checker (核对) and the second the fetcher (取药); signatures() reads them
    // in that order for the dispensing and return calls.
    signaturePair_ = std::make_unique<SignaturePair>(ComboBox5, ComboBox6);

    RadioGroup6 = named(new QGroupBox(QStringLiteral("数据刷新控制"), this), "RadioGroup6");
    LabeledEdit2 = named(new QLineEdit(QStringLiteral("60"), RadioGroup6), "LabeledEdit2");
    // Sixty seconds is the starting refresh interval; the validator keeps the text to whole
    // numbers from 0 to 99999.
    LabeledEdit2->setValidator(new QIntValidator(0, 99999, LabeledEdit2)); // whole seconds
    LabeledEdit2->setMaximumWidth(48);
    StaticText2 = named(new QLabel(QStringLiteral("秒"), RadioGroup6), "StaticText2");
    RadioButton27 = radio(RadioGroup6, "RadioButton27", QStringLiteral("自动刷新"), true);
    RadioButton26 = radio(RadioGroup6, "RadioButton26", QStringLiteral("手动刷新"));
    BitBtn15 = named(new QPushButton(QStringLiteral("刷新(&R)"), RadioGroup6), "BitBtn15");
    BitBtn15->setMinimumHeight(30);
    auto* modes = new QVBoxLayout;
    modes->addWidget(RadioButton27);
    modes->addWidget(RadioButton26);
    auto* refreshLayout = new QHBoxLayout(RadioGroup6);
    refreshLayout->addWidget(LabeledEdit2);
    refreshLayout->addWidget(StaticText2);
    refreshLayout->addLayout(modes);
    refreshLayout->addWidget(BitBtn15, 1);

    BitBtn17 = named(new QPushButton(QStringLiteral("发药(&F)"), this), "BitBtn17");
    BitBtn16 = named(new QPushButton(QStringLiteral("退药(&T)"), this), "BitBtn16");
    BitBtn19 = named(new QPushButton(QStringLiteral("退出(&C)"), this), "BitBtn19");
    auto* actions = new QHBoxLayout;
    // The three actions share one row and the same minimum height.
    for (QPushButton* b : {BitBtn17, BitBtn16, BitBtn19}) {
        b->setMinimumHeight(38);
        actions->addWidget(b);
    }
    // The counter opens on the waiting prescriptions: nothing to take back there.
    BitBtn16->setEnabled(false);

    auto* choices = new QHBoxLayout;
    choices->addWidget(GroupBox17, 1);
    choices->addWidget(GroupBox14, 1);
    auto* counter = new QVBoxLayout;
    counter->addWidget(GroupBox13, 1);
    counter->addLayout(choices);
    counter->addWidget(GroupBox15);
    counter->addWidget(RadioGroup6);
    counter->addLayout(actions);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(2, 2, 4, 4);
    // Stretch 3 to 2 splits spare width in three fifths to two fifths: on a 1000-pixel-wide page
    // the queue gets about 600 and the counter about 400, less margins and minimum sizes.
    page->addWidget(GroupBox12, 3);
    page->addLayout(counter, 2);
}

void OutpatientTab::setSignatureLists(const QStringList& staff, bool loggedIn)
{
    // The staff list and the login state go to SignaturePair, which fills both combos.
    signaturePair_->fill(staff, loggedIn);
}

// The queue sits below the pricing button when it shows, else it takes the
// button's place (the layout moves it).
void OutpatientTab::applySettings(const StartSettings& settings)
{
    BtnHJSF->setVisible(settings.pricing);
}

void OutpatientTab::openStartLists()
{
    // Only datasets with a statement that are not already open are opened: ADOQuery10 gets its
    // statement from the first refresh, and ADOQuery11 opens with its empty parameters.
    for (Dataset* ds : {ADOQuery10, ADOQuery11})
        if (!ds->sql().isEmpty() && !ds->isOpen())
            ds->open();
    // The pharmacist's own choices of the last start; the first refresh
    // follows.
    restoreChoices();
    // The restored view decides the action buttons here, matching what RadioButton28Click and
    // RadioButton29Click do: a dispensed view allows only 退药.
    BitBtn16->setEnabled(RadioButton29->isChecked());
    BitBtn17->setEnabled(!RadioButton29->isChecked());
}

void OutpatientTab::RefreshOutpatientQueue()
{
    // Buttons, choices, tab returns and the pricing window all use this plain read; only
    // Timer3Timer follows.
    showQueue(false);
}

void OutpatientTab::showQueue(bool follow)
{
    refreshInterval_->apply();
    OutpatientQueue::normalizeAdminColumns(session_.db());

    OutpatientQueueFilter filter;
    // Example: 待发 with 中药 checked gives waiting = true and kind = Herbal; with 西药、中药 checked no
    // kind is set, leaving filter.kind as OutpatientQueueFilter initializes it.
    filter.waiting = RadioButton28->isChecked();
    if (RadioButton20->isChecked())
        filter.kind = PharmacyKind::Western;
    else if (RadioButton21->isChecked())
        filter.kind = PharmacyKind::Herbal;
    const QueueReads reads = OutpatientQueue::reads(filter, session_);
    // The grid's colour changes with the view so waiting and dispensed lists cannot be mistaken
    // for each other.
    DBGridEh7->setBackgroundColor(filter.waiting ? kWaitingColour : kDispensedColour);
    // Reopened with the new text in place: closing first would re-run the
    // lines once for no prescription. The newest prescription is the one the
    // pharmacist works on next.
    if (follow)
        liveQueue_->follow(reads);
    else
        liveQueue_->read(reads);
}

// A refresh from a button or a choice.
void OutpatientTab::refreshHandled()
{
    handled(&OutpatientTab::RefreshOutpatientQueue);
}

// Coming back to the tab refreshes the queue. The main window's first show
// is not such a return: the main window refreshes the queue itself then,
// after the login has settled the administration mode.
void OutpatientTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!leftForAnotherTab_)
        return;
    // The flag is cleared before refreshing, so one return to the tab refreshes once.
    leftForAnotherTab_ = false;
    TabSheet2Show();
}

void OutpatientTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example minimizing, and the visibility
    // check leaves out a hide of the whole window; only a switch to another tab sets the flag.
    if (!event->spontaneous() && window()->isVisible())
        leftForAnotherTab_ = true;
}

void OutpatientTab::TabSheet2Show()
{
    refreshHandled();
}

// Leaving the seconds edit (for 发药, say) reads the queue again like a tick:
// the prescription chosen stays the one acted on.
void OutpatientTab::Timer3Timer()
{
    // Following keeps the header the pharmacist chose current while it is still listed, instead of
    // jumping to the newest.
    showQueue(true);
}

void OutpatientTab::RadioButton28Click()
{
    // The waiting view allows only dispensing, and RadioButton29Click mirrors this for returns;
    // both then refresh.
    BitBtn16->setEnabled(false);
    BitBtn17->setEnabled(true);
    refreshHandled();
}

void OutpatientTab::RadioButton29Click()
{
    BitBtn16->setEnabled(true);
    BitBtn17->setEnabled(false);
    refreshHandled();
}

void OutpatientTab::DBGridEh7DblClick()
{
    // An unopened or empty queue has no current header, so there is nothing to show.
    if (!ADOQuery10->isOpen() || ADOQuery10->isEmpty())
        return;
    // The serial number picks the upper list and the name the lower one in the reused detail
    // window, which blocks until closed.
    detail_->showCharges(ADOQuery10->text(QStringLiteral("serialnumber")), ADOQuery10->text(QStringLiteral("name")));
}

// The pharmacy charges a patient itself; what was submitted joins the queue.
void OutpatientTab::BtnHJSFClick()
{
    {
        // The block ends the charging window's life before the queue refresh runs, so the refresh
        // can list what was submitted there.
        THJForm charging(session_, this);
        charging.exec();
    }
    refreshHandled();
}
