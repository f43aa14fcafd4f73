#pragma once

#include "ui/PharmacyPage.h"

class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The tab "历史处方": any past prescription with its lines. Settled
// outpatient prescriptions are dated by settlement, ward ones by booking.
//
// A search over a long period can find a hundred thousand prescriptions:
// the grid shows the first rows at once and reads the rest as it scrolls;
// the footer's sum, read by its own statement, covers every row found.
class HistoryTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit HistoryTab(Session& session, QWidget* parent = nullptr);

    void applyDateDefaults(const QDateTime& now) override;
    void fillFilterLists(const FilterLists& lists) override;

private:
    void buildControls();
    void BitBtn38Click(); // 查询（&Q）
    void BitBtn41Click(); // 重置（&R）
    // 打印（&P）: the prescriptions found, or the lines of the one chosen.
    void printPrescriptions();
    void printLines();
    void enablePrinting();
    void search();
    void showHeaderColumns();
    void showLineColumns();

    Dataset* ADOQuery20; // prescriptions
    Dataset* ADOQuery21; // lines of the current prescription

    QRadioButton* RadioButton43; // 西药
    QRadioButton* RadioButton44; // 草药
    QRadioButton* RadioButton47; // 全部
    QRadioButton* RadioButton48; // 门诊
    QRadioButton* RadioButton49; // 住院
    QDateTimeEdit* DateTimePicker16;
    QDateTimeEdit* DateTimePicker17;
    PeriodPair* periods_; // whole days
    QLineEdit* Edit8;  // 姓名
    QComboBox* ComboBox9; // 性别
    QLineEdit* Edit9;  // 年龄
    QComboBox* ComboBox13; // 结算方式
    QComboBox* ComboBox14; // 状态
    QComboBox* ComboBox11; // 医师
    QComboBox* ComboBox12; // 科室
    QLineEdit* Edit10; // 流水号
    QComboBox* ComboBox10; // 操作员
    QPushButton* BitBtn41;
    QPushButton* BitBtn38;
    QPushButton* BitBtn39;
    QPushButton* BitBtn40;
    DataGrid* DBGridEh19;
    DataGrid* DBGridEh20;
    GridPrinter* PrintDBGridEh19;
    GridPrinter* PrintDBGridEh20;
};
