/*
 * Builds the print tab: a unit choice shared by both prints, then one group for the stock list and
 * one for the count sheet, each with its own pharmacy, order and type. Showing the tab refills
 * both type lists from the database. Each print button opens the single stockRows_ dataset with
 * its group's choices and hands it to its layout, which previews it. Database errors from any of
 * these steps are shown as a message and go no further.
 */
#include "StocktakePrintPage.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

StocktakePrintPage::StocktakePrintPage(StocktakeState& state, Tprintkucun* stockList, Tprintpan* countSheet)
    : StocktakePage(state, "TabSheet1"), stockList_(stockList), countSheet_(countSheet),
      stockRows_(new Dataset(state.session.db(), this))
{
    auto* layout = new QVBoxLayout(this);
    auto* units = new QHBoxLayout;
    RadioButton1 = named(new QRadioButton(QStringLiteral("显示小零数量"), this), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("显示大零数量"), this), "RadioButton2");
    // Small units are the default; RadioButton2 checked makes both prints show quantities in big
    // units.
    RadioButton1->setChecked(true);
    units->addWidget(RadioButton1);
    units->addWidget(RadioButton2);
    units->addStretch();
    layout->addLayout(units);

    auto* stockBox = new QGroupBox(QStringLiteral("打印现有库存清单"), this);
    auto* stock = new QGridLayout(stockBox);
    ComboBox1 = pharmacyList(stockBox, "ComboBox1");
    ComboBox2 = orderList(stockBox, "ComboBox2");
    ComboBox14 = named(new QComboBox(stockBox), "ComboBox14");
    // The type is free text: whatever is typed is trimmed and passed to the statement, so a typed
    // type works like a listed one.
    ComboBox14->setEditable(true);
    BitBtn1 = named(new QPushButton(QStringLiteral("打印库存清单(&K)"), stockBox), "BitBtn1");
    stock->addWidget(new QLabel(QStringLiteral("药房名:"), stockBox), 0, 0);
    stock->addWidget(ComboBox1, 0, 1);
    stock->addWidget(new QLabel(QStringLiteral("排序方式:"), stockBox), 0, 2);
    stock->addWidget(ComboBox2, 0, 3);
    stock->addWidget(new QLabel(QStringLiteral("药品类型"), stockBox), 1, 0);
    stock->addWidget(ComboBox14, 1, 1);
    stock->addWidget(BitBtn1, 1, 3);
    layout->addWidget(stockBox);

    auto* sheetBox = new QGroupBox(QStringLiteral("打印盘点表"), this);
    auto* sheet = new QGridLayout(sheetBox);
    ComboBox3 = pharmacyList(sheetBox, "ComboBox3");
    ComboBox4 = named(new QComboBox(sheetBox), "ComboBox4");
    ComboBox4->addItems({QStringLiteral("附数量"), QStringLiteral("不附数量")});
    ComboBox5 = orderList(sheetBox, "ComboBox5");
    ComboBox15 = named(new QComboBox(sheetBox), "ComboBox15");
    ComboBox15->setEditable(true);
    BitBtn2 = named(new QPushButton(QStringLiteral("打印盘点表(&P)"), sheetBox), "BitBtn2");
    sheet->addWidget(new QLabel(QStringLiteral("药房名:"), sheetBox), 0, 0);
    sheet->addWidget(ComboBox3, 0, 1);
    sheet->addWidget(ComboBox4, 0, 2);
    sheet->addWidget(new QLabel(QStringLiteral("排序方式:"), sheetBox), 0, 3);
    sheet->addWidget(ComboBox5, 0, 4);
    sheet->addWidget(new QLabel(QStringLiteral("药品类型"), sheetBox), 1, 0);
    sheet->addWidget(ComboBox15, 1, 1);
    sheet->addWidget(BitBtn2, 1, 4);
    layout->addWidget(sheetBox);
    layout->addStretch();
    connect(BitBtn1, &QPushButton::clicked, this, &StocktakePrintPage::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &StocktakePrintPage::BitBtn2Click);
}

void StocktakePrintPage::reset()
{
    // The type lists are left out here; TabSheet1Show() refills and empties them whenever the tab
    // is shown.
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5}) {
        paint(list, true);
        list->setCurrentIndex(0);
    }
}

void StocktakePrintPage::tabChange()
{
    // This tab has no state of its own to show, only the text of the last stocktakes.
    setStatus(state_.lastText);
}

void StocktakePrintPage::TabSheet1Show()
{
    try {
        const QStringList types = Stocktake::drugTypes(session().db());
        for (QComboBox* list : {ComboBox14, ComboBox15}) {
            list->clear();
            list->setEditText(QString());
            list->addItems(types);
            // addItems would otherwise leave the first type in the field; the index -1 and the
            // empty edit text leave no type chosen after each refill.
            list->setCurrentIndex(-1);
            list->setEditText(QString());
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void StocktakePrintPage::openStockRows(QComboBox* pharmacy, QComboBox* order, QComboBox* type)
{
    const Session& s = session();
    // When AdminRestriction is set the current user's name goes to the statement; otherwise no
    // name is passed.
    stockRows_->setSql(Stocktake::stockListStatement(Pharmacy::ofName(pharmacy->currentText()),
                                                     s.AdminRestriction ? std::optional(s.CurrentUserName) : std::nullopt,
                                                     type->currentText().trimmed(), order->currentText()));
    // Both buttons share this one dataset, so each open replaces the rows of the previous print.
    stockRows_->open();
}

void StocktakePrintPage::BitBtn1Click()
{
    try {
        // The rows are opened before the layout sees them; an error from either step lands in the
        // catch below.
        openStockRows(ComboBox1, ComboBox2, ComboBox14);
        stockList_->print(*stockRows_, ComboBox1->currentText(), ComboBox2->currentText(), RadioButton2->isChecked(),
                          state_.footer());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void StocktakePrintPage::BitBtn2Click()
{
    try {
        openStockRows(ComboBox3, ComboBox5, ComboBox15);
        // ComboBox4's text decides whether quantities print: Tprintpan omits them only for "不附数量".
        countSheet_->print(*stockRows_, ComboBox3->currentText(), ComboBox5->currentText(), ComboBox4->currentText(),
                           RadioButton2->isChecked(), state_.footer());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}
