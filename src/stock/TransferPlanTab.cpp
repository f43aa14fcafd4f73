/*
 * Shows two lists for the chosen pharmacy. On the left is its stock, filtered into an alarm list
 * (ADOQuery4); on the right are its transfer requests to the warehouse (ADOQuery6), either the
 * waiting ones or those processed within a period. Double-clicking a stock row appends a waiting
 * request, unless that drug already waits. The buttons save a new alarm level, delete a stock row
 * that has nothing in store, or delete a waiting request after checking again that it still waits.
 * The pharmacy radios reload both lists, while the category and plan-view controls each reload
 * only their own list. A one-minute timer rereads the requests and keeps the current one selected.
 */
#include "TransferPlanTab.h"

#include "StockControls.h"
#include "stock/core/StockStatements.h"
#include "stock/core/TransferPlan.h"
#include "domain/TypedNumber.h"

#include "db/Clock.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/PeriodPair.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace StockControls;

namespace {

// Quantities can be edited only while the waiting requests are shown; processed requests are
// read-only.
QVector<GridColumn> planColumns(bool processed)
{
    return {
        {.field = "no", .caption = "序号", .width = 32},
        {.field = "medication", .caption = "药品名称", .width = 110},
        {.field = "amount", .caption = "数量", .width = 40, .editable = !processed},
        {.field = "bigunit", .caption = "大单位", .width = 42},
        // The processed view shows when the warehouse processed a request.
        {.field = processed ? "time2" : "time1", .caption = processed ? "处理时间" : "请求时间", .width = 120},
        {.field = "status", .caption = "状态", .width = 46},
        {.field = "yaofang", .caption = "药房", .width = 46},
        {.field = "result", .caption = "处理结果", .width = 100},
    };
}

// A request as the plan list shows it; the table has no key of its own.
QList<QPair<QString, QVariant>> requestKey(const Dataset& plan)
{
    return {{QStringLiteral("medication"), plan.value(QStringLiteral("medication"))},
            {QStringLiteral("time1"), plan.value(QStringLiteral("time1"))},
            {QStringLiteral("yaofang"), plan.value(QStringLiteral("yaofang"))}};
}

} // namespace

