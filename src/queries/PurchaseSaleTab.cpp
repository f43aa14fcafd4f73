/*
 * Shows, for one pharmacy, each stocked drug with its stock on hand, that stock's value, and its
 * received, dispensed and lost counts over all time or a chosen period. A query first loads the
 * period's movements into movements_ and then opens ADOQueryjinxiao on the stock rows. Opening
 * computes each row's calculated fields, which look the drug up in movements_, so the load must
 * come before the open. The grid shows the dataset, the chart below it plots the current row's
 * three counts, and the printer prints the grid under a heading set by the last query.
 */
#include "PurchaseSaleTab.h"

#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "domain/Stock.h"
#include "domain/PharmacyKind.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Gives the box its title and parent and passes it through named with the object name given.
QGroupBox* groupBox(const char* name, const QString& title, QWidget* parent)
{
    return named(new QGroupBox(title, parent), name);
}

} // namespace

// The dataset and the printer are made before buildControls, because it hands the dataset to the
// grid and the chart and attaches the printer to the grid.
PurchaseSaleTab::PurchaseSaleTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet6"), parent)
{
    ADOQueryjinxiao = named(new Dataset(session_.db(), this), "ADOQueryjinxiao");
    // These five fields come from no query column; each row gets them from
    // ADOQueryjinxiaoCalcFields, and the grid and the chart read them by these names.
    ADOQueryjinxiao->setCalculatedFields(
        {QStringLiteral("remain"), QStringLiteral("kucunjine"), QStringLiteral("inamount"), QStringLiteral("outamount"),
         QStringLiteral("xunamount")},
        [this](Dataset::Row& row) { ADOQueryjinxiaoCalcFields(row); });
    PrintDBGridEh5 = named(new GridPrinter(this), "PrintDBGridEh5");
    buildControls();
}

