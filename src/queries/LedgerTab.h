#pragma once

#include "queries/core/Ledger.h"

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"
#include "ui/PharmacyPage.h"

struct DrugMatch;
class DataChart;
class DataGrid;
class DrugSearchBox;
class GridPrinter;
class PeriodPair;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QRadioButton;

// The tab "药品台帐": the stock ledger of one drug in one pharmacy over a
// date range, with the patient's name beside each dispensing and return.
// Its first showing on a database without a pharmacy's ledger starts that
// ledger from the stock on hand.
class LedgerTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit LedgerTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void TabSheet9Show();
    // Starts the pharmacy's ledger; without YPTaiZhang says so and is false.
    bool startLedger(PharmacyKind kind);
    QList<DrugMatch> ComboBoxindexChange(const QString& typed);
    void BitBtn35Click();
    void BitBtn36Click();
    void ADOQuerytaizhangCalcFields(Dataset::Row& row) const;

    Dataset* ADOQuerytaizhang;
    LedgerQuery ledger_; // the patients' names of the rows listed

    QRadioButton* RadioButton46; // 西药房
    QRadioButton* RadioButton50; // 中药房
    QDateTimeEdit* DateTimePicker14;
    QDateTimeEdit* DateTimePicker15;
    PeriodPair* period_; // whole days
    DrugSearchBox* ComboBoxindex;
    QPushButton* BitBtn35;
    QPushButton* BitBtn36;
    QPushButton* BitBtn37;
    QLabel* Label33;
    DataGrid* DBGridEh13;
    DataChart* ChartTaizhang;
    GridPrinter* PrintDBGridEhtaizhang;
};