TransferPlanTab::TransferPlanTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet3"), parent)
{
    ADOQuery6 = named(new Dataset(session_.db(), this), "ADOQuery6");
    ADOQuery6->setSql(TransferPlan::startPlans());
    // The row number is calculated rather than read: the third row of the list shows 3.
    ADOQuery6->setCalculatedFields({QStringLiteral("no")},
                                   [](Dataset::Row& row) { row.setValue(QStringLiteral("no"), row.index() + 1); });
    ADOQuery4 = named(new Dataset(session_.db(), this), "ADOQuery4");
    ADOQuery4->setSql(TransferPlan::startAlarms());
    // Alarm rows get the row number first, then the fields that TransferPlan::calculateAlarm
    // derives.
    ADOQuery4->setCalculatedFields(QStringList{QStringLiteral("no")} + TransferPlan::alarmFields(), [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
        TransferPlan::calculateAlarm(row);
    });
    // The datasets must exist before the grids are bound to them; the printers need the grids that
    // buildScreen creates.
    buildScreen();
    PrintDBGridEh1 = named(new GridPrinter(this), "PrintDBGridEh1");
    PrintDBGridEh1->setGrid(DBGridEh3);
    PrintDBGridEh2 = named(new GridPrinter(this), "PrintDBGridEh2");
    PrintDBGridEh2->setGrid(DBGridEh4);

    // The plan list follows the warehouse's processing every minute, whichever
    // tab is shown.
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, &TransferPlanTab::Timer2Timer);
    Timer2->start();

    // Both pharmacy radios share one handler, which reads the checked radio through pharmacy().
    connect(RadioButton9, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton9Click); });
    connect(RadioButton10, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton9Click); });
    // The three category radios share one handler, which picks the category from whichever radio
    // is checked.
    for (QRadioButton* r : {RadioButton11, RadioButton12, RadioButton45})
        connect(r, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton11Click); });
    // A new expiry date reloads the alarms only when the expiry category is chosen; in any other
    // category it is only stored.
    whenPicked(DateTimePicker20, this, [this] {
        if (RadioButton45->isChecked())
            handled(&TransferPlanTab::RadioButton11Click);
    });
    connect(RadioButton13, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton13Click); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { handled(&TransferPlanTab::BitBtn6Click); });
    // These two normalise the typed text and reload nothing, so they are connected directly rather
    // than through handled.
    connect(Edit1, &QLineEdit::editingFinished, this, &TransferPlanTab::Edit1Exit);
    connect(Edit2, &QLineEdit::editingFinished, this, &TransferPlanTab::Edit2Exit);
    connect(RadioButton14, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton14Click); });
    connect(RadioButton15, &QRadioButton::clicked, this, [this] { handled(&TransferPlanTab::RadioButton15Click); });
    connect(periods_, &PeriodPair::picked, this, [this] { handled(&TransferPlanTab::RefreshPlanList); });
    connect(DBGridEh3, &DataGrid::rowDoubleClicked, this, [this] { handled(&TransferPlanTab::DBGridEh3DblClick); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { handled(&TransferPlanTab::BitBtn7Click); });
    connect(BitBtn20, &QPushButton::clicked, this, [this] { handled(&TransferPlanTab::BitBtn20Click); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { handled(&TransferPlanTab::BitBtn10Click); });
    // The print buttons preview the grids as they stand. Their headings were set by the last
    // refresh of each list.
    connect(BitBtn8, &QPushButton::clicked, this, [this] { PrintDBGridEh1->preview(session_); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { PrintDBGridEh2->preview(session_); });
    closesWindow(BitBtn11);
}

void TransferPlanTab::buildScreen()
{
    GroupBox4 = group(this, "GroupBox4", QStringLiteral("预警药品"));
    DBGridEh3 = named(new DataGrid(GroupBox4), "DBGridEh3");
    DBGridEh3->setDataset(ADOQuery4);
    DBGridEh3->setColumns({
        {.field = "no", .caption = "序号", .width = 32},
        {.field = "medication", .caption = "药品名称", .width = 110},
        {.field = "smallprice", .caption = "小零价", .width = 48, .displayFormat = "0.000"},
        {.field = "store", .caption = "库存量", .width = 54, .displayFormat = "0.00"},
        {.field = "smallunit", .caption = "小零单位", .width = 50},
        {.field = "alarm", .caption = "预警值", .width = 44},
        {.field = "xiaoqi", .caption = "过期日期", .width = 120},
    });
    DBGridEh3->setToolTip(QStringLiteral("双击药品加入调拨计划"));

    auto* pharmacy = group(GroupBox4, "GroupBox6", QStringLiteral("药房选择 "));
    RadioButton9 = radio(pharmacy, "RadioButton9", QStringLiteral("西药房"), true);
    RadioButton10 = radio(pharmacy, "RadioButton10", QStringLiteral("中药房"));
    auto* pharmacyLayout = new QVBoxLayout(pharmacy);
    pharmacyLayout->addWidget(RadioButton9);
    pharmacyLayout->addWidget(RadioButton10);

    auto* alarmLabel = label(GroupBox4, "Label5", QStringLiteral("修改当前药品预警值为："));
    // The alarm level starts at 5 small units.
    Edit2 = named(new QLineEdit(QStringLiteral("5"), GroupBox4), "Edit2");
    Edit2->setFixedWidth(56);
    auto* alarmUnit = label(GroupBox4, "Label6", QStringLiteral("小零单位"));
    BitBtn7 = button(GroupBox4, "BitBtn7", QStringLiteral("保存(&S)"));
    BitBtn20 = button(GroupBox4, "BitBtn20", QStringLiteral("药品删除"));

    auto* category = group(GroupBox4, "GroupBox16", QStringLiteral("类别选择"));
    RadioButton11 = radio(category, "RadioButton11", QStringLiteral("预警药品"), true);
    RadioButton12 = radio(category, "RadioButton12", QStringLiteral("断货药品"));
    RadioButton45 = radio(category, "RadioButton45", QStringLiteral("过期日期小于"));
    DateTimePicker20 = datePicker(category, "DateTimePicker20");
    RadioButton13 = radio(category, "RadioButton13", QStringLiteral("数量过滤"));
    auto* storeLabel = label(category, "Label3", QStringLiteral("库存量"));
    ComboBox3 = named(new QComboBox(category), "ComboBox3");
    ComboBox3->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"), QStringLiteral("小于或等于"),
                         QStringLiteral("大于或等于")});
    // Together with Edit1's starting 5, the quantity test starts as stock less than 5 small units.
    ComboBox3->setCurrentText(QStringLiteral("小于"));
    Edit1 = named(new QLineEdit(QStringLiteral("5"), category), "Edit1");
    Edit1->setFixedWidth(40);
    auto* storeUnit = label(category, "Label4", QStringLiteral("小零单位"));
    BitBtn6 = button(category, "BitBtn6", QStringLiteral("查询&Q)"));
    BitBtn6->setMinimumSize(100, 28);
    // The quantity controls stay disabled until the quantity category is chosen.
    setQuantityTestEnabled(false);
    auto* categoryLayout = new QVBoxLayout(category);
    categoryLayout->addWidget(RadioButton11);
    categoryLayout->addWidget(RadioButton12);
    categoryLayout->addLayout(row({RadioButton45, DateTimePicker20, nullptr}));
    categoryLayout->addWidget(RadioButton13);
    categoryLayout->addLayout(row({storeLabel, ComboBox3, Edit1, storeUnit, nullptr}));
    categoryLayout->addLayout(row({BitBtn6, nullptr}));
    categoryLayout->addStretch(1);

    // Under the alarm list: the pharmacy and the alarm value at the left,
    // the kind of list at the right.
    auto* alarm = new QVBoxLayout;
    alarm->addWidget(pharmacy);
    alarm->addWidget(alarmLabel);
    alarm->addLayout(row({Edit2, alarmUnit, nullptr}));
    for (QPushButton* b : {BitBtn7, BitBtn20}) {
        b->setMinimumSize(120, 30);
        alarm->addWidget(b);
    }
    alarm->addStretch(1);
    auto* alarmControls = new QHBoxLayout;
    alarmControls->addLayout(alarm);
    alarmControls->addWidget(category, 1);
    auto* alarmLayout = new QVBoxLayout(GroupBox4);
    alarmLayout->addWidget(DBGridEh3, 1);
    alarmLayout->addLayout(alarmControls);

    GroupBox5 = group(this, "GroupBox5", QStringLiteral("调拨计划"));
    DBGridEh4 = named(new DataGrid(GroupBox5), "DBGridEh4");
    DBGridEh4->setDataset(ADOQuery6);
    // The plan starts in the waiting view, which matches RadioButton14 being checked.
    DBGridEh4->setColumns(planColumns(false));
    RadioButton14 = radio(GroupBox5, "RadioButton14", QStringLiteral("查看未处理计划"), true);
    RadioButton15 = radio(GroupBox5, "RadioButton15", QStringLiteral("查看已处理计划"));
    auto* from = label(GroupBox5, "Label7", QStringLiteral("自"));
    DateTimePicker3 = datePicker(GroupBox5, "DateTimePicker3");
    auto* to = label(GroupBox5, "Label8", QStringLiteral("至"));
    DateTimePicker4 = datePicker(GroupBox5, "DateTimePicker4");
    // The waiting view uses no period, so its date pickers start disabled.
    DateTimePicker3->setEnabled(false);
    DateTimePicker4->setEnabled(false);
    // The plan period is read as whole days, from the start of the first day to the end of the
    // last.
    periods_ = new PeriodPair(DateTimePicker3, DateTimePicker4, PeriodPair::Days::Whole, this);
    auto* planView = new QGridLayout;
    planView->addWidget(RadioButton14, 0, 0);
    planView->addWidget(from, 0, 1);
    planView->addWidget(DateTimePicker3, 0, 2);
    planView->addWidget(RadioButton15, 1, 0);
    planView->addWidget(to, 1, 1);
    planView->addWidget(DateTimePicker4, 1, 2);
    // The stretch in the fourth column keeps the radios and the dates packed at the left.
    planView->setColumnStretch(3, 1);
    auto* planLayout = new QVBoxLayout(GroupBox5);
    planLayout->addWidget(DBGridEh4, 1);
    planLayout->addLayout(planView);

    BitBtn8 = button(this, "BitBtn8", QStringLiteral("打印预警"));
    BitBtn9 = button(this, "BitBtn9", QStringLiteral(" 打印计划"));
    BitBtn10 = button(this, "BitBtn10", QStringLiteral("删除(&D)"));
    BitBtn11 = button(this, "BitBtn11", QStringLiteral("退出(&C)"));

    // The alarms at the left, the plan at the right, halves of the tab.
    auto* lists = new QHBoxLayout;
    lists->addWidget(GroupBox4, 1);
    lists->addWidget(GroupBox5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(lists, 1);
    layout->addLayout(footButtons({BitBtn8, BitBtn9, BitBtn10, BitBtn11}));
}

void TransferPlanTab::applyDateDefaults(const QDateTime& now)
{
    // The processed view starts with the thirty days that end today, and the expiry limit starts
    // at the same moment.
    periods_->showDates(now.date().addDays(-30), now.date());
    DateTimePicker20->setDateTime(now);
}

void TransferPlanTab::openStartLists()
{
    // The expiry test starts from the day the workstation is shown.
    DateTimePicker20->setDateTime(Clock::now());
    // Both lists open with their start statements; the chosen filters take effect at the first
    // refresh.
    ADOQuery6->open();
    ADOQuery4->open();
}

void TransferPlanTab::refresh()
{
    // A refresh from outside reloads both lists, just as showing the tab does.
    handled(&TransferPlanTab::TabSheet3Show);
}

PharmacyKind TransferPlanTab::pharmacy() const
{
    // Only two pharmacies are offered here: RadioButton9 means Western, and anything else means
    // herbal.
    return RadioButton9->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal;
}

void TransferPlanTab::setQuantityTestEnabled(bool enabled)
{
    ComboBox3->setEnabled(enabled);
    Edit1->setEnabled(enabled);
    BitBtn6->setEnabled(enabled);
}

void TransferPlanTab::RefreshAlarmList()
{
    TransferPlan::AlarmFilter filter;
    filter.pharmacy = pharmacy();
    // The else branch is reached only when RadioButton13, the quantity filter, is the checked
    // category.
    if (RadioButton11->isChecked()) {
        filter.category = TransferPlan::Category::AtAlarm;
    } else if (RadioButton12->isChecked()) {
        filter.category = TransferPlan::Category::OutOfStock;
    } else if (RadioButton45->isChecked()) {
        filter.category = TransferPlan::Category::ExpiringBy;
        filter.expiry = DateTimePicker20->date();
    } else {
        filter.category = TransferPlan::Category::Quantity;
        filter.comparison = ComboBox3->currentText();
        // Only the integer that TypedNumber::leadingInteger reads from Edit1 is compared, so
        // trailing text in the field does not reach the statement.
        filter.quantity = TypedNumber::leadingInteger(Edit1->text());
    }
    // The print heading is set on every reload so that a preview names the pharmacy of the list on
    // screen.
    PrintDBGridEh1->heading = {.title = QStringLiteral("药品库存预警"), .pharmacy = Pharmacy::name(filter.pharmacy)};
    ADOQuery4->setSql(TransferPlan::alarms(filter, session_));
    ADOQuery4->open();
}

void TransferPlanTab::RefreshPlanList()
{
    const bool processed = RadioButton15->isChecked();
    DBGridEh4->setColumns(planColumns(processed));
    // Only waiting requests can be deleted, so the delete button follows the view.
    BitBtn10->setEnabled(!processed);
    // Only the processed view is limited to the period; waiting requests get no period.
    const std::optional<Period> period = processed ? std::optional(periods_->showPeriod()) : std::nullopt;
    PrintDBGridEh2->heading = {.title = QStringLiteral("药品调拨计划"),
                               .period = period ? Printing::periodText(*period) : QString(),
                               .pharmacy = Pharmacy::name(pharmacy())};
    ADOQuery6->setSql(TransferPlan::plans(pharmacy(), period));
    ADOQuery6->open();
}

void TransferPlanTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows caused by the application, such as a tab switch, reload the lists; a show that
    // the window system reports as spontaneous does not.
    if (!event->spontaneous())
        handled(&TransferPlanTab::TabSheet3Show);
}

