/*
 * Lists the transfer documents sent to one pharmacy source, shows the lines of the current
 * document, and lets a signed checker book that document into stock. ADOQuery7 holds the documents
 * and ADOQuery8 the lines; because ADOQuery8 has ADOQuery7 as its master, reopening the documents
 * is enough to bring the lines to the current document. RefreshTransferDocuments rebuilds both
 * statements from the pharmacy radios, the checked or unchecked view and the period. The radio
 * buttons, the refresh button, the period and a tab switch all reach it through handled. Before
 * TransferReceipt::book runs, a confirmation compares the lines with the stock through
 * TransferReceipt::checkAgainstStock, and it reloads the lists afterwards.
 */
#include "TransferCheckTab.h"

#include "StockControls.h"
#include "stock/core/TransferReceipt.h"

#include "db/Dataset.h"
#include "db/Session.h"
#include "domain/PharmacyKind.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/PeriodPair.h"
#include "ui/SignaturePair.h"

#include <QComboBox>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace StockControls;

namespace {

// Only the captions change for supplies: the item name and the model replace the drug name and the
// batch. The fields stay the same, so one column set serves every source. The footer puts 合计 under
// the name and the sum of bigamount under its own column.
QVector<GridColumn> lineColumns(bool supplies)
{
    return {
        {.field = "chukudanhao2", .caption = "序号", .width = 32},
        {.field = "medication", .caption = supplies ? "卫材物资" : "药品名称", .width = 130, .footer = GridColumn::FixedText,
         .footerText = "合计"},
        {.field = "pihao", .caption = supplies ? "型号" : "批号", .width = 70},
        {.field = "producingarea", .caption = "产地", .width = 80},
        {.field = "medicationprice", .caption = "执行价", .width = 50, .displayFormat = "0.00"},
        {.field = "bigunit", .caption = "大单位", .width = 42},
        {.field = "smallunit", .caption = "小单位", .width = 42},
        {.field = "standard", .caption = "规格", .width = 36},
        {.field = "storenum", .caption = "数量", .width = 44},
        {.field = "unit", .caption = "单位", .width = 34},
        {.field = "bigprice", .caption = "大零价", .width = 50, .displayFormat = "0.00"},
        {.field = "bigamount", .caption = "大零金额", .width = 64, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "type", .caption = "类别", .width = 50},
        {.field = "xiaoqi", .caption = "效期", .width = 120},
    };
}

} // namespace

