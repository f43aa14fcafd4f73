/*
 * Holds what every stocktaking page shares: the state's re-read of one pharmacy and its report
 * footer, the colouring of controls, and the pharmacy list, order list and wait bar each page
 * builds the same way. Pages keep a reference to one StocktakeState, so a state changed by one
 * page is seen by the others on their next tabChange().
 */
#include "StocktakePage.h"

#include "db/Clock.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QProgressBar>

const QColor StocktakePage::kHighlight(203, 203, 245);

void StocktakeState::reread(PharmacyKind kind)
{
    // Only this pharmacy's entry is overwritten; current keeps its old value until choose() runs
    // again, as tabChange() does on the view page.
    of(kind) = Stocktake::readState(session.db(), kind);
}

ReportFooter StocktakeState::footer() const
{
    // The time is taken when the footer is asked for, so each print carries the moment it was
    // built.
    return {operatorName, Clock::now()};
}

StocktakePage::StocktakePage(StocktakeState& state, const char* objectName) : state_(state)
{
    setObjectName(QLatin1String(objectName));
}

// A DataGrid takes its colour through its own setter; any other widget gets Base, Button and
// Window set in its palette. The grey for Base and Button is this page's Button colour.
void StocktakePage::paint(QWidget* w, bool highlight)
{
    if (auto* grid = qobject_cast<DataGrid*>(w)) {
        grid->setBackgroundColor(highlight ? kHighlight : palette().color(QPalette::Button));
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Base, highlight ? kHighlight : palette().color(QPalette::Button));
    p.setColor(QPalette::Button, highlight ? kHighlight : palette().color(QPalette::Button));
    p.setColor(QPalette::Window, highlight ? kHighlight : palette().color(QPalette::Window));
    w->setPalette(p);
}

QComboBox* StocktakePage::pharmacyList(QWidget* parent, const char* name)
{
    auto* list = named(new QComboBox(parent), name);
    // Western comes first, so setCurrentIndex(0) in the pages' reset() picks the western pharmacy,
    // and Pharmacy::ofName maps the shown text back to its kind.
    list->addItems({Pharmacy::name(PharmacyKind::Western), Pharmacy::name(PharmacyKind::Herbal)});
    return list;
}

QComboBox* StocktakePage::orderList(QWidget* parent, const char* name)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems({QStringLiteral("药品名称"), QStringLiteral("成本价格"), QStringLiteral("预警值")});
    return list;
}

QProgressBar* StocktakePage::waitBar(const char* name)
{
    auto* bar = named(new QProgressBar(this), name);
    // The bar runs from 0 to kWaitTicks (5); startWait() sets it back to 0 but starts no timer, so
    // the caller moves the value on.
    bar->setRange(0, kWaitTicks);
    bar->setAlignment(Qt::AlignCenter);
    bar->hide();
    return bar;
}

void StocktakePage::startWait(QProgressBar* bar, const QString& doing)
{
    bar->setFormat(doing);
    bar->setValue(0);
    bar->show();
}

QString StocktakePage::stateText(Stocktake::State state, const char* notStarted, const char* entering,
                                 const char* entered)
{
    // Entered and any value not listed both fall through to the finished text.
    switch (state) {
    case Stocktake::NotStarted:
        return QString::fromUtf8(notStarted);
    case Stocktake::Entering:
        return QString::fromUtf8(entering);
    case Stocktake::Entered:
        break;
    }
    return QString::fromUtf8(entered);
}
