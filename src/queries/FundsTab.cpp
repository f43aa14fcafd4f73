/*
 * Builds the 资金统计 page. Radio groups choose unsettled outpatient, settled outpatient or inpatient
 * data, the prescription kind, and grouping by doctor or by department; two pickers give the
 * period and a list gives the operator. A query click closes the ADOQuery12 dataset and refills it
 * from the lines FundStatistics builds. showColumns then sizes the grid from the fields the
 * statement returned, and the GridPrinter heading is filled. The reconciliation button and
 * openStartLists both hand over to one Thuizong window built in the constructor.
 */
#include "FundsTab.h"

#include "FilterList.h"
#include "Thuizong.h"
#include "core/FundStatistics.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"
#include "ui/PickList.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Reparents each button into a new titled box and stacks the buttons in a QVBoxLayout, the only
// layout the box gets. buildControls relies on this when it casts the time box's layout to add the
// period row.
QGroupBox* radioGroup(const char* name, const QString& title, const QList<QRadioButton*>& buttons, QWidget* parent)
{
    auto* box = named(new QGroupBox(title, parent), name);
    auto* layout = new QVBoxLayout(box);
    for (QRadioButton* b : buttons) {
        b->setParent(box);
        layout->addWidget(b);
    }
    return box;
}

} // namespace

FundsTab::FundsTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet8"), parent)
{
    // The dataset must exist before buildControls, which binds the grid to it. reconciliation_ is
    // made afterwards, and only the 科室对帐 button and openStartLists use it.
    ADOQuery12 = new Dataset(session_.db(), this);
    ADOQuery12->setObjectName(QStringLiteral("ADOQuery12"));
    buildControls();
    reconciliation_ = new Thuizong(session_, this);
}

