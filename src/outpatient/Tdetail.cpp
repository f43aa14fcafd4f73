/*
 * A modal window that lists charge headers twice with the same columns: the upper grid for one
 * serial number and the lower one for the patient's name passed in. OutpatientTab builds it once
 * and calls showCharges for each double-click; each call gives both datasets new statements, opens
 * them and only then runs exec, so every showing reads fresh data.
 */
#include "Tdetail.h"

#include "db/Dataset.h"
#include "db/Session.h"
#include "dispensing/OutpatientCounter.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/Look.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both lists show the charge headers the same way.
QVector<GridColumn> chargeColumns()
{
    // One list for both grids keeps their columns identical; number has no width and so takes the
    // grid's default.
    return {
        {.field = "serialnumber", .caption = "流水号", .width = 49},
        {.field = "number", .caption = "序号"},
        {.field = "jiesuanfangshi", .caption = "结算方式", .width = 45},
        {.field = "name", .caption = "姓名", .width = 55},
        {.field = "item", .caption = "项目", .width = 89},
        {.field = "amount", .caption = "数量", .width = 38},
        {.field = "unit", .caption = "单位", .width = 43},
        {.field = "unitprice", .caption = "单价", .width = 42, .displayFormat = DisplayFormat::kPrice},
        {.field = "totalprice", .caption = "总额", .width = 51, .displayFormat = "0.00"},
        {.field = "trueprice", .caption = "实收", .width = 45, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "checkto", .caption = "核算给", .width = 61},
        {.field = "caiwu", .caption = "财务类别", .width = 51},
        {.field = "doctor", .caption = "开单医师", .width = 52},
        {.field = "status", .caption = "状态", .width = 37},
        {.field = "time", .caption = "时间", .width = 60},
        {.field = "operator", .caption = "收费员", .width = 55},
    };
}

} // namespace

Tdetail::Tdetail(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Tdetail"));
    setWindowTitle(QStringLiteral("病人费用明细"));
    Look::growsFrom(*this, QSize(920, 540));

    // Both datasets are children of the window and stay without a statement until showCharges sets
    // one.
    ADOQuery1 = new Dataset(session_.db(), this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery2 = new Dataset(session_.db(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));

    Label1 = new QLabel(QStringLiteral("当前病人当前流水号收费明细"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQuery1);
    DBGridEh1->setColumns(chargeColumns());

    Label2 = new QLabel(QStringLiteral("当前病人当日全部收费明细"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DBGridEh2 = new DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setDataset(ADOQuery2);
    DBGridEh2->setColumns(chargeColumns());

    // The grids fill the window's width, however wide it is dragged.
    DBGridEh1->setStretchColumns(true);
    DBGridEh2->setStretchColumns(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    // The Close button rejects, which ends exec in showCharges.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(Label2);
    layout->addWidget(DBGridEh2, 1);
    layout->addWidget(buttons);
}

void Tdetail::showCharges(const QString& serialnumber, const QString& name)
{
    // Both lists are opened before exec so the window appears filled; exec then blocks until the
    // pharmacist closes it.
    ADOQuery1->setSql(ChargeDetail::ofSerialNumber(serialnumber));
    ADOQuery1->open();
    ADOQuery2->setSql(ChargeDetail::ofPatient(name));
    ADOQuery2->open();
    exec();
}
