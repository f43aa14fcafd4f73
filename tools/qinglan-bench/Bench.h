#pragma once

// What every area's benchmark shares: the sizes of the generated hospital,
// one report line per operation, and timing helpers. An area's operations
// live in a file of their own with one function that run() calls.

#include "db/DbError.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <QWidget>
#include <functional>

class Connection;
class EmbeddedBackend;
struct Session;

struct Sizes {
    qlonglong stock = 3000;         // rows per pharmacy
    qlonglong wardHeaders = 60000;  // wardbalancedetail, over a year
    qlonglong wardLines = 200000;   // wardrecipe
    qlonglong wardWaiting = 2500;   // of the headers, the newest, charged over two days and waiting
    qlonglong todayHeaders = 8000;  // todaybalancedetail
    qlonglong todayLines = 30000;   // todayrecipe
    qlonglong todayWaiting = 2500;  // of today's headers, the newest, waiting
    qlonglong history = 150000;     // balancedetail
    qlonglong historyLines = 770000; // recipe: a million lines with the ward and today's
    qlonglong ledger = 300000;      // taizhang
    qlonglong patients = 1500;      // wardbeinhospital
};

// Every size times `factor` (--small, --scale).
void scale(Sizes& z, double factor);

// Milliseconds on the clock and of the process's CPU (user and kernel): on
// the shared machine the wall time varies with the load, the CPU time much
// less. Reads as the wall time where a plain figure is wanted.
struct Timing {
    double ms = 0;
    double cpuMs = 0;
    operator double() const { return ms; }
};

// One line: operation, rows, wall and CPU milliseconds.
void report(const char* name, qlonglong rows, Timing t);
// A line timed by the clock alone (steps of a longer operation).
void report(const char* name, qlonglong rows, double ms);
// A floor line right after the operation it belongs to: its time and the
// operation's time over it.
void reportFloor(const char* name, qlonglong rows, Timing floor, Timing operation);
Timing timeOnce(const std::function<void()>& work);
// The median wall time and, apart, the median CPU time.
Timing median(const QVector<Timing>& v);
double median(QVector<double> v);
// Runs `work` `runs` times and gives the median.
Timing timeMedian(int runs, const std::function<void()>& work);
qlonglong count(EmbeddedBackend& db, const QString& sql, const QVariantList& binds = {});
// The areas --only names (all when it names none); an area runs when selected.
void selectAreas(const QStringList& areas);
bool selected(const char* area);
// A timed call that changed nothing would make a figure worth nothing.
void expectDone(bool done, const QString& what);

template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QLatin1String(name));
    if (!w)
        throw DbError(QStringLiteral("no control %1").arg(QLatin1String(name)));
    return w;
}

// A tab on screen, as the pharmacist sees it; a refresh then counts until
// its grids are painted again.
void showTab(QWidget& tab);

template <typename Tab>
void refreshShown(Tab& tab, void (Tab::*refresh)())
{
    (tab.*refresh)();
    QCoreApplication::processEvents();
}

// The operations of each area, each in a file of its own, called once from
// run() on the generated hospital after the queues and procedures.
void benchStocktake(Connection& conn, Session& session, int runs);                       // StocktakeBench.cpp
void stockQueryBench(EmbeddedBackend& db, Session& session, const Sizes& z, int runs); // StockQueryBench.cpp
void financeBench(Session& session, int runs);                                         // FinanceBench.cpp
void benchCharging(Connection& conn, Session& session, int runs);                        // ChargingBench.cpp
