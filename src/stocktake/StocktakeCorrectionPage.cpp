/*
 * Lets the pharmacist correct one drug's count in a pharmacy's finished stocktake entry, and lists
 * and prints the corrections already made. tabChange reads the shared stocktake state for the
 * chosen pharmacy, opens the correction list and unlocks the drug search only when entry has
 * ended. Entering the search box looks up that entry's working table, which the lookup, pickDrug
 * and the submit all read. Leaving the box loads the found drug's figures and opens the count and
 * reason fields. Submitting checks both fields, asks, writes the correction and then calls
 * PageControl1Change.
 */
#include "StocktakeCorrectionPage.h"

#include "db/Clock.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Money.h"
#include "domain/Stock.h"
#include "domain/TypedNumber.h"
#include "ui/DataGrid.h"
#include "ui/DrugSearchBox.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

StocktakeCorrectionPage::StocktakeCorrectionPage(StocktakeState& state, Tpdchangereport* report)
    : StocktakePage(state, "TabSheet4"), report_(report)
{
    // Each row gets "no", its position counted from 1 (row 0 shows 1), and "kucunnum", the stock
    // on hand that Stock::onHand works out from the row's smallamount and saleamount.
    ADOQuery5 = named(new Dataset(session().db(), this), "ADOQuery5");
    ADOQuery5->setCalculatedFields({QStringLiteral("no"), QStringLiteral("kucunnum")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
        row.setValue(QStringLiteral("kucunnum"), Stock::onHand(row.value(QStringLiteral("smallamount")).toDouble(),
                                                               row.value(QStringLiteral("saleamount")).toDouble()));
    });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* pick = new QGroupBox(QStringLiteral("盘点更正"), this);
    auto* pickLayout = new QGridLayout(pick);
    ComboBox11 = pharmacyList(pick, "ComboBox11");
    ComboBox12 = named(new DrugSearchBox(pick), "ComboBox12");
    ComboBox12->setLookUp([this](const QString& typed) { return ComboBox12Change(typed); });
    ComboBox12->sayNotFound(QStringLiteral("药品"));
    ComboBox12->setMinimumWidth(180);
    pickLayout->addWidget(new QLabel(QStringLiteral("药房名"), pick), 0, 0);
    pickLayout->addWidget(ComboBox11, 0, 1);
    pickLayout->addWidget(new QLabel(QStringLiteral("药品检索"), pick), 1, 0);
    pickLayout->addWidget(ComboBox12, 1, 1);
    top->addWidget(pick);

    auto* result = new QGroupBox(QStringLiteral("更正结果"), this);
    auto* grid = new QGridLayout(result);
    // Places one labelled figure across three grid columns per logical column: caption at
    // column*3, edit at column*3+1 and unit at column*3+2. Logical column 1 therefore uses grid
    // columns 3 to 5.
    const auto field = [&](const char* name, const QString& caption, int row, int column, QLabel* unit) {
        auto* edit = named(new QLineEdit(result), name);
        grid->addWidget(new QLabel(caption, result), row, column * 3);
        grid->addWidget(edit, row, column * 3 + 1);
        grid->addWidget(unit, row, column * 3 + 2);
        return edit;
    };
    Label15 = named(new QLabel(result), "Label15");
    Label19 = named(new QLabel(result), "Label19");
    Label21 = named(new QLabel(result), "Label21");
    // Label15, Label19 and Label21 are kept as members because pickDrug fills them with the drug's
    // small unit; the three money fields get fixed yuan labels instead.
    Edit1 = field("Edit1", QStringLiteral("库存量"), 0, 0, Label15);
    Edit2 = field("Edit2", QStringLiteral("成本单价"), 1, 0, named(new QLabel(QStringLiteral("元"), result), "Label16"));
    Edit3 = field("Edit3", QStringLiteral("库存成本总值"), 2, 0, named(new QLabel(QStringLiteral("元"), result), "Label17"));
    Edit4 = field("Edit4", QStringLiteral("盘点量"), 0, 1, Label19);
    Edit5 = field("Edit5", QStringLiteral("更正为："), 1, 1, Label21);
    Edit6 = field("Edit6", QStringLiteral("当前成本总值"), 2, 1, named(new QLabel(QStringLiteral("元"), result), "Label23"));
    // Only Edit5 (the corrected count) and Edit7 (the reason) are typed into; pickDrug and
    // Edit5Change fill the others.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit6})
        e->setReadOnly(true);
    Edit7 = named(new QLineEdit(result), "Edit7");
    grid->addWidget(new QLabel(QStringLiteral("更正原因:"), result), 3, 0);
    // The reason spans grid columns 1 to 4 of row 3, which leaves column 5 for the submit button.
    grid->addWidget(Edit7, 3, 1, 1, 4);
    BitBtn11 = named(new QPushButton(QStringLiteral("提      交"), result), "BitBtn11");
    grid->addWidget(BitBtn11, 3, 5);
    grid->setColumnStretch(6, 1); // the figures keep their width as the window grows
    top->addWidget(result, 1);
    layout->addLayout(top);

    DBGridEh3 = named(new DataGrid(this), "DBGridEh3");
    DBGridEh3->setDataset(ADOQuery5);
    DBGridEh3->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("ID"), .width = 30, .alignment = Qt::AlignHCenter},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 110},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 70},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 80},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 50},
        {.field = QStringLiteral("costprice"), .caption = QStringLiteral("成本价"), .width = 56,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50},
        {.field = QStringLiteral("kucunnum"), .caption = QStringLiteral("库存量"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("原盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pdchangevalue"), .caption = QStringLiteral("现盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("changereason"), .caption = QStringLiteral("更改原因"), .width = 120},
        {.field = QStringLiteral("changetime"), .caption = QStringLiteral("更改时间"), .width = 125},
        {.field = QStringLiteral("operator"), .caption = QStringLiteral("操作员"), .width = 50},
        {.field = QStringLiteral("yaokuname"), .caption = QStringLiteral("药库名"), .width = 50},
    });
    layout->addWidget(DBGridEh3, 1);
    BitBtn10 = named(new QPushButton(QStringLiteral("打印更正结果"), this), "BitBtn10");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn10);
    layout->addLayout(bottom);

    // Enter moves on as Tab does; entering and leaving the search box pick
    // the stocktake's table and the drug.
    for (QWidget* w : {static_cast<QWidget*>(ComboBox12), static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit7)})
        w->installEventFilter(this);
    // Changing the pharmacy drops any drug in progress before PageControl1Change runs for the new
    // one.
    connect(ComboBox11, &QComboBox::activated, this, [this] { ComboBox11Change(); });
    connect(ComboBox12, &DrugSearchBox::entered, this, &StocktakeCorrectionPage::ComboBox12Enter);
    connect(ComboBox12, &DrugSearchBox::left, this, &StocktakeCorrectionPage::ComboBox12Exit);
    connect(Edit5, &QLineEdit::textChanged, this, &StocktakeCorrectionPage::Edit5Change);
    connect(BitBtn11, &QPushButton::clicked, this, &StocktakeCorrectionPage::BitBtn11Click);
    connect(BitBtn10, &QPushButton::clicked, this, &StocktakeCorrectionPage::BitBtn10Click);
}

