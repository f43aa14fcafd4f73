/*
 * Builds the 历史处方 page: radio groups for kind and for outpatient or ward, a whole-day period pair,
 * nine filter boxes, and a prescriptions grid beside a lines grid, each with its own GridPrinter.
 * search packs the filters into a HistoryFilter and lets HistorySearch build three statements. It
 * ties the lines dataset to the prescriptions dataset as its master, opens the prescriptions,
 * builds both column sets from the returned fields, and puts a separately read total in the 计费
 * footer. The reset button clears the filters and closes both datasets, and enablePrinting keeps
 * the print button in step with whether any prescription is shown.
 */
#include "HistoryTab.h"

#include "FilterList.h"
#include "queries/core/History.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "domain/Status.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"
#include "ui/PickList.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// An editable list with NoInsert: typed text stays as the current text without being added to the
// items, so search also filters on a value that is not in the list.
QComboBox* choiceList(const char* name, const QStringList& items, QWidget* parent)
{
    auto* list = named(new QComboBox(parent), name);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    list->setMinimumWidth(80);
    return list;
}

} // namespace

HistoryTab::HistoryTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet10"), parent)
{
    // Both datasets must exist before buildControls, which binds DBGridEh19 to ADOQuery20 and
    // DBGridEh20 to ADOQuery21.
    ADOQuery20 = new Dataset(session_.db(), this);
    ADOQuery20->setObjectName(QStringLiteral("ADOQuery20"));
    ADOQuery21 = new Dataset(session_.db(), this);
    ADOQuery21->setObjectName(QStringLiteral("ADOQuery21"));
    buildControls();
}

