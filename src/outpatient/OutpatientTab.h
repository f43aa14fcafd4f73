#pragma once

#include "dispensing/OutpatientCounter.h"
#include "ui/PharmacyPage.h"
#include "ui/SignaturePair.h"

#include <memory>

struct Session;
class Dataset;
class DbError;
class DataGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QueueSearch;
class RefreshInterval;
class Tdetail;

// The tab "门诊发药": the outpatient counter (queue, charge detail, dispensing, return).
class OutpatientTab : public PharmacyPage {
    Q_OBJECT
public:
    OutpatientTab(Session& session, QWidget* parent = nullptr);

    // Rebuilds today's outpatient queue; the newest prescription becomes
    // current.
    void RefreshOutpatientQueue();

    void setSignatureLists(const QStringList& staff, bool loggedIn) override;
    // The pricing button and the queue's place below it.
    void applySettings(const StartSettings& settings) override;
    // The queue and its lines.
    void openStartLists() override;
    // How other screens have the tab read its queue again.
    void refresh() override { RefreshOutpatientQueue(); }

    // The patient charge detail window, built with the tab and reused.
    Tdetail* detailWindow() const { return detail_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildScreen();
    void buildDatasets();

    // Event handlers: each catches a database error at its boundary.
    void refreshHandled();
    void TabSheet2Show();
    // The queue read again on a tick of Timer3 (never while the session is
    // busy) or on new seconds: the chosen prescription stays current.
    void Timer3Timer();
    void RadioButton28Click();
    void RadioButton29Click();
    void DBGridEh7DblClick();
    void BitBtn17Click();
    void BitBtn16Click();
    void BtnHJSFClick();

    // The queue's current prescription and the signatures, as the pharmacist
    // chose them when pressing a button.
    OutpatientPrescription chosenPrescription() const;
    Signatures signatures() const;
    // A database error of a dispensing or return call: the procedure's
    // refusal of a prescription another seat changed first is shown like the
    // counter's own re-read, with the button enabled again and the queue
    // refreshed; any other error is the standard error box.
    void showRefusal(const DbError& error, const QString& refusal, QPushButton* button);
    // The queue read anew, the newest current; or followed (a tick), the
    // chosen header current while it is still listed.
    void showQueue(bool follow);

    // The pharmacist went to another tab: coming back refreshes the queue.
    bool leftForAnotherTab_ = false;

    Dataset* ADOQuery10;
    Dataset* ADOQuery11;
    std::unique_ptr<LiveQueue> liveQueue_; // ADOQuery10 between reads
    Tdetail* detail_;

    QGroupBox* GroupBox12;
    QueueSearch* EditSearch2;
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

    std::unique_ptr<SignaturePair> signaturePair_; // ComboBox5, ComboBox6
    RefreshInterval* refreshInterval_;             // RadioButton27, LabeledEdit2, Timer3
};
