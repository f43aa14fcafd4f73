/*
 * Timing and reporting helpers for the bench tool. Each run is measured in wall time and process
 * CPU time, and medians are taken over repeated runs. Results print as fixed-width table rows. Row
 * counts in Sizes can be scaled, and an optional area list limits which areas run.
 */
#include "Bench.h"

#include "db/embedded/EmbeddedBackend.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Reads the CPU time of all threads of the process and returns it in milliseconds.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

void scale(Sizes& z, double factor)
{
    // Each size is rounded and kept at least 1. For example, 10 × 0.04 = 0.4 rounds to 0 and
    // becomes 1.
    for (qlonglong* size : {&z.stock, &z.wardHeaders, &z.wardLines, &z.wardWaiting, &z.todayHeaders, &z.todayLines,
                            &z.todayWaiting, &z.history, &z.historyLines, &z.ledger, &z.patients})
        *size = std::max<qlonglong>(1, std::llround(static_cast<double>(*size) * factor));
}

void report(const char* name, qlonglong rows, Timing t)
{
    std::printf("%-48s %9lld %10.1f %10.1f\n", name, rows, t.ms, t.cpuMs);
    std::fflush(stdout);
}

void report(const char* name, qlonglong rows, double ms)
{
    std::printf("%-48s %9lld %10.1f %10s\n", name, rows, ms, "-");
    std::fflush(stdout);
}

void reportFloor(const char* name, qlonglong rows, Timing floor, Timing operation)
{
    // The ratio is operation wall time over floor wall time. It is 0 when the floor took no
    // measurable time, which avoids a division by zero.
    std::printf("  %-46s %9lld %10.1f %10.1f  ratio %.2f\n", name, rows, floor.ms, floor.cpuMs,
                floor.ms > 0 ? operation.ms / floor.ms : 0.0);
    std::fflush(stdout);
}

Timing timeOnce(const std::function<void()>& work)
{
    // CPU time is read before the wall timer starts, so both spans cover the whole call.
    const double cpu = processCpuMs();
    QElapsedTimer t;
    t.start();
    work();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return {ms, processCpuMs() - cpu};
}

Timing median(const QVector<Timing>& v)
{
    QVector<double> wall, cpu;
    for (const Timing& t : v) {
        wall << t.ms;
        cpu << t.cpuMs;
    }
    return {median(wall), median(cpu)};
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper middle, so {1,2,3,4} gives 3. It returns 0 for no
    // runs. The vector is taken by value, so the sort leaves the caller's copy alone.
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

Timing timeMedian(int runs, const std::function<void()>& work)
{
    QVector<Timing> ms;
    for (int i = 0; i < runs; ++i)
        ms << timeOnce(work);
    return median(ms);
}

qlonglong count(EmbeddedBackend& db, const QString& sql, const QVariantList& binds)
{
    // This is the first column of the first row, and 0 when the query returns no rows.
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
    // An empty selection means every area runs.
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
    // Processing events lets the show and resize take effect before timing starts.
    QCoreApplication::processEvents();
}
