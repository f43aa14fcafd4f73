#include "Bench.h"

#include "db/embedded/EmbeddedBackend.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

void report(const char* name, qlonglong rows, double ms)
{
    std::printf("%-48s %9lld %10.1f\n", name, rows, ms);
    std::fflush(stdout);
}

double timeOnce(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double timeMedian(int runs, const std::function<void()>& work)
{
    QVector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms << timeOnce(work);
    return median(ms);
}

qlonglong count(EmbeddedBackend& db, const QString& sql, const QVariantList& binds)
{
    return db.run(sql, binds).rows.value(0).value(0).toLongLong();
}

namespace {
QStringList chosenAreas;
}

void selectAreas(const QStringList& areas)
{
    chosenAreas = areas;
}

bool selected(const char* area)
{
    return chosenAreas.isEmpty() || chosenAreas.contains(QLatin1String(area));
}

void expectDone(bool done, const QString& what)
{
    if (!done)
        throw DbError(what + QStringLiteral(" left its rows waiting"));
}

void showTab(QWidget& tab)
{
    tab.resize(1280, 760);
    tab.show();
    QCoreApplication::processEvents();
}