void HistoryTab::buildControls()
{
    auto* kindBox = named(new QGroupBox(QStringLiteral("类别1:"), this), "GroupBox40");
    RadioButton43 = named(new QRadioButton(QStringLiteral("西药"), kindBox), "RadioButton43");
    RadioButton44 = named(new QRadioButton(QStringLiteral("草药"), kindBox), "RadioButton44");
    RadioButton47 = named(new QRadioButton(QStringLiteral("全部"), kindBox), "RadioButton47");
    RadioButton43->setChecked(true);
    auto* kindLayout = new QHBoxLayout(kindBox);
    for (QRadioButton* b : {RadioButton43, RadioButton44, RadioButton47})
        kindLayout->addWidget(b);
    auto* placeBox = named(new QGroupBox(QStringLiteral("类别2:"), this), "GroupBox41");
    RadioButton48 = named(new QRadioButton(QStringLiteral("门诊"), placeBox), "RadioButton48");
    RadioButton49 = named(new QRadioButton(QStringLiteral("住院"), placeBox), "RadioButton49");
    RadioButton48->setChecked(true);
    auto* placeLayout = new QHBoxLayout(placeBox);
    placeLayout->addWidget(RadioButton48);
    placeLayout->addWidget(RadioButton49);
    auto* periodBox = named(new QGroupBox(QStringLiteral("截止时间设定:"), this), "GroupBox42");
    DateTimePicker16 = named(new QDateTimeEdit(periodBox), "DateTimePicker16");
    DateTimePicker17 = named(new QDateTimeEdit(periodBox), "DateTimePicker17");
    auto* periodLayout = new QHBoxLayout(periodBox);
    for (QDateTimeEdit* picker : {DateTimePicker16, DateTimePicker17}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    periodLayout->addWidget(DateTimePicker16);
    periodLayout->addWidget(new QLabel(QStringLiteral("至"), periodBox));
    periodLayout->addWidget(DateTimePicker17);
    periods_ = new PeriodPair(DateTimePicker16, DateTimePicker17, PeriodPair::Days::Whole, this);

    Edit8 = named(new QLineEdit(this), "Edit8");
    ComboBox9 = choiceList("ComboBox9", {QStringLiteral("男"), QStringLiteral("女")}, this);
    // No sex is chosen at first, so currentText stays empty until the user picks or types one.
    ComboBox9->setCurrentIndex(-1);
    Edit9 = named(new QLineEdit(this), "Edit9");
    ComboBox13 = filterList("ComboBox13", this);
    // Besides 全部, the state list holds the returned, dispensed and charged texts that Status
    // supplies.
    ComboBox14 = choiceList("ComboBox14",
                            {QStringLiteral("全部"), Status::returned(), Status::dispensed(), Status::charged()}, this);
    ComboBox11 = filterList("ComboBox11", this);
    ComboBox12 = filterList("ComboBox12", this);
    Edit10 = named(new QLineEdit(this), "Edit10");
    ComboBox10 = filterList("ComboBox10", this);
    auto* filters = new QGridLayout;
    const struct {
        const char* label;
        QWidget* box;
    } fields[] = {{"姓名：", Edit8},      {"性别：", ComboBox9},  {"年龄：", Edit9},       {"结算方式：", ComboBox13},
                  {"状态：", ComboBox14}, {"医师：", ComboBox11}, {"科室：", ComboBox12}, {"流水号：", Edit10},
                  {"操作员：", ComboBox10}};
    int at = 0;
    // Five fields go in each row, each taking a label column and a box column: the field at index
    // at sits in row at/5 with its label in column (at%5)*2. 流水号, at index 7, goes to row 1 with
    // its label in column 4 and its box in column 5. The nine fields fill row 0 and four slots of
    // row 1.
    for (const auto& f : fields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), this);
        label->setBuddy(f.box);
        filters->addWidget(label, at / 5, (at % 5) * 2, Qt::AlignRight);
        filters->addWidget(f.box, at / 5, (at % 5) * 2 + 1);
        ++at;
    }

    BitBtn41 = named(new QPushButton(QStringLiteral("重置（&R）"), this), "BitBtn41");
    BitBtn38 = named(new QPushButton(QStringLiteral("查询（&Q）"), this), "BitBtn38");
    BitBtn39 = named(new QPushButton(QStringLiteral("打印（&P）"), this), "BitBtn39");
    BitBtn40 = named(new QPushButton(QStringLiteral("&(&C)关闭"), this), "BitBtn40");
    // A printout holds every prescription found: printing reads the rest first.
    auto* printMenu = new QMenu(BitBtn39);
    printMenu->addAction(QStringLiteral("处方列表"), this, &HistoryTab::printPrescriptions);
    printMenu->addAction(QStringLiteral("当前处方明细"), this, &HistoryTab::printLines);
    BitBtn39->setMenu(printMenu);
    // Printing starts off; enablePrinting is the only place that turns it on, and it does so only
    // when prescriptions are shown.
    BitBtn39->setEnabled(false);

    DBGridEh19 = named(new DataGrid(this), "DBGridEh19");
    DBGridEh19->setSeveralRowsChosen(true);
    DBGridEh19->setDataset(ADOQuery20);
    DBGridEh20 = named(new DataGrid(this), "DBGridEh20");
    DBGridEh20->setSeveralRowsChosen(true);
    DBGridEh20->setDataset(ADOQuery21);
    PrintDBGridEh19 = named(new GridPrinter(this), "PrintDBGridEh19");
    PrintDBGridEh19->setGrid(DBGridEh19);
    PrintDBGridEh20 = named(new GridPrinter(this), "PrintDBGridEh20");
    PrintDBGridEh20->setGrid(DBGridEh20);
    for (GridPrinter* printer : {PrintDBGridEh19, PrintDBGridEh20})
        printer->orientation = QPageLayout::Landscape;
    // Without a search the grids show no columns.
    DBGridEh19->setColumns({});
    DBGridEh20->setColumns({});
    auto* grids = new QSplitter(Qt::Horizontal, this);
    grids->addWidget(DBGridEh19);
    grids->addWidget(DBGridEh20);
    // The prescriptions grid takes three parts of the spare width to the lines grid's two.
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);

    auto* top = new QHBoxLayout;
    top->addWidget(kindBox);
    top->addWidget(placeBox);
    top->addWidget(periodBox);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn41, BitBtn38, BitBtn39, BitBtn40})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(grids, 1);

    connect(BitBtn38, &QPushButton::clicked, this, &HistoryTab::BitBtn38Click);
    connect(BitBtn41, &QPushButton::clicked, this, &HistoryTab::BitBtn41Click);
    closesWindow(BitBtn40);
}

