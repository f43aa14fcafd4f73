#pragma once

#include "StocktakePage.h"

class DataGrid;
class Dataset;
class QComboBox;
class QPushButton;
class Tpandianviewreport;

// "盘点查看" (TabSheet3): the counts of a finished entry against the stock on
// hand, all or those above, below or equal to it, sorted by a title, and
// printed as shown.
class StocktakeViewPage : public StocktakePage {
    Q_OBJECT
public:
    StocktakeViewPage(StocktakeState& state, Tpandianviewreport* report);

    void reset() override;
    void tabShown() override { TabSheet3Show(); }
    void tabChange() override;

private:
    void TabSheet3Show();
    void ComboBox9Change();
    void BitBtn8Click();
    void DBGridEh2TitleBtnClick(int column);
    void BitBtn9Click();
    void viewSortedByCode();

    Tpandianviewreport* report_;
    bool viewLoaded_ = false;
    QString viewChoice_;
    int viewRows_ = 0;
    QString viewSortField_;
    bool viewSortAscending_ = true;
    QComboBox *ComboBox9, *ComboBox10;
    QPushButton *BitBtn8, *BitBtn9;
    DataGrid* DBGridEh2;
    Dataset* ADOQuery3;
};
