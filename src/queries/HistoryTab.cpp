#include "HistoryTab.h"

#include "FilterList.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
    ADOQuery20 = new Dataset(session_.db(), this);
    ADOQuery20->setObjectName(QStringLiteral("ADOQuery20"));
    ADOQuery21 = new Dataset(session_.db(), this);
    ADOQuery21->setObjectName(QStringLiteral("ADOQuery21"));
    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, &HistoryTab::readNextStep);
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

    Edit8 = named(new QLineEdit(this), "Edit8");
    ComboBox9 = choiceList("ComboBox9", {QStringLiteral("男"), QStringLiteral("女")}, this);
    ComboBox9->setCurrentIndex(-1);
    Edit9 = named(new QLineEdit(this), "Edit9");
    ComboBox13 = filterList("ComboBox13", this);
    ComboBox14 = choiceList("ComboBox14",
                            {QStringLiteral("全部"), QStringLiteral("已退"), QStringLiteral("已发"), QStringLiteral("已付")}, this);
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
    // The history has no printout of its own.
    BitBtn39->setEnabled(false);

    DBGridEh19 = named(new DataGrid(this), "DBGridEh19");
    DBGridEh19->setDataset(ADOQuery20);
    DBGridEh20 = named(new DataGrid(this), "DBGridEh20");
    DBGridEh20->setDataset(ADOQuery21);
    // Without a search the grids show no columns.
    DBGridEh19->setColumns({});
    DBGridEh20->setColumns({});
    auto* grids = new QSplitter(Qt::Horizontal, this);
    grids->addWidget(DBGridEh19);
    grids->addWidget(DBGridEh20);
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

void HistoryTab::applyDateDefaults(const QDateTime& now)
{
    DateTimePicker16->setDateTime(now);
    DateTimePicker17->setDateTime(now);
}

void HistoryTab::fillFilterLists(const FilterLists& lists)
{
    fillFilterList(ComboBox11, lists.doctors);
    fillFilterList(ComboBox12, lists.sections);
    fillFilterList(ComboBox13, lists.methods);
    fillFilterList(ComboBox10, lists.operators);
}

bool HistoryTab::loading() const
{
    return !search_.done;
}

void HistoryTab::BitBtn41Click()
{
    stepTimer_->stop();
    search_ = {};
    for (QLineEdit* edit : {Edit8, Edit9, Edit10})
        edit->clear();
    for (QComboBox* list : {ComboBox9, ComboBox10, ComboBox11, ComboBox12, ComboBox13, ComboBox14})
        list->setCurrentText(QString());
    RadioButton43->setChecked(true);
    RadioButton48->setChecked(true);
    ADOQuery21->setMaster(nullptr);
    ADOQuery20->close();
    ADOQuery21->close();
    DBGridEh19->setColumns({});
    DBGridEh20->setColumns({});
}

void HistoryTab::BitBtn38Click()
{
    try {
        search();
    } catch (const DbError& e) {
        search_.done = true;
        Messages::databaseError(e);
    }
}

