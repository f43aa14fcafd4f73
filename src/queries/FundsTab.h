#pragma once

#include "ui/PharmacyPage.h"

class QComboBox;
class Thuizong;

// The tab "资金统计": takings by doctor or department and settlement method,
// with the department reconciliation window.
class FundsTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit FundsTab(Session& session, QWidget* parent = nullptr);

    void fillFilterLists(const FilterLists& lists) override;
    // The reconciliation window's ward patients.
    void openStartLists() override;

private:
    QComboBox* ComboBox15; // 操作员
    Thuizong* reconciliation_;
};
