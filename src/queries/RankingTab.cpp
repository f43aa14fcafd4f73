/*
 * Ranks the Western medicines prescribed in a whole-day range and, for a drug clicked in that
 * ranking, the doctors who prescribed it. Each ranking runs in the same steps. A figures object is
 * loaded for the range, and a dataset of the range's drugs or doctors is opened with calculated
 * fields taken from those figures. fill is then given that dataset, and the ranked query then
 * feeds the grid and a top-ten chart. Showing the tab resets the range to the last thirty days,
 * and printing stays off until a query returns rows.
 */
#include "RankingTab.h"

#include "db/Clock.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "domain/PharmacyKind.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The one name serves as the drug grid's field, the chart's label and the column read on a click,
// so the three always agree.
const QString kDrugColumn = QStringLiteral("药品名称");

} // namespace

// ADOQuery17 and ADOQuery22 carry calculated fields and feed no grid; ADOQuery19 and ADOQuery23
// hold the ranked rows that the grids and the charts display.
RankingTab::RankingTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet11"), parent)
{
    ADOQuery17 = named(new Dataset(session_.db(), this), "ADOQuery17");
    ADOQuery17->setCalculatedFields({QStringLiteral("unit"), QStringLiteral("totalamount")},
                                    [this](Dataset::Row& row) { ADOQuery17CalcFields(row); });
    ADOQuery19 = named(new Dataset(session_.db(), this), "ADOQuery19");
    ADOQuery22 = named(new Dataset(session_.db(), this), "ADOQuery22");
    ADOQuery22->setCalculatedFields({QStringLiteral("totalamount")},
                                    [this](Dataset::Row& row) { ADOQuery22CalcFields(row); });
    ADOQuery23 = named(new Dataset(session_.db(), this), "ADOQuery23");
    PrintDBGridEh7 = named(new GridPrinter(this), "PrintDBGridEh7");
    buildControls();
}

