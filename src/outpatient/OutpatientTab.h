#pragma once

#include <QWidget>

struct Session;
class Dataset;
class DataGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class Tdetail;

// The tab "门诊发药": the outpatient counter (queue, charge detail, dispensing, return).
class OutpatientTab : public QWidget {
    Q_OBJECT
public:
    OutpatientTab(Session& session, QWidget* parent = nullptr);

    // Rebuilds today's outpatient queue.
    void RefreshOutpatientQueue();

    // The patient charge detail window, built with the tab and reused.
    Tdetail* detailWindow() const { return detail_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScreen();
    void buildDatasets();

    void NormalizeAdminColumns();
    void applyRefreshInterval();
    // Event handlers: each catches a database error at its boundary.
    void refreshHandled();
    void TabSheet2Show();
    void Timer3Timer();
    void RadioButton28Click();
    void RadioButton29Click();
    void DBGridEh7DblClick();
    void BitBtn17Click();
    void BitBtn16Click();

    bool signaturesMissing() const;

    // True while a handler runs (its message boxes included).
    struct BusyScope {
        explicit BusyScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
        ~BusyScope() { flag_ = previous_; }
        bool& flag_;
        bool previous_;
    };

    Session& session_;
    bool busy_ = false;
    // The pharmacist went to another tab: coming back refreshes the queue.
    bool leftForAnotherTab_ = false;

    Dataset* ADOQuery10;
    Dataset* ADOQuery11;
    Tdetail* detail_;

    QGroupBox* GroupBox12;
    QPushButton* BtnHJSF;
    DataGrid* DBGridEh7;
    QGroupBox* GroupBox13;
    DataGrid* DBGridEh8;
    QGroupBox* GroupBox17;
    QRadioButton* RadioButton28;
    QRadioButton* RadioButton29;
    QGroupBox* GroupBox14;
    QRadioButton* RadioButton20;
    QRadioButton* RadioButton21;
    QRadioButton* RadioButton22;
    QGroupBox* GroupBox15;
    QLabel* Label11;
    QComboBox* ComboBox5;
    QLabel* Label12;
    QComboBox* ComboBox6;
    QGroupBox* RadioGroup6;
    QLineEdit* LabeledEdit2;
    QLabel* StaticText2;
    QPushButton* BitBtn15;
    QRadioButton* RadioButton27;
    QRadioButton* RadioButton26;
    QPushButton* BitBtn17;
    QPushButton* BitBtn16;
    QPushButton* BitBtn19;
    QTimer* Timer3;
};