TransferCheckTab::TransferCheckTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet4"), parent)
{
    // Until the first refresh, the documents come from the start statement, with no pharmacy or
    // view chosen yet.
    ADOQuery7 = named(new Dataset(session_.db(), this), "ADOQuery7");
    ADOQuery7->setSql(TransferReceipt::startDocuments());
    ADOQuery8 = named(new Dataset(session_.db(), this), "ADOQuery8");
    // The lines start on Western drugs, which matches RadioButton16 being checked when the screen
    // is built.
    ADOQuery8->setSql(TransferReceipt::lines(TransferReceipt::Source::WesternDrugs));
    ADOQuery8->setCalculatedFields(TransferReceipt::lineFields(), TransferReceipt::calculateLine);
    // With the documents as master, the lines dataset follows whichever document row is current.
    ADOQuery8->setMaster(ADOQuery7);
    // This must run after both datasets exist, because the grids are bound to ADOQuery7 and
    // ADOQuery8 while they are built.
    buildScreen();
    // The printer is created after buildScreen because DBGridEh6 exists only from then on.
    PrintDBGridEh3 = named(new GridPrinter(this), "PrintDBGridEh3");
    PrintDBGridEh3->setGrid(DBGridEh6);

    // Choosing a pharmacy and pressing refresh do the same thing: the documents are reread under
    // the new choice.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{RadioButton16, RadioButton17, RadioButton24, BitBtn34})
        connect(b, &QAbstractButton::clicked, this, [this] { handled(&TransferCheckTab::RefreshTransferDocuments); });
    connect(RadioButton18, &QRadioButton::clicked, this, [this] { handled(&TransferCheckTab::RadioButton18Click); });
    connect(RadioButton19, &QRadioButton::clicked, this, [this] { handled(&TransferCheckTab::RadioButton19Click); });
    // A new period only matters in the checked view; RefreshTransferDocuments ignores it
    // otherwise.
    connect(periods_, &PeriodPair::picked, this, [this] { handled(&TransferCheckTab::RefreshTransferDocuments); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { handled(&TransferCheckTab::BitBtn14Click); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { handled(&TransferCheckTab::BitBtn13Click); });
    closesWindow(BitBtn12);
}

void TransferCheckTab::buildScreen()
{
    GroupBox8 = group(this, "GroupBox8", QStringLiteral("调拨单据"));
    DBGridEh5 = named(new DataGrid(GroupBox8), "DBGridEh5");
    DBGridEh5->setDataset(ADOQuery7);
    DBGridEh5->setColumns({
        {.field = "chukudanhao1", .caption = "出库单号", .width = 90},
        {.field = "qiuhuodanwei", .caption = "求货单位", .width = 56},
        {.field = "yaokuname", .caption = "药库名称", .width = 60},
        {.field = "operator", .caption = "库管员", .width = 50},
        {.field = "chukuriqi", .caption = "出库时间", .width = 120},
        {.field = "status", .caption = "状态", .width = 40},
    });
    DBGridEh5->setStretchColumns(true);
    (new QVBoxLayout(GroupBox8))->addWidget(DBGridEh5);

    // Only the radio buttons are kept as members; this group box is held in a local variable and
    // used just for layout.
    auto* pharmacy = group(this, "GroupBox7", QStringLiteral("药房"));
    RadioButton16 = radio(pharmacy, "RadioButton16", QStringLiteral("西药房西药"), true);
    RadioButton17 = radio(pharmacy, "RadioButton17", QStringLiteral("中药房中药"));
    RadioButton24 = radio(pharmacy, "RadioButton24", QStringLiteral("西药房卫材"));
    auto* pharmacyLayout = new QVBoxLayout(pharmacy);
    for (QRadioButton* r : {RadioButton16, RadioButton17, RadioButton24})
        pharmacyLayout->addWidget(r);

    GroupBox10 = group(this, "GroupBox10", QStringLiteral("类别"));
    RadioButton18 = radio(GroupBox10, "RadioButton18", QStringLiteral("未核单据"), true);
    RadioButton19 = radio(GroupBox10, "RadioButton19", QStringLiteral("已核单据"));
    auto* kindLayout = new QVBoxLayout(GroupBox10);
    kindLayout->addWidget(RadioButton18);
    kindLayout->addWidget(RadioButton19);

    GroupBox11 = group(this, "GroupBox11", QStringLiteral("已核单据日期设置"));
    auto* from = label(GroupBox11, "Label13", QStringLiteral("自"));
    DateTimePicker1 = datePicker(GroupBox11, "DateTimePicker1");
    auto* to = label(GroupBox11, "Label14", QStringLiteral("至"));
    DateTimePicker2 = datePicker(GroupBox11, "DateTimePicker2");
    GroupBox11->setLayout(row({from, DateTimePicker1, to, DateTimePicker2}));
    // Unchecked documents are listed whatever their date.
    DateTimePicker1->setEnabled(false);
    DateTimePicker2->setEnabled(false);
    // Both pickers are read as whole days: the period runs from the start of the first day to the
    // end of the last.
    periods_ = new PeriodPair(DateTimePicker1, DateTimePicker2, PeriodPair::Days::Whole, this);

    auto* checker = label(this, "Label15", QStringLiteral("核对："));
    ComboBox4 = named(new QComboBox(this), "ComboBox4");
    ComboBox4->setMinimumWidth(110);
    // The confirm button is enabled only while unchecked documents are listed;
    // RefreshTransferDocuments switches it.
    BitBtn14 = button(this, "BitBtn14", QStringLiteral("核对确认(&O)"));
    BitBtn14->setMinimumSize(148, 34);

    GroupBox9 = group(this, "GroupBox9", QStringLiteral("药品明细"));
    DBGridEh6 = named(new DataGrid(GroupBox9), "DBGridEh6");
    DBGridEh6->setDataset(ADOQuery8);
    DBGridEh6->setColumns(lineColumns(false));
    (new QVBoxLayout(GroupBox9))->addWidget(DBGridEh6);

    BitBtn13 = button(this, "BitBtn13", QStringLiteral("打印药品明细"));
    BitBtn34 = button(this, "BitBtn34", QStringLiteral("刷新(&F)"));
    BitBtn12 = button(this, "BitBtn12", QStringLiteral("退出(&C)"));

    // The documents at the left, what chooses them at the right; the lines
    // of the chosen document under both. The grids take the room.
    auto* choices = new QVBoxLayout;
    choices->addLayout(row({pharmacy, GroupBox10}));
    choices->addWidget(GroupBox11);
    choices->addStretch(1);
    choices->addLayout(row({checker, ComboBox4, BitBtn14}));
    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox8, 1);
    top->addLayout(choices);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The stretch factors 4 and 5 give the lines grid a little more height than the documents row.
    layout->addLayout(top, 4);
    layout->addWidget(GroupBox9, 5);
    layout->addLayout(footButtons({BitBtn13, BitBtn34, BitBtn12}));
}

void TransferCheckTab::applyDateDefaults(const QDateTime& now)
{
    // The checked view starts with the thirty days that end today.
    periods_->showDates(now.date().addDays(-30), now.date());
}

void TransferCheckTab::setSignatureLists(const QStringList& staff, bool loggedIn)
{
    // The checker list is filled from the staff list; whatever text is in it serves as the
    // signature for booking.
    SignaturePair::fillList(ComboBox4, staff, loggedIn);
}

void TransferCheckTab::openStartLists()
{
    ADOQuery7->open(); // its current document opens the lines
    // This guard keeps the lines from being opened a second time when opening the documents has
    // already opened them.
    if (!ADOQuery8->isOpen())
        ADOQuery8->open();
}

void TransferCheckTab::refresh()
{
    // Outside callers also go through handled, just as the screen's own signals do.
    handled(&TransferCheckTab::RefreshTransferDocuments);
}

TransferReceipt::Source TransferCheckTab::source() const
{
    // Supplies are checked first; otherwise RadioButton16 selects Western drugs, and
    // RadioButton17, the last radio in the group, selects herbal drugs.
    if (RadioButton24->isChecked())
        return TransferReceipt::Source::Supplies;
    return RadioButton16->isChecked() ? TransferReceipt::Source::WesternDrugs : TransferReceipt::Source::HerbalDrugs;
}

void TransferCheckTab::RefreshTransferDocuments()
{
    TransferReceipt::DocumentFilter filter;
    filter.source = source();
    filter.checked = RadioButton19->isChecked();
    // Documents that are already checked cannot be confirmed again, so the button is enabled only
    // in the unchecked view.
    BitBtn14->setEnabled(!filter.checked);
    // Only the checked view is limited to the period; unchecked documents are listed whatever
    // their date.
    if (filter.checked)
        filter.period = periods_->showPeriod();
    ADOQuery7->setSql(TransferReceipt::documents(filter, session_));

    // The lines always belong to the current document: in both modes they
    // follow it, and with no document listed they are empty.
    const bool supplies = filter.source == TransferReceipt::Source::Supplies;
    // The group title, the grid columns and the lines statement all switch together with the
    // source. A mismatch would show supply lines under drug captions.
    GroupBox9->setTitle(supplies ? QStringLiteral("卫材物资明细") : QStringLiteral("药品明细"));
    DBGridEh6->setColumns(lineColumns(supplies));
    ADOQuery8->setSql(TransferReceipt::lines(filter.source));
    ADOQuery7->open(); // the lines follow its current document
}

void TransferCheckTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored.
    // Only shows that the application itself causes, such as a tab switch, reload the documents.
    if (!event->spontaneous())
        handled(&TransferCheckTab::TabSheet4Show);
}