void FundsTab::buildControls()
{
    RadioButton34 = named(new QRadioButton(QStringLiteral("门诊未结数据")), "RadioButton34");
    RadioButton35 = named(new QRadioButton(QStringLiteral("门诊已结数据")), "RadioButton35");
    RadioButton34->setChecked(true);
    auto* timeBox = radioGroup("GroupBox30", QStringLiteral("时间设置"), {RadioButton34, RadioButton35}, this);
    DateTimePicker13 = named(new QDateTimeEdit(timeBox), "DateTimePicker13");
    DateTimePicker12 = named(new QDateTimeEdit(timeBox), "DateTimePicker12");
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("时间 自："), timeBox));
    for (QDateTimeEdit* picker : {DateTimePicker13, DateTimePicker12}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    periodRow->addWidget(DateTimePicker13);
    periodRow->addWidget(new QLabel(QStringLiteral("至"), timeBox));
    periodRow->addWidget(DateTimePicker12);
    // radioGroup gave this box a QVBoxLayout, so the cast holds and the date row lands under the
    // two radio buttons.
    static_cast<QVBoxLayout*>(timeBox->layout())->addLayout(periodRow);
    // The pair works in statistical days; runStatistics gives it the current cut-off before it
    // reads the period.
    periods_ = new PeriodPair(DateTimePicker13, DateTimePicker12, PeriodPair::Days::Statistical, this);

    RadioButton36 = named(new QRadioButton(QStringLiteral("西药处方")), "RadioButton36");
    RadioButton37 = named(new QRadioButton(QStringLiteral("草药处方")), "RadioButton37");
    RadioButton38 = named(new QRadioButton(QStringLiteral("全部处方")), "RadioButton38");
    RadioButton36->setChecked(true);
    auto* kindBox = radioGroup("GroupBox31", QStringLiteral("处方类别选择1："),
                               {RadioButton36, RadioButton37, RadioButton38}, this);
    RadioButton39 = named(new QRadioButton(QStringLiteral("门诊")), "RadioButton39");
    RadioButton40 = named(new QRadioButton(QStringLiteral("住院")), "RadioButton40");
    RadioButton39->setChecked(true);
    auto* placeBox = radioGroup("GroupBox32", QStringLiteral("处方类别选择2："), {RadioButton39, RadioButton40}, this);
    RadioButton41 = named(new QRadioButton(QStringLiteral("按开单医师")), "RadioButton41");
    RadioButton42 = named(new QRadioButton(QStringLiteral("按开单科室")), "RadioButton42");
    RadioButton41->setChecked(true);
    auto* groupBox = radioGroup("GroupBox33", QStringLiteral("统计方式"), {RadioButton41, RadioButton42}, this);

    ComboBox15 = filterList("ComboBox15", this);
    auto* operatorLabel = new QLabel(QStringLiteral("操作员："), this);
    operatorLabel->setBuddy(ComboBox15);
    BitBtn33 = named(new QPushButton(QStringLiteral("查询(&Q)"), this), "BitBtn33");
    BitBtn31 = named(new QPushButton(QStringLiteral("打印(&P)"), this), "BitBtn31");
    Button1 = named(new QPushButton(QStringLiteral("科室对帐(&K)"), this), "Button1");
    BitBtn32 = named(new QPushButton(QStringLiteral("关闭(&C)"), this), "BitBtn32");

    auto* listBox = named(new QGroupBox(QStringLiteral("统计列表"), this), "GroupBox34");
    DBGridEh12 = named(new DataGrid(listBox), "DBGridEh12");
    DBGridEh12->setSeveralRowsChosen(true);
    DBGridEh12->setDataset(ADOQuery12);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(DBGridEh12);
    PrintDBGridEh6 = new GridPrinter(this);
    PrintDBGridEh6->setObjectName(QStringLiteral("PrintDBGridEh6"));
    PrintDBGridEh6->setGrid(DBGridEh12);

    auto* choices = new QHBoxLayout;
    choices->addWidget(timeBox);
    choices->addWidget(kindBox);
    choices->addWidget(placeBox);
    choices->addWidget(groupBox);
    auto* actions = new QHBoxLayout;
    actions->addWidget(operatorLabel);
    actions->addWidget(ComboBox15);
    actions->addStretch();
    for (QPushButton* b : {BitBtn33, BitBtn31, Button1, BitBtn32})
        actions->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(actions);
    layout->addWidget(listBox, 1);

    // Inpatient statistics have no unsettled part: the two outpatient choices
    // are greyed out and keep their check marks for the next outpatient query.
    connect(RadioButton40, &QRadioButton::clicked, this, [this] {
        RadioButton34->setEnabled(false);
        RadioButton35->setEnabled(false);
    });
    connect(RadioButton39, &QRadioButton::clicked, this, [this] {
        RadioButton34->setEnabled(true);
        RadioButton35->setEnabled(true);
    });
    connect(BitBtn33, &QPushButton::clicked, this, &FundsTab::BitBtn33Click);
    connect(BitBtn31, &QPushButton::clicked, this, &FundsTab::BitBtn31Click);
    connect(Button1, &QPushButton::clicked, this, &FundsTab::Button1Click);
    closesWindow(BitBtn32);
}

void FundsTab::applyDateDefaults(const QDateTime& now)
{
    // The statistical day that begins at today's cut-off, which holds the
    // counter's unsettled takings of the day: a start on the same date as the
    // end would make the period empty.
    DateTimePicker13->setDateTime(now);
    DateTimePicker12->setDateTime(now.addDays(1));
}

void FundsTab::fillFilterLists(const FilterLists& lists)
{
    fillPickList(ComboBox15, lists.operators, 0);
}

void FundsTab::openStartLists()
{
    reconciliation_->openStartLists();
}

void FundsTab::Button1Click()
{
    reconciliation_->exec();
}

