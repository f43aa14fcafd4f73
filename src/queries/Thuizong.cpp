#include "Thuizong.h"

#include "db/Dataset.h"
#include "db/Session.h"

Thuizong::Thuizong(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Thuizong"));
    setWindowTitle(QStringLiteral("科室对帐（收费报表）"));
    ADOQuerybeinhospital = new Dataset(session_.db(), this);
    ADOQuerybeinhospital->setObjectName(QStringLiteral("ADOQuerybeinhospital"));
    ADOQuerybeinhospital->setSql(QStringLiteral("select * from wardbeinhospital"));
}

void Thuizong::openStartLists()
{
    ADOQuerybeinhospital->open();
}
