#pragma once

#include "domain/PharmacyKind.h"
#include "ui/PharmacyPage.h"

#include <functional>

class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The tab "报损退库": drugs taken out of a pharmacy's stock as a loss or a
// return to the warehouse, and the records of such operations.
class LossReturnTab : public PharmacyPage {
    Q_OBJECT
public:
    // `identify` shows the login once more and tells whether the user
    // identified; a successful login there replaces the session's user.
    LossReturnTab(Session& session, std::function<bool()> identify, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;
    void setSignatureLists(const QStringList& staff, bool loggedIn) override;

private:
    void buildScreen();
    PharmacyKind pharmacy() const;
    void reloadStock(const std::function<void()>& load);
    void showDrug(const QString& priceFormat);
    void clearDrug();
    void BitBtn21Click();
    void DBGridEh9CellClick();
    void BitBtn22Click();
    void BitBtn23Click();
    void BitBtn24Click();

    std::function<bool()> identify_;
    bool loading_ = false; // the stock list is being (re)read

    Dataset* ADOQuery13; // stock of the chosen pharmacy
    Dataset* ADOQuery14; // loss and return records

    QLineEdit* Edit3;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton23;
    QPushButton* BitBtn21;
    QGroupBox* GroupBox18;
    DataGrid* DBGridEh9;
    QComboBox* ComboBox7;
    QLabel* Label20;
    QLineEdit* Edit4;
    QLabel* Label23;
    QLineEdit* Edit5;
    QLabel* Label24;
    QLineEdit* Edit6;
    QComboBox* ComboBox8;
    QPushButton* BitBtn22;
    QGroupBox* GroupBox19;
    DataGrid* DBGridEh10;
    QDateTimeEdit* DateTimePicker7;
    QDateTimeEdit* DateTimePicker8;
    PeriodPair* periods_; // whole days of the records
    QPushButton* BitBtn23;
    QPushButton* BitBtn24;
    QPushButton* BitBtn25;
    GridPrinter* PrintDBGridEh4;
};