void PurchaseSaleTab::buildControls()
{
    auto* pharmacyBox = groupBox("GroupBox25", QStringLiteral("药房选择"), this);
    auto* pharmacyLayout = new QVBoxLayout(pharmacyBox);
    RadioButton30 = named(new QRadioButton(QStringLiteral("西药房"), pharmacyBox), "RadioButton30");
    RadioButton31 = named(new QRadioButton(QStringLiteral("中药房"), pharmacyBox), "RadioButton31");
    RadioButton30->setChecked(true);
    pharmacyLayout->addWidget(RadioButton30);
    pharmacyLayout->addWidget(RadioButton31);

    auto* periodBox = groupBox("GroupBox26", QStringLiteral("进销期间"), this);
    auto* periodLayout = new QHBoxLayout(periodBox);
    RadioButton32 = named(new QRadioButton(QStringLiteral("全部"), periodBox), "RadioButton32");
    RadioButton33 = named(new QRadioButton(QStringLiteral("指定"), periodBox), "RadioButton33");
    RadioButton32->setChecked(true);
    DateTimePicker10 = named(new QDateTimeEdit(periodBox), "DateTimePicker10");
    DateTimePicker11 = named(new QDateTimeEdit(periodBox), "DateTimePicker11");
    for (QDateTimeEdit* picker : {DateTimePicker10, DateTimePicker11}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        // The pickers start disabled because "全部" starts checked; only the "指定" button enables
        // them.
        picker->setEnabled(false);
    }
    // The pair works in statistical days, and period() sets their cut-off from queryset before
    // each query reads the dates.
    periods_ = new PeriodPair(DateTimePicker10, DateTimePicker11, PeriodPair::Days::Statistical, this);
    // Putting the two period buttons in one group makes checking one uncheck the other.
    auto* periodGroup = new QButtonGroup(periodBox);
    periodGroup->addButton(RadioButton32);
    periodGroup->addButton(RadioButton33);
    periodLayout->addWidget(RadioButton32);
    periodLayout->addWidget(RadioButton33);
    periodLayout->addWidget(DateTimePicker10);
    periodLayout->addWidget(named(new QLabel(QStringLiteral("至"), periodBox), "Label30"));
    periodLayout->addWidget(DateTimePicker11);
    CheckBox1 = named(new QCheckBox(QStringLiteral("含当前未结数据"), periodBox), "CheckBox1");
    CheckBox1->setChecked(true);
    periodLayout->addWidget(CheckBox1);

    auto* codeBox = groupBox("GroupBox27", QStringLiteral("药品代码"), this);
    auto* codeLayout = new QHBoxLayout(codeBox);
    Edit7 = named(new QLineEdit(codeBox), "Edit7");
    codeLayout->addWidget(Edit7);

    BitBtn30 = named(new QPushButton(QStringLiteral("查询(&Q)"), this), "BitBtn30");
    BitBtn29 = named(new QPushButton(QStringLiteral("打印(&P)"), this), "BitBtn29");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn30);
    buttons->addWidget(BitBtn29);

    auto* panel = new QHBoxLayout;
    panel->addWidget(pharmacyBox);
    panel->addWidget(periodBox, 1);
    panel->addWidget(codeBox);
    panel->addLayout(buttons);

    auto* resultBox = groupBox("GroupBox28", QStringLiteral("查询结果"), this);
    auto* resultLayout = new QVBoxLayout(resultBox);
    DBGridEh11 = named(new DataGrid(resultBox), "DBGridEh11");
    DBGridEh11->setSeveralRowsChosen(true);
    DBGridEh11->setDataset(ADOQueryjinxiao);
    const Qt::Alignment centred = Qt::AlignCenter;
    DBGridEh11->setColumns({
        {.field = QStringLiteral("code"), .caption = QStringLiteral("代码"), .width = 70, .alignment = centred},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 140, .alignment = centred},
        {.field = QStringLiteral("bigprice"), .caption = QStringLiteral("大零价"), .width = 60, .alignment = centred,
         .displayFormat = QStringLiteral("0.000")},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 56, .alignment = centred},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 56, .alignment = centred},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 56, .alignment = centred},
        {.field = QStringLiteral("remain"), .caption = QStringLiteral("当前库存(小零)"), .width = 84},
        {.field = QStringLiteral("kucunjine"), .caption = QStringLiteral("库存金额"), .width = 76,
         .displayFormat = QStringLiteral("0.00"), .footer = GridColumn::Sum},
        {.field = QStringLiteral("inamount"), .caption = QStringLiteral("进货数量"), .width = 60},
        {.field = QStringLiteral("outamount"), .caption = QStringLiteral("销售数量"), .width = 60},
        {.field = QStringLiteral("xunamount"), .caption = QStringLiteral("报损数量"), .width = 60},
    });
    DBGridEh11->setStretchColumns(true);
    // The chosen drug's movements of the period, under the rows: beside
    // them the drugs' names would have to give way.
    auto* split = new QSplitter(Qt::Vertical, resultBox);
    split->addWidget(DBGridEh11);
    ChartJinxiao = named(new DataChart(QStringLiteral("进销数量"), split), "ChartJinxiao");
    // The chart follows the grid's current row and plots its three movement counts, labelled with
    // the drug's name.
    ChartJinxiao->showCurrentRow(ADOQueryjinxiao,
                                 {QStringLiteral("inamount"), QStringLiteral("outamount"), QStringLiteral("xunamount")},
                                 {QStringLiteral("进货"), QStringLiteral("销售"), QStringLiteral("报损")},
                                 QStringLiteral("medication"));
    ChartJinxiao->setMinimumHeight(160);
    split->addWidget(ChartJinxiao);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    resultLayout->addWidget(split);
    PrintDBGridEh5->setGrid(DBGridEh11);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(resultBox, 1);

    // clicked is emitted only when the user activates a button, not by setChecked, so the pickers'
    // starting state is set explicitly when they are made.
    connect(RadioButton32, &QRadioButton::clicked, this, &PurchaseSaleTab::RadioButton32Click);
    connect(RadioButton33, &QRadioButton::clicked, this, &PurchaseSaleTab::RadioButton33lick);
    connect(BitBtn30, &QPushButton::clicked, this, &PurchaseSaleTab::BitBtn30Click);
    connect(BitBtn29, &QPushButton::clicked, this, &PurchaseSaleTab::BitBtn29Click);
}

void PurchaseSaleTab::applyDateDefaults(const QDateTime& now)
{
    DateTimePicker10->setDateTime(now);
    DateTimePicker11->setDateTime(now);
}

void PurchaseSaleTab::RadioButton32Click()
{
    DateTimePicker10->setEnabled(false);
    DateTimePicker11->setEnabled(false);
}

