#pragma once

#include <QDateTime>
#include <QDialog>
#include <QHash>

#include <optional>

struct DrugMatch;
struct Session;
class Dataset;
class DataGrid;
class DrugSearchBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "划价收费": the pharmacy prices and charges one outpatient itself. One
// opening serves one patient under one serial number: the patient, the
// prescriptions and their lines are collected in the working tables
// (tddatatemp, tdbalancedetailtemp, tdrecipetemp) and submitted into the
// day's outpatient tables, where the outpatient counter dispenses them.
// The cashier's takings are settled from here too. What it reads and writes
// comes from the charging core (Charging). Built anew for each
// patient and shown modally; closing it discards what was not submitted.
class THJForm : public QDialog {
    Q_OBJECT
public:
    explicit THJForm(Session& session, QWidget* parent = nullptr);
    ~THJForm() override;

    // The charge serial number of this patient: user code, settlement
    // period, patient within the period ("010-15-2").
    QString serialNumber() const;

    // However the window closes, the working rows of its serial number go.
    void done(int result) override;

signals:
    // A patient was submitted: what, for the status bar.
    void submitted(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScreen();
    void buildFlow();

    // Opening.
    void FormShow();
    void fillLists();
    void buildSerialNumber();
    void ClearItemEntry();
    void clearEntry();

    // Entry panel.
    void CBoxItemEnter();
    void CBoxItemExit();
    void CBoxMedEnter();
    QList<DrugMatch> CBoxMedChange(const QString& typed);
    void CBoxMedExit();
    void CBoxUnitChange();
    QList<DrugMatch> searchEntries(Dataset& rows, const QString& typed, int limit) const;
    void lookUp(const QString& name);
    void backToSearch();
    std::optional<double> storedPrice() const;
    void showPrice();
    bool lookedUp() const;

    // Grids.
    void DBGridEh1CellClick();
    void openHeaders();
    void openLines(const QString& number);

    // Buttons.
    void BtnOKClick();
    void BtnDelClick();
    void BtnPutClick();
    void BtnExitClick();
    void BtnJiezhangClick();

    void addCharge();
    void deleteLine();
    void deleteHeader();
    void followRenumbering(const QHash<QString, QString>& renumbered);

    Session& session_;
    Dataset* ADOQuery1; // the looked-up drug stock row, shoufei row or stdcode row
    Dataset* ADOQuery2; // headers of the serial number
    Dataset* ADOQuery3; // lines of one drug prescription

    // Window state; each opening starts afresh.
    QDateTime OpeningTime;
    QString CurrentNumber;
    bool NewPrescriptionPending = true;
    bool PatientRowWritten = false;
    bool LastGridLines = false;
    int ShownStock = 0;
    QString DoctorSection;
    QString PriceColumn;
    QString lookedUpKind_; // the kind (as CBoxItem names it) of the row ADOQuery1 holds
    QString linesNumber_;               // header whose lines ADOQuery3 shows
    bool opened_ = false;
    bool backInSearch_ = false; // the focus sent back to the search box: no new entering

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label4;
    QRadioButton* RBtn1;
    QRadioButton* RBtn2;
    QLabel* Label13;
    QLineEdit* Edit5;
    QLabel* Label3;
    QComboBox* CBoxYishi;
    QLabel* Label2;
    QComboBox* CBoxPaytype;
    QLabel* Label6;
    QLabel* SN;

    QGroupBox* GroupBox2;
    QLabel* Label5;
    QComboBox* CBoxItem;
    QLabel* Label8;
    DrugSearchBox* CBoxMed;
    QLabel* Label9;
    QLineEdit* Edit2;
    QLabel* Label11;
    QLineEdit* Edit3;
    QLabel* Label12;
    QComboBox* CBoxUnit;
    QLabel* Label14;
    QComboBox* CBoxHesuan;
    QLabel* Label10;
    QLineEdit* Edit6;
    QLabel* Label7;
    QLineEdit* Edit4;
    QPushButton* BtnOK;
    QPushButton* BtnDel;
    QPushButton* BtnPut;
    QPushButton* BtnExit;
    QPushButton* BtnJiezhang;

    QGroupBox* GroupBox3;
    DataGrid* DBGridEh1;
    QGroupBox* GroupBox4;
    DataGrid* DBGridEh2;

    // Enter (and Tab where it applies) moves to the next field of the flow.
    struct Step {
        QWidget* next;
        bool tab;
    };
    QHash<QObject*, Step> flow_;
};
