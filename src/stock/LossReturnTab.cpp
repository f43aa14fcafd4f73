/*
 * A pharmacy page for writing off drugs as losses or returning them to the warehouse, and for
 * listing those records. ADOQuery13 holds the stock rows of the chosen pharmacy and feeds the drug
 * fields of the entry. ADOQuery14 holds the loss and return records of a period, which DBGridEh10
 * shows and PrintDBGridEh4 prints. A booking reads the current stock row, checks the entry, asks
 * twice and calls LossReturn::book. It then reloads both lists and emits actionDone. loading_ is
 * shared by the reload and the row-change handler, so that a reload does not refill the drug
 * fields row by row.
 */
#include "LossReturnTab.h"

#include "StockControls.h"
#include "stock/core/LossReturn.h"

#include "db/Dataset.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/PeriodPair.h"
#include "ui/SignaturePair.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace StockControls;

// identify_ is called just before a booking. An empty callback, or one returning false, stops the
// booking without a message.
LossReturnTab::LossReturnTab(Session& session, std::function<bool()> identify, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet5"), parent), identify_(std::move(identify))
{
    // The computed columns of each dataset are filled by LossReturn's calculate functions from the
    // fields the stock and record queries return.
    ADOQuery13 = named(new Dataset(session_.db(), this), "ADOQuery13");
    ADOQuery13->setCalculatedFields(LossReturn::stockFields(), LossReturn::calculateStock);
    ADOQuery14 = named(new Dataset(session_.db(), this), "ADOQuery14");
    ADOQuery14->setCalculatedFields(LossReturn::recordFields(), LossReturn::calculateRecord);
    // The printer is set up after buildScreen because buildScreen creates DBGridEh10, the grid it
    // prints.
    buildScreen();
    PrintDBGridEh4 = named(new GridPrinter(this), "PrintDBGridEh4");
    PrintDBGridEh4->setGrid(DBGridEh10);
    PrintDBGridEh4->pageHeader.centerText = {QStringLiteral("药品退库（报损）记录")};

    connect(BitBtn21, &QPushButton::clicked, this, [this] { handled(&LossReturnTab::BitBtn21Click); });
    // The drug fields always show the row the operation will act on.
    connect(ADOQuery13, &Dataset::currentChanged, this, [this] {
        // While reloadStock runs, row changes are ignored, and the caller fills or clears the drug
        // fields once the load is done.
        if (!loading_)
            DBGridEh9CellClick();
    });
    connect(BitBtn22, &QPushButton::clicked, this, [this] { handled(&LossReturnTab::BitBtn22Click); });
    connect(BitBtn23, &QPushButton::clicked, this, [this] { handled(&LossReturnTab::BitBtn23Click); });
    connect(BitBtn24, &QPushButton::clicked, this, &LossReturnTab::BitBtn24Click);
    closesWindow(BitBtn25);
}

void LossReturnTab::buildScreen()
{
    auto* codeLabel = label(this, "Label16", QStringLiteral("药品代码:"));
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit3->setMinimumWidth(110);
    RadioButton3 = radio(this, "RadioButton3", QStringLiteral("西药房"), true);
    RadioButton23 = radio(this, "RadioButton23", QStringLiteral("中药房"));
    BitBtn21 = button(this, "BitBtn21", QStringLiteral("查询(&Q)"));
    BitBtn21->setMinimumSize(120, 28);

    GroupBox18 = group(this, "GroupBox18", QStringLiteral("现有库存药品列表"));
    DBGridEh9 = named(new DataGrid(GroupBox18), "DBGridEh9");
    DBGridEh9->setDataset(ADOQuery13);
    DBGridEh9->setColumns({
        {.field = "code", .caption = "代码", .width = 60},
        {.field = "medication", .caption = "品名", .width = 110},
        {.field = "bigprice", .caption = "大零价", .width = 50, .displayFormat = "0.000"},
        {.field = "bigunit", .caption = "大单位", .width = 40},
        {.field = "uprice", .caption = "小单价", .width = 50, .displayFormat = "0.000"},
        {.field = "smallunit", .caption = "小单位", .width = 40},
        {.field = "standard", .caption = "规格", .width = 36},
        {.field = "remain", .caption = "当前库存(小零)", .width = 84, .displayFormat = "0"},
        {.field = "alarm", .caption = "预警值", .width = 44},
    });
    (new QVBoxLayout(GroupBox18))->addWidget(DBGridEh9);

    // The entry of one operation: signature, drug, quantity, price, reason
    // and kind, read top to bottom, and its confirmation.
    auto* entry = group(this, "GroupBox20", QString());
    auto* entryLayout = new QGridLayout(entry);
    entryLayout->addWidget(label(entry, "Label19", QStringLiteral("签   名：")), 0, 0);
    ComboBox7 = named(new QComboBox(entry), "ComboBox7");
    entryLayout->addWidget(ComboBox7, 0, 1);
    entryLayout->addWidget(label(entry, "Label21", QStringLiteral("药品名称:")), 1, 0);
    Label20 = label(entry, "Label20", QString());
    Label20->setWordWrap(true);
    entryLayout->addWidget(Label20, 1, 1, 1, 3);
    entryLayout->addWidget(label(entry, "Label22", QStringLiteral("小零数量：")), 2, 0);
    // The quantity starts at "0". The validator still lets "2.5" or "." through, so a whole number
    // is only enforced by LossReturn::quantity at booking.
    Edit4 = named(new QLineEdit(QStringLiteral("0"), entry), "Edit4");
    // Digits and one decimal point.
    Edit4->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), Edit4));
    entryLayout->addWidget(Edit4, 2, 1);
    Label23 = label(entry, "Label23", QString());
    entryLayout->addWidget(Label23, 2, 2, 1, 2);
    entryLayout->addWidget(label(entry, "Label25", QStringLiteral("小零单价:")), 3, 0);
    Edit5 = named(new QLineEdit(QStringLiteral("0"), entry), "Edit5");
    // The price cannot be typed. It is always the stock row's uprice as showDrug formats it.
    Edit5->setEnabled(false);
    entryLayout->addWidget(Edit5, 3, 1);
    Label24 = label(entry, "Label24", QStringLiteral("元"));
    entryLayout->addWidget(Label24, 3, 2, 1, 2);
    entryLayout->addWidget(label(entry, "Label26", QStringLiteral("报损(退库)原因")), 4, 0, 1, 4);
    Edit6 = named(new QLineEdit(entry), "Edit6");
    entryLayout->addWidget(Edit6, 5, 0, 1, 4);
    entryLayout->addWidget(label(entry, "Label27", QStringLiteral("类别选择:")), 6, 0);
    ComboBox8 = named(new QComboBox(entry), "ComboBox8");
    ComboBox8->addItems({QStringLiteral("报损"), QStringLiteral("退库")});
    // No kind is preselected, so a booking fails at the kind check until loss or return is chosen.
    ComboBox8->setCurrentIndex(-1);
    entryLayout->addWidget(ComboBox8, 6, 1);
    BitBtn22 = button(entry, "BitBtn22", QStringLiteral("确定(&O)"));
    BitBtn22->setMinimumSize(120, 38);
    entryLayout->addWidget(BitBtn22, 7, 1, 1, 3, Qt::AlignRight);
    entryLayout->setColumnStretch(3, 1);
    entryLayout->setRowStretch(8, 1);
    entry->setMinimumWidth(312);

    GroupBox19 = group(this, "GroupBox19", QStringLiteral("报损（退库）药品列表"));
    DBGridEh10 = named(new DataGrid(GroupBox19), "DBGridEh10");
    DBGridEh10->setDataset(ADOQuery14);
    DBGridEh10->setColumns({
        {.field = "medication", .caption = "药品名称", .width = 110},
        {.field = "jiage", .caption = "退库(报损)价", .width = 76, .displayFormat = "0.0000"},
        {.field = "shuliang", .caption = "退库(报损)数量", .width = 86, .displayFormat = "0.0000",
         .footer = GridColumn::FixedText, .footerText = "合计"},
        {.field = "total", .caption = "金额", .width = 64, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "costprice", .caption = "成本价", .width = 56, .displayFormat = "0.00"},
        {.field = "costtotal", .caption = "成本金额", .width = 64, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "yuanyin", .caption = "退库（报损）原因", .width = 110, .footer = GridColumn::FixedText,
         .footerText = "元"},
        {.field = "leibie", .caption = "退库(报损)类别", .width = 84},
        {.field = "operator", .caption = "操作员", .width = 50},
        {.field = "time", .caption = "时间", .width = 120},
        {.field = "bigprice", .caption = "大零价", .width = 50, .displayFormat = "0.00"},
        {.field = "bigunit", .caption = "大零单位", .width = 50},
        {.field = "smallunit", .caption = "小零单位", .width = 50},
        {.field = "standard", .caption = "规格", .width = 36},
        {.field = "storeamount", .caption = "入库累计(大零)", .width = 84},
        {.field = "saleamount", .caption = "售出累计(小零)", .width = 84},
    });
    (new QVBoxLayout(GroupBox19))->addWidget(DBGridEh10);

    auto* periodLabel = label(this, "Label28", QStringLiteral("报损(退库)时间"));
    DateTimePicker7 = datePicker(this, "DateTimePicker7");
    auto* to = label(this, "Label29", QStringLiteral("至"));
    DateTimePicker8 = datePicker(this, "DateTimePicker8");
    // The two pickers are read as whole days when the record filter builds its period.
    periods_ = new PeriodPair(DateTimePicker7, DateTimePicker8, PeriodPair::Days::Whole, this);
    BitBtn23 = button(this, "BitBtn23", QStringLiteral("过滤(&G)"));
    BitBtn24 = button(this, "BitBtn24", QStringLiteral("打印记录(&P)"));
    BitBtn25 = button(this, "BitBtn25", QStringLiteral("关闭(&X)"));

    // The search line, the stock list beside the entry, the records under
    // them and their period with the buttons at the foot. The lists take the room.
    auto* middle = new QHBoxLayout;
    middle->addWidget(GroupBox18, 1);
    middle->addWidget(entry);
    for (QPushButton* b : {BitBtn23, BitBtn24, BitBtn25})
        b->setMinimumSize(100, 38);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(row({codeLabel, Edit3, RadioButton3, RadioButton23, BitBtn21, nullptr}));
    layout->addLayout(middle, 1);
    layout->addWidget(GroupBox19, 1);
    layout->addLayout(row({periodLabel, DateTimePicker7, to, DateTimePicker8, BitBtn23, BitBtn24, nullptr, BitBtn25}));
}