void StocktakeCorrectionPage::reset()
{
    // Puts the page back to its starting look: first pharmacy, empty search, greyed figures, and
    // the correction fields emptied and locked.
    paint(ComboBox11, true);
    ComboBox11->setCurrentIndex(0);
    ComboBox12->clearEntry();
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit6}) {
        e->setEnabled(false);
        paint(e, false);
    }
    ClearCorrectionFields();
    paint(DBGridEh3, true);
}

void StocktakeCorrectionPage::tabChange()
{
    const QString p = ComboBox11->currentText();
    state_.choose(p);
    // The correction list belongs to the chosen pharmacy, and its row count decides whether there
    // is anything to print.
    ADOQuery5->setSql(Stocktake::correctionsStatement(Pharmacy::ofName(p)));
    ADOQuery5->open();
    corrections_ = ADOQuery5->recordCount();
    BitBtn10->setEnabled(corrections_ > 0);
    setStatus(QStringLiteral("西药房：")
              + stateText(state_.western, "尚未开始录入，无法更正", "录入尚未完成，无法更正", "录入已经结束，可以更正")
              + QStringLiteral("\r中(草)药房：")
              + stateText(state_.herbal, "尚未开始录入，无法更正", "录入尚未完成，无法更正", "录入已经结束，可以更正"));
    // Only a pharmacy whose entry has ended can be corrected. In the other two states the search
    // is emptied and the pharmacist is told why; an Entered pharmacy gets no message.
    const bool correcting = state_.current == Stocktake::Entered;
    ComboBox12->setEnabled(correcting);
    paint(ComboBox12, correcting);
    if (state_.current == Stocktake::NotStarted) {
        ComboBox12->clearEntry();
        Messages::info(p + QStringLiteral("尚未开始录入，无法进行更正！"));
    } else if (state_.current == Stocktake::Entering) {
        ComboBox12->clearEntry();
        Messages::info(p + QStringLiteral("录入尚未完成，无法进行更正！"));
    }
}

