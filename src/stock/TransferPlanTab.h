#pragma once

#include "domain/PharmacyKind.h"
#include "ui/PharmacyPage.h"

class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The tab "调拨计划": the drugs of a pharmacy that need attention (at or
// below their alarm level, out of stock, expiring, or by a quantity test) and
// the pharmacy's transfer requests to the warehouse.
class TransferPlanTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit TransferPlanTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;
    // The plan list and the alarm list.
    void openStartLists() override;
    void refresh() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildScreen();
    PharmacyKind pharmacy() const;
    void RefreshAlarmList();
    void RefreshPlanList();
    void setQuantityTestEnabled(bool enabled);
    void TabSheet3Show();
    void RadioButton9Click();
    void RadioButton11Click();
    void RadioButton13Click();
    void BitBtn6Click();
    void Edit1Exit();
    void Edit2Exit();
    void RadioButton14Click();
    void RadioButton15Click();
    void DBGridEh3DblClick();
    void BitBtn7Click();
    void BitBtn20Click();
    void BitBtn10Click();
    void Timer2Timer();

    Dataset* ADOQuery6; // the plan requests
    Dataset* ADOQuery4; // drugs of the chosen category

    QGroupBox* GroupBox4;
    DataGrid* DBGridEh3;
    QRadioButton* RadioButton9;
    QRadioButton* RadioButton10;
    QRadioButton* RadioButton11;
    QRadioButton* RadioButton12;
    QRadioButton* RadioButton45;
    QDateTimeEdit* DateTimePicker20;
    QRadioButton* RadioButton13;
    QComboBox* ComboBox3;
    QLineEdit* Edit1;
    QPushButton* BitBtn6;
    QLineEdit* Edit2;
    QPushButton* BitBtn7;
    QPushButton* BitBtn20;
    QGroupBox* GroupBox5;
    DataGrid* DBGridEh4;
    QRadioButton* RadioButton14;
    QRadioButton* RadioButton15;
    QDateTimeEdit* DateTimePicker3;
    QDateTimeEdit* DateTimePicker4;
    PeriodPair* periods_; // whole days of the processed requests
    QPushButton* BitBtn8;
    QPushButton* BitBtn9;
    QPushButton* BitBtn10;
    QPushButton* BitBtn11;
    GridPrinter* PrintDBGridEh1; // alarm list
    GridPrinter* PrintDBGridEh2; // plan list
    QTimer* Timer2;
};