void TransferCheckTab::TabSheet4Show()
{
    RefreshTransferDocuments();
}

void TransferCheckTab::RadioButton18Click()
{
    // In the unchecked view the date pickers have no effect, so they are disabled.
    DateTimePicker1->setEnabled(false);
    DateTimePicker2->setEnabled(false);
    RefreshTransferDocuments();
}

void TransferCheckTab::RadioButton19Click()
{
    DateTimePicker1->setEnabled(true);
    DateTimePicker2->setEnabled(true);
    RefreshTransferDocuments();
}

// Confirms receipt of the current document: its lines are compared with the
// pharmacy's stock rows of the same names, then the database procedure books
// the whole document into stock.
void TransferCheckTab::BitBtn14Click()
{
    // There is nothing to confirm unless a document with at least one line is shown.
    if (!ADOQuery7->isOpen() || ADOQuery7->isEmpty() || !ADOQuery8->isOpen() || ADOQuery8->isEmpty())
        return;
    // The document and lines shown when the button was pressed.
    const TransferReceipt::Document document =
        TransferReceipt::current(*ADOQuery7, *ADOQuery8, source() == TransferReceipt::Source::Supplies);

    // Booking needs a checker's name; an empty combo box stops it before any question is asked.
    if (ComboBox4->currentText().isEmpty()) {
        Messages::info(QStringLiteral("请签名！"));
        return;
    }
    if (!Messages::ask(QStringLiteral("请确定核对列表中所有药品无误！确实要进入核对入库吗？")))
        return;

    // When a returned name is present, some drug in the document does not agree with the stock
    // rows of the same name. The whole booking then stops and nothing is written.
    if (const std::optional<QString> differing = TransferReceipt::checkAgainstStock(session_, document)) {
        Messages::show(Messages::Kind::Plain, QStringLiteral("提示"),
                       QStringLiteral("检测到现有库存药品“") + *differing
                           + QStringLiteral("”与调拨来的同名药品的“大零单位”“小零单位”或“规格”不相同，所以不能核对入库，"
                                            "请库房人员回退该药品并确认药品信息是否正确。"));
        return;
    }

    // The button stays disabled while the booking runs and is enabled again whether the booking
    // succeeds or fails.
    BitBtn14->setEnabled(false);
    // A false result from book is reported as a missing database procedure, and the document stays
    // unchecked.
    if (!TransferReceipt::book(session_.db(), document, ComboBox4->currentText())) {
        Messages::warn(QStringLiteral("数据库程序不存在，暂时不能核对。\n\n请联系系统服务提供商!"),
                       QStringLiteral("系统提示"));
        BitBtn14->setEnabled(true);
        return;
    }
    BitBtn14->setEnabled(true);
    // After booking, the list is reloaded so that it shows the document in its new state. The
    // status message then names the booked document's number.
    RefreshTransferDocuments();
    emit actionDone(QStringLiteral("出库单") + document.number + QStringLiteral("已核对入库"));
}

