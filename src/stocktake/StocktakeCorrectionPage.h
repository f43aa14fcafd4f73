#pragma once

#include "StocktakePage.h"

struct DrugMatch;
class DataGrid;
class Dataset;
class DrugSearchBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tpdchangereport;

// "盘点更正" (TabSheet4): one drug of a finished entry found by its code, its
// count corrected with a reason, and the corrections listed and printed.
class StocktakeCorrectionPage : public StocktakePage {
    Q_OBJECT
public:
    StocktakeCorrectionPage(StocktakeState& state, Tpdchangereport* report);

    void reset() override;
    void tabChange() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComboBox11Change();
    void ComboBox12Enter();
    QList<DrugMatch> ComboBox12Change(const QString& typed);
    void ComboBox12Exit();
    void Edit5Change();
    void BitBtn11Click();
    void BitBtn10Click();
    void ClearCorrectionFields();
    bool pickDrug(const QString& entry);

    Tpdchangereport* report_;
    QString correctionTable_;
    Stocktake::DrugEntry chosen_; // the drug found when the search box was left
    double unitCost_ = 0;        // cost of one small unit of the chosen drug
    int corrections_ = 0;
    QComboBox* ComboBox11;
    DrugSearchBox* ComboBox12;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    QLabel *Label15, *Label19, *Label21;
    QPushButton *BitBtn11, *BitBtn10;
    DataGrid* DBGridEh3;
    Dataset* ADOQuery5;
};
