#pragma once

#include "ui/PharmacyPage.h"

class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;
class Thuizong;

// The tab "资金统计": the drug takings of a period per prescribing doctor or
// department, for outpatients split by settlement method, with the
// department reconciliation window.
class FundsTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit FundsTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;
    void fillFilterLists(const FilterLists& lists) override;
    // The reconciliation window's ward patients.
    void openStartLists() override;

private:
    void BitBtn33Click(); // 查询(&Q)
    void BitBtn31Click(); // 打印(&P)
    void Button1Click();  // 科室对帐(&K)
    void buildControls();
    void runStatistics();
    void showColumns();

    Dataset* ADOQuery12;
    QRadioButton* RadioButton34; // 门诊未结数据
    QRadioButton* RadioButton35; // 门诊已结数据
    QDateTimeEdit* DateTimePicker13; // from
    QDateTimeEdit* DateTimePicker12; // to
    PeriodPair* periods_; // statistical days
    QRadioButton* RadioButton36; // 西药处方
    QRadioButton* RadioButton37; // 草药处方
    QRadioButton* RadioButton38; // 全部处方
    QRadioButton* RadioButton39; // 门诊
    QRadioButton* RadioButton40; // 住院
    QRadioButton* RadioButton41; // 按开单医师
    QRadioButton* RadioButton42; // 按开单科室
    QComboBox* ComboBox15; // 操作员
    QPushButton* BitBtn33;
    QPushButton* BitBtn31;
    QPushButton* Button1;
    QPushButton* BitBtn32;
    DataGrid* DBGridEh12;
    GridPrinter* PrintDBGridEh6;
    Thuizong* reconciliation_;
};
