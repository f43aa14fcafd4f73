#pragma once

#include "ui/PharmacyPage.h"

class Dataset;

// The tab "调拨核对": transfer documents from the warehouse, checked into the
// pharmacy's stock.
class TransferCheckTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit TransferCheckTab(Session& session, QWidget* parent = nullptr);

    // The documents and the lines of the current one.
    void openStartLists() override;

private:
    Dataset* ADOQuery7; // transfer documents
    Dataset* ADOQuery8; // lines of the current document
};
