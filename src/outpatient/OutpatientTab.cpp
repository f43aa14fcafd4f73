#include "OutpatientTab.h"

#include "db/Session.h"

OutpatientTab::OutpatientTab(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("TabSheet2"));
}

void OutpatientTab::RefreshOutpatientQueue() {}