void PurchaseSaleTab::RadioButton33lick()
{
    DateTimePicker10->setEnabled(true);
    DateTimePicker11->setEnabled(true);
}

// Reads the statistical day from queryset on every call, so a changed cut-off applies to the next
// query, and hands it to periods_ before dates() is read.
StockMovements::Days PurchaseSaleTab::period()
{
    const StatisticalDay day = QuerySet::read(session_.db()).statisticalDay();
    periods_->setStatisticalDay(day);
    const auto [first, last] = periods_->dates();
    periods_->showPeriod();
    return {first, last, day};
}

void PurchaseSaleTab::BitBtn30Click()
{
    try {
        // The dataset is closed before movements_ is reloaded, because its calculated fields read
        // movements_.
        ADOQueryjinxiao->close();
        StockMovements::Query query;
        // Any choice other than Western is taken as Herbal; RadioButton31 is never read.
        query.kind = RadioButton30->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal;
        // When AdminRestriction is set, the current user's name goes into the conditions along
        // with the typed code. The same condition lines stay in the query passed to
        // movements_.load and are also appended to the stock SQL.
        query.stockConditions = StockMovements::stockConditions(
            Edit7->text(), session_.AdminRestriction ? std::optional(session_.CurrentUserName) : std::nullopt);
        // period() runs even under "全部", so the pickers always show the statistical days; its
        // dates enter the query and the heading only under "指定".
        const StockMovements::Days days = period();
        if (RadioButton33->isChecked())
            query.period = days;
        query.includeToday = CheckBox1->isChecked();
        PrintDBGridEh5->heading.pharmacy = Pharmacy::name(query.kind);
        PrintDBGridEh5->heading.period = query.period ? Printing::periodText(days.statistical.period(days.first, days.last))
                                                      : QStringLiteral("全部时间");
        // This must run before the open below, which computes every row's counts from what is
        // loaded here.
        movements_.load(session_.db(), query);

        // The SQL is built from the pharmacy's stock query, then one line per condition, then the
        // order clause.
        ADOQueryjinxiao->setSql(StockMovements::stockQuery(query.kind));
        for (const QString& line : std::as_const(query.stockConditions))
            ADOQueryjinxiao->addLine(line);
        ADOQueryjinxiao->addLine(StockMovements::stockOrder());
        ADOQueryjinxiao->open();
    } catch (const DbError& e) {
        // The dataset, closed at the start, is reopened only when every step before the open has
        // succeeded.
        Messages::databaseError(e);
    }
}

// Fills one row's five calculated fields. Stock on hand comes from smallamount and saleamount
// through Stock::onHand, its value from bigprice and standard, and the movement counts from
// movements_.
void PurchaseSaleTab::ADOQueryjinxiaoCalcFields(Dataset::Row& row) const
{
    const double onHand = Stock::onHand(row.value(QStringLiteral("smallamount")).toDouble(),
                                        row.value(QStringLiteral("saleamount")).toDouble());
    const int standard = row.value(QStringLiteral("standard")).toInt();
    // The cast drops any fraction toward zero: an on-hand of 12.7 shows as 12, though the value
    // below is still computed from 12.7.
    row.setValue(QStringLiteral("remain"), static_cast<qlonglong>(onHand));
    // A row without a standard cannot be valued and shows no value.
    const std::optional<double> value
        = StockMovements::stockValue(onHand, row.value(QStringLiteral("bigprice")).toDouble(), standard);
    row.setValue(QStringLiteral("kucunjine"), value ? QVariant(*value) : QVariant());
    // The counts are found by name, both units and standard, not by the code column.
    const StockMovements::Figures f
        = movements_.figures(row.value(QStringLiteral("medication")).toString(),
                             row.value(QStringLiteral("bigunit")).toString(),
                             row.value(QStringLiteral("smallunit")).toString(), standard);
    row.setValue(QStringLiteral("inamount"), f.received);
    row.setValue(QStringLiteral("outamount"), f.dispensed);
    row.setValue(QStringLiteral("xunamount"), f.lost);
}

// Only the title is set here; the heading's pharmacy and period keep whatever the last query put
// there.
void PurchaseSaleTab::BitBtn29Click()
{
    PrintDBGridEh5->heading.title = QStringLiteral("进销查询");
    PrintDBGridEh5->preview(session_);
}
