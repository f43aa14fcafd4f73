#pragma once

#include <QDialog>

struct Session;
class Dataset;
class DataGrid;
class QLabel;

// "病人费用明细": everything charged under one serial number, and everything
// charged to the same patient today. Built once and reused; it only shows.
class Tdetail : public QDialog {
    Q_OBJECT
public:
    Tdetail(Session& session, QWidget* parent = nullptr);

    // Opens both lists for the serial number and the patient's name and
    // shows the window modally.
    void showCharges(const QString& serialnumber, const QString& name);

private:
    Session& session_;
    Dataset* ADOQuery1;
    Dataset* ADOQuery2;
    QLabel* Label1;
    DataGrid* DBGridEh1;
    QLabel* Label2;
    DataGrid* DBGridEh2;
};