// The lines of the current document in a preview, under its number, the
// warehouse, the pharmacy, the issue time, the keeper and the state.
void TransferCheckTab::BitBtn13Click()
{
    QString heading;
    // When no document is shown, the heading stays empty and the preview prints only the title.
    if (ADOQuery7->isOpen() && !ADOQuery7->isEmpty())
        heading = QStringLiteral("出库单号：") + ADOQuery7->text(QStringLiteral("chukudanhao1"))
            + QStringLiteral("   药库：") + ADOQuery7->text(QStringLiteral("yaokuname")) + QStringLiteral("   药房:")
            + ADOQuery7->text(QStringLiteral("qiuhuodanwei")) + QStringLiteral("  出库时间:")
            + DisplayFormat::value(ADOQuery7->value(QStringLiteral("chukuriqi"))) + QStringLiteral("  库管员:")
            + ADOQuery7->text(QStringLiteral("operator")) + QStringLiteral("  状态：")
            + ADOQuery7->text(QStringLiteral("status"));
    PrintDBGridEh3->title = {QStringLiteral("药品调拨明细"), heading};
    PrintDBGridEh3->heading.title = QStringLiteral("药品调拨明细");
    // The requesting unit's text is mapped to a pharmacy kind and then back to that kind's name
    // for the printed heading. The name is empty when no document is shown.
    PrintDBGridEh3->heading.pharmacy = ADOQuery7->isOpen() && !ADOQuery7->isEmpty()
                                           ? Pharmacy::name(Pharmacy::ofName(ADOQuery7->text(QStringLiteral("qiuhuodanwei"))))
                                           : QString();
    PrintDBGridEh3->preview(session_);
}
