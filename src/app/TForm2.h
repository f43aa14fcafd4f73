#pragma once

#include "ui/PharmacyPage.h"

#include <QHash>
#include <QTime>
#include <QWidget>

struct Session;
class PharmacyPage;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTimer;
class Tentry;

// The main window "青岚药房发药及管理系统": the eleven tabs of the pharmacy's work
// and the windows built once at start. It lives for the whole run; closing it
// ends the workstation. It reaches its tabs only through PharmacyPage.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(Session& session, QWidget* parent = nullptr);
    ~TForm2() override;

    // The database work of building the window: the tabs' date defaults, the
    // filter lists of the query tabs, the settings columns. A DbError ends
    // the start.
    void FormCreate();
    // The windows built once after the main window.
    void CreateWindows();
    // The first show: schema upgrade, login, settings flags, signature lists,
    // the lists the tabs show from the start, the outpatient queue. False
    // when the login was not confirmed; a DbError ends the start.
    bool FormShow();

    QTabWidget* pageControl() const { return PageControl1; }
    QStatusBar* statusBar() const { return StatusBar1; }

private:
    void addPage(PharmacyPage* page, const QString& caption);
    void showPageState(); // the current tab's rows, refresh time, refresh mode and last action
    FilterLists readFilterLists();
    void NumberWardRowsTimer(); // one short step of the first start's ward numbering

    Session& session_;
    QTabWidget* PageControl1;
    QList<PharmacyPage*> pages_; // in tab order
    Tentry* entry_ = nullptr;
    QTimer* wardNumbering_ = nullptr;

    // The status bar: who works, what the current tab shows, its last action.
    struct PageState {
        int rows = -1; // -1: the tab has not shown its list yet
        QTime refreshed;
        QString autoRefresh;
        QString action; // the result of the tab's last action
    };
    QHash<PharmacyPage*, PageState> pageStates_;
    QStatusBar* StatusBar1;
    QLabel* userLabel_;
    QLabel* rowsLabel_;
    QLabel* refreshLabel_;
    QLabel* actionLabel_;
};