void StocktakeCorrectionPage::ClearCorrectionFields()
{
    // Edit5's signals are blocked because clearing it would run Edit5Change, which turns an empty
    // text into "0" and would leave a count in the emptied form.
    const QSignalBlocker quiet(Edit5);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    unitCost_ = 0;
    for (QLabel* l : {Label15, Label19, Label21})
        l->clear();
    for (QLineEdit* e : {Edit5, Edit7}) {
        e->setEnabled(false);
        paint(e, false);
    }
    BitBtn11->setEnabled(false);
    // An empty chosen_ tells BitBtn11Click that there is no drug to correct.
    chosen_ = {};
}

void StocktakeCorrectionPage::ComboBox11Change()
{
    ClearCorrectionFields();
    ComboBox12->clearEntry();
    PageControl1Change();
}

void StocktakeCorrectionPage::ComboBox12Enter()
{
    try {
        // The working table of this pharmacy's entry is looked up each time the box gets focus,
        // with Stocktake::Entered as the state it must be in. If the lookup throws, the message is
        // shown and correctionTable_ keeps its previous value.
        correctionTable_ = Stocktake::workingTable(session().db(), Pharmacy::ofName(ComboBox11->currentText()),
                                                   Stocktake::Entered);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    // Each return to the box starts a fresh search, so the figures shown never belong to a drug
    // other than the one about to be picked.
    ComboBox12->clearEntry();
    ClearCorrectionFields();
}

// The stocktake's drugs whose code holds what is typed, one entry for each
// batch ("name[batch]").
QList<DrugMatch> StocktakeCorrectionPage::ComboBox12Change(const QString& typed)
{
    QList<DrugMatch> matches;
    // Until a working table has been found, the lookup returns no matches.
    if (correctionTable_.isEmpty())
        return matches;
    for (const Stocktake::DrugEntry& drug : Stocktake::findByCode(session().db(), correctionTable_, typed))
        matches << DrugMatch{drug.code, drug.text(), drug.text(), drug.text()};
    return matches;
}

bool StocktakeCorrectionPage::pickDrug(const QString& entry)
{
    // Parses the entry back into a drug and reads its counted row from the working table. When
    // there is no such row, nothing on the page changes and the caller reports it.
    const Stocktake::DrugEntry drug = Stocktake::DrugEntry::of(entry);
    const auto row = Stocktake::countedDrug(session().db(), correctionTable_, drug);
    if (!row)
        return false;
    chosen_ = drug;
    for (QLabel* l : {Label15, Label19, Label21})
        l->setText(row->smallUnit);
    // unitCost_ is set before Edit5 gets its text, because that setText runs Edit5Change, which
    // multiplies by it.
    unitCost_ = row->unitCost();
    Edit2->setText(Money::text(unitCost_));
    Edit1->setText(Sql::number(row->onHand));
    Edit3->setText(Money::text(row->onHandValue()));
    Edit4->setText(Sql::number(row->count));
    // Edit5 starts at the counted value, so submitting without typing keeps the count. Edit6 is
    // then set from the row's own valueOf, replacing the figure Edit5Change just worked out.
    Edit5->setText(Edit4->text());
    Edit6->setText(Money::text(row->valueOf(row->count)));
    for (QLineEdit* e : {Edit5, Edit7}) {
        e->setEnabled(true);
        paint(e, true);
    }
    Edit5->setFocus();
    BitBtn11->setEnabled(true);
    return true;
}

// Leaving the box takes the drug found in it. A text that finds nothing
// (the box said so) is emptied; several drugs wait for the pharmacist's
// choice.
void StocktakeCorrectionPage::ComboBox12Exit()
{
    if (correctionTable_.isEmpty())
        return;
    const std::optional<DrugMatch>& found = ComboBox12->match();
    // With no single match, an empty candidate list means the text found nothing and is wiped. A
    // list that still has entries is left for the pharmacist to choose from.
    if (!found) {
        if (ComboBox12->count() == 0)
            ComboBox12->clearEntry();
        return;
    }
    try {
        if (pickDrug(found->key.toString()))
            return;
        // The drug was listed in the search but has no counted row in the table.
        Messages::info(QStringLiteral("没有该药的库存记录，无法完成盘点更改操作！"));
        ComboBox12->setFocus();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void StocktakeCorrectionPage::Edit5Change()
{
    // Only the leading number counts, so "12箱" is valued as 12 small units. Text whose number is
    // not above zero (a negative number, an empty text, a NaN) is turned into "0". That setText
    // re-enters this method, where "0" passes the check and Edit6 is set to zero. For example, a
    // unit cost of 0.35 and "12" typed give Edit6 the money text of 4.2.
    const double n = TypedNumber::leadingNumber(Edit5->text());
    if (!(n > 0) && Edit5->text() != QStringLiteral("0")) {
        Edit5->setText(QStringLiteral("0")); // runs this again
        return;
    }
    // The value of the new count at the exact cost of a small unit.
    Edit6->setText(Money::text(std::max(0.0, n) * unitCost_));
}

void StocktakeCorrectionPage::BitBtn11Click()
{
    // The session counts as busy for the whole submit; StocktakeEntryPage's timer skips its ticks
    // meanwhile.
    const Session::Busy busy(session());
    // The drug picked and the figures typed, read before any question.
    const Stocktake::DrugEntry drug = chosen_;
    const QString table = correctionTable_;
    const QString pharmacy = ComboBox11->currentText();
    // An empty count is filled with "0" and the pharmacist must press submit again, so a count is
    // never sent without being seen.
    if (Edit5->text().isEmpty()) {
        Edit5->setText(QStringLiteral("0"));
        Edit5->setFocus();
        return;
    }
    const QString reason = Edit7->text();
    if (reason.trimmed().isEmpty()) { // blanks are no reason
        Messages::info(QStringLiteral("请填写更改原因！"));
        Edit7->setFocus();
        return;
    }
    // The limit is measured in GBK bytes, not characters. A Chinese character takes two bytes and
    // a Latin letter one, so a Chinese reason reaches the limit sooner.
    if (Stocktake::gbkLength(reason) > Stocktake::kReasonBytes) {
        Messages::info(QStringLiteral("更改原因不能超过25个字！"));
        Edit7->setFocus();
        return;
    }
    // countOf reads the whole text, unlike the leading number used for Edit6; countRefused
    // explains any text it refuses.
    const std::optional<qlonglong> count = Stocktake::countOf(Edit5->text());
    if (!count) {
        Messages::info(Stocktake::countRefused(Edit5->text()));
        Edit5->setFocus();
        return;
    }
    // Without a picked drug or a working table there is nothing to write, and the submit ends
    // silently.
    if (drug.name.isEmpty() || table.isEmpty())
        return;
    if (!Messages::ask(QStringLiteral("确定要更改此药品的盘点量吗？")))
        return;
    try {
        // The record holds table, pharmacy, drug, batch, new count, reason and operator, stamped
        // with the current time. A false result means the drug has no stock row.
        if (!Stocktake::correct(session().db(),
                                {table, pharmacy, drug.name, drug.batch, double(*count), reason, state_.operatorName},
                                Clock::now())) {
            Messages::info(QStringLiteral("没有该药的库存记录，无法完成盘点更改操作！"));
            return;
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    // After a write the page is refreshed through PageControl1Change, and focus returns to the
    // search for the next drug.
    PageControl1Change();
    ComboBox12->setFocus();
}

void StocktakeCorrectionPage::BitBtn10Click()
{
    // Printing needs the list that tabChange opened. The dataset is rewound so the report starts
    // from its first row.
    if (!ADOQuery5->isOpen())
        return;
    ADOQuery5->first();
    report_->print(*ADOQuery5, ComboBox11->currentText(), state_.footer());
}

bool StocktakeCorrectionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Return in the search box, the count or the reason move focus on as Tab does
        // and are consumed; every other event goes to the base page.
        const bool field = watched == ComboBox12 || watched == Edit5 || watched == Edit7;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && field) {
            focusNextChild();
            return true;
        }
    }
    return StocktakePage::eventFilter(watched, event);
}