void LossReturnTab::applyDateDefaults(const QDateTime& now)
{
    periods_->showDay(now);
}

void LossReturnTab::setSignatureLists(const QStringList& staff, bool loggedIn)
{
    SignaturePair::fillList(ComboBox7, staff, loggedIn);
}

// The drug fields for the current row of the stock list; the price of one
// small unit in the given format.
void LossReturnTab::showDrug(const QString& priceFormat)
{
    // With no query opened yet, or no rows, the fields are emptied. An empty Label20 then blocks a
    // booking.
    if (!ADOQuery13->isOpen() || ADOQuery13->isEmpty()) {
        clearDrug();
        return;
    }
    Label20->setText(ADOQuery13->text(QStringLiteral("medication")));
    Label23->setText(ADOQuery13->text(QStringLiteral("smallunit")));
    // The format depends on the caller. For uprice 1.23456, a search shows "1.2346" ("%3.4f") and
    // a row change shows "1.234560" ("%f").
    Edit5->setText(QString::asprintf(qPrintable(priceFormat), ADOQuery13->number(QStringLiteral("uprice"))));
    // The quantity is preset to the whole stock on hand, cut to an integer.
    Edit4->setText(QString::number(ADOQuery13->value(QStringLiteral("remain")).toLongLong()));
}

