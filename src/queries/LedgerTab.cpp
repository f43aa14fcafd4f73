/*
 * Builds the drug ledger page: a pharmacy choice, a whole-day period, a drug search box, and a
 * grid over ADOQuerytaizhang with a chart beneath it of the remain column over datetime. Showing
 * the tab closes the dataset and starts the Western and Herbal ledgers where they have not begun.
 * A query assembles the statement from LedgerQuery's select, conditions and order, and before
 * opening has ledger_ read the names that the calculated name field looks up for each row. Enter
 * in the drug box moves focus to the query button.
 */
#include "LedgerTab.h"

#include "db/DbError.h"
#include "db/Session.h"
#include "domain/StatisticalDay.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"
#include "ui/DrugSearchBox.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QRadioButton>
#include <QVBoxLayout>

LedgerTab::LedgerTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet9"), parent)
{
    // no and name are filled per row by ADOQuerytaizhangCalcFields instead of being read from the
    // statement.
    ADOQuerytaizhang = named(new Dataset(session_.db(), this), "ADOQuerytaizhang");
    ADOQuerytaizhang->setCalculatedFields({QStringLiteral("no"), QStringLiteral("name")},
                                          [this](Dataset::Row& row) { ADOQuerytaizhangCalcFields(row); });
    // The printer must exist before buildControls, which hands it the grid.
    PrintDBGridEhtaizhang = named(new GridPrinter(this), "PrintDBGridEhtaizhang");
    buildControls();
}

