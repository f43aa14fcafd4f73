#pragma once

#include "ui/PharmacyPage.h"

class QPushButton;
class Tyaofangpandian;

// The tab "药房盘点": opens the stocktaking window each time it is shown and
// from its button; owns the window and its report layouts.
class StocktakeTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit StocktakeTab(Session& session, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtn26Click();

    Tyaofangpandian* yaofangpandian_;
    QPushButton* BitBtn26;
    QPushButton* BitBtn27;
};