void TransferPlanTab::TabSheet3Show()
{
    // The quantity controls are enabled again if the quantity category is still chosen, then both
    // lists are reloaded.
    if (RadioButton13->isChecked())
        setQuantityTestEnabled(true);
    RefreshAlarmList();
    RefreshPlanList();
}

void TransferPlanTab::RadioButton9Click()
{
    setQuantityTestEnabled(false);
    // The pharmacy drives both lists, so both are reloaded.
    RefreshAlarmList();
    RefreshPlanList();
}

void TransferPlanTab::RadioButton11Click()
{
    // Any category other than quantity disables the quantity controls before the alarms are
    // reread.
    setQuantityTestEnabled(false);
    RefreshAlarmList();
}

void TransferPlanTab::RadioButton13Click()
{
    setQuantityTestEnabled(true);
    RefreshAlarmList();
}

void TransferPlanTab::BitBtn6Click()
{
    // The query button acts only when the quantity category is chosen.
    if (RadioButton13->isChecked())
        RefreshAlarmList();
}

void TransferPlanTab::Edit1Exit()
{
    // The field is rewritten to the same integer that RefreshAlarmList will compare, so what is
    // shown is what is filtered.
    Edit1->setText(QString::number(TypedNumber::leadingInteger(Edit1->text())));
}

