// qinglan-bench: builds a hospital-sized embedded database in a temporary
// folder and times the operations a pharmacy counter waits for: the start-up
// schema steps, the ward and outpatient queues, the dispensing procedures and
// a large dataset. Every operation goes through the workstation's own code
// (tabs, Dataset, Connection); one line per operation: name, rows, wall and
// CPU milliseconds. A query is followed by its floor, one pass over the rows
// it must read, with the ratio of the two.

#include "Bench.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "inpatient/InpatientTab.h"
#include "outpatient/OutpatientTab.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Builds a hospital-sized database with set-based SQL and times the workstation's start-up schema
// steps, the ward and outpatient queues and their refresh ticks, and the two dispensing
// procedures. It also times one department's draw and, unless stopped at the counter, the other
// selected areas. run is the single path: generate fills every table in one transaction, the
// schema steps follow in the main window's order, and later steps use the rows generate left
// waiting. expectDone checks each operation's effect. kSections is how many ward sections the ward
// headers are spread over.
constexpr int kSections = 20;
// Spans in seconds, given to SQLite's datetime() as offsets from now.
constexpr qlonglong kYear = 365LL * 86400;
constexpr qlonglong kTwoDays = 2LL * 86400;

// Each of these tables loses its identity trigger, index and id column in generate, so the first
// UpgradeSchema has them to number.
const char* const kWardTables[] = {"wardrecipe", "wardrecipetemp1", "wardbalancedetail", "wardbalancetemp1",
                                   "wardbalancetemp2"};

