#pragma once

#include <QWidget>

struct Session;
class Dataset;
class InpatientTab;
class OutpatientTab;
class QComboBox;
class QTabWidget;
class QTimer;
class Tentry;

// The main window "青岚药房发药及管理系统": the eleven tabs of the pharmacy's work,
// the lists opened at start and the windows built once at start. It lives
// for the whole run; closing it ends the workstation.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(Session& session, QWidget* parent = nullptr);
    ~TForm2() override;

    // The database work of building the window: date defaults, the filter
    // pick lists of the query tabs, the settings columns, the outpatient tab.
    // A DbError ends the start.
    void FormCreate();
    // The windows built once after the main window, in their start-up order.
    void CreateWindows();
    // The first show: schema upgrade, login, settings flags, signature and
    // department lists, the lists other tabs show from the start, the
    // outpatient queue. False when the login was not confirmed; a DbError
    // ends the start.
    bool FormShow();

    QTabWidget* pageControl() const { return PageControl1; }

private:
    void buildQueryFilters();
    void applyDateDefaults();
    void fillFilterLists();
    void fillSignatureLists(bool loggedIn);
    void applyFlags();
    void fillDepartmentList();
    void openStartLists();
    QWidget* page(const char* name) const;
    template <typename T>
    T* control(const char* page, const char* name) const;
    void Timer2Timer();

    Session& session_;
    QTabWidget* PageControl1;
    InpatientTab* TabSheet1;
    OutpatientTab* TabSheet2;
    QComboBox* ComboBox10 = nullptr;
    QComboBox* ComboBox11 = nullptr;
    QComboBox* ComboBox12 = nullptr;
    QComboBox* ComboBox13 = nullptr;
    QComboBox* ComboBox15 = nullptr;

    // Lists of the transfer-plan, alarm, transfer-check and ward-patient
    // screens, opened at start.
    Dataset* ADOQuery6;
    Dataset* ADOQuery4;
    Dataset* ADOQuery7;
    Dataset* ADOQuery8;
    Dataset* ADOQuerybeinhospital;
    QTimer* Timer2;

    Tentry* entry_ = nullptr;
};