void FundsTab::BitBtn33Click()
{
    // A database failure is reported, and the grid stays as runStatistics left it, which may be
    // closed with an empty statement.
    try {
        runStatistics();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void FundsTab::runStatistics()
{
    Connection& db = session_.db();
    // Closing the dataset and clearing its statement first makes each query start from no lines,
    // since addLine below only appends.
    ADOQuery12->close();
    ADOQuery12->setSql(QString());

    FundStatistics::Query query;
    // RadioButton40 is tested first because RadioButton35 can stay checked while greyed out for
    // inpatient data. Otherwise 门诊已结数据 gives Settled, and any other case gives Unsettled.
    query.data = RadioButton40->isChecked()   ? FundStatistics::Data::Inpatient
                 : RadioButton35->isChecked() ? FundStatistics::Data::Settled
                                              : FundStatistics::Data::Unsettled;
    query.byDoctor = RadioButton41->isChecked();
    // Settlement methods are read from the database only for outpatient data; inpatient statistics
    // get an empty list.
    const QStringList methods =
        query.data == FundStatistics::Data::Inpatient ? QStringList() : FundStatistics::methods(db, query.data);
    const QString op = ComboBox15->currentText();
    // The operator narrows the query only when filterInForce accepts the text; the page header
    // below prints the text either way.
    if (filterInForce(op))
        query.operatorName = op;
    // With 全部处方 checked, neither branch runs and query.kind keeps its default.
    if (RadioButton36->isChecked())
        query.kind = PharmacyKind::Western;
    else if (RadioButton37->isChecked())
        query.kind = PharmacyKind::Herbal;

    // The statistical days from the start date to the end date.
    periods_->setStatisticalDay(QuerySet::read(db).statisticalDay());
    // The period returned here feeds both the statement lines and the printed heading.
    query.period = periods_->showPeriod();
    for (const QString& line : FundStatistics::lines(query, methods))
        ADOQuery12->addLine(line);
    // Opening runs the assembled statement. showColumns must come after it, because the columns
    // are built from the fields the statement returns.
    ADOQuery12->open();
    showColumns();

    // The heading is set only after the dataset has opened, so a failed query leaves the previous
    // heading in place.
    PrintDBGridEh6->title = {QStringLiteral("资金统计")};
    PrintDBGridEh6->heading.title = QStringLiteral("资金统计");
    PrintDBGridEh6->heading.period = Printing::periodText(query.period);
    PrintDBGridEh6->heading.pharmacy = Printing::pharmacyText(query.kind);
    // The left header takes the clock at query time, not at print time, and the operator text as
    // typed, even when that text did not filter.
    PrintDBGridEh6->pageHeader.leftText = {
        QStringLiteral("操作日期：") + Clock::now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"))
            + QStringLiteral("  数据单位：（元）\t\t\t操作员：") + op,
        QStringLiteral(" 签 名：")};
}

// One column per result column, sharing the grid's width; the first column's
// footer reads "合计", every other column shows its sum.
void FundsTab::showColumns()
{
    const QStringList fields = ADOQuery12->fieldNames();
    // Each column gets an equal share of the viewport less 10 pixels. A 700-pixel viewport over 7
    // fields gives 700/7-10 = 90; over 20 fields it gives 25, which the 40-pixel floor below
    // raises. The 64 is used only when no field came back, which avoids dividing by zero.
    const int width = fields.isEmpty() ? 64 : DBGridEh12->view()->viewport()->width() / fields.size() - 10;
    QVector<GridColumn> columns;
    for (int c = 0; c < fields.size(); ++c) {
        GridColumn column{.field = fields[c], .caption = fields[c], .width = std::max(width, 40)};
        if (c == 0) {
            column.footer = GridColumn::FixedText;
            column.footerText = QStringLiteral("合计");
        } else {
            column.displayFormat = QStringLiteral("0.00");
            column.footer = GridColumn::Sum;
            column.alignment = Qt::AlignRight;
        }
        columns << column;
    }
    // The columns are set once so the grid can compute the footer sums that the measuring loop
    // then reads.
    DBGridEh12->setColumns(columns);
    // A sum wider than its share of the grid widens its column: no figure is cut.
    QFont bold = DBGridEh12->font();
    bold.setBold(true);
    bool widened = false;
    for (int c = 1; c < columns.size(); ++c) {
        // Each footer is measured in the bold grid font plus 12 pixels of padding. Column 0 is
        // skipped because its footer is the fixed 合计.
        const int needed = QFontMetrics(bold).horizontalAdvance(DBGridEh12->footerText(c)) + 12;
        if (needed > columns[c].width) {
            columns[c].width = needed;
            widened = true;
        }
    }
    if (widened)
        DBGridEh12->setColumns(columns);
}

void FundsTab::BitBtn31Click()
{
    PrintDBGridEh6->preview(session_);
}
