#pragma once

#include "StocktakePage.h"

class Dataset;
class QComboBox;
class QPushButton;
class QRadioButton;
class Tprintkucun;
class Tprintpan;

// "盘点打印" (TabSheet1): the stock list and the count sheet printed before
// the count, each of one pharmacy, in a chosen order, of every type or one.
class StocktakePrintPage : public StocktakePage {
    Q_OBJECT
public:
    StocktakePrintPage(StocktakeState& state, Tprintkucun* stockList, Tprintpan* countSheet);

    void reset() override;
    void tabShown() override { TabSheet1Show(); }
    void tabChange() override;

private:
    void TabSheet1Show();
    void BitBtn1Click();
    void BitBtn2Click();
    // The stock rows of a print, by the choices of its group.
    void openStockRows(QComboBox* pharmacy, QComboBox* order, QComboBox* type);

    Tprintkucun* stockList_;
    Tprintpan* countSheet_;
    Dataset* stockRows_;
    QRadioButton *RadioButton1, *RadioButton2;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox14, *ComboBox15;
    QPushButton *BitBtn1, *BitBtn2;
};
