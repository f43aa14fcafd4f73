#include "StocktakeTab.h"

#include "StocktakeWindows.h"

StocktakeTab::StocktakeTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet7"), parent)
{
    new Tpandianreport(this);
    new Tpandianviewreport(this);
    new Tpdchangereport(this);
    new Tprintpan(this);
    new Tprintkucun(this);
    new Tyaofangpandian(this);
}
