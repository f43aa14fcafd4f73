#pragma once

#include "StocktakePage.h"

class DataGrid;
class Dataset;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTimer;

// "盘点录入" (TabSheet2): starts, continues, finishes or cancels a pharmacy's
// entry and takes the counts. Its finishing button "录入完成" sits in the
// window's bottom row and shows only on this tab.
class StocktakeEntryPage : public StocktakePage {
    Q_OBJECT
public:
    StocktakeEntryPage(StocktakeState& state, QPushButton* finishButton);

    void reset() override;
    void tabChange() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BitBtn5Click();
    void Timer1Timer();
    void BitBtn6Click();
    void BitBtn7Click();
    void makeWorkingTable();
    void openEntryList(const QString& table);
    void closeEntryList();
    void entryGridKey(int key);

    QString starting_; // the pharmacy whose start was confirmed, until the wait ends
    QComboBox *ComboBox6, *ComboBox7, *ComboBox8;
    QPushButton *BitBtn5, *BitBtn6, *BitBtn7;
    DataGrid* DBGridEh1;
    QProgressBar* Animate1;
    QTimer* Timer1;
    Dataset* ADOQuery1;
};
