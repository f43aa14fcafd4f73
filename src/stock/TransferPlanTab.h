#pragma once

#include "ui/PharmacyPage.h"

class Dataset;
class QTimer;

// The tab "调拨计划": the pharmacy's transfer requests to the warehouse and
// the drugs at or below their alarm level.
class TransferPlanTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit TransferPlanTab(Session& session, QWidget* parent = nullptr);

    // The plan list and the alarm list.
    void openStartLists() override;

private:
    void Timer2Timer();

    Dataset* ADOQuery6; // the plan requests
    Dataset* ADOQuery4; // drugs with an alarm level
    QTimer* Timer2;
};
