/*
 * Hosts the stocktaking window: the constructor creates the five report layouts and the window
 * that uses them, and the window opens modally from the button or shortly after the tab appears.
 */
#include "StocktakeTab.h"

#include "StocktakeWindows.h"
#include "Tyaofangpandian.h"

#include "db/Session.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

StocktakeTab::StocktakeTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet7"), parent)
{
    StocktakeReports reports;
    reports.stocktake = new Tpandianreport(this);
    reports.view = new Tpandianviewreport(this);
    reports.corrections = new Tpdchangereport(this);
    reports.countSheet = new Tprintpan(this);
    reports.stockList = new Tprintkucun(this);
    yaofangpandian_ = new Tyaofangpandian(session_, reports, this);

    BitBtn26 = new QPushButton(QStringLiteral("药房盘点(&O)"), this);
    BitBtn26->setObjectName(QStringLiteral("BitBtn26"));
    BitBtn27 = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BitBtn27->setObjectName(QStringLiteral("BitBtn27"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn26);
    buttons->addWidget(BitBtn27);
    buttons->addStretch();
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(BitBtn26, &QPushButton::clicked, this, &StocktakeTab::BitBtn26Click);
    closesWindow(BitBtn27);
}

void StocktakeTab::BitBtn26Click()
{
    // exec() is modal, so without this guard a second show event or click could try to open the
    // window while it is already open.
    if (yaofangpandian_->isVisible())
        return;
    // The operator name is handed over before every opening, so prints carry the user logged in at
    // that moment.
    yaofangpandian_->setOperatorName(session_.CurrentUserName);
    yaofangpandian_->exec();
}

void StocktakeTab::showEvent(QShowEvent* event)
{
    PharmacyPage::showEvent(event);
    // Opened once the tab is on screen, outside the tab change itself.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            BitBtn26Click();
    });
}