void LedgerTab::buildControls()
{
    auto* pharmacyBox = named(new QGroupBox(QStringLiteral("药房选择"), this), "GroupBox37");
    auto* pharmacyLayout = new QVBoxLayout(pharmacyBox);
    RadioButton46 = named(new QRadioButton(QStringLiteral("西药房"), pharmacyBox), "RadioButton46");
    RadioButton50 = named(new QRadioButton(QStringLiteral("中药房"), pharmacyBox), "RadioButton50");
    RadioButton46->setChecked(true);
    pharmacyLayout->addWidget(RadioButton46);
    pharmacyLayout->addWidget(RadioButton50);

    DateTimePicker14 = named(new QDateTimeEdit(this), "DateTimePicker14");
    DateTimePicker15 = named(new QDateTimeEdit(this), "DateTimePicker15");
    for (QDateTimeEdit* picker : {DateTimePicker14, DateTimePicker15}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    period_ = new PeriodPair(DateTimePicker14, DateTimePicker15, PeriodPair::Days::Whole, this);
    ComboBoxindex = named(new DrugSearchBox(this), "ComboBoxindex");
    // The box asks ComboBoxindexChange for matches to the typed text, so each lookup runs a
    // database statement.
    ComboBoxindex->setLookUp([this](const QString& typed) { return ComboBoxindexChange(typed); });
    ComboBoxindex->sayNotFound(QStringLiteral("药品"));
    ComboBoxindex->setMinimumWidth(160);
    ComboBoxindex->setMaxVisibleItems(20);
    // This page filters the box's events; see eventFilter.
    ComboBoxindex->installEventFilter(this);

    BitBtn35 = named(new QPushButton(QStringLiteral("查询(&Q)"), this), "BitBtn35");
    BitBtn36 = named(new QPushButton(QStringLiteral("打印(&P)"), this), "BitBtn36");
    BitBtn37 = named(new QPushButton(QStringLiteral("关闭(&X)"), this), "BitBtn37");
    Label33 = named(new QLabel(this), "Label33");

    auto* choice = new QGridLayout;
    choice->addWidget(named(new QLabel(QStringLiteral("发生时间自"), this), "Label31"), 0, 0);
    choice->addWidget(DateTimePicker14, 0, 1);
    choice->addWidget(named(new QLabel(QStringLiteral("至"), this), "Label32"), 0, 2);
    choice->addWidget(DateTimePicker15, 0, 3);
    choice->addWidget(named(new QLabel(QStringLiteral("药品名称"), this), "Label34"), 1, 0);
    choice->addWidget(ComboBoxindex, 1, 1, 1, 3);
    auto* buttons = new QGridLayout;
    buttons->addWidget(BitBtn35, 0, 0);
    buttons->addWidget(BitBtn36, 0, 1);
    buttons->addWidget(BitBtn37, 1, 0);
    auto* panel = new QHBoxLayout;
    panel->addWidget(pharmacyBox);
    panel->addLayout(choice);
    panel->addLayout(buttons);
    panel->addWidget(Label33);
    panel->addStretch();

    auto* resultBox = named(new QGroupBox(QStringLiteral("查询结果"), this), "GroupBox38");
    auto* resultLayout = new QVBoxLayout(resultBox);
    DBGridEh13 = named(new DataGrid(resultBox), "DBGridEh13");
    DBGridEh13->setSeveralRowsChosen(true);
    DBGridEh13->setDataset(ADOQuerytaizhang);
    // The columns are fixed once. no and name are the calculated fields, the rest come from the
    // statement, and only the two prices get two decimals.
    const Qt::Alignment c = Qt::AlignCenter;
    DBGridEh13->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("序号"), .width = 36, .alignment = c},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 110},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 50, .alignment = c},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50, .alignment = c},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 50, .alignment = c},
        {.field = QStringLiteral("bigprice"), .caption = QStringLiteral("前期大零价"), .width = 62,
         .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("newbigprice"), .caption = QStringLiteral("本次大零价"), .width = 62,
         .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("stockpile"), .caption = QStringLiteral("前期余"), .width = 50},
        {.field = QStringLiteral("store"), .caption = QStringLiteral("本次存入"), .width = 50},
        {.field = QStringLiteral("remain"), .caption = QStringLiteral("本期余"), .width = 50},
        {.field = QStringLiteral("serialnumber"), .caption = QStringLiteral("单据号"), .width = 90},
        {.field = QStringLiteral("name"), .caption = QStringLiteral("姓名"), .width = 56},
        {.field = QStringLiteral("text"), .caption = QStringLiteral("发生类型"), .width = 62},
        {.field = QStringLiteral("datetime"), .caption = QStringLiteral("发生时间"), .width = 120},
        {.field = QStringLiteral("type"), .caption = QStringLiteral("类型"), .width = 50},
    });
    // The stock of the chosen drug over time, under its rows: beside them
    // the ledger's many columns would leave the line no room.
    auto* split = new QSplitter(Qt::Vertical, resultBox);
    split->addWidget(DBGridEh13);
    ChartTaizhang = named(new DataChart(QStringLiteral("本期余变化"), split), "ChartTaizhang");
    ChartTaizhang->showLine(ADOQuerytaizhang, QStringLiteral("datetime"), QStringLiteral("remain"),
                            QStringLiteral("本期余"));
    ChartTaizhang->setMinimumHeight(170);
    split->addWidget(ChartTaizhang);
    // Neither the grid nor the chart can be collapsed, and spare height splits 3 to 2 in favour of
    // the grid.
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    resultLayout->addWidget(split);
    PrintDBGridEhtaizhang->setGrid(DBGridEh13);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(resultBox, 1);

    connect(BitBtn35, &QPushButton::clicked, this, &LedgerTab::BitBtn35Click);
    connect(BitBtn36, &QPushButton::clicked, this, &LedgerTab::BitBtn36Click);
    closesWindow(BitBtn37);
}

void LedgerTab::applyDateDefaults(const QDateTime& now)
{
    // The default period is the 30 days up to today: the start picker shows today's date minus 30
    // days and the end picker shows today's date.
    period_->showDates(now.date().addDays(-30), now.date());
}

void LedgerTab::showEvent(QShowEvent* event)
{
    PharmacyPage::showEvent(event);
    // Choosing the tab shows it; the window coming back from the task bar does not count.
    if (!event->spontaneous())
        TabSheet9Show();
}

// Enter in the drug box goes on to 查询.
bool LedgerTab::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return and Enter key presses are consumed, and returning true keeps the box from acting
    // on them. Every other event passes to the base filter.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn35->setFocus();
            return true;
        }
    }
    return PharmacyPage::eventFilter(watched, event);
}

