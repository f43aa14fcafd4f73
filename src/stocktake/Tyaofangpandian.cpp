/*
 * Builds the stocktaking dialog. Its five tab pages share one StocktakeState and report back
 * through statusChanged and changeRequested, which the window routes to its status label and its
 * tab routine. Each showing resets the state and the pages, rereads both pharmacies' states from
 * the database and opens the first tab. Moves the window makes itself go through moveToTab, so the
 * tab handler runs only tabShown and the caller runs PageControl1Change. Database errors from
 * reading and from a page's tabChange are shown as messages.
 */
#include "Tyaofangpandian.h"

#include "StocktakeApplyPage.h"
#include "StocktakeCorrectionPage.h"
#include "StocktakeEntryPage.h"
#include "StocktakePrintPage.h"
#include "StocktakeViewPage.h"

#include "db/DbError.h"
#include "db/Session.h"
#include "ui/Look.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

Tyaofangpandian::Tyaofangpandian(Session& session, const StocktakeReports& reports, QWidget* parent)
    : QDialog(parent), state_(session)
{
    setObjectName(QStringLiteral("Tyaofangpandian"));
    setWindowTitle(QStringLiteral("药房盘点"));
    setModal(true);
    Look::growsFrom(*this, QSize(780, 560));

    Label5 = named(new QLabel(QStringLiteral("上次盘点时间:无记录"), this), "Label5");
    Label5->setAutoFillBackground(true);
    Label5->setMinimumHeight(44);
    Label5->setWordWrap(true);
    BitBtn6 = named(new QPushButton(QStringLiteral("录入完成"), this), "BitBtn6");
    BitBtn3 = named(new QPushButton(QStringLiteral("下一步"), this), "BitBtn3");
    BitBtn4 = named(new QPushButton(QStringLiteral("退出"), this), "BitBtn4");

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // Tab order matters: BitBtn3Click steps through the indices in this order, and
    // PageControl1Change hides "下一步" on the last tab, the apply page.
    PageControl1->addTab(new StocktakePrintPage(state_, reports.stockList, reports.countSheet), QStringLiteral("盘点打印"));
    // The entry page gets the "录入完成" button, which PageControl1Change hides before it calls the
    // current page's tabChange.
    PageControl1->addTab(new StocktakeEntryPage(state_, BitBtn6), QStringLiteral("盘点录入"));
    PageControl1->addTab(new StocktakeViewPage(state_, reports.view), QStringLiteral("盘点查看"));
    PageControl1->addTab(new StocktakeCorrectionPage(state_, reports.corrections), QStringLiteral("盘点更正"));
    PageControl1->addTab(new StocktakeApplyPage(state_, reports.stocktake), QStringLiteral("盘点启用"));
    // Every page's signals are wired the same way. page() casts each tab widget to StocktakePage,
    // so every tab added above must be one.
    for (int i = 0; i < PageControl1->count(); ++i) {
        connect(page(i), &StocktakePage::statusChanged, this, &Tyaofangpandian::setStatus);
        connect(page(i), &StocktakePage::changeRequested, this, &Tyaofangpandian::PageControl1Change);
    }
    // A tab chosen by the user runs the tab routine; the window's own moves
    // run it themselves, once.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        page(index)->tabShown();
        if (!selfMove_)
            PageControl1Change();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label5, 1);
    for (QPushButton* b : {BitBtn6, BitBtn3, BitBtn4}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(BitBtn3, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

StocktakePage* Tyaofangpandian::page(int index) const
{
    return static_cast<StocktakePage*>(PageControl1->widget(index));
}

// "\r" in a status text starts a new line.
void Tyaofangpandian::setStatus(QString text)
{
    Label5->setText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void Tyaofangpandian::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tyaofangpandian::FormShow()
{
    // Going back to the first tab as a self move runs at most tabShown, and no signal fires if tab
    // 0 is already current. tabShown runs again below, once the states are read.
    moveToTab(0);
    QPalette p = Label5->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, StocktakePage::kHighlight);
    Label5->setPalette(p);
    // Everything is cleared before the read, so a failing read below leaves both pharmacies
    // NotStarted rather than keeping the values of an earlier opening.
    state_.western = state_.herbal = state_.current = Stocktake::NotStarted;
    state_.entering = false;
    state_.ticks = 0;
    for (int i = 0; i < PageControl1->count(); ++i)
        page(i)->reset();
    try {
        state_.lastText = Stocktake::lastStocktakeText(state_.session.db());
        setStatus(state_.lastText);
        state_.reread(PharmacyKind::Western);
        state_.reread(PharmacyKind::Herbal);
        state_.current = state_.western;
        page(0)->tabShown();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::PageControl1Change()
{
    BitBtn6->hide();
    // "下一步" leads to every tab but the last.
    BitBtn3->setVisible(PageControl1->currentIndex() < PageControl1->count() - 1);
    try {
        page(PageControl1->currentIndex())->tabChange();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::moveToTab(int index)
{
    // The signal reaches the lambda while setCurrentIndex runs, so selfMove_ is true exactly for
    // that call and the lambda skips PageControl1Change.
    selfMove_ = true;
    PageControl1->setCurrentIndex(index);
    selfMove_ = false;
}

void Tyaofangpandian::BitBtn3Click()
{
    // std::min keeps the last tab. With five tabs, index 4 stays 4, no signal fires, and
    // PageControl1Change runs once. From index 1 the window moves to 2, the lambda calls tabShown,
    // and then PageControl1Change calls tabChange.
    moveToTab(std::min(PageControl1->currentIndex() + 1, PageControl1->count() - 1));
    PageControl1Change();
}
