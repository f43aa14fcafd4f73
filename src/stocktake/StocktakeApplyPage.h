#pragma once

#include "StocktakePage.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QTimer;
class Tpandianreport;

// "盘点启用" (TabSheet5): a finished entry applied to the pharmacy's stock
// after a short wait, its report offered, or the stocktake cancelled.
class StocktakeApplyPage : public StocktakePage {
    Q_OBJECT
public:
    StocktakeApplyPage(StocktakeState& state, Tpandianreport* report);

    void reset() override;
    void tabChange() override;

private:
    void BitBtn13Click();
    void Timer2Timer();
    void BitBtn14Click();
    void ShowApplyStatus();
    void showApplyChoice(bool sayNotReady);
    void applyStocktake();

    // The finished stocktake of the pharmacy the tab shows, and the one the
    // pharmacist confirmed for the wait before the apply.
    struct Choice {
        QString pharmacy;
        PharmacyKind kind = PharmacyKind::Western;
        QString table;
    };
    Tpandianreport* report_;
    Choice shown_;
    Choice applying_;
    QComboBox* ComboBox13;
    QPushButton *BitBtn13, *BitBtn14;
    QProgressBar* Animate2;
    QTimer* Timer2;
};
