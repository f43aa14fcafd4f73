#pragma once

#include "ui/PharmacyPage.h"

// The tab "药房盘点": the stocktaking window and its report layouts.
class StocktakeTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit StocktakeTab(Session& session, QWidget* parent = nullptr);
};
