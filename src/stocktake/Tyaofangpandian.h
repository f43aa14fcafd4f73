#pragma once

#include "stocktake/core/Stocktake.h"

#include <QColor>
#include <QDialog>

struct Session;
class Dataset;
class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class Tpandianreport;
class Tpandianviewreport;
class Tpdchangereport;
class Tprintkucun;
class Tprintpan;
struct ReportFooter;

// The report layouts the stocktaking window prints with.
struct StocktakeReports {
    Tprintkucun* stockList = nullptr;
    Tprintpan* countSheet = nullptr;
    Tpandianviewreport* view = nullptr;
    Tpdchangereport* corrections = nullptr;
    Tpandianreport* stocktake = nullptr;
};

// The stocktaking window "药房盘点": its five tabs follow a stocktake from the
// printed count sheets to entering the counts, checking and correcting them,
// and applying them to the stock or cancelling. The two pharmacies' states
// are read when the window is shown and kept up to date by its own actions.
class Tyaofangpandian : public QDialog {
    Q_OBJECT
public:
    static const QColor kHighlight; // RGB(203, 203, 245): controls that take input

    Tyaofangpandian(Session& session, const StocktakeReports& reports, QWidget* parent = nullptr);
    ~Tyaofangpandian() override;

    // Handed over by the main window before each opening.
    void setOperatorName(const QString& name) { operatorName_ = name; }

    Stocktake::State westernState() const { return western_; }
    Stocktake::State herbalState() const { return herbal_; }
    Stocktake::State currentState() const { return current_; }
    bool entering() const { return entering_; }

    // Window and tabs.
    void FormShow();
    void PageControl1Change();
    void BitBtn3Click();
    // "盘点打印"
    void TabSheet1Show();
    void BitBtn1Click();
    void BitBtn2Click();
    // "盘点录入"
    void BitBtn5Click();
    void Timer1Timer();
    void BitBtn6Click();
    void BitBtn7Click();
    // "盘点查看"
    void TabSheet3Show();
    void ComboBox9Change();
    void BitBtn8Click();
    void DBGridEh2TitleBtnClick(int column);
    void BitBtn9Click();
    // "盘点更正"
    void ComboBox11Change();
    void ComboBox12Enter();
    void ComboBox12Change(const QString& text);
    void ComboBox12Exit();
    void Edit5Change();
    void BitBtn11Click();
    void BitBtn10Click();
    // "盘点启用"
    void BitBtn13Click();
    void Timer2Timer();
    void BitBtn14Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildPrintTab();
    QWidget* buildEntryTab();
    QWidget* buildViewTab();
    QWidget* buildCorrectionTab();
    QWidget* buildApplyTab();
    void paint(QWidget* w, bool highlight);
    void moveToTab(int index);
    void setStatus(QString text);
    void viewSortedByCode();
    Stocktake::State& stateOf(PharmacyKind kind);
    void entryTabChange();
    void viewTabChange();
    void correctionTabChange();
    void applyTabChange();
    void ShowApplyStatus();
    void ClearCorrectionFields();
    void openEntryList(const QString& table);
    void closeEntryList();
    void makeWorkingTable();
    void applyStocktake();
    bool pickDrug(const QString& entry);
    void entryGridKey(int key);
    ReportFooter footer() const;

    Session& session_;
    StocktakeReports reports_;
    QString operatorName_;

    // Window state.
    Stocktake::State western_ = Stocktake::NotStarted;
    Stocktake::State herbal_ = Stocktake::NotStarted;
    Stocktake::State current_ = Stocktake::NotStarted;
    bool entering_ = false;
    QString lastText_;
    int ticks_ = 0;
    bool selfMove_ = false; // the window moves to a tab itself
    bool viewLoaded_ = false;
    QString viewChoice_;
    int viewRows_ = 0;
    QString viewSortField_;
    bool viewSortAscending_ = true;
    QString correctionTable_;
    QString chosenName_, chosenBatch_;
    double unitCost_ = 0; // cost of one small unit of the chosen drug
    int corrections_ = 0;
    QString applyTable_;
    PharmacyKind applyKind_ = PharmacyKind::Western;

public:
    // Controls, named as on screen.
    QTabWidget* PageControl1;
    QLabel* Label5;
    QPushButton *BitBtn3, *BitBtn4, *BitBtn6;
    QRadioButton *RadioButton1, *RadioButton2;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox14, *ComboBox15;
    QPushButton *BitBtn1, *BitBtn2;
    QComboBox *ComboBox6, *ComboBox7, *ComboBox8;
    QPushButton *BitBtn5, *BitBtn7;
    DataGrid* DBGridEh1;
    QProgressBar* Animate1;
    QComboBox *ComboBox9, *ComboBox10;
    QPushButton *BitBtn8, *BitBtn9;
    DataGrid* DBGridEh2;
    QComboBox *ComboBox11, *ComboBox12;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    QLabel *Label15, *Label19, *Label21;
    QPushButton *BitBtn11, *BitBtn10;
    DataGrid* DBGridEh3;
    QComboBox* ComboBox13;
    QPushButton *BitBtn13, *BitBtn14;
    QProgressBar* Animate2;
    QTimer *Timer1, *Timer2;
    Dataset *ADOQuery1, *ADOQuery3, *ADOQuery5, *stockRows_;
};
