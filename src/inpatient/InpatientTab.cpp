#include "InpatientTab.h"

#include "db/Session.h"

InpatientTab::InpatientTab(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("TabSheet1"));
}

void InpatientTab::RefreshInpatientQueue() {}