// The rows are made by set-based statements over a counter, all in one
// transaction. The ward tables lose their identity column first, as in a
// database the upgrade has not seen yet. Header n of a table and its lines
// n, n+H, n+2H... share serial number, time, item, section and status. The
// newest ward headers (wardWaiting of them, charged over the last two days,
// the others over the year before) and the newest todayWaiting of today's
// charges still wait; four in five of each are Western, the queue the
// counters open on.
void generate(EmbeddedBackend& db, const Sizes& z)
{
    // Taken once, so every generated time in every table is measured from the same moment.
    const QDateTime now = Clock::now();
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    // At least 1. Header h of H is placed h*daySeconds/H seconds after midnight: h=500 of 1000 at
    // 36000 seconds since midnight lands at 05:00:00.
    const qlonglong daySeconds = std::max<qlonglong>(1, now.time().msecsSinceStartOfDay() / 1000);
    // A recursive series from 0 to limit-1, where limit is a placeholder such as ?1 so the count
    // comes from the binds: ?1 bound to 3 yields 0, 1, 2. The base row 0 is always produced, so a
    // limit of 0 or less still yields one row.
    const auto series = [](const char* limit) {
        return QStringLiteral("with recursive s(n) as (select 0 union all select n+1 from s where n < %1 - 1) ")
            .arg(QLatin1String(limit));
    };

    db.inTransaction([&] {
        for (const char* t : kWardTables) {
            const QString table = QLatin1String(t);
            // The trigger and the index go before the column, since SQLite refuses to drop a
            // column that an index still uses.
            db.run(QStringLiteral("drop trigger \"%1_id_identity\"").arg(table));
            db.run(QStringLiteral("drop index \"%1_id_identity\"").arg(table));
            db.run(QStringLiteral("alter table %1 drop column id").arg(table));
        }
        // The single settings row the tabs read; the money column it names is the retail price.
        db.run(QStringLiteral("insert into queryset (tongjishi, tongjifen, pricestd, is_yfhj, is_yflogin, is_draw, "
                              "yaofangadmin) values (0, 0, '零售价', 0, 0, 0, 0)"));

        // Stock: one row per drug; ample amounts so no dispensing runs short.
        const auto stock = [&](const QString& table, const QString& code, const QString& kind, const QString& unit) {
            // ?1 is the number of drugs and ?2 an expiry two years ahead. Code and name are a
            // prefix plus n in four digits, so n=7 gives XY0007 and 西药0007; past 9999 the numbers
            // grow wider but stay distinct.
            db.run(series("?1") + QStringLiteral("insert into ") + table + QStringLiteral(
                       " (code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice, "
                       "tebiejia, tebiejia2, storeamount, smallamount, saleamount, times, alarm, pihao, type, xiaoqi, "
                       "admin) select printf('") + code + QStringLiteral("%04d', n), printf('") + kind
                       + QStringLiteral("%04d', n), '青岚制药', '盒', '") + unit + QStringLiteral(
                       "', 10, 12.5, 10.0, 12.5, 12.5, 1000000, 10000000, 0, 0, 100, '0000', '") + kind
                       + QStringLiteral("', ?2, '' from s"),
                   {z.stock, now.addYears(2)});
        };
        stock(QStringLiteral("xiyaofang"), QStringLiteral("XY"), QStringLiteral("西药"), QStringLiteral("片"));
        stock(QStringLiteral("zhongyaofang"), QStringLiteral("ZY"), QStringLiteral("中药"), QStringLiteral("g"));

        // Patients ZY000000 upward, placed in 20 wards by n % 20 and admitted ten days before now;
        // ward headers pick one by h % patients.
        db.run(series("?1") + QStringLiteral(
                   "insert into wardbeinhospital (wardnumber, name, sex, age, paytype, wardname, indatetime, status2) "
                   "select printf('ZY%06d', n), printf('患者%d', n), '男', '50', '医保', "
                   "printf('病区%02d', n % 20 + 1), datetime(?2, '-10 days'), '在院' from s"),
               {z.patients, nowText});

        // Ward prescriptions: ?1 headers, ?2 now, ?3 patients, ?4 first waiting header, ?5 lines, ?6 stock rows.
        const QString wardHeader = QStringLiteral(
            "printf('W%07d', h) as serialnumber, printf('ZY%06d', h % ?3) as wardnumber, "
            "datetime(?2, printf('-%d seconds', case when h >= ?4 then (?1 - 1 - h) * ") + QString::number(kTwoDays)
            + QStringLiteral(" / (?1 - ?4) else ") + QString::number(kTwoDays) + QStringLiteral(" + (?4 - 1 - h) * ")
            + QString::number(kYear - kTwoDays) + QStringLiteral(" / ?4 end)) as time, "
            "case when h % 5 = 4 then '草药费' else '西药费' end as item, "
            "printf('病区%02d', h % ") + QString::number(kSections) + QStringLiteral(" + 1) as section, "
            "case when h >= ?4 then '已付' else '已发' end as status");
        // ?4 is the first waiting header, headers minus waiting, floored at 0. With 1000 headers
        // and 100 waiting, ?4 is 900. h=999 falls now, h=900 falls 171072 seconds ago, and h=899
        // falls exactly two days ago. h=0 falls nearly a year ago. When nothing waits, the first
        // branch, whose divisor would be zero, is never taken.
        const QVariantList wardBinds{z.wardHeaders, nowText, z.patients,
                                     std::max<qlonglong>(0, z.wardHeaders - z.wardWaiting), z.wardLines, z.stock};
        // One balance row per header, sharing its serial number. The dispensed ones get a
        // dispensing time ten minutes after the charge; waiting ones get none.
        db.run(series("?1") + QStringLiteral(
                   "insert into wardbalancedetail (serialnumber, number, code, wardnumber, time, fayaotime, printed, "
                   "item, amount, unit, unitprice, totalprice, trueprice, caiwu, doctor, section, status, operator, type) "
                   "select serialnumber, '1', serialnumber, wardnumber, time, "
                   "case when status = '已发' then datetime(time, '+10 minutes') end, 0, item, 1, '次', 10, 10, 10, "
                   "item, '医师', section, status, '收费员', '' from (select ") + wardHeader
                   + QStringLiteral(" from (select n as h from s))"),
               wardBinds);
        db.run(series("?5") + QStringLiteral(
                   "insert into wardrecipe (serialnumber, number, number2, wardnumber, time, operator, doctor, section, "
                   "code, medication, amount, unit, multiple, unitprice, price, status, fayao, quyao, caiwu, pihao, "
                   "type, admin) "
                   "select serialnumber, 1, k, wardnumber, time, '收费员', '医师', section, "
                   "printf(case when item = '西药费' then 'XY%04d' else 'ZY%04d' end, d), "
                   "printf(case when item = '西药费' then '西药%04d' else '中药%04d' end, d), "
                   "2, case when item = '西药费' then '片' else 'g' end, 1, 0.5, 1.0, status, "
                   "case when status = '已发' then '药师' end, case when status = '已发' then '护士' end, "
                   "item, '0000', '', printf('药师%d', h % 3) from (select h, n / ?1 + 1 as k, n * 7919 % ?6 as d, ") + wardHeader
                   + QStringLiteral(" from (select n, n % ?1 as h from s))"),
               wardBinds);

        // Today's outpatient charges: ?1 headers, ?2 start of today, ?3 seconds since, ?4 first waiting, ?5 lines,
        // ?6 stock rows.
        const QString dayHeader = QStringLiteral(
            "printf('M%07d', h) as serialnumber, "
            "datetime(?2, printf('+%d seconds', h * ?3 / ?1)) as time, "
            "case when h % 5 = 4 then '草药费' else '西药费' end as item, "
            "case when h >= ?4 then '已付' else '已发' end as status");
        // The same binds as the ward: ?4 is today's headers minus the waiting ones, floored at 0,
        // so the last todayWaiting headers of the day stay waiting.
        const QVariantList dayBinds{z.todayHeaders, today, daySeconds,
                                    std::max<qlonglong>(0, z.todayHeaders - z.todayWaiting), z.todayLines, z.stock};
        // One outpatient header per serial number, its time and status taken from dayHeader.
        db.run(series("?1") + QStringLiteral(
                   "insert into todaydata (serialnumber, name, sex, age, doctor, section, jiesuanfangshi, time, "
                   "totalprice, status, operator) select serialnumber, '患者', '女', '30', '医师', '内科', '自费', "
                   "time, 20, status, '收费员' from (select ") + dayHeader + QStringLiteral(" from (select n as h from s))"),
               dayBinds);
        // One balance row per header; the queue and MZHFAYAO find today's charges through this
        // table's status and item.
        db.run(series("?1") + QStringLiteral(
                   "insert into todaybalancedetail (serialnumber, number, code, name, sex, age, time, printed, item, "
                   "amount, unit, unitprice, totalprice, trueprice, caiwu, doctor, section, status, jiesuanfangshi, "
                   "operator, type) select serialnumber, '1', serialnumber, '患者', '女', '30', time, 0, item, 1, "
                   "'次', 20, 20, 20, item, '医师', '内科', status, '自费', '收费员', '' from (select ")
                   + dayHeader + QStringLiteral(" from (select n as h from s))"),
               dayBinds);
        // Lines spread over headers and drugs by the same n % H, n/H + 1 and n*7919 % stock rule
        // as the ward lines.
        db.run(series("?5") + QStringLiteral(
                   "insert into todayrecipe (serialnumber, number, name, time, operator, doctor, section, code, "
                   "medication, amount, unit, unitprice, price, multiple, status, caiwu, pihao, number2, type, admin) "
                   "select serialnumber, 1, '患者', time, '收费员', '医师', '内科', "
                   "printf(case when item = '西药费' then 'XY%04d' else 'ZY%04d' end, d), "
                   "printf(case when item = '西药费' then '西药%04d' else '中药%04d' end, d), "
                   "2, case when item = '西药费' then '片' else 'g' end, 0.5, 1.0, 1, status, item, '0000', k, '', printf('药师%d', h % 3) "
                   "from (select h, n / ?1 + 1 as k, n * 7919 % ?6 as d, ") + dayHeader
                   + QStringLiteral(" from (select n, n % ?1 as h from s))"),
               dayBinds);

        // Settled history over a year: ?1 headers, ?2 now, ?3 lines.
        const QString historyHeader = QStringLiteral(
            "printf('H%07d', h) as serialnumber, "
            "datetime(?2, printf('-%d seconds', (?1 - h) * ") + QString::number(kYear) + QStringLiteral(" / ?1)) as time, "
            "case when h % 5 = 4 then '草药费' else '西药费' end as item");
        // History header h of H lies (H-h)*year/H seconds back, so h=0 is a full year ago and the
        // last header a year/H ago.
        const QVariantList historyBinds{z.history, nowText, z.historyLines};
        db.run(series("?1") + QStringLiteral(
                   "insert into balancedetail (serialnumber, number, code, name, time, item, amount, unitprice, "
                   "totalprice, trueprice, caiwu, status, operator, jiezhangtime) select serialnumber, '1', "
                   "serialnumber, '患者', time, item, 1, 20, 20, 20, item, '已发', '收费员', time from (select ")
                   + historyHeader + QStringLiteral(" from (select n as h from s))"),
               historyBinds);
        // History lines all take drugs XY0000 to XY0799 by n % 800, whatever the stock size; every
        // line is already dispensed.
        db.run(series("?3") + QStringLiteral(
                   "insert into recipe (serialnumber, number, name, time, operator, code, medication, amount, unit, "
                   "unitprice, price, multiple, status, caiwu, number2, jiezhangtime) select serialnumber, 1, '患者', "
                   "time, '收费员', printf('XY%04d', n % 800), printf('西药%04d', n % 800), 2, '片', 0.5, 1.0, 1, "
                   "'已发', item, k, time from (select n, n / ?1 + 1 as k, ") + historyHeader
                   + QStringLiteral(" from (select n, n % ?1 as h from s))"),
               historyBinds);

        // Ledger rows with their numbers, as the pharmacy's past issues left them.
        db.run(series("?1") + QStringLiteral(
                   "insert into taizhang (id, code, medication, bigunit, smallunit, standard, bigprice, costprice, "
                   "serialnumber, datetime, text, stockpile, store, remain, type, admin) select n + 1, "
                   "printf('XY%04d', n % ?3), printf('西药%04d', n % ?3), '盒', '片', 10, 12.5, 10, "
                   "printf('W%07d', n), datetime(?2, printf('-%d seconds', (?1 - n) * ") + QString::number(kYear)
                   + QStringLiteral(" / ?1)), '药房发药', 1000, -2, 998, '西药房', '' from s"),
               {z.ledger, nowText, z.stock});
    });
}

