#pragma once

#include "StocktakeWindows.h"
#include "stocktake/core/Stocktake.h"

#include <QColor>
#include <QWidget>

struct Session;
class QComboBox;
class QProgressBar;

// What the five pages of the stocktaking window share: the session and the
// operator, each pharmacy's stocktake state as the window knows it (read when
// the window is shown, then kept up to date by the pages' own actions), the
// state of the pharmacy chosen on the page shown, and whether counts are
// being entered in this window.
struct StocktakeState {
    explicit StocktakeState(Session& s) : session(s) {}

    Session& session;
    QString operatorName; // handed over by the main window before each opening
    Stocktake::State western = Stocktake::NotStarted;
    Stocktake::State herbal = Stocktake::NotStarted;
    Stocktake::State current = Stocktake::NotStarted;
    bool entering = false;
    QString lastText; // the last stocktakes, for the status line
    int ticks = 0;    // of the wait before a start or an apply

    Stocktake::State& of(PharmacyKind kind) { return kind == PharmacyKind::Western ? western : herbal; }
    // The pharmacy a page's list names becomes the chosen one.
    void choose(const QString& pharmacy) { current = of(Pharmacy::ofName(pharmacy)); }
    // The pharmacy's state read again after an action of this or another
    // workstation.
    void reread(PharmacyKind kind);
    ReportFooter footer() const;
};

// One tab of the stocktaking window. The window calls reset() when it is
// shown, tabShown() when the pharmacist moves to the tab and tabChange() as
// its tab change routine (PageControl1Change) whenever the tab is the one
// shown; a page asks for that routine and writes the status line through the
// window.
class StocktakePage : public QWidget {
    Q_OBJECT
public:
    static const QColor kHighlight; // RGB(203, 203, 245): controls that take input

    virtual void reset() = 0;
    virtual void tabShown() {}
    virtual void tabChange() = 0;

signals:
    void statusChanged(const QString& text);
    void changeRequested();

protected:
    StocktakePage(StocktakeState& state, const char* objectName);

    Session& session() const { return state_.session; }
    void PageControl1Change() { emit changeRequested(); }
    // "\r" in a status text starts a new line.
    void setStatus(const QString& text) { emit statusChanged(text); }
    // Input controls in the highlight colour, others grey.
    void paint(QWidget* w, bool highlight);

    // The controls every page builds alike.
    static QComboBox* pharmacyList(QWidget* parent, const char* name);
    static QComboBox* orderList(QWidget* parent, const char* name);
    QProgressBar* waitBar(const char* name);
    // Shows the wait before a start or an apply, the bar saying what it waits for.
    static void startWait(QProgressBar* bar, const QString& doing);
    static constexpr int kWaitTicks = 5; // one a second before a start or an apply

    // The three state texts of a tab: not started, entry open, entry finished.
    static QString stateText(Stocktake::State state, const char* notStarted, const char* entering, const char* entered);

    StocktakeState& state_;
};