void LedgerTab::TabSheet9Show()
{
    try {
        // Closing first empties the grid, so a ledger from an earlier visit is not shown when the
        // tab comes back.
        ADOQuerytaizhang->close();
        Label33->setText(QStringLiteral("注：表中药品数\r\n量相应单位为\r\n小零单位。"));
        ComboBoxindex->setFocus();
        Connection& db = session_.db();
        // A failed Western start returns at once, so the Herbal ledger is not tried and only one
        // warning appears; a failed Herbal start only warns.
        if (!Ledger::begun(db, PharmacyKind::Western) && !startLedger(PharmacyKind::Western))
            return;
        if (!Ledger::begun(db, PharmacyKind::Herbal))
            startLedger(PharmacyKind::Herbal);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

bool LedgerTab::startLedger(PharmacyKind kind)
{
    // Returns true when Ledger::start succeeds. Otherwise the user is warned and the caller
    // decides whether to go on.
    if (Ledger::start(session_.db(), kind))
        return true;
    Messages::warn(QStringLiteral("数据库程序不存在，暂时不能进行台帐查询。\n\n请联系系统服务提供商!"),
                   QStringLiteral("系统提示"));
    return false;
}

// The ledger's drugs whose code holds what is typed, by name. The statement
// names no code: a drug is found when it is the only one listed.
QList<DrugMatch> LedgerTab::ComboBoxindexChange(const QString& typed)
{
    // QStringList::sort compares by Unicode code units, case-sensitively.
    QStringList drugs = Ledger::drugsWithCode(session_.db(), typed);
    drugs.sort();
    QList<DrugMatch> matches;
    // Each match carries the drug text in its last three fields and an empty first field.
    for (const QString& drug : std::as_const(drugs))
        matches << DrugMatch{QString(), drug, drug, drug};
    return matches;
}

void LedgerTab::BitBtn35Click()
{
    try {
        ADOQuerytaizhang->close();
        // The select is set before the drug check, so an empty drug leaves the dataset closed with
        // only that line.
        ADOQuerytaizhang->setSql(LedgerQuery::select());
        // The drug chosen in the box, else the text as it stands.
        const std::optional<DrugMatch>& found = ComboBoxindex->match();
        const QString drug = found ? found->name : ComboBoxindex->currentText();
        // A drug made only of spaces counts as none.
        if (drug.trimmed().isEmpty()) {
            Messages::info(QStringLiteral("请输入药品代码，选择要查询的药品！"));
            return;
        }
        // showPeriod supplies the period for both the conditions and the printed heading.
        const Period days = period_->showPeriod();
        const PharmacyKind kind = RadioButton46->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal;
        const QStringList conditions = LedgerQuery::conditions(session_.db(), {.drug = drug,
                                                                               .first = days.start.date(),
                                                                               .last = days.end.date(),
                                                                               .kind = kind,
                                                                               .user = session_.CurrentUserName});
        PrintDBGridEhtaizhang->heading.title = QStringLiteral("药品台帐：") + drug;
        PrintDBGridEhtaizhang->heading.period = Printing::periodText(days);
        PrintDBGridEhtaizhang->heading.pharmacy = Pharmacy::name(kind);
        // The names must be read before open, because the calculated name field calls ledger_.name
        // for each row the dataset reads.
        ledger_.readNames(session_.db(), conditions);
        for (const QString& line : conditions)
            ADOQuerytaizhang->addLine(line);
        // The order line goes last, after every condition line.
        ADOQuerytaizhang->addLine(LedgerQuery::order());
        ADOQuerytaizhang->open();
        // A text nobody chose from the list that names no drug of the ledger.
        if (!found && ADOQuerytaizhang->isEmpty())
            Messages::info(QStringLiteral("所选期间的台帐中没有“%1”。请输入药品代码，从列表中选择药品！").arg(drug));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void LedgerTab::ADOQuerytaizhangCalcFields(Dataset::Row& row) const
{
    // Row index 0 shows as 序号 1, so the numbering follows each row's place in the result.
    row.setValue(QStringLiteral("no"), row.index() + 1);
    // 姓名 is looked up from the row's 发生类型 text and 单据号 among the names that readNames loaded for
    // this query.
    row.setValue(QStringLiteral("name"), ledger_.name(row.value(QStringLiteral("text")).toString(),
                                                      row.value(QStringLiteral("serialnumber")).toString()));
}

void LedgerTab::BitBtn36Click()
{
    // Printing before any query still gets the plain title 药品台帐.
    if (PrintDBGridEhtaizhang->heading.title.isEmpty())
        PrintDBGridEhtaizhang->heading.title = QStringLiteral("药品台帐");
    PrintDBGridEhtaizhang->preview(session_);
}