// Ticks of a counter's refresh timer, automatic refresh on: with nothing
// changed, and with one waiting row (`row`, a condition on `table`)
// dispensed elsewhere and given back in turns, so that each tick sees a row
// leave or come back between the others.
void benchTicks(EmbeddedBackend& db, QWidget& tab, const char* timer, const QString& table, const QString& row,
                const Dataset& queue, const char* unchanged, const char* changed, int runs)
{
    // The timer is found among the tab's children by its object name.
    QObject* ticks = child<QTimer>(tab, timer);
    const auto tick = [&] {
        // Emitting timeout runs whatever the tab connected to it, as a real tick would.
        // processEvents lets work queued by that slot finish before the timing stops.
        QMetaObject::invokeMethod(ticks, "timeout");
        QCoreApplication::processEvents();
    };
    // One untimed tick first, so every timed unchanged tick meets a queue already in step with the
    // tables.
    tick();
    report(unchanged, queue.recordCount(), timeMedian(runs, tick));
    QVector<Timing> ms;
    const int before = queue.recordCount();
    // Even turns set the row dispensed, so the queue must be one shorter than before; odd turns
    // set it waiting again, so the queue must be back to its size. That makes 2*runs ticks in all.
    for (int i = 0; i < 2 * runs; ++i) {
        const QString status = i % 2 ? QStringLiteral("已付") : QStringLiteral("已发");
        // row is a condition pasted into the statement as it stands, such as id=123 or
        // serialnumber='M0000500'.
        db.run(QStringLiteral("update %1 set status='%2' where %3").arg(table, status, row));
        ms << timeOnce(tick);
        expectDone(queue.recordCount() == before - (i % 2 ? 0 : 1), QStringLiteral("the queue's tick"));
    }
    report(changed, queue.recordCount(), median(ms));
}

