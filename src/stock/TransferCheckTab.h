#pragma once

#include "stock/core/TransferReceipt.h"
#include "ui/PharmacyPage.h"

class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The tab "调拨核对": transfer documents from the drug warehouse and the
// supplies store, their lines, and the confirmation that books a document
// into the pharmacy's stock.
class TransferCheckTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit TransferCheckTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;
    void setSignatureLists(const QStringList& staff, bool loggedIn) override;
    // The documents and the lines of the current one.
    void openStartLists() override;
    void refresh() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildScreen();
    TransferReceipt::Source source() const;
    // The documents list of the chosen pharmacy, kind and period; the lines
    // follow its current document.
    void RefreshTransferDocuments();
    void TabSheet4Show();
    void RadioButton18Click();
    void RadioButton19Click();
    void BitBtn14Click();
    void BitBtn13Click();

    Dataset* ADOQuery7; // transfer documents
    Dataset* ADOQuery8; // lines of the current document

    QGroupBox* GroupBox8;
    DataGrid* DBGridEh5;
    QGroupBox* GroupBox9;
    DataGrid* DBGridEh6;
    QRadioButton* RadioButton16;
    QRadioButton* RadioButton17;
    QRadioButton* RadioButton24;
    QGroupBox* GroupBox10;
    QRadioButton* RadioButton18;
    QRadioButton* RadioButton19;
    QGroupBox* GroupBox11;
    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    PeriodPair* periods_; // whole days of the checked documents
    QComboBox* ComboBox4;
    QPushButton* BitBtn14;
    QPushButton* BitBtn13;
    QPushButton* BitBtn34;
    QPushButton* BitBtn12;
    GridPrinter* PrintDBGridEh3;
};