// A level of 0 or below becomes 1; a text that is no number stays as typed,
// for 保存 to refuse.
void TransferPlanTab::Edit2Exit()
{
    bool number = false;
    // For example, "0" and "-3" parse as numbers that are 0 or below and become "1", while "abc"
    // fails to parse and stays.
    if (Edit2->text().trimmed().toInt(&number) <= 0 && number)
        Edit2->setText(QStringLiteral("1"));
}

void TransferPlanTab::RadioButton14Click()
{
    DateTimePicker3->setEnabled(false);
    DateTimePicker4->setEnabled(false);
    RefreshPlanList();
}

void TransferPlanTab::RadioButton15Click()
{
    DateTimePicker3->setEnabled(true);
    DateTimePicker4->setEnabled(true);
    RefreshPlanList();
}

// Adds the chosen drug to the waiting requests of its pharmacy: 10 big units
// of a Western drug, 1000 of a herb, unless the drug already waits.
void TransferPlanTab::DBGridEh3DblClick()
{
    // The request is built from the current stock row, so a double-click on an empty list does
    // nothing.
    if (!ADOQuery4->isOpen() || ADOQuery4->isEmpty())
        return;
    // The drug's name, its big unit and the pharmacy are read before the plan view is switched and
    // reread.
    const QString medication = ADOQuery4->text(QStringLiteral("medication"));
    const QVariant bigunit = ADOQuery4->value(QStringLiteral("bigunit"));
    const PharmacyKind drugPharmacy = pharmacy();
    // Switching to the waiting view ensures that the duplicate check looks through waiting
    // requests.
    if (!RadioButton14->isChecked()) {
        RadioButton14->setChecked(true);
        RadioButton14Click();
    }
    // The list is reread so that requests added or processed since the last read are counted.
    ADOQuery6->requery();
    if (TransferPlan::waits(*ADOQuery6, medication)) {
        Messages::info(QStringLiteral("所选药品已经有了调拨计划，不必重复添加计划！"));
        return;
    }

    // This local dataset holds every stock row of this drug in the pharmacy; its batches are
    // listed when there is more than one.
    Dataset stock(session_.db());
    stock.setSql(StockStatements::drugRows(drugPharmacy, medication, session_));
    stock.open();
    // With two or more rows, the pharmacist must answer Yes, and the dialog defaults to No. With
    // one row or none, the request is added without asking.
    if (stock.recordCount() > 1
        && Messages::show(Messages::Kind::Question, QStringLiteral("提示"),
                          QStringLiteral("程序检测到当前药品在药房中有不止一条记录，情况如下:\n\r")
                              + TransferPlan::batchList(stock) + QStringLiteral("\n\r是否继续添加该药品的领药计划？"),
                          Messages::Yes | Messages::No | Messages::DefaultNo)
            != Messages::Yes)
        return;

    ADOQuery6->append();
    ADOQuery6->setValue(QStringLiteral("medication"), medication);
    // The request time is part of requestKey, so it is what later finds this request again.
    ADOQuery6->setValue(QStringLiteral("time1"), Clock::now());
    ADOQuery6->setValue(QStringLiteral("bigunit"), bigunit);
    ADOQuery6->setValue(QStringLiteral("status"), Status::requestWaiting());
    ADOQuery6->setValue(QStringLiteral("yaofang"), Pharmacy::name(drugPharmacy));
    ADOQuery6->setValue(QStringLiteral("amount"), TransferPlan::requestAmount(drugPharmacy));
    ADOQuery6->post();
    // The list is reread so the new row shows with its calculated number.
    ADOQuery6->requery();
    emit actionDone(medication + QStringLiteral("已加入调拨计划"));
}

