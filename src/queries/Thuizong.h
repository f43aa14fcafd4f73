#pragma once

#include <QDialog>

struct Session;
class Dataset;

// "科室对帐（收费报表）": the department reconciliation of the takings.
class Thuizong : public QDialog {
    Q_OBJECT
public:
    Thuizong(Session& session, QWidget* parent = nullptr);

    // The ward patients, for the patient filters.
    void openStartLists();

private:
    Session& session_;
    Dataset* ADOQuerybeinhospital;
};
