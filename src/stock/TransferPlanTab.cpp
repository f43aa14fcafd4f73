#include "TransferPlanTab.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/Messages.h"

#include <QTimer>

TransferPlanTab::TransferPlanTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet3"), parent)
{
    ADOQuery6 = new Dataset(session_.db(), this);
    ADOQuery6->setObjectName(QStringLiteral("ADOQuery6"));
    ADOQuery6->setSql(QStringLiteral("select * from yaofangjihua order by time1"));
    ADOQuery4 = new Dataset(session_.db(), this);
    ADOQuery4->setObjectName(QStringLiteral("ADOQuery4"));
    ADOQuery4->setSql(QStringLiteral("select * from xiyaofang where alarm>=0"));

    // The plan list follows the warehouse's processing every minute, whichever
    // tab is shown.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, &TransferPlanTab::Timer2Timer);
    Timer2->start();
}

void TransferPlanTab::openStartLists()
{
    ADOQuery6->open();
    ADOQuery4->open();
}

void TransferPlanTab::Timer2Timer()
{
    if (!ADOQuery6->isOpen() || session_.busy())
        return;
    try {
        ADOQuery6->requery();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}
