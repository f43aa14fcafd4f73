#pragma once

#include "queries/core/StockMovements.h"

#include "db/Dataset.h"
#include "ui/PharmacyPage.h"

class DataChart;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The tab "进销查询": each drug of one pharmacy's stock with its stock on
// hand, the value of that stock, and what came in from the warehouse, went
// out to patients and was lost or returned over a period. It only reads.
class PurchaseSaleTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit PurchaseSaleTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;

private:
    void buildControls();
    void RadioButton32Click();
    void RadioButton33lick();
    void BitBtn30Click();
    void BitBtn29Click();
    // The dates of the movement counts, with the statistical days between
    // them shown on the pickers.
    StockMovements::Days period();
    void ADOQueryjinxiaoCalcFields(Dataset::Row& row) const;

    Dataset* ADOQueryjinxiao;
    StockMovements movements_;

    QRadioButton* RadioButton30; // 西药房
    QRadioButton* RadioButton31; // 中药房
    QRadioButton* RadioButton32; // 全部
    QRadioButton* RadioButton33; // 指定
    QDateTimeEdit* DateTimePicker10;
    QDateTimeEdit* DateTimePicker11;
    PeriodPair* periods_; // statistical days
    QCheckBox* CheckBox1;
    QLineEdit* Edit7;
    QPushButton* BitBtn30;
    QPushButton* BitBtn29;
    DataGrid* DBGridEh11;
    DataChart* ChartJinxiao;
    GridPrinter* PrintDBGridEh5;
};