void HistoryTab::search()
{
    stepTimer_->stop();
    search_ = {};
    const QString ageText = Edit9->text();
    if (!ageText.isEmpty()) {
        const int age = ageText.toInt(); // text that is no number counts as 0
        if (age > 120 || age < 1) {
            Messages::warn(QStringLiteral("你输入的年龄可能有错，请改正！"));
            Edit9->setFocus();
            Edit9->clear();
            return;
        }
    }
    if (DateTimePicker16->dateTime() > DateTimePicker17->dateTime()) {
        const QDateTime later = DateTimePicker16->dateTime();
        DateTimePicker16->setDateTime(DateTimePicker17->dateTime());
        DateTimePicker17->setDateTime(later);
    }
    // Whole days: the start day from midnight, the end day to its last second.
    const QString start = DateTimePicker16->date().toString(QStringLiteral("yyyy-M-d 00:00:00"));
    const QString end = DateTimePicker17->date().toString(QStringLiteral("yyyy-M-d 23:59:59"));

    const bool ward = RadioButton49->isChecked();
    QString columns, where, lines;
    if (!ward) {
        columns = QStringLiteral(
            "select serialnumber as '流水号',number as '处方号',name as '姓名',sex as '性别',age as '年龄',trueprice as "
            "'计费',jiesuanfangshi as '结算方式',status as '状态',caiwu as '类别',doctor as '医师',section as '开单科室',"
            "time as '发生时间',jiezhangtime as '结帐时间',operator as '操作员'");
        where = QStringLiteral(" from balancedetail where jiezhangtime between '") + start + QStringLiteral("'and '") + end
                + QStringLiteral("'");
        lines = QStringLiteral(
            "select medication as '药品名称',amount as '数量',unit as '单位',unitprice as '单价',recipe.amount*unitprice as "
            "'金额',recipe.jiesuanfangshi as '结算方式',recipe.status as '状态',recipe.caiwu as '类别' from recipe where "
            "recipe.serialnumber=:流水号 and recipe.number=:处方号");
        search_.serialColumn = QStringLiteral("balancedetail.serialnumber");
    } else {
        columns = QStringLiteral(
            "SELECT wardbalancedetail.serialnumber AS 流水号,number as '处方号', wardbeinhospital.name AS 姓名,"
            "wardbeinhospital.sex AS 性别, wardbeinhospital.age AS 年龄,wardbalancedetail.totalprice AS 计费,"
            "wardbeinhospital.paytype as '结算方式' , wardbalancedetail.status AS 状态,  wardbalancedetail.caiwu AS 类别, "
            "wardbalancedetail.doctor AS 医师,     wardbalancedetail.section AS 开单科室, wardbalancedetail.[time] AS "
            "发生时间,wardbalancedetail.fayaotime as 发药时间,wardbalancedetail.operator AS 操作员");
        where = QStringLiteral(
                    " FROM wardbalancedetail INNER JOIN  wardbeinhospital ON wardbalancedetail.wardnumber = "
                    "wardbeinhospital.wardnumber  where (time between '")
                + start + QStringLiteral("'and '") + end + QStringLiteral("')");
        lines = QStringLiteral(
            " select medication as '药品名称',amount as '数量',unit as '单位',unitprice as '单价',wardrecipe.price as "
            "'金额',wardbeinhospital.paytype as '结算方式',wardrecipe.status as '状态',wardrecipe.caiwu as '类别' from "
            "wardrecipe INNER JOIN  wardbeinhospital ON wardrecipe.wardnumber = wardbeinhospital.wardnumber where "
            "wardrecipe.serialnumber=:流水号 and wardrecipe.number=:处方号");
        search_.serialColumn = QStringLiteral("wardbalancedetail.serialnumber");
    }

    if (RadioButton43->isChecked())
        where += QStringLiteral("and caiwu = '西药费'");
    else if (RadioButton44->isChecked())
        where += QStringLiteral("and caiwu = '草药费'");
    else
        where += QStringLiteral("and (caiwu = '西药费' or caiwu = '草药费')");
    if (!Edit8->text().isEmpty())
        where += QStringLiteral(" and name like '%") + Sql::text(Edit8->text()) + QStringLiteral("%'");
    if (!ageText.isEmpty())
        where += QStringLiteral(" and age =") + Sql::quoted(ageText);
    if (!Edit10->text().isEmpty())
        where += (ward ? QStringLiteral(" and wardbalancedetail.serialnumber =") : QStringLiteral(" and balancedetail.serialnumber = "))
                 + Sql::quoted(Edit10->text());
    if (!ComboBox9->currentText().isEmpty())
        where += QStringLiteral(" and sex =") + Sql::quoted(ComboBox9->currentText());
    if (filterInForce(ComboBox10->currentText()))
        where += (ward ? QStringLiteral(" and wardbalancedetail.operator =") : QStringLiteral(" and operator ="))
                 + Sql::quoted(ComboBox10->currentText());
    if (filterInForce(ComboBox11->currentText()))
        where += QStringLiteral(" and doctor =") + Sql::quoted(ComboBox11->currentText());
    if (filterInForce(ComboBox14->currentText())) {
        where += QStringLiteral(" and status =") + Sql::quoted(ComboBox14->currentText());
        lines += QStringLiteral(" and status =") + Sql::quoted(ComboBox14->currentText());
    }
    if (filterInForce(ComboBox12->currentText()))
        where += QStringLiteral(" and section=") + Sql::quoted(ComboBox12->currentText());
    if (filterInForce(ComboBox13->currentText())) {
        const QString method = Sql::quoted(ComboBox13->currentText());
        where += (ward ? QStringLiteral(" and wardbeinhospital.paytype=") : QStringLiteral(" and jiesuanfangshi=")) + method;
        lines += (ward ? QStringLiteral(" and wardbeinhospital.paytype=") : QStringLiteral(" and jiesuanfangshi =")) + method;
    }

    search_.columns = columns;
    search_.fromWhere = where;
    search_.totals = QStringLiteral("select sum(")
                     + (ward ? QStringLiteral("wardbalancedetail.totalprice") : QStringLiteral("trueprice"))
                     + QStringLiteral(") as 计费") + where;
    ADOQuery21->setSql(lines);
    ADOQuery21->setMaster(ADOQuery20);
    ADOQuery20->setSql(stepStatement(kStepRows));
    ADOQuery20->open();
    search_.rowsDone = readStep(0, kStepRows);
    search_.done = false;
    showHeaderColumns();
    showLineColumns();
    // The sum and the further rows follow from the event loop: the first
    // rows are on screen at once and the window answers in between.
    stepTimer_->start(0);
}