// The search opens on the statistical day that holds now: over the whole
// days it touches, since the search runs over whole days.
void HistoryTab::applyDateDefaults(const QDateTime& now)
{
    try {
        // The statistical day comes from the database setting. On a database failure, the error is
        // reported and the pickers keep their current values.
        const Period day = QuerySet::read(session_.db()).statisticalDay().containing(now);
        periods_->showDates(day.start.date(), day.end.date());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void HistoryTab::fillFilterLists(const FilterLists& lists)
{
    fillPickList(ComboBox11, lists.doctors, 0);
    fillPickList(ComboBox12, lists.sections, 0);
    fillPickList(ComboBox13, lists.methods, 0);
    fillPickList(ComboBox10, lists.operators, 0);
}

void HistoryTab::BitBtn41Click()
{
    // Reset empties every filter box and returns the radio groups to 西药 and 门诊, but leaves the
    // dates as they are.
    for (QLineEdit* edit : {Edit8, Edit9, Edit10})
        edit->clear();
    for (QComboBox* list : {ComboBox9, ComboBox10, ComboBox11, ComboBox12, ComboBox13, ComboBox14})
        list->setCurrentText(QString());
    RadioButton43->setChecked(true);
    RadioButton48->setChecked(true);
    // The master link is dropped before both datasets close; search sets it again.
    ADOQuery21->setMaster(nullptr);
    ADOQuery20->close();
    ADOQuery21->close();
    // Empty column lists restore the start state, and enablePrinting then disables printing
    // because ADOQuery20 is closed.
    DBGridEh19->setColumns({});
    DBGridEh20->setColumns({});
    enablePrinting();
}

void HistoryTab::BitBtn38Click()
{
    try {
        search();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    // This runs even when search failed or stopped at the age check, so the button reflects
    // whatever ADOQuery20 now holds.
    enablePrinting();
}

void HistoryTab::enablePrinting()
{
    // A closed dataset or an empty one both disable the button.
    BitBtn39->setEnabled(ADOQuery20->isOpen() && !ADOQuery20->isEmpty());
}

void HistoryTab::printPrescriptions()
{
    // The line above the grid shows the picker dates, the recordCount of ADOQuery20 and the print
    // time.
    const auto [first, last] = periods_->dates();
    const QString format = QStringLiteral("yyyy-MM-dd");
    PrintDBGridEh19->title = {QStringLiteral("历史处方")};
    PrintDBGridEh19->heading.title = QStringLiteral("历史处方");
    PrintDBGridEh19->beforeGridText = {first.toString(format) + QStringLiteral(" 至 ") + last.toString(format)
                                       + QStringLiteral("    共 ") + QString::number(ADOQuery20->recordCount())
                                       + QStringLiteral(" 张处方    打印时间：")
                                       + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    PrintDBGridEh19->preview(session_);
}

void HistoryTab::printLines()
{
    // Each value comes from the prescription that is current in ADOQuery20, so the printed header
    // describes that row, whose lines DBGridEh20 shows.
    const auto field = [this](const char* name) { return ADOQuery20->text(QString::fromUtf8(name)); };
    PrintDBGridEh20->title = {QStringLiteral("处方明细")};
    PrintDBGridEh20->heading.title = QStringLiteral("处方明细");
    // 计费 is read as a number and formatted with two decimals, so 12.5 prints as 12.50.
    PrintDBGridEh20->beforeGridText = {QStringLiteral("流水号：") + field("流水号") + QStringLiteral("    处方号：")
                                       + field("处方号") + QStringLiteral("    姓名：") + field("姓名")
                                       + QStringLiteral("    医师：") + field("医师") + QStringLiteral("    计费：")
                                       + DisplayFormat::number(ADOQuery20->value(QStringLiteral("计费")).toDouble(),
                                                               QStringLiteral("0.00"))};
    PrintDBGridEh20->preview(session_);
}

void HistoryTab::search()
{
    // An age that HistorySearch rejects stops the search before any dataset is touched; the box is
    // cleared and focused for a new entry.
    if (!HistorySearch::ageAccepted(Edit9->text())) {
        Messages::warn(QStringLiteral("你输入的年龄可能有错，请改正！"));
        Edit9->setFocus();
        Edit9->clear();
        return;
    }
    // first and last are dates; Period::wholeDays below turns them into the period printed in both
    // headings.
    const auto [first, last] = periods_->dates();
    periods_->showPeriod();

    HistoryFilter filter;
    // With 全部 checked, neither branch runs and filter.kind keeps its default.
    if (RadioButton43->isChecked())
        filter.kind = PharmacyKind::Western;
    else if (RadioButton44->isChecked())
        filter.kind = PharmacyKind::Herbal;
    // ward is true only when 住院 is checked; 门诊 leaves it false.
    filter.ward = RadioButton49->isChecked();
    filter.first = first;
    filter.last = last;
    filter.name = Edit8->text();
    filter.age = Edit9->text();
    filter.serial = Edit10->text();
    filter.sex = ComboBox9->currentText();
    filter.op = ComboBox10->currentText();
    filter.doctor = ComboBox11->currentText();
    filter.status = ComboBox14->currentText();
    filter.section = ComboBox12->currentText();
    filter.method = ComboBox13->currentText();
    // The prescriptions, lines and totals statements all come from this one HistorySearch, built
    // on the same filter.
    const HistorySearch statements(filter);
    for (GridPrinter* printer : {PrintDBGridEh19, PrintDBGridEh20}) {
        printer->heading.period = Printing::periodText(Period::wholeDays(first, last));
        printer->heading.pharmacy = Printing::pharmacyText(filter.kind);
    }

    // The lines statement and the master link are set before ADOQuery20 opens, so the link is
    // already in place when the prescriptions arrive.
    ADOQuery21->setSql(statements.lines());
    ADOQuery21->setMaster(ADOQuery20);
    ADOQuery20->setSql(statements.prescriptions());
    ADOQuery20->open();
    // Columns are built after open because they come from the returned fields. The header columns
    // come first, so 计费 is a fixed-text footer column before its text is set below.
    showHeaderColumns();
    showLineColumns();
    // The sum covers every prescription found, however few rows are read yet.
    const QVariant total = session_.db().scalar(statements.totals());
    DBGridEh19->setFooterText(QStringLiteral("计费"), DisplayFormat::number(total.toDouble(), QStringLiteral("0.00")));
}

void HistoryTab::showHeaderColumns()
{
    QVector<GridColumn> columns;
    for (const QString& field : ADOQuery20->fieldNames()) {
        // Every header column starts 55 pixels wide and centred; only 计费 and fields ending in 时间
        // differ.
        GridColumn column{.field = field, .caption = field, .width = 55, .alignment = Qt::AlignHCenter};
        if (field == QStringLiteral("计费")) {
            column.displayFormat = QStringLiteral("0.00");
            column.footer = GridColumn::FixedText; // the sum, once read
        } else if (field.endsWith(QStringLiteral("时间"))) {
            column.width = 110; // a whole date and time
        }
        columns << column;
    }
    DBGridEh19->setColumns(columns);
}

void HistoryTab::showLineColumns()
{
    QVector<GridColumn> columns;
    const QStringList fields = ADOQuery21->fieldNames();
    for (int c = 0; c < fields.size(); ++c) {
        // Columns 0 and 1 are left-aligned and every later column is centred, so result columns A,
        // B, C align left, left, centre. Only 金额, 单价 and 药品名称 get a format or width of their own.
        GridColumn column{.field = fields[c], .caption = fields[c], .width = 55,
                          .alignment = c == 1 ? Qt::AlignLeft : c >= 2 ? Qt::AlignHCenter : Qt::AlignLeft};
        if (fields[c] == QStringLiteral("金额"))
            column.displayFormat = QStringLiteral("0.00");
        else if (fields[c] == QStringLiteral("单价"))
            column.displayFormat = DisplayFormat::kPrice;
        else if (fields[c] == QStringLiteral("药品名称"))
            column.width = 110;
        columns << column;
    }
    DBGridEh20->setColumns(columns);
}