void run(const Sizes& z, int runs, const QString& keep, bool counterOnly)
{
    QTemporaryDir dir;
    // Without --keep the file lives in a temporary folder that is removed when run returns.
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("hospital.db")) : keep;
    EmbeddedDatabase::create(path, false);
    auto conn = EmbeddedDatabase::connect(path);
    auto& db = static_cast<EmbeddedBackend&>(conn->backend());
    // The reported rows are the generated prescription, header, history and ledger rows; stock and
    // patient rows are not counted.
    report("generate hospital database", z.wardLines + z.wardHeaders + z.todayLines + z.todayHeaders
               + z.historyLines + z.history + z.ledger,
           timeOnce([&] { generate(db, z); }));

    // Start-up, in the order the main window runs it.
    report("start: settings columns", 1, timeOnce([&] { EnsureSettingsColumns(*conn); }));
    report("start: admin columns", 1, timeOnce([&] { EnsureAdminColumns(*conn); }));
    report("start: UpgradeSchema, first (ward identity)", z.wardLines + z.wardHeaders,
           timeOnce([&] { UpgradeSchema(*conn); }));
    const QString unnumbered = QStringLiteral("select count(*) from %1 where id is null");
    qlonglong left = 0;
    for (const char* t : {"wardrecipe", "wardbalancedetail"}) {
        const QString table = QLatin1String(t);
        // left counts the rows the first UpgradeSchema did not number. No waiting row may be among
        // them, since the queues read rows by id.
        left += count(db, unnumbered.arg(table));
        expectDone(count(db, unnumbered.arg(table) + QStringLiteral(" and status='已付'")) == 0,
                   QStringLiteral("the first start's numbering of %1").arg(table));
    }
    // Later starts find the upgrade already done; this times that check alone, so no rows are
    // reported.
    report("start: UpgradeSchema, marker present", 0, timeMedian(runs, [&] { UpgradeSchema(*conn); }));
    // What the first start left is numbered in steps after the window shows.
    QVector<Timing> steps;
    // NumberWardRows is called until it says nothing is left. Each call is timed as one step, and
    // the whole loop is timed as well. The loop body runs at least once.
    const Timing numbering = timeOnce([&] {
        for (bool more = true; more;) {
            steps << timeOnce([&] { more = NumberWardRows(*conn); });
        }
    });
    report("start: ward rows numbered in steps, all", left, numbering);
    // Sorted by wall time, so the last entry is the longest step.
    std::sort(steps.begin(), steps.end(), [](const Timing& a, const Timing& b) { return a.ms < b.ms; });
    // The longest step reports at most kWardRowsPerStep rows, or fewer when fewer were left.
    report("start: ward rows numbered in steps, longest step", std::min(left, kWardRowsPerStep),
           steps.isEmpty() ? Timing{} : steps.last());
    // After the steps, no ward prescription line may be left without an id.
    expectDone(count(db, unnumbered.arg(QStringLiteral("wardrecipe"))) == 0, QStringLiteral("ward numbering"));

    Session session;
    session.connection = conn.get();
    session.CurrentUserName = QStringLiteral("药师0");
    session.CurrentUserCode = QStringLiteral("01");

    if (selected("queues")) {
        InpatientTab ward(session);
        showTab(ward);
        // The tab's queue is the Dataset child named ADOQuery1; its record count is reported with
        // each timing.
        const Dataset* queue = child<Dataset>(ward, "ADOQuery1");
        Timing ms = timeMedian(runs, [&] { refreshShown(ward, &InpatientTab::RefreshInpatientQueue); });
        report("inpatient queue: waiting", queue->recordCount(), ms);
        child<QRadioButton>(ward, "RadioButton7")->click();
        // The row to toggle is taken from the middle of the waiting queue, by its id, so it is one
        // the refresh shows.
        const QString wardRow = QStringLiteral("id=") + queue->valueAt(queue->recordCount() / 2, "id").toString();
        benchTicks(db, ward, "Timer1", QStringLiteral("wardbalancedetail"), wardRow, *queue,
                   "inpatient queue: waiting, tick without change", "inpatient queue: waiting, tick, a row left or back",
                   runs);
        // The picker is set 30 days back before switching to the dispensed list, so that list
        // covers the last 30 days.
        child<QDateTimeEdit>(ward, "DateTimePicker5")->setDate(Clock::now().date().addDays(-30));
        child<QRadioButton>(ward, "RadioButton2")->click();
        ms = timeMedian(runs, [&] { refreshShown(ward, &InpatientTab::RefreshInpatientQueue); });
        report("inpatient queue: dispensed, 30 days", queue->recordCount(), ms);
        child<QRadioButton>(ward, "RadioButton1")->click();
        // The restriction is on the session the tab was built with, so the next refresh reads it.
        session.AdminRestriction = true;
        ms = timeMedian(runs, [&] { refreshShown(ward, &InpatientTab::RefreshInpatientQueue); });
        report("inpatient queue: waiting, administration mode", queue->recordCount(), ms);
        // The row is read again from the queue as this refresh left it, since administration mode
        // may show other rows.
        benchTicks(db, ward, "Timer1", QStringLiteral("wardbalancedetail"),
                   QStringLiteral("id=") + queue->valueAt(queue->recordCount() / 2, "id").toString(), *queue,
                   "inpatient queue: administration mode, tick without change",
                   "inpatient queue: administration mode, tick, a row left or back", runs);
        // Cleared, so the outpatient block and the later areas run without the restriction.
        session.AdminRestriction = false;
    }
    if (selected("queues")) {
        OutpatientTab counter(session);
        showTab(counter);
        const Dataset* queue = child<Dataset>(counter, "ADOQuery10");
        Timing ms = timeMedian(runs, [&] { refreshShown(counter, &OutpatientTab::RefreshOutpatientQueue); });
        report("outpatient queue: waiting", queue->recordCount(), ms);
        child<QRadioButton>(counter, "RadioButton27")->click();
        // Read at each call, so the second benchTicks takes its row from the queue as the
        // administration-mode refresh left it.
        const auto middleRow = [&] {
            return QStringLiteral("serialnumber='") + queue->valueAt(queue->recordCount() / 2, "serialnumber").toString()
                   + QLatin1Char('\'');
        };
        benchTicks(db, counter, "Timer3", QStringLiteral("todaybalancedetail"), middleRow(), *queue,
                   "outpatient queue: waiting, tick without change", "outpatient queue: waiting, tick, a row left or back",
                   runs);
        session.AdminRestriction = true;
        ms = timeMedian(runs, [&] { refreshShown(counter, &OutpatientTab::RefreshOutpatientQueue); });
        report("outpatient queue: waiting, administration mode", queue->recordCount(), ms);
        benchTicks(db, counter, "Timer3", QStringLiteral("todaybalancedetail"), middleRow(), *queue,
                   "outpatient queue: administration mode, tick without change",
                   "outpatient queue: administration mode, tick, a row left or back", runs);
        session.AdminRestriction = false;
    }

    // Dispensing: each call on another waiting prescription, as the tabs call it.
    const ResultSet waitingWard = db.run(QStringLiteral("select id, serialnumber, number from wardbalancedetail "
                                                        "where status='已付' and item='西药费' order by id desc limit ?"),
                                         {runs});
    QVector<Timing> ms;
    qlonglong lines = 0;
    for (const auto& h : waitingWard.rows) {
        // Counted before the call, only the waiting lines of this serial number; the sum gives the
        // average rows reported.
        lines += count(db, QStringLiteral("select count(*) from wardrecipe where serialnumber=? and status='已付'"),
                       {h[1]});
        ms << timeOnce([&] {
            // Passed in order with types and sizes, as the ward tab calls it; the id and number
            // come from the header row read above.
            conn->callProcedure(QStringLiteral("ZHYFAYAO"),
                                {{QStringLiteral("@Flag"), ProcParam::Int, 0, 1},
                                 {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, h[1]},
                                 {QStringLiteral("@Number"), ProcParam::SmallInt, 0, h[2].toInt()},
                                 {QStringLiteral("@ID"), ProcParam::Int, 0, h[0].toInt()},
                                 {QStringLiteral("@FayaoName"), ProcParam::Char, 10, QStringLiteral("药师")},
                                 {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, QStringLiteral("护士")}});
        });
        // Afterwards none of that prescription's lines may still wait.
        expectDone(count(db, QStringLiteral("select count(*) from wardrecipe where serialnumber=? and status='已付'"),
                         {h[1]}) == 0,
                   QStringLiteral("ZHYFAYAO"));
    }
    // The average of lines per prescription; with no waiting header the count is 0 rather than a
    // division by zero.
    report("ZHYFAYAO, one prescription", waitingWard.rows.isEmpty() ? 0 : lines / waitingWard.rows.size(), median(ms));

    // The department with the most waiting Western lines.
    const auto busiest = db.run(QStringLiteral("select section, count(*) from wardrecipe where status='已付' and "
                                               "caiwu='西药费' group by section order by 2 desc limit 1"));
    const QString section = busiest.rows.value(0).value(0).toString();
    const qlonglong drawLines = busiest.rows.value(0).value(1).toLongLong();
    report("AllDraw, one department", drawLines, timeOnce([&] {
               // The section is pasted into the statement text as it stands.
               conn->execute(QStringLiteral("Exec AllDraw 1,'") + section + QStringLiteral("','药师','护士'"));
           }));
    // Afterwards no waiting Western line of that section may remain.
    expectDone(count(db, QStringLiteral("select count(*) from wardrecipe where section=? and status='已付' and "
                                        "caiwu='西药费'"),
                     {section}) == 0,
               QStringLiteral("AllDraw"));

    // The newest waiting Western outpatient charges by rowid, at most runs of them, each dispensed
    // once below.
    const ResultSet counter = db.run(QStringLiteral("select serialnumber, number from todaybalancedetail "
                                                    "where status='已付' and item='西药费' order by rowid desc limit ?"),
                                     {runs});
    ms.clear();
    lines = 0;
    for (const auto& h : counter.rows) {
        // Unlike the ward count, this counts every line of the serial number, whatever its status.
        lines += count(db, QStringLiteral("select count(*) from todayrecipe where serialnumber=?"), {h[0]});
        ms << timeOnce([&] {
            conn->callProcedure(QStringLiteral("MZHFAYAO"),
                                {{QStringLiteral("@Flag"), ProcParam::Int, 0, 1},
                                 {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, h[0]},
                                 {QStringLiteral("@Number"), ProcParam::SmallInt, 0, h[1].toInt()},
                                 {QStringLiteral("@FayaoName"), ProcParam::Char, 10, QStringLiteral("药师")},
                                 {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, QStringLiteral("病人")}});
        });
        // Afterwards no line of that charge may still wait.
        expectDone(count(db, QStringLiteral("select count(*) from todayrecipe where serialnumber=? and status='已付'"),
                         {h[0]}) == 0,
                   QStringLiteral("MZHFAYAO"));
    }
    report("MZHFAYAO, one prescription", counter.rows.isEmpty() ? 0 : lines / counter.rows.size(), median(ms));
    // --counter-only ends the run here, after start-up, the queues and the dispensing.
    if (counterOnly)
        return;

    if (selected("finance"))
        financeBench(session, runs);
    if (selected("charging"))
        benchCharging(*conn, session, runs);

    if (selected("grid")) {
        // A large result as a report or the history query reads it: its
        // first rows, and every row, without and with the two calculated
        // fields of the counter's line list.
        const qlonglong top = std::min<qlonglong>(100000, z.historyLines);
        Dataset large(*conn);
        large.setSql(QStringLiteral("select top %1 * from recipe").arg(top));
        const auto everyRow = [&] {
            // Reopened on each run, so every run reads from the first row.
            large.open();
            large.fetchAll();
        };
        report("Dataset, every row of history lines", top, timeMedian(runs, everyRow));
        // num is amount times multiple and total is price times multiple. A generated history line
        // with amount 2, price 1.0 and multiple 1 gives num 2 and total 1.
        large.setCalculatedFields({QStringLiteral("num"), QStringLiteral("total")}, [](Dataset::Row& row) {
            const double multiple = row.value(QStringLiteral("multiple")).toDouble();
            row.setValue(QStringLiteral("num"), row.value(QStringLiteral("amount")).toDouble() * multiple);
            row.setValue(QStringLiteral("total"), row.value(QStringLiteral("price")).toDouble() * multiple);
        });
        report("Dataset, every row of history lines + calculated", top, timeMedian(runs, everyRow));

        // The same rows in a grid on screen: the first rows as the grid shows
        // them, and every row under a sum of the money column.
        DataGrid grid;
        grid.setDataset(&large);
        // The total column shows two decimals; num and total exist only through the calculated
        // fields set above.
        QVector<GridColumn> columns{{.field = QStringLiteral("serialnumber")}, {.field = QStringLiteral("medication")},
                                    {.field = QStringLiteral("num")},
                                    {.field = QStringLiteral("total"), .displayFormat = QStringLiteral("0.00")},
                                    {.field = QStringLiteral("time")}};
        grid.setColumns(columns);
        showTab(grid);
        const auto shown = [&] {
            large.open();
            QCoreApplication::processEvents();
        };
        // Without a footer the grid shows its first rows; rowsRead reports how many of them the
        // dataset fetched.
        const double first = timeMedian(runs, shown);
        report("first rows in a grid, history lines", large.rowsRead(), first);
        // A sum footer on the total column needs every row, so this run reports the whole top as
        // its rows.
        columns[3].footer = GridColumn::Sum;
        grid.setColumns(columns);
        report("every row in a grid with a sum, history lines", top, timeMedian(runs, shown));
    }

    if (selected("stocktake"))
        benchStocktake(*conn, session, runs);

    if (selected("stock-queries"))
        stockQueryBench(db, session, z, runs);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the environment names a platform, so the tabs and grid can be shown with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the heavy operations of the pharmacy workstation on a generated hospital-sized embedded database."));
    parser.addHelpOption();
    // --small divides every size above 2000 by 20; smaller sizes stay as they are.
    const QCommandLineOption small(QStringLiteral("small"), QStringLiteral("A twentieth of every size, for a quick run."));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs per repeatable operation (median)."),
                                  QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Build the database in FILE and keep it (to study a statement's plan)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption scaleBy(QStringLiteral("scale"),
                                     QStringLiteral("Every size times N (after --small; before the size options)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption counterOnly(QStringLiteral("counter-only"),
                                         QStringLiteral("Stop after the start-up, the queues and the dispensing."));
    parser.addOption(small);
    parser.addOption(scaleBy);
    parser.addOption(counterOnly);
    parser.addOption(runs);
    parser.addOption(keep);
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Of the areas after the start-up and the dispensing calls, only these, comma-separated: "
                                                 "queues, finance, charging, grid, stocktake, stock-queries."),
                                  QStringLiteral("areas"));
    parser.addOption(only);
    Sizes z;
    // Each entry becomes an option of the same name taking n. Its default in the help is Sizes'
    // value before --small or --scale.
    const std::pair<const char*, qlonglong*> sizes[] = {
        {"stock", &z.stock},         {"ward-headers", &z.wardHeaders},   {"ward-lines", &z.wardLines},
        {"ward-waiting", &z.wardWaiting}, {"today-headers", &z.todayHeaders}, {"today-lines", &z.todayLines},
        {"today-waiting", &z.todayWaiting}, {"history", &z.history}, {"history-lines", &z.historyLines},
        {"ledger", &z.ledger},        {"patients", &z.patients}};
    for (const auto& [name, value] : sizes) {
        QString help = QStringLiteral("Rows (default %1).").arg(*value);
        // The Western queue is four in five of the waiting headers. A default of 1000 reads: a
        // Western queue of 800, of 4000 at --scale 5, that is 5*1000*4/5.
        if (value == &z.wardWaiting || value == &z.todayWaiting)
            help = QStringLiteral("Waiting headers among them (default %1: a Western queue of %2, of %3 at --scale 5).")
                       .arg(*value)
                       .arg(*value * 4 / 5)
                       .arg(*value * 4);
        parser.addOption({QLatin1String(name), help, QStringLiteral("n")});
    }
    parser.process(app);
    // The order is --small, then --scale, then sizes given by name. So 30000 becomes 1500 under
    // --small, and a size given outright is neither divided nor scaled, only kept at least 1.
    for (const auto& [name, value] : sizes)
        if (parser.isSet(small) && *value > 2000)
            *value /= 20;
    bool scaled = false;
    // Anything that does not parse as a number above zero ends the run with exit code 2 before any
    // work.
    const double factor = parser.value(scaleBy).toDouble(&scaled);
    if (!scaled || factor <= 0) {
        std::fprintf(stderr, "qinglan-bench: --scale takes a positive number\n");
        return 2;
    }
    scale(z, factor);
    for (const auto& [name, value] : sizes)
        if (parser.isSet(QLatin1String(name)))
            *value = std::max(1LL, parser.value(QLatin1String(name)).toLongLong());
    // At least one run; a value that does not parse gives 0 and so becomes 1.
    const int n = std::max(1, parser.value(runs).toInt());
    if (parser.isSet(only))
        selectAreas(parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts));

    bool failed = false;
    // Every message goes to stderr with no dialog, and the caller gets Ok as its answer. Any error
    // message marks the run failed.
    Messages::setResponder([&failed](const Messages::Message& m) {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        failed = failed || m.kind == Messages::Kind::Error;
        return int(Messages::Ok);
    });
    // The header row; report's lines line up under these widths.
    std::printf("%-48s %9s %10s %10s\n", "operation", "rows", "ms", "cpu ms");
    // A database error stops the run at once with exit code 1; other exceptions are not caught
    // here.
    try {
        run(z, n, parser.value(keep), parser.isSet(counterOnly));
    } catch (const DbError& e) {
        std::fprintf(stderr, "qinglan-bench: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    // Exit 1 if any error message was shown during the run, even when it finished.
    return failed ? 1 : 0;
}