void TransferPlanTab::BitBtn7Click()
{
    // Without a current stock row there is nothing whose alarm level could be saved.
    if (!ADOQuery4->isOpen() || ADOQuery4->isEmpty()) {
        Messages::info(QStringLiteral("当前无选中药品！"));
        return;
    }
    const QString medication = ADOQuery4->text(QStringLiteral("medication"));
    const QString alarm = Edit2->text().trimmed();
    // A mistyped level is refused, not saved as some other number.
    const std::optional<int> level = TransferPlan::alarmLevel(alarm);
    if (!level) {
        Messages::info(QStringLiteral("预警值必须是大于0的整数！"));
        Edit2->setFocus();
        return;
    }
    // The question repeats the typed text, while the level actually saved is the number that
    // TransferPlan::alarmLevel returned.
    if (!Messages::ask(QStringLiteral("确定要修改药品:") + medication + QStringLiteral(" 的预警值为") + alarm
                       + QStringLiteral("吗？")))
        return;
    // The level is written to the current alarm row; rereading the list afterwards recalculates
    // the derived alarm fields.
    ADOQuery4->edit();
    ADOQuery4->setValue(QStringLiteral("alarm"), *level);
    ADOQuery4->post();
    Messages::info(QStringLiteral("保存成功！"));
    RefreshAlarmList();
}

