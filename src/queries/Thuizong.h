#pragma once

#include <QDialog>

struct Session;
class Dataset;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "科室对帐（收费报表）": the charging report with which the departments
// reconcile their takings. The report is assembled in the shared working
// table caiwuhuizong and read back from it in one transaction, so that two
// officers building a report at the same moment each read their own.
class Thuizong : public QDialog {
    Q_OBJECT
public:
    Thuizong(Session& session, QWidget* parent = nullptr);

    // The ward patients, for the patient filters.
    void openStartLists();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Lists and default period (the statistical day that ended at today's
    // cut-off); runs at every showing.
    void FormShow();
    void BitBtn1Click(); // 查询
    void BitBtn2Click(); // 打印: the report again, then the print preview
    // Patient filters: an inpatient number fills the name and the ward; a
    // name fills the number and the ward unless several inpatients share it.
    void Edit1Exit();
    void Edit2Exit();
    // Choosing a ward clears the inpatient number and name.
    void ComboBox3Enter();
    void ComboBox3Exit();
    // Builds the report into caiwuhuizong and opens ADOQuery2 on it.
    void buildReport();

    Session& session_;
    Dataset* ADOQuerybeinhospital;
    Dataset* ADOQuery2;

    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    PeriodPair* periods_; // statistical days
    QComboBox* ComboBox1; // 操作员
    QComboBox* ComboBox2; // 结算方式
    QComboBox* ComboBox3; // 住院病区
    QRadioButton* RadioButton1; // 按记帐时间
    QRadioButton* RadioButton2; // 按结算时间
    QRadioButton* RadioButton3; // 按财务类别
    QRadioButton* RadioButton4; // 按核算科别
    QLineEdit* Edit1; // 住院号
    QLineEdit* Edit2; // 姓名
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* Button1;
    DataGrid* DBGridEh1;
    GridPrinter* PrintDBGridEh1;
};