void RankingTab::buildControls()
{
    auto* controlBox = named(new QGroupBox(QStringLiteral("控制面板"), this), "GroupBox40");
    auto* controls = new QHBoxLayout(controlBox);
    DateTimePicker18 = named(new QDateTimeEdit(controlBox), "DateTimePicker18");
    DateTimePicker19 = named(new QDateTimeEdit(controlBox), "DateTimePicker19");
    for (QDateTimeEdit* picker : {DateTimePicker18, DateTimePicker19}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    periods_ = new PeriodPair(DateTimePicker18, DateTimePicker19, PeriodPair::Days::Whole, this);
    // When checked, the text in EditMedName narrows the drugs; when unchecked, no text is passed
    // at all.
    ChkMedName = named(new QCheckBox(QStringLiteral("药品代码"), controlBox), "ChkMedName");
    ChkMedName->setChecked(true);
    EditMedName = named(new QLineEdit(controlBox), "EditMedName");
    BitBtn42 = named(new QPushButton(QStringLiteral("查询(&Q)"), controlBox), "BitBtn42");
    BitBtn43 = named(new QPushButton(QStringLiteral("打印"), controlBox), "BitBtn43");
    BitBtn43->setEnabled(false);
    controls->addWidget(named(new QLabel(QStringLiteral("时间段  自"), controlBox), "Label40"));
    controls->addWidget(DateTimePicker18);
    controls->addWidget(named(new QLabel(QStringLiteral("至"), controlBox), "Label41"));
    controls->addWidget(DateTimePicker19);
    controls->addWidget(ChkMedName);
    controls->addWidget(EditMedName, 1);
    controls->addWidget(BitBtn42);
    controls->addWidget(BitBtn43);

    const Qt::Alignment c = Qt::AlignCenter;
    auto* drugBox = named(new QGroupBox(QStringLiteral("开单药品"), this), "GroupBox41");
    auto* drugLayout = new QVBoxLayout(drugBox);
    DBGridEh14 = named(new DataGrid(drugBox), "DBGridEh14");
    DBGridEh14->setSeveralRowsChosen(true);
    DBGridEh14->setDataset(ADOQuery19);
    DBGridEh14->setColumns({{.field = kDrugColumn, .width = 250, .alignment = c},
                            {.field = QStringLiteral("单位"), .width = 60, .alignment = c},
                            {.field = QStringLiteral("开单数量"), .width = 80, .alignment = c}});
    // Each ranking's leaders as bars under its rows.
    auto* drugSplit = new QSplitter(Qt::Vertical, drugBox);
    drugSplit->addWidget(DBGridEh14);
    ChartDrugs = named(new DataChart(QStringLiteral("开单数量前 10 位药品"), drugSplit), "ChartDrugs");
    ChartDrugs->showRanking(ADOQuery19, kDrugColumn, QStringLiteral("开单数量"), 10);
    ChartDrugs->setMinimumHeight(280);
    drugSplit->addWidget(ChartDrugs);
    drugSplit->setChildrenCollapsible(false);
    drugLayout->addWidget(drugSplit);
    // Only the drug grid is printed; the doctor ranking has no printer.
    PrintDBGridEh7->setGrid(DBGridEh14);

    auto* doctorBox = named(new QGroupBox(QStringLiteral("开单医师"), this), "GroupBox42");
    auto* doctorLayout = new QVBoxLayout(doctorBox);
    DBGridEh15 = named(new DataGrid(doctorBox), "DBGridEh15");
    DBGridEh15->setSeveralRowsChosen(true);
    DBGridEh15->setDataset(ADOQuery23);
    DBGridEh15->setColumns({{.field = QStringLiteral("医师"), .width = 100, .alignment = c},
                            {.field = QStringLiteral("开单数量"), .width = 100, .alignment = c}});
    DBGridEh15->setStretchColumns(true);
    auto* doctorSplit = new QSplitter(Qt::Vertical, doctorBox);
    doctorSplit->addWidget(DBGridEh15);
    ChartDoctors = named(new DataChart(QStringLiteral("开单数量前 10 位医师"), doctorSplit), "ChartDoctors");
    ChartDoctors->showRanking(ADOQuery23, QStringLiteral("医师"), QStringLiteral("开单数量"), 10);
    ChartDoctors->setMinimumHeight(280);
    doctorSplit->addWidget(ChartDoctors);
    doctorSplit->setChildrenCollapsible(false);
    doctorLayout->addWidget(doctorSplit);

    auto* grids = new QHBoxLayout;
    // The drug ranking gets three parts of the width to the doctors' two.
    grids->addWidget(drugBox, 3);
    grids->addWidget(doctorBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controlBox);
    layout->addLayout(grids, 1);

    connect(ChkMedName, &QCheckBox::clicked, this, &RankingTab::ChkMedNameClick);
    connect(BitBtn42, &QPushButton::clicked, this, &RankingTab::BitBtn42Click);
    connect(BitBtn43, &QPushButton::clicked, this, &RankingTab::BitBtn43Click);
    // The view's clicked signal gives only an index. Its row is copied into the call, which runs
    // inside handled, because DBGridEh14CellClick catches nothing itself.
    connect(DBGridEh14->view(), &QTableView::clicked, this,
            [this](const QModelIndex& index) { handled([this, row = index.row()] { DBGridEh14CellClick(row); }); });
}

void RankingTab::showEvent(QShowEvent* event)
{
    PharmacyPage::showEvent(event);
    // Choosing the tab shows it; the window coming back from the task bar does not count.
    if (!event->spontaneous())
        TabSheet11Show();
}

// Sets the range to the thirty days up to today and turns printing off until the next query finds
// rows, even if the grid still holds the last ranking.
void RankingTab::TabSheet11Show()
{
    const QDate today = Clock::now().date();
    periods_->showDates(today.addDays(-30), today);
    BitBtn43->setEnabled(false);
}

// The text is cleared in either state, so checking the box again starts from an empty field.
void RankingTab::ChkMedNameClick()
{
    EditMedName->clear();
    EditMedName->setEnabled(ChkMedName->isChecked());
}

PeriodText RankingTab::range() const
{
    const auto [first, last] = periods_->dates();
    return PeriodText::wholeDays(first, last);
}

// The query button stays disabled while the queries run and is enabled again after any database
// error has been shown.
void RankingTab::BitBtn42Click()
{
    BitBtn42->setEnabled(false);
    try {
        periods_->showPeriod();
        const PeriodText days = range();
        Connection& db = session_.db();
        // This must be loaded before ADOQuery17 opens, since that dataset's unit and total are
        // computed from these figures as its rows are read.
        drugs_.load(db, days);
        ADOQuery17->setSql(DrugRanking::drugs(days, ChkMedName->isChecked() ? std::optional(EditMedName->text())
                                                                            : std::nullopt));
        ADOQuery17->open();
        // fill gets the open ADOQuery17 with its calculated fields; only after that does
        // ADOQuery19's ranked query run.
        DrugRanking::fill(db, *ADOQuery17);
        ADOQuery19->setSql(DrugRanking::ranked());
        ADOQuery19->open();
        // Printing is allowed only when the ranking has at least one row.
        BitBtn43->setEnabled(!ADOQuery19->isEmpty());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    BitBtn42->setEnabled(true);
}

// Both fields are looked up in drugs_ by the row's medication name.
void RankingTab::ADOQuery17CalcFields(Dataset::Row& row) const
{
    const DrugRanking::Figures f = drugs_.figures(row.value(QStringLiteral("medication")).toString());
    row.setValue(QStringLiteral("unit"), f.unit);
    row.setValue(QStringLiteral("totalamount"), f.total);
}

// A click outside the rows, such as an index with row −1, does nothing. The range is read from the
// pickers again, so it is the range now shown, which need not be the one the drug ranking was
// built for.
void RankingTab::DBGridEh14CellClick(int row)
{
    if (row < 0 || row >= ADOQuery19->recordCount())
        return;
    const QString drug = ADOQuery19->valueAt(row, kDrugColumn).toString();
    const PeriodText days = range();
    Connection& db = session_.db();
    // This follows the drug ranking's order: figures, then the doctors' dataset, then fill, then
    // the ranked doctors.
    doctors_.load(db, days, drug);
    ADOQuery22->setSql(DoctorRanking::doctors(days, drug));
    ADOQuery22->open();
    DoctorRanking::fill(db, *ADOQuery22);
    ADOQuery23->setSql(DoctorRanking::ranked());
    ADOQuery23->open();
}

// The total is looked up in doctors_ by the row's doctor name.
void RankingTab::ADOQuery22CalcFields(Dataset::Row& row) const
{
    row.setValue(QStringLiteral("totalamount"), doctors_.total(row.value(QStringLiteral("doctor")).toString()));
}

void RankingTab::BitBtn43Click()
{
    // The left header gets an empty first entry, then, after a line break, the range and the
    // title.
    PrintDBGridEh7->pageHeader.leftText = {QString(),
                                           QStringLiteral("\n") + DateTimePicker18->date().toString(QStringLiteral("yyyy-MM-dd"))
                                               + QStringLiteral(" 至 ")
                                               + DateTimePicker19->date().toString(QStringLiteral("yyyy-MM-dd"))
                                               + QStringLiteral(" 药品销售排行榜")};
    PrintDBGridEh7->beforeGridText = {QStringLiteral("打印时间：")
                                      + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    const auto [first, last] = periods_->dates();
    // The heading's pharmacy is always the Western one, to match the ranking.
    PrintDBGridEh7->heading = {.title = QStringLiteral("药品销售排行榜"),
                               .period = Printing::periodText(Period::wholeDays(first, last)),
                               .pharmacy = Pharmacy::name(PharmacyKind::Western)};
    PrintDBGridEh7->preview(session_);
}