void TransferPlanTab::BitBtn20Click()
{
    if (!ADOQuery4->isOpen() || ADOQuery4->isEmpty())
        return;
    // A row is refused while its store is above 0; only a row at 0 or below can be removed.
    if (ADOQuery4->number(QStringLiteral("store")) > 0) {
        Messages::show(Messages::Kind::Plain, QStringLiteral("提示"), QStringLiteral("不能删除还有库存量的药品！"));
        return;
    }
    if (!Messages::ask(QStringLiteral("删除当前选定药品？")))
        return;
    ADOQuery4->remove();
}

// Deletes the chosen waiting request, unless the warehouse processed it
// since the list was read.
void TransferPlanTab::BitBtn10Click()
{
    // Deleting applies only to waiting requests, and only when one is shown.
    if (!RadioButton14->isChecked() || !ADOQuery6->isOpen() || ADOQuery6->isEmpty())
        return;
    // The key is taken before the question, because rereading the list afterwards may move or drop
    // the row.
    const auto key = requestKey(*ADOQuery6);
    if (!Messages::ask(QStringLiteral("删除当前药品“") + ADOQuery6->text(QStringLiteral("medication"))
                       + QStringLiteral("”的领药计划吗？")))
        return;
    ADOQuery6->requery();
    // The row is removed only if it is found again and still waits. A request that was processed
    // or removed in the meantime leads to the message instead.
    if (ADOQuery6->locate(key) && ADOQuery6->text(QStringLiteral("status")) == Status::requestWaiting()) {
        ADOQuery6->remove();
        return;
    }
    Messages::info(QStringLiteral("当前药品领药计划已经被库房管理人员处理，不能删除！"));
    // The list is reread so that the request's current state is shown.
    ADOQuery6->requery();
}

// Skipped while the pharmacist acts on a row or types a quantity into the
// plan; the request chosen stays chosen.
void TransferPlanTab::Timer2Timer()
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus inside the grid view but not on the view itself means a cell editor is open, so a
    // requery now would throw away the typing.
    const bool typing = focus && focus != DBGridEh4->view() && DBGridEh4->view()->isAncestorOf(focus);
    // The refresh is skipped while the list is closed or the session is busy; the next tick tries
    // again.
    if (!ADOQuery6->isOpen() || session_.busy() || typing)
        return;
    handled([this] {
        // An empty list yields no key, so after the requery the first row simply stays current.
        const auto key = ADOQuery6->isEmpty() ? QList<QPair<QString, QVariant>>() : requestKey(*ADOQuery6);
        ADOQuery6->requery();
        if (!key.isEmpty())
            ADOQuery6->locate(key);
    });
}
