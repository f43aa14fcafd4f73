#include "TransferCheckTab.h"

#include "db/Dataset.h"
#include "db/Session.h"

TransferCheckTab::TransferCheckTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet4"), parent)
{
    ADOQuery7 = new Dataset(session_.db(), this);
    ADOQuery7->setObjectName(QStringLiteral("ADOQuery7"));
    ADOQuery7->setSql(QStringLiteral("select * from chukujilu"));
    ADOQuery8 = new Dataset(session_.db(), this);
    ADOQuery8->setObjectName(QStringLiteral("ADOQuery8"));
    ADOQuery8->setSql(
        QStringLiteral("select * from chukujilu where chukudanhao1=:chukudanhao1 and tuiku=0 order by chukudanhao2"));
    ADOQuery8->setMaster(ADOQuery7);
}

void TransferCheckTab::openStartLists()
{
    ADOQuery7->open(); // its current document opens the lines
    if (!ADOQuery8->isOpen())
        ADOQuery8->open();
}
