#pragma once

#include "dispensing/WardCounter.h"
#include "ui/PharmacyPage.h"
#include "ui/SignaturePair.h"

#include <memory>

struct Session;
class Dataset;
class DataGrid;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class PeriodPair;
class QueueSearch;
class RefreshInterval;

// The tab "住院发药": the ward counter (queue, dispensing, returns, ward bulk draw).
class InpatientTab : public PharmacyPage {
    Q_OBJECT
public:
    InpatientTab(Session& session, QWidget* parent = nullptr);
    ~InpatientTab() override;

    // Rebuilds the queue of waiting or dispensed ward prescriptions; the
    // newest becomes current.
    void RefreshInpatientQueue();

    void applyDateDefaults(const QDateTime& now) override;
    void setSignatureLists(const QStringList& staff, bool loggedIn) override;
    void applySettings(const StartSettings& settings) override;
    // The department list.
    void openStartLists() override;
    // How other screens have the tab read its queue again.
    void refresh() override { RefreshInpatientQueue(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void TabSheet1Show();
    void showViewControls();
    void RadioButton1Click();
    void RadioButton2Click();
    // The queue read again on a tick of Timer1 (never while the session is
    // busy) or on new seconds: the chosen prescription stays current.
    void Timer1Timer();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn28Click();
    void BtnDrawClick();

    bool returnsForbidden();
    WardPrescription chosenPrescription() const;
    Signatures signatures() const;
    void returnCurrentLine(const WardPrescription& p, WardReturn::Mode mode);
    bool waitingView() const;
    WardQueueFilter queueFilter(const Period& period) const;
    // The queue read anew, the newest current; or followed (a tick), the
    // chosen header current while it is still listed.
    void showQueue(bool follow);

    Dataset* ADOQuery1;
    Dataset* ADOQuery2;
    std::unique_ptr<LiveQueue> liveQueue_; // ADOQuery1 between reads

    DataGrid* DBGridEh1;
    DataGrid* DBGridEh2;
    QComboBox* ComboBoxkeshi;
    QueueSearch* EditSearch1;
    QPushButton* BtnDraw;
    QButtonGroup* RadioGroup1;
    QDateTimeEdit* DateTimePicker5;
    QDateTimeEdit* DateTimePicker6;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    QRadioButton* RadioButton6;
    QLineEdit* LabeledEdit1;
    QPushButton* BitBtn1;
    QRadioButton* RadioButton7;
    QRadioButton* RadioButton8;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn28;
    QPushButton* BitBtn5;
    QTimer* Timer1;

    std::unique_ptr<SignaturePair> signaturePair_; // ComboBox1, ComboBox2
    RefreshInterval* refreshInterval_;             // RadioButton7, LabeledEdit1, Timer1
    PeriodPair* period_;                           // DateTimePicker5, DateTimePicker6
};
