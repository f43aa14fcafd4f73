/*
 * A dialog that reports takings over a period, split into outpatient and inpatient parts. The rows
 * are grouped by accounting department or financial category, optionally narrowed to one operator,
 * settlement method, ward or inpatient. Showing it fills the pick lists and sets the period to
 * yesterday and today in statistical days. The inpatient boxes fill one another as focus leaves
 * them, through the event filter and ADOQuerybeinhospital. A query builds the report in a working
 * table shared by every workstation and reads it back through ADOQuery2 inside one transaction;
 * printing rebuilds the report the same way before previewing.
 */
#include "Thuizong.h"

#include "FilterList.h"
#include "core/Reconciliation.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Look.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PeriodPair.h"
#include "ui/PickList.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// ADOQuerybeinhospital starts with the inpatient list's SQL, which each patient lookup replaces;
// ADOQuery2's first SQL is likewise replaced by the report query on every build.
Thuizong::Thuizong(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Thuizong"));
    setWindowTitle(QStringLiteral("科室对帐（收费报表）"));
    // The flags leave only a title bar with a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ADOQuerybeinhospital = new Dataset(session_.db(), this);
    ADOQuerybeinhospital->setObjectName(QStringLiteral("ADOQuerybeinhospital"));
    ADOQuerybeinhospital->setSql(Reconciliation::inpatients());
    ADOQuery2 = new Dataset(session_.db(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    ADOQuery2->setSql(Reconciliation::workingTable());
    // heji is a column of the working table that the report leaves empty: the
    // total is computed here. "qianzi" is the empty signature column.
    ADOQuery2->setCalculatedFields({QStringLiteral("qianzi")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("heji"), row.value(QStringLiteral("menzhen")).toDouble()
                                                 + row.value(QStringLiteral("zhuyuan")).toDouble());
    });
    buildControls();
}

void Thuizong::buildControls()
{
    DateTimePicker1 = named(new QDateTimeEdit(this), "DateTimePicker1");
    DateTimePicker2 = named(new QDateTimeEdit(this), "DateTimePicker2");
    for (QDateTimeEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        picker->setCalendarPopup(true);
    }
    // The pickers work in statistical days; the cut-off is set from queryset each time the dialog
    // is shown.
    periods_ = new PeriodPair(DateTimePicker1, DateTimePicker2, PeriodPair::Days::Statistical, this);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    ComboBox1->setMinimumWidth(110);
    ComboBox2->setMinimumWidth(110);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("时间从"), this), 0, 0);
    top->addWidget(DateTimePicker1, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    top->addWidget(DateTimePicker2, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("操作员"), this), 1, 0);
    top->addWidget(ComboBox1, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("结算方式"), this), 1, 2);
    top->addWidget(ComboBox2, 1, 3);

    auto* timeBox = named(new QGroupBox(QStringLiteral("住院部分时间设置"), this), "GroupBox1");
    RadioButton1 = named(new QRadioButton(QStringLiteral("按记帐时间"), timeBox), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("按结算时间"), timeBox), "RadioButton2");
    RadioButton1->setChecked(true);
    auto* timeLayout = new QVBoxLayout(timeBox);
    timeLayout->addWidget(RadioButton1);
    timeLayout->addWidget(RadioButton2);

    auto* groupBox = named(new QGroupBox(QStringLiteral("统计方式"), this), "GroupBox2");
    RadioButton3 = named(new QRadioButton(QStringLiteral("按财务类别"), groupBox), "RadioButton3");
    RadioButton4 = named(new QRadioButton(QStringLiteral("按核算科别"), groupBox), "RadioButton4");
    RadioButton4->setChecked(true);
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupLayout->addWidget(RadioButton3);
    groupLayout->addWidget(RadioButton4);

    auto* patientBox = named(new QGroupBox(QStringLiteral("住院部分条件"), this), "GroupBox3");
    ComboBox3 = named(new QComboBox(patientBox), "ComboBox3");
    // Typed text is never added to the list, but it still becomes currentText, so it can act as
    // the ward filter if filterInForce accepts it.
    ComboBox3->setEditable(true);
    ComboBox3->setInsertPolicy(QComboBox::NoInsert);
    ComboBox3->setMinimumWidth(110);
    Edit1 = named(new QLineEdit(patientBox), "Edit1");
    Edit2 = named(new QLineEdit(patientBox), "Edit2");
    auto* patientLayout = new QGridLayout(patientBox);
    patientLayout->addWidget(new QLabel(QStringLiteral("住院病区"), patientBox), 0, 0);
    patientLayout->addWidget(ComboBox3, 0, 1);
    patientLayout->addWidget(new QLabel(QStringLiteral("住 院号"), patientBox), 1, 0);
    patientLayout->addWidget(Edit1, 1, 1);
    patientLayout->addWidget(new QLabel(QStringLiteral("姓  名"), patientBox), 2, 0);
    patientLayout->addWidget(Edit2, 2, 1);

    BitBtn1 = named(new QPushButton(QStringLiteral("查询"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("打印"), this), "BitBtn2");
    Button1 = named(new QPushButton(QStringLiteral("退出"), this), "Button1");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* resultBox = named(new QGroupBox(QStringLiteral("查询结果"), this), "GroupBox4");
    DBGridEh1 = named(new DataGrid(resultBox), "DBGridEh1");
    DBGridEh1->setSeveralRowsChosen(true);
    DBGridEh1->setDataset(ADOQuery2);
    DBGridEh1->setColumns({
        {.field = QStringLiteral("caiwu"), .caption = QStringLiteral("核算科别"), .width = 120},
        {.field = QStringLiteral("menzhen"), .caption = QStringLiteral("门诊部分"), .width = 90,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("zhuyuan"), .caption = QStringLiteral("住院部分"), .width = 90,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("heji"), .caption = QStringLiteral("合计"), .width = 90, .alignment = Qt::AlignRight,
         .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("qianzi"), .caption = QStringLiteral("核对签字"), .width = 90},
    });
    DBGridEh1->setStretchColumns(true);
    auto* resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(DBGridEh1);
    PrintDBGridEh1 = new GridPrinter(this);
    PrintDBGridEh1->setObjectName(QStringLiteral("PrintDBGridEh1"));
    PrintDBGridEh1->setGrid(DBGridEh1);

    auto* choices = new QHBoxLayout;
    choices->addWidget(timeBox);
    choices->addWidget(groupBox);
    choices->addWidget(patientBox);
    choices->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(choices);
    layout->addWidget(resultBox, 1);
    Look::growsFrom(*this, QSize(640, 560));

    connect(BitBtn1, &QPushButton::clicked, this, &Thuizong::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Thuizong::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a patient box goes on to the query button (the box's exit
    // fills the other boxes); Enter in the ward box goes on to the number.
    connect(Edit1, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->setFocus(); });
    connect(ComboBox3->lineEdit(), &QLineEdit::returnPressed, Edit1, [this] { Edit1->setFocus(); });
    // The filter sees these three boxes' focus changes. Leaving a patient box looks the patient
    // up, and entering or leaving the ward box clears both patient boxes.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(ComboBox3)})
        w->installEventFilter(this);
}

// Database errors from a lookup are shown here rather than thrown out of Qt's event handling. The
// event is always passed on, so the boxes still handle their own focus.
bool Thuizong::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        try {
            if (watched == Edit1)
                Edit1Exit();
            else if (watched == Edit2)
                Edit2Exit();
            else if (watched == ComboBox3)
                ComboBox3Exit();
        } catch (const DbError& e) {
            Messages::databaseError(e);
        }
    } else if (event->type() == QEvent::FocusIn && watched == ComboBox3) {
        ComboBox3Enter();
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the inpatient dataset with whatever SQL it holds at the time.
void Thuizong::openStartLists()
{
    ADOQuerybeinhospital->open();
}

void Thuizong::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only programmatic shows refill the lists; restoring the window from the task bar leaves the
    // choices as they were.
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// Each show reloads the three lists and resets the period, so choices from an earlier showing are
// lost. The statistical day is handed to periods_ before showDates, so the dates appear in
// statistical days.
void Thuizong::FormShow()
{
    Connection& db = session_.db();
    fillPickList(ComboBox1, Reconciliation::operators(db), 0);
    fillPickList(ComboBox2, Reconciliation::methods(db), 0);
    // Set after filling, so the method list starts at "全部"; if the list has no such item, the
    // selection stays as filled.
    ComboBox2->setCurrentText(QStringLiteral("全部"));
    fillPickList(ComboBox3, Reconciliation::wards(db), 0);
    periods_->setStatisticalDay(QuerySet::read(db).statisticalDay());
    const QDate today = Clock::now().date();
    periods_->showDates(today.addDays(-1), today);
}

// Looks up the typed number. When no inpatient has it, the name is cleared but the ward stays;
// otherwise the first row supplies the name and the ward.
void Thuizong::Edit1Exit()
{
    ADOQuerybeinhospital->setSql(Reconciliation::inpatientByNumber(Edit1->text()));
    ADOQuerybeinhospital->open();
    if (ADOQuerybeinhospital->isEmpty()) {
        Edit2->clear();
        return;
    }
    Edit2->setText(ADOQuerybeinhospital->text(QStringLiteral("name")));
    ComboBox3->setCurrentText(ADOQuerybeinhospital->text(QStringLiteral("wardname")));
}

// A name that matches one inpatient fills in the number and ward, and a name that matches none
// leaves the boxes as they are. Several matches are listed by number in a message, and the boxes
// stay unchanged so the user can type the number.
void Thuizong::Edit2Exit()
{
    ADOQuerybeinhospital->setSql(Reconciliation::inpatientsByName(Edit2->text()));
    ADOQuerybeinhospital->open();
    const int count = ADOQuerybeinhospital->recordCount();
    if (count == 0)
        return;
    if (count == 1) {
        Edit1->setText(ADOQuerybeinhospital->text(QStringLiteral("wardnumber")));
        ComboBox3->setCurrentText(ADOQuerybeinhospital->text(QStringLiteral("wardname")));
        return;
    }
    QString text = QStringLiteral("该姓名有多条记录，住院号分别为：");
    // Walks every row, so with two matches the message lists both numbers, each after two spaces.
    for (ADOQuerybeinhospital->first(); !ADOQuerybeinhospital->eof(); ADOQuerybeinhospital->next())
        text += QStringLiteral("  ") + ADOQuerybeinhospital->text(QStringLiteral("wardnumber"));
    text += QStringLiteral(",请指定一个你准备查询的病人的具体住院号！");
    Messages::show(Messages::Kind::Plain, QStringLiteral("提示"), text);
}

// Choosing a ward by hand drops the patient: entering and leaving the box both clear the number
// and the name, though a ward filled in by a lookup stays.
void Thuizong::ComboBox3Enter()
{
    Edit1->clear();
    Edit2->clear();
}

void Thuizong::ComboBox3Exit()
{
    Edit1->clear();
    Edit2->clear();
}

void Thuizong::BitBtn1Click()
{
    try {
        buildReport();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// Reads every choice into a Reconciliation::Filter, rebuilds and rereads the working table, and
// makes the first column's caption follow the grouping chosen.
void Thuizong::buildReport()
{
    Connection& db = session_.db();
    // Closed first, since the working table it reads is rewritten below.
    ADOQuery2->close();
    // The report covers whole statistical days: those of the dates chosen.
    const Period period = periods_->showPeriod();

    // A list choice that filterInForce rejects goes into the filter as an empty string; the
    // patient number and name are passed as typed.
    const auto inForce = [](const QString& text) { return filterInForce(text) ? text : QString(); };
    Reconciliation::Filter filter;
    filter.start = period.start;
    filter.end = period.end;
    filter.operatorName = inForce(ComboBox1->currentText());
    filter.method = inForce(ComboBox2->currentText());
    filter.ward = inForce(ComboBox3->currentText());
    filter.wardNumber = Edit1->text();
    filter.patientName = Edit2->text();
    // RadioButton4 and RadioButton1, the defaults, give grouping by department and the booking
    // time.
    filter.byCategory = RadioButton3->isChecked();
    filter.bySettlementTime = RadioButton2->isChecked();

    // The working table is shared by every workstation: the report is built
    // and read back in one transaction, so that another workstation's report
    // waits for this one instead of mixing its rows into it.
    Connection::Transaction transaction(db);
    Reconciliation::build(db, filter);
    ADOQuery2->setSql(Reconciliation::report());
    ADOQuery2->open();
    // The commit is reached only after the report has been read back; an error in the build or the
    // open leaves this line unrun.
    transaction.commit();

    QVector<GridColumn> columns = DBGridEh1->columns();
    // The first column holds the caiwu field in both cases; only its heading follows the grouping.
    columns[0].caption = filter.byCategory ? QStringLiteral("财务类别") : QStringLiteral("核算科别");
    DBGridEh1->setColumns(columns);
}

// The report is rebuilt first, so the preview matches the choices on screen; on a database error
// nothing is previewed.
void Thuizong::BitBtn2Click()
{
    try {
        buildReport();
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    const QString method = ComboBox2->currentText();
    const QString ward = ComboBox3->currentText();
    // Method and ward read "全部" when their filters are not in force, but the operator is printed
    // as chosen, and the patient's name, not the number, is appended.
    const QString line1 = QStringLiteral("收费员:") + ComboBox1->currentText()
                          + (filterInForce(method) ? QStringLiteral("    结算方式:") + method
                                                   : QStringLiteral("    结算方式：全部"))
                          + (filterInForce(ward) ? QStringLiteral("  病区:") + ward : QStringLiteral("  病区：全部"))
                          + QStringLiteral("  ") + Edit2->text();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The second line names the time basis chosen and prints the pickers' full date-times.
    const QString line2 = (RadioButton1->isChecked() ? RadioButton1 : RadioButton2)->text() + QStringLiteral(": ")
                          + DateTimePicker1->dateTime().toString(format) + QStringLiteral("至")
                          + DateTimePicker2->dateTime().toString(format);
    const QDateTime now = Clock::now();
    const QString footer = QStringLiteral("查询时间:") + now.toString(format) + QStringLiteral("          制单：");
    PrintDBGridEh1->setPageTexts(QStringLiteral("收费情况报表"), {line1, line2}, {}, {footer}, {QString()});
    PrintDBGridEh1->fitToPageWidth = true;
    // The page texts give the title, the period and the time; the takings are the hospital's, not one pharmacy's.
    PrintDBGridEh1->heading.title = QStringLiteral("收费情况报表");
    // The footer's query time and the preview use the same moment.
    PrintDBGridEh1->preview(session_, now);
}