void LossReturnTab::clearDrug()
{
    Label20->clear();
    Label23->clear();
    Edit5->clear();
    Edit4->clear();
}

PharmacyKind LossReturnTab::pharmacy() const
{
    return RadioButton3->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal;
}

// Reads the stock list without the drug fields following each row it loads.
void LossReturnTab::reloadStock(const std::function<void()>& load)
{
    loading_ = true;
    // The guard resets loading_ however load() returns, even by an exception, so later row changes
    // update the fields again.
    const auto loaded = qScopeGuard([this] { loading_ = false; });
    load();
}

void LossReturnTab::BitBtn21Click()
{
    ADOQuery13->setSql(LossReturn::stockList(pharmacy(), Edit3->text(), session_));
    reloadStock([this] { ADOQuery13->open(); });
    // The row-change handler was silenced during the open, so the first row is shown here.
    showDrug(QStringLiteral("%3.4f"));
}

void LossReturnTab::DBGridEh9CellClick()
{
    showDrug(QStringLiteral("%f"));
}

void LossReturnTab::BitBtn22Click()
{
    // The ban is checked before anything else, so a forbidden booking reports nothing about the
    // entry.
    if (LossReturn::forbidden(session_.db())) {
        Messages::info(QStringLiteral("报损退库功能被禁止！"));
        return;
    }
    if (Label20->text().isEmpty()) {
        Messages::info(QStringLiteral("请选择一种药品！"));
        return;
    }
    // A drug name may remain from before the list was closed or emptied, so the open list is
    // checked as well.
    if (!ADOQuery13->isOpen() || ADOQuery13->isEmpty())
        return;
    // The stock row the drug fields show, read before any question.
    LossReturn::Operation operation;
    operation.pharmacy = pharmacy();
    operation.medication = ADOQuery13->text(QStringLiteral("medication"));
    const qint64 remain = ADOQuery13->value(QStringLiteral("remain")).toLongLong();
    const double uprice = ADOQuery13->number(QStringLiteral("uprice"));

    // Zero and negative stock are reported apart, the negative one with its count.
    if (remain == 0) {
        Messages::info(QStringLiteral("库存量为0！不能进行报损（或退库）操作。"));
        return;
    }
    if (remain < 0) {
        Messages::info(QStringLiteral("库存量为%1，小于0！不能进行报损（或退库）操作。").arg(remain));
        return;
    }
    if (ComboBox7->currentText().isEmpty()) {
        Messages::info(QStringLiteral("请签名！"));
        ComboBox7->setFocus();
        return;
    }
    const LossReturn::Quantity typed = LossReturn::quantity(Edit4->text());
    if (typed.check == LossReturn::Quantity::Missing) {
        Messages::info(QStringLiteral("“小零数量”不能为空或0！"));
        Edit4->setFocus();
        return;
    }
    if (typed.check == LossReturn::Quantity::NotWhole) {
        Messages::info(QStringLiteral("“小零数量”必须是不带小数点的整数！"));
        Edit4->setFocus();
        return;
    }
    operation.quantity = typed.value;
    // A quantity above the stock is cut to the stock, with a notice. For example, 30 typed against
    // 20 in stock books 20 and shows 20.
    if (operation.quantity > remain) {
        Messages::info(QStringLiteral("输入数量大于现有库存量！将按最大库存量操作。"));
        operation.quantity = remain;
        Edit4->setText(QString::number(remain));
    }
    bool priced = false;
    operation.price = Edit5->text().trimmed().toDouble(&priced);
    if (!priced || operation.price == 0) {
        Messages::info(QStringLiteral("“小零单价”不能为空或0！"));
        return;
    }
    if (Edit6->text().trimmed().isEmpty()) { // blanks are no reason
        Messages::info(QStringLiteral("请输入报损（退库）原因！"));
        Edit6->setFocus();
        return;
    }
    // The length limit counts the untrimmed text in QString units, so leading and trailing blanks
    // count towards it.
    if (Edit6->text().size() > LossReturn::kReasonLength) {
        Messages::info(QStringLiteral("报损（退库）原因不能超过%1个字！").arg(LossReturn::kReasonLength));
        Edit6->setFocus();
        return;
    }
    if (ComboBox8->currentIndex() < 0) {
        Messages::info(QStringLiteral("请选择是报损还是退库！"));
        ComboBox8->setFocus();
        return;
    }
    operation.reason = Edit6->text();
    operation.category = ComboBox8->currentText();
    operation.signer = ComboBox7->currentText();
    // Only when the whole stock is booked at a price other than the row's uprice is the user asked
    // to accept. Any answer but Yes cancels the booking.
    if (operation.quantity == remain && operation.price != uprice
        && Messages::show(Messages::Kind::Information, QStringLiteral("提示"),
                          QStringLiteral("输入了最大库存量，将不能修改报损（退库）价格！按原价退库或报损吗?"),
                          Messages::Yes | Messages::No)
            != Messages::Yes)
        return;
    // The final confirmation defaults to No, so pressing Enter does not submit.
    if (Messages::show(Messages::Kind::Question, QStringLiteral("提示"),
                       QStringLiteral("请慎重！\r\n报损（退库）操作执行后不可反悔！\r\n提交报损（退库）记录吗？"),
                       Messages::Yes | Messages::No | Messages::DefaultNo)
        != Messages::Yes)
        return;
    if (!identify_ || !identify_())
        return;

    // The button stays disabled while the booking runs and is enabled again on both outcomes.
    BitBtn22->setEnabled(false);
    // A false result from book is reported as an unavailable database procedure, and the entry is
    // left as it was.
    if (!LossReturn::book(session_, operation)) {
        Messages::warn(QStringLiteral("数据库程序不存在，暂时不能报损退库操作。\n\n请联系系统服务提供商!"),
                       QStringLiteral("系统提示"));
        BitBtn22->setEnabled(true);
        return;
    }

    Messages::info(QStringLiteral("报损（退库）操作成功！"));
    BitBtn22->setEnabled(true);
    // The record list is refreshed only if a filter has opened it, then moved to its last row.
    if (ADOQuery14->isOpen()) {
        ADOQuery14->requery();
        ADOQuery14->last();
    }
    // The next operation starts from a drug chosen anew.
    reloadStock([this] { ADOQuery13->requery(); });
    // After the stock requery the fields are cleared, so the empty Label20 makes the next booking
    // start from a newly chosen row.
    clearDrug();
    // The action text is the drug, the kind and the booked quantity, for example "<drug> 报损 20".
    emit actionDone(operation.medication + QStringLiteral(" ") + operation.category + QStringLiteral(" ")
                    + QString::number(operation.quantity));
}

void LossReturnTab::BitBtn23Click()
{
    // The chosen period is read from the pickers before it is put into the print heading and the
    // query.
    const Period period = periods_->showPeriod();
    // Both pharmacies' losses and returns are recorded in one list.
    PrintDBGridEh4->heading = {.title = QStringLiteral("药品退库（报损）记录"),
                               .period = Printing::periodText(period),
                               .pharmacy = Printing::pharmacyText(std::nullopt)};
    // The records query takes only the period, not the pharmacy radio buttons, which is why the
    // heading names no pharmacy.
    ADOQuery14->setSql(LossReturn::records(period));
    ADOQuery14->open();
}

void LossReturnTab::BitBtn24Click()
{
    // The preview prints whatever DBGridEh10 currently shows, with the heading set by the last
    // filter.
    PrintDBGridEh4->preview(session_);
}
