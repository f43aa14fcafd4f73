#include "HistoryTab.h"

#include "FilterList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

HistoryTab::HistoryTab(Session& session, QWidget* parent)
    : PharmacyPage(session, QStringLiteral("TabSheet10"), parent)
{
    ComboBox11 = filterList("ComboBox11", this);
    ComboBox12 = filterList("ComboBox12", this);
    ComboBox13 = filterList("ComboBox13", this);
    ComboBox10 = filterList("ComboBox10", this);
    auto* filters = new QGridLayout;
    const struct {
        const char* label;
        QComboBox* list;
    } rows[] = {{"医师：", ComboBox11}, {"科室：", ComboBox12}, {"结算方式：", ComboBox13}, {"操作员：", ComboBox10}};
    int col = 0;
    for (const auto& f : rows) {
        auto* label = new QLabel(QString::fromUtf8(f.label), this);
        label->setBuddy(f.list);
        filters->addWidget(label, 0, col++, Qt::AlignRight);
        filters->addWidget(f.list, 0, col++);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addStretch();
}

void HistoryTab::fillFilterLists(const FilterLists& lists)
{
    fillFilterList(ComboBox11, lists.doctors);
    fillFilterList(ComboBox12, lists.sections);
    fillFilterList(ComboBox13, lists.methods);
    fillFilterList(ComboBox10, lists.operators);
}
