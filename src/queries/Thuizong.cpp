#include "Thuizong.h"

#include "FilterList.h"
#include "StatisticsDay.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/TMainForm.h"
#include "ui/Named.h"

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

namespace {

const QString kCreateWorkingTable = QStringLiteral(
    "if not exists (select 1 from  sysobjects where  id = object_id('dbo.caiwuhuizong')  and   type = 'U') "
    "create table dbo.caiwuhuizong(caiwu nvarchar(20) null,menzhen real default(0) null,zhuyuan real default(0) "
    "null,heji real default(0) null) ");

// A sum read back into an inserted value: plain decimal, at most 15
// significant digits (what the working table's columns can hold and more).
QString amount(double value)
{
    return Sql::number(QString::number(value, 'g', 15).toDouble());
}

double sumOf(const ResultSet& rs, const char* field)
{
    const int c = rs.columnIndex(QLatin1String(field));
    return rs.rows.isEmpty() || c < 0 ? 0 : rs.rows.first().at(c).toDouble();
}

} // namespace

Thuizong::Thuizong(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Thuizong"));
    setWindowTitle(QStringLiteral("科室对帐（收费报表）"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ADOQuerybeinhospital = new Dataset(session_.db(), this);
    ADOQuerybeinhospital->setObjectName(QStringLiteral("ADOQuerybeinhospital"));
    ADOQuerybeinhospital->setSql(QStringLiteral("select * from wardbeinhospital"));
    ADOQuery2 = new Dataset(session_.db(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    ADOQuery2->setSql(QStringLiteral("select * from caiwuhuizong"));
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
    resize(640, 560);

    connect(BitBtn1, &QPushButton::clicked, this, &Thuizong::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Thuizong::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a patient box goes on to the query button (the box's exit
    // fills the other boxes); Enter in the ward box goes on to the number.
    connect(Edit1, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->setFocus(); });
    connect(ComboBox3->lineEdit(), &QLineEdit::returnPressed, Edit1, [this] { Edit1->setFocus(); });
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(ComboBox3)})
        w->installEventFilter(this);
}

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

void Thuizong::openStartLists()
{
    ADOQuerybeinhospital->open();
}

TMainForm& Thuizong::auxiliary() const
{
    // The auxiliary window lives next to the tabs, under the main window.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = w->findChild<TMainForm*>(QString(), Qt::FindDirectChildrenOnly))
            return *form;
    throw DbError(QStringLiteral("The auxiliary window MainForm is missing."));
}

void Thuizong::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Thuizong::FormShow()
{
    const QDateTime now = Clock::now();
    DateTimePicker1->setDateTime(now.addDays(-1));
    DateTimePicker2->setDateTime(now);
    TMainForm& lists = auxiliary();
    lists.FillPickList(ComboBox1, QStringLiteral("全部"), 0, QStringLiteral("[caozuo]"), QStringLiteral("name"), QString());
    lists.FillPickList(ComboBox2, QStringLiteral("全部"), 0, QStringLiteral("[jiesuan]"), QStringLiteral("jiesuanfangshi"),
                       QString());
    ComboBox2->setCurrentText(QStringLiteral("全部"));
    lists.FillPickList(ComboBox3, QStringLiteral("全部"), 0, QStringLiteral("[section]"), QStringLiteral("section"),
                       QStringLiteral(" where type='住院'"));
    StatisticsDay::applyCutoff(DateTimePicker1, DateTimePicker2, StatisticsDay::cutoff(session_.db()));
    for (const char* table : {"section", "caiwuliebei", "caiwuhuizong"})
        ensureOrderColumn(QLatin1String(table));
}

// Adds the order column px to a table that lacks it. A table not yet in the
// database is left alone: the working table gets its px when the report
// creates it, and without a category list the categories keep one order.
void Thuizong::ensureOrderColumn(const QString& table)
{
    Connection& db = session_.db();
    if (!db.query(QStringLiteral("select * from syscolumns where name='px' and id=object_id('") + table
                  + QStringLiteral("') "))
             .rows.isEmpty())
        return;
    if (db.query(QStringLiteral("select 1 from sysobjects where id=object_id('") + table + QStringLiteral("') and type='U'"))
            .rows.isEmpty())
        return;
    db.execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD [px] tinyint"));
}

void Thuizong::Edit1Exit()
{
    ADOQuerybeinhospital->setSql(QStringLiteral("select * from wardbeinhospital where wardnumber='")
                                 + Sql::text(Edit1->text()) + QStringLiteral("'"));
    ADOQuerybeinhospital->open();
    if (ADOQuerybeinhospital->isEmpty()) {
        Edit2->clear();
        return;
    }
    Edit2->setText(ADOQuerybeinhospital->text(QStringLiteral("name")));
    ComboBox3->setCurrentText(ADOQuerybeinhospital->text(QStringLiteral("wardname")));
}

void Thuizong::Edit2Exit()
{
    ADOQuerybeinhospital->setSql(QStringLiteral("select * from wardbeinhospital where name='")
                                 + Sql::text(Edit2->text()) + QStringLiteral("'"));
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
    for (ADOQuerybeinhospital->first(); !ADOQuerybeinhospital->eof(); ADOQuerybeinhospital->next())
        text += QStringLiteral("  ") + ADOQuerybeinhospital->text(QStringLiteral("wardnumber"));
    text += QStringLiteral(",请指定一个你准备查询的病人的具体住院号！");
    Messages::show(Messages::Kind::Plain, QStringLiteral("提示"), text);
}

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

void Thuizong::buildReport()
{
    Connection& db = session_.db();
    ADOQuery2->close();
    if (DateTimePicker1->dateTime() > DateTimePicker2->dateTime()) {
        const QDateTime later = DateTimePicker1->dateTime();
        DateTimePicker1->setDateTime(DateTimePicker2->dateTime());
        DateTimePicker2->setDateTime(later);
        StatisticsDay::applyCutoff(DateTimePicker1, DateTimePicker2, StatisticsDay::cutoff(db));
    }
    const QString start = Sql::dateTime(DateTimePicker1->dateTime());
    const QString end = Sql::dateTime(DateTimePicker2->dateTime());
    const QString period = start + QStringLiteral("' and '") + end + QStringLiteral("'");

    const QString op = ComboBox1->currentText();
    const QString method = ComboBox2->currentText();
    const QString ward = ComboBox3->currentText();
    const bool byOperator = filterInForce(op);
    const bool byMethod = filterInForce(method);
    const QString opLine = byOperator ? QStringLiteral(" and operator='") + Sql::text(op) + QStringLiteral("'") : QString();
    const QString methodLine =
        byMethod ? QStringLiteral(" and jiesuanfangshi='") + Sql::text(method) + QStringLiteral("'") : QString();
    const QString paytypeLine = byMethod ? QStringLiteral(" and paytype='") + Sql::text(method) + QStringLiteral("'") : QString();
    // Ward, inpatient number and name of the inpatient part.
    QString patientLines;
    if (filterInForce(ward))
        patientLines += QStringLiteral(" and wardnumber in(select wardnumber from wardbeinhospital where wardname='")
                        + Sql::text(ward) + QStringLiteral("')");
    if (!Edit1->text().isEmpty())
        patientLines += QStringLiteral(" and wardnumber =(select wardnumber from wardbeinhospital where wardnumber='")
                        + Sql::text(Edit1->text()) + QStringLiteral("')");
    if (!Edit2->text().isEmpty())
        patientLines += QStringLiteral(" and wardnumber in (select wardnumber from wardbeinhospital where name='")
                        + Sql::text(Edit2->text()) + QStringLiteral("')");

    const bool byCategory = RadioButton3->isChecked();
    const QString group = byCategory ? QStringLiteral("caiwu") : QStringLiteral("checkto");
    const QString western = byCategory ? QStringLiteral("西药费") : QStringLiteral("西药房");
    const QString herbal = byCategory ? QStringLiteral("草药费") : QStringLiteral("中药房");

    // The working table is shared by every workstation: the report is built
    // and read back in one transaction, so another workstation's report
    // waits for this one instead of mixing its rows into it.
    Connection::Transaction transaction(db);
    db.execute(kCreateWorkingTable);
    db.execute(QStringLiteral("delete from caiwuhuizong"));
    ensureOrderColumn(QStringLiteral("caiwuhuizong"));

    // One row per group value ever charged, and the two diagnosis-fee rows.
    db.execute(QStringLiteral("insert into caiwuhuizong (caiwu)(select distinct ") + group
               + QStringLiteral(" from balancedetail)"));
    db.execute(QStringLiteral("insert into caiwuhuizong (caiwu)(select distinct ") + group
               + QStringLiteral(" from wardbalancedetail)"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)values('西药诊断费')"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)values('中药诊断费')"));
    const QString temp = QStringLiteral("#temp_caiwu") + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    db.execute(QStringLiteral("select distinct caiwu into ") + temp + QStringLiteral(" from caiwuhuizong"));
    db.execute(QStringLiteral("delete from caiwuhuizong"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)(select distinct caiwu from ") + temp + QStringLiteral(")"));
    db.execute(QStringLiteral("drop table ") + temp);

    // Outpatient: the settled takings of each group, the drug rows without
    // their surcharge, and the surcharges as the diagnosis-fee rows.
    const QString outpatientFilters = opLine + methodLine;
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(trueprice) from balancedetail where balancedetail.")
               + group + QStringLiteral("=caiwuhuizong.caiwu and jiezhangtime between '") + period
               + QStringLiteral(" and not status='已退'") + outpatientFilters + QStringLiteral(")"));
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(trueprice-jiashou) from balancedetail where  balancedetail.")
               + group + QStringLiteral("=caiwuhuizong.caiwu and jiezhangtime between '") + period
               + QStringLiteral(" and not status='已退'") + outpatientFilters + QStringLiteral(") where (caiwu='") + western
               + QStringLiteral("' or caiwu='") + herbal + QStringLiteral("' or caiwu='新门诊西药费' or caiwu='新门诊草药费')"));
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where item='西药费' and jiezhangtime between '")
               + period + QStringLiteral(" and not status='已退'") + outpatientFilters
               + QStringLiteral(") where caiwu='西药诊断费'"));
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where item='草药费' and jiezhangtime between '")
               + period + QStringLiteral(" and not status='已退'") + outpatientFilters
               + QStringLiteral(") where caiwu='中药诊断费'"));

    // Inpatient: by booking time, or the lines of the patients discharged in
    // the period.
    if (RadioButton1->isChecked()) {
        db.execute(QStringLiteral(
            "update wardbalancedetail set fayaotime=time where not item='西药费' and not item='草药费' and fayaotime is null"));
        QString paytypeIn;
        if (byMethod)
            paytypeIn = QStringLiteral(" and wardnumber in(select wardnumber from wardbeinhospital where paytype='")
                        + Sql::text(method) + QStringLiteral("')");
        db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where wardbalancedetail.")
                   + group + QStringLiteral("=caiwuhuizong.caiwu and fayaotime between '") + period
                   + QStringLiteral(" and not status='已退'") + opLine + paytypeIn + patientLines + QStringLiteral(")"));
    } else {
        const QString settledBy =
            byOperator ? QStringLiteral(" and jiesuanoperator='") + Sql::text(op) + QStringLiteral("'") : QString();
        db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where wardbalancedetail.")
                   + group + QStringLiteral("=caiwuhuizong.caiwu and wardnumber in(select wardnumber from wardbeinhospital where outdatetime between '")
                   + period + QStringLiteral(" and status2='出院'") + settledBy + paytypeLine + patientLines
                   + QStringLiteral(") and not status='已退')"));
    }

    // Income total.
    const ResultSet totals = db.query(QStringLiteral("select sum(menzhen) as m,sum(zhuyuan) as z from caiwuhuizong"));
    const double m = sumOf(totals, "m");
    const double z = sumOf(totals, "z");
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=0 where menzhen is null"));
    db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=0 where zhuyuan is null"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('收入合计',") + amount(m)
               + QStringLiteral(",") + amount(z) + QStringLiteral(")"));

    // Display order: the groups by their own order, then the diagnosis
    // fees, the groups without an order, the counts and figures below, and
    // the income total last.
    if (!byCategory)
        db.execute(QStringLiteral("update caiwuhuizong set px=(select top 1 px from section where section=caiwuhuizong.caiwu)"));
    else if (!db.query(QStringLiteral("select * from syscolumns where name='px' and id=object_id('caiwuliebei') ")).rows.isEmpty())
        db.execute(QStringLiteral("update caiwuhuizong set px=(select top 1 px from caiwuliebei where caiwu=caiwuhuizong.caiwu)"));
    db.execute(QStringLiteral("update caiwuhuizong set px=3 where caiwu='西药诊断费'"));
    db.execute(QStringLiteral("update caiwuhuizong set px=4 where caiwu='中药诊断费'"));
    const int maxOrder = db.scalar(QStringLiteral("select max(px) as max from caiwuhuizong")).toInt();
    db.execute(QStringLiteral("update caiwuhuizong set px=%1 where px is null").arg(maxOrder + 1));
    db.execute(QStringLiteral("update caiwuhuizong set px=255 where caiwu='收入合计'"));

    // Patient counts (distinct serial or inpatient numbers).
    const auto count = [&db](const QString& sql) { return static_cast<int>(db.query(sql).rows.size()); };
    const int outpatients = count(QStringLiteral("select distinct serialnumber from balancedetail where jiezhangtime between '")
                                  + period + opLine + methodLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen)values('门诊人次',%1)").arg(outpatients));
    const int admitted = count(QStringLiteral("select distinct wardnumber from wardbeinhospital where indatetime between '")
                               + period + opLine + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('入院人次',%1)").arg(admitted));
    const QString settledBy =
        byOperator ? QStringLiteral(" and jiesuanoperator='") + Sql::text(op) + QStringLiteral("'") : QString();
    const int discharged = count(QStringLiteral("select distinct wardnumber from wardbeinhospital where outdatetime between '")
                                 + period + settledBy + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('出院人次',%1)").arg(discharged));
    const int inHospital =
        count(QStringLiteral("select distinct wardnumber from wardbeinhospital where status2='在院'") + opLine + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('在院人数',%1)").arg(inHospital));

    // Deposits received and refunded in the period.
    QString depositFilters = opLine;
    if (byMethod)
        depositFilters += QStringLiteral(" and wardnumber in (select wardnumber from wardbeinhospital where paytype='")
                          + Sql::text(method) + QStringLiteral("')");
    const auto deposits = [&](const char* sign) {
        return sumOf(db.query(QStringLiteral("select sum(money) as z from warddeposit where datetime between '") + period
                              + QStringLiteral(" and money") + QLatin1String(sign) + QStringLiteral("0") + depositFilters),
                     "z");
    };
    const double received = deposits(">");
    const double refunded = deposits("<");
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院预收金',") + amount(received) + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('退住院金',") + amount(refunded) + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('实收现金额',") + amount(m)
               + QStringLiteral(",") + amount(received + refunded) + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('冲减预收金',") + amount(z - refunded)
               + QStringLiteral(")"));

    // Ward cash over all time: taken as deposits, handed in, and the rest.
    const QString cashBy = byOperator ? QStringLiteral(" where operator='") + Sql::text(op) + QStringLiteral("'") : QString();
    const double taken = sumOf(db.query(QStringLiteral("select sum(money) as zj from warddeposit") + cashBy), "zj");
    const double handedIn = sumOf(
        db.query(QStringLiteral("select sum(money) as zj from jiaokuan where type='住院'")
                 + (byOperator ? QStringLiteral(" and operator='") + Sql::text(op) + QStringLiteral("'") : QString())),
        "zj");
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院收现累计',") + amount(taken) + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院交款累计',") + amount(handedIn)
               + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院余款累计',") + amount(taken - handedIn)
               + QStringLiteral(")"));

    db.execute(QStringLiteral("update caiwuhuizong set px=%1 where px is null").arg(maxOrder + 2));
    ADOQuery2->setSql(QStringLiteral("select * from caiwuhuizong order by px"));
    ADOQuery2->open();
    transaction.commit();

    QVector<GridColumn> columns = DBGridEh1->columns();
    columns[0].caption = byCategory ? QStringLiteral("财务类别") : QStringLiteral("核算科别");
    DBGridEh1->setColumns(columns);
}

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
    const QString line1 = QStringLiteral("收费员:") + ComboBox1->currentText()
                          + (filterInForce(method) ? QStringLiteral("    结算方式:") + method
                                                   : QStringLiteral("    结算方式：全部"))
                          + (filterInForce(ward) ? QStringLiteral("  病区:") + ward : QStringLiteral("  病区：全部"))
                          + QStringLiteral("  ") + Edit2->text();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString line2 = (RadioButton1->isChecked() ? RadioButton1 : RadioButton2)->text() + QStringLiteral(": ")
                          + DateTimePicker1->dateTime().toString(format) + QStringLiteral("至")
                          + DateTimePicker2->dateTime().toString(format);
    const QString footer =
        QStringLiteral("查询时间:") + Clock::now().toString(format) + QStringLiteral("          制单：");
    auxiliary().SetGridPrintPage(*PrintDBGridEh1, QStringLiteral("收费情况报表"), {line1, line2}, {}, {footer},
                                 {QString()}, {.leftHeader = 2, .rightHeader = 0, .leftFooter = 1, .rightFooter = 1});
    PrintDBGridEh1->fitToPageWidth = true;
    PrintDBGridEh1->preview();
}