QString HistoryTab::stepStatement(int prescriptions) const
{
    QString after;
    if (!search_.lastSerial.isNull())
        after = QStringLiteral(" and ") + search_.serialColumn + QStringLiteral(" > ") + Sql::quoted(search_.lastSerial);
    // A step holds every row of its prescriptions, found by serial number.
    return search_.columns + search_.fromWhere + after + QStringLiteral(" and ") + search_.serialColumn
           + QStringLiteral(" in (select top %1 ").arg(prescriptions) + search_.serialColumn + search_.fromWhere + after
           + QStringLiteral(" order by ") + search_.serialColumn + QStringLiteral(") order by 流水号");
}

bool HistoryTab::readStep(int firstRow, int prescriptions)
{
    int found = 0;
    QString serial;
    for (int r = firstRow; r < ADOQuery20->recordCount(); ++r) {
        const QString s = ADOQuery20->valueAt(r, QStringLiteral("流水号")).toString();
        if (found == 0 || s != serial)
            ++found;
        serial = s;
    }
    if (found > 0)
        search_.lastSerial = serial;
    return found < prescriptions;
}

void HistoryTab::readNextStep()
{
    if (search_.done)
        return;
    // The pharmacist is acting on a row: come back when that is done.
    if (session_.busy()) {
        stepTimer_->start(50);
        return;
    }
    try {
        if (!search_.totalsShown) {
            // The footer's sum covers every prescription found, however
            // many steps their rows take to arrive.
            const QVariant total = session_.db().scalar(search_.totals);
            DBGridEh19->setFooterText(QStringLiteral("计费"), DisplayFormat::number(total.toDouble(), QStringLiteral("0.00")));
            search_.totalsShown = true;
        } else if (!search_.rowsDone) {
            const int first = ADOQuery20->recordCount();
            ADOQuery20->fetchMore(stepStatement(kLaterStepRows));
            search_.rowsDone = readStep(first, kLaterStepRows);
        }
    } catch (const DbError& e) {
        search_.done = true;
        Messages::databaseError(e);
        return;
    }
    search_.done = search_.totalsShown && search_.rowsDone;
    if (!search_.done)
        stepTimer_->start(0);
}

void HistoryTab::showHeaderColumns()
{
    QVector<GridColumn> columns;
    for (const QString& field : ADOQuery20->fieldNames()) {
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
        GridColumn column{.field = fields[c], .caption = fields[c], .width = 55,
                          .alignment = c == 1 ? Qt::AlignLeft : c >= 2 ? Qt::AlignHCenter : Qt::AlignLeft};
        if (fields[c] == QStringLiteral("金额") || fields[c] == QStringLiteral("单价"))
            column.displayFormat = QStringLiteral("0.00");
        else if (fields[c] == QStringLiteral("药品名称"))
            column.width = 110;
        columns << column;
    }
    DBGridEh20->setColumns(columns);
}
