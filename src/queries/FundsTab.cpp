#include "FundsTab.h"

#include "FilterList.h"
#include "Thuizong.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FundsTab::FundsTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet8"), parent)
{
    ComboBox15 = filterList("ComboBox15", this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("操作员："), this);
    label->setBuddy(ComboBox15);
    row->addWidget(label);
    row->addWidget(ComboBox15);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();
    reconciliation_ = new Thuizong(session_, this);
}

void FundsTab::fillFilterLists(const FilterLists& lists)
{
    fillFilterList(ComboBox15, lists.operators);
}

void FundsTab::openStartLists()
{
    reconciliation_->openStartLists();
}
