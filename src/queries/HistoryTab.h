#pragma once

#include "ui/PharmacyPage.h"

class QComboBox;

// The tab "历史处方": any past prescription with its lines.
class HistoryTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit HistoryTab(Session& session, QWidget* parent = nullptr);

    void fillFilterLists(const FilterLists& lists) override;

private:
    QComboBox* ComboBox11; // 医师
    QComboBox* ComboBox12; // 科室
    QComboBox* ComboBox13; // 结算方式
    QComboBox* ComboBox10; // 操作员
};
