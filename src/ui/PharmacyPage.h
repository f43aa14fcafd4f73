#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>

struct Session;
class Dataset;

// The settings of queryset that switch controls of the tabs.
struct StartSettings {
    bool pricing = false; // is_yfhj: the outpatient counter charges its own patients
    bool draw = false;    // is_draw: nurses draw a whole ward's drugs at once
};

// The filter lists of the query tabs, read once while the main window is built
// ("全部" first).
struct FilterLists {
    QStringList doctors;
    QStringList sections;
    QStringList methods;   // settlement methods
    QStringList operators; // cashiers of the outpatient and the ward desks
};

// One tab of the main window. The main window knows its tabs only through
// this contract and calls it at start in this order:
//   while it is built:   applyDateDefaults, fillFilterLists
//   at its first show:   setSignatureLists, applySettings, openStartLists
// and refresh() whenever another screen changed what the tab shows. Each tab
// owns its own datasets, timers and dialogs; its timers check
// Session::busy() before they refresh.
class PharmacyPage : public QWidget {
    Q_OBJECT
public:
    PharmacyPage(Session& session, const QString& objectName, QWidget* parent = nullptr);

    virtual void applyDateDefaults(const QDateTime& now);
    virtual void fillFilterLists(const FilterLists& lists);
    // `staff` is the pharmacy's staff, or after a login the user alone.
    virtual void setSignatureLists(const QStringList& staff, bool loggedIn);
    virtual void applySettings(const StartSettings& settings);
    virtual void openStartLists();
    virtual void refresh();

signals:
    // The result of the pharmacist's last action, for the status bar.
    void actionDone(const QString& text);
    // The tab's main list was read again: its rows, for the status bar.
    void rowsShown(int rows);
    // How the tab refreshes itself now ("每 60 秒自动刷新", "自动刷新已停止"),
    // for the status bar; empty when the tab does not refresh itself.
    void autoRefreshChanged(const QString& text);
    // The tab's close button: the main window closes (and ends the run).
    void closeRequested();

protected:
    // Runs a handler of the tab the way every handler runs: the session is
    // busy meanwhile (no timer moves the chosen row) and a database error
    // shows in the standard error box, what ran before staying done.
    template <class Page>
    void handled(void (Page::*action)())
    {
        handled([this, action] { (static_cast<Page*>(this)->*action)(); });
    }
    void handled(const std::function<void()>& action);
    // Connects a close button to closeRequested.
    void closesWindow(class QAbstractButton* button);

    // The list whose rows the status bar counts.
    void setMainList(Dataset* list);
    // Choices the pharmacist makes on the tab (drop-down lists, radio
    // buttons, edits), remembered per user between starts under the
    // controls' object names. restoreChoices puts them back: the tab calls
    // it once the user is known and the lists are filled; a remembered item
    // that is no longer in its list is left alone.
    void rememberChoices(const QList<QWidget*>& controls);
    void restoreChoices();

    Session& session_;

private:
    QString choiceKey(const QWidget* control) const;
    QList<QWidget*> remembered_;
    bool restoring_ = false;
    bool restored_ = false; // until then the lists are being filled, not chosen
};
