// The stock queries on the generated hospital: the purchase-sale-stock query
// over every drug (all records and one month), the ledger of the busiest
// drug, and both prescription rankings. After each, its floor: one pass
// over the rows the query must read (a count and a sum over each source
// table within its period), and the ratio; then one plain SQLite statement
// that gives the same figures, against which the query's figures are checked.

#include "Bench.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "queries/LedgerTab.h"
#include "queries/PurchaseSaleTab.h"
#include "queries/RankingTab.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <cstdio>

namespace {

// Seconds in a 365-day year. Generated rows are spread back from now by n times this over the row
// count, so row 0 is dated now and the last row nearly a year earlier.
constexpr qlonglong kYear = 365LL * 86400;

// What the queries read beyond the shared hospital: transfers from the
// warehouse (eight per drug, some unchecked or sent back), losses (two per
// drug, some of half a unit) and charged-back settlements ("t" twins).
void generate(EmbeddedBackend& db, const Sizes& z)
{
    // Bound as ?1 into SQLite's datetime(), which takes this text form.
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Gives a recursive CTE `s` whose column n runs from 0 to n-1. For example, series(24000) with
    // the default 3000 stock rows yields n = 0…23999, one inserted row per value.
    const auto series = [](qlonglong n) {
        return QStringLiteral("with recursive s(n) as (select 0 union all select n+1 from s where n < %1 - 1) ").arg(n);
    };
    // The offset for row n is n * kYear / ?2 seconds, in SQLite integer arithmetic. With ?2 =
    // 24000 and n = 12000, that is 12000 * 31536000 / 24000 = 15768000 seconds, about half a year
    // before now.
    const QString spread = QStringLiteral("datetime(?1, printf('-%d seconds', n * ") + QString::number(kYear)
        + QStringLiteral(" / ?2))");
    // All three inserts share one transaction, so the time reported for generation covers a single
    // commit.
    db.inTransaction([&] {
        // Makes eight transfer lines per stock row, ten lines to a transfer number. Each fifth
        // line (n % 5 = 4) goes to the herbal pharmacy with a ZY code. Each tenth line (n % 10 =
        // 9) stays unchecked. A line with n % 20 = 7 is sent back. The code repeats every ?3 =
        // z.stock lines. For example, n = 19 is herbal and unchecked, while n = 7 is Western,
        // checked and sent back.
        db.run(series(z.stock * 8) + QStringLiteral(
                   "insert into chukujilu (chukudanhao1, qiuhuodanwei, chukuriqi, status, tuiku, code, medication, "
                   "bigunit, smallunit, standard, storenum, unittype) select printf('CK%06d', n / 10), "
                   "case when n % 5 = 4 then '中药房' else '西药房' end, ") + spread + QStringLiteral(", "
                   "case when n % 10 = 9 then '未核' else '已核' end, case when n % 20 = 7 then 1 else 0 end, "
                   "printf(case when n % 5 = 4 then 'ZY%04d' else 'XY%04d' end, n % ?3), "
                   "printf(case when n % 5 = 4 then '中药%04d' else '西药%04d' end, n % ?3), '盒', '片', 10, 5, n % 2 "
                   "from s"),
               {now, z.stock * 8, z.stock});
        // Makes two loss lines per Western stock row. Every seventh line (n % 7 = 0) is half a
        // unit, the rest are two units each, and they are dated across the year like the
        // transfers.
        db.run(series(z.stock * 2) + QStringLiteral(
                   "insert into xiyaofangbaosuntuiku (code, medication, shuliang, leibie, time) select "
                   "printf('XY%04d', n % ?3), printf('西药%04d', n % ?3), case when n % 7 = 0 then 0.5 else 2 end, "
                   "'报损', ") + spread + QStringLiteral(" from s"),
               {now, z.stock * 2, z.stock});
        // Copies each balancedetail row whose rowid is a multiple of 1000 under its serial number
        // plus 't'. These twins mark the settlement as charged back for the floor's `kept` sum and
        // for the query.
        db.run(QStringLiteral("insert into balancedetail (serialnumber, number, status) select serialnumber || 't', "
                              "'1', '已发' from balancedetail where rowid % 1000 = 0"));
    });
}

// Per stock row, in code order: "code in out loss" as the floor statement gives them.
QStringList floorPurchaseSale(EmbeddedBackend& db, const std::optional<std::pair<QDateTime, QDateTime>>& period)
{
    // Transfers are filtered over whole days: ?1 is the first day at midnight and ?2 is the last
    // day at 23:59:59.
    const QString receipts = period ? QStringLiteral(" and chukuriqi between ?1 and ?2") : QString();
    // Line tables use ?3 and ?4 instead. With no period every filter is empty, so the statement
    // has no placeholders and is run with no binds.
    const auto lines = [&](const char* column) {
        return period ? QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" between ?3 and ?4") : QString();
    };
    // Only dispensed lines billed as Western or herbal drug fees count as sales.
    const QString items = QStringLiteral(" status='已发' and caiwu in ('西药费','草药费')");
    // rc sums checked, not-returned Western transfers, splitting big units (unittype 0 or null)
    // from small ones. st keeps settled lines apart from those whose serial has a 't' twin. Losses
    // are cast to integer, so a half unit counts as 0. "in" is big * standard + small; for
    // example, 3 boxes of 10 plus 4 tablets gives 34. Small-unit sales are added only when bigunit
    // differs from smallunit. When the two are equal, the small-unit joins match the same rows as
    // the big-unit joins and would count them twice. Today's lines take no period filter.
    const QString sql = QStringLiteral(
        "with rc as (select medication, sum(case when coalesce(unittype,0)=0 then storenum else 0 end) as big, "
        "sum(case when coalesce(unittype,0)=0 then 0 else storenum end) as small from chukujilu "
        "where qiuhuodanwei='西药房' and status='已核' and not tuiku=1") + receipts + QStringLiteral(" group by medication), "
        "st as (select medication, unit, sum(case when not serialnumber||'t' in (select serialnumber from balancedetail "
        "where serialnumber like '%t') then amount else 0 end) as kept, sum(amount) as total from recipe where")
        + items + lines("jiezhangtime") + QStringLiteral(" group by medication, unit), "
        "td as (select medication, unit, sum(amount) as total from todayrecipe where") + items
        + QStringLiteral(" group by medication, unit), "
        "wd as (select medication, unit, sum(amount) as total from wardrecipe where") + items
        + lines("time") + QStringLiteral(" group by medication, unit), "
        "ls as (select medication, sum(cast(shuliang as integer)) as total from xiyaofangbaosuntuiku where 1=1")
        + lines("time") + QStringLiteral(" group by medication) "
        "select s.code, cast(coalesce(rc.big,0)*s.standard + coalesce(rc.small,0) as integer), "
        "cast(coalesce(sb.kept,0)*s.standard + coalesce(tb.total,0)*s.standard + coalesce(wb.total,0)*s.standard "
        "+ case when s.bigunit<>s.smallunit then coalesce(ss.total,0)+coalesce(ts.total,0)+coalesce(ws.total,0) else 0 end "
        "as integer), coalesce(ls.total,0) from xiyaofang s "
        "left join rc on rc.medication=s.medication "
        "left join st sb on sb.medication=s.medication and sb.unit=s.bigunit "
        "left join st ss on ss.medication=s.medication and ss.unit=s.smallunit "
        "left join td tb on tb.medication=s.medication and tb.unit=s.bigunit "
        "left join td ts on ts.medication=s.medication and ts.unit=s.smallunit "
        "left join wd wb on wb.medication=s.medication and wb.unit=s.bigunit "
        "left join wd ws on ws.medication=s.medication and ws.unit=s.smallunit "
        "left join ls on ls.medication=s.medication order by s.code");
    // Left empty for all records, matching the placeholder-free statement.
    QVariantList binds;
    if (period) {
        // ?3 starts the first day at the cut-off. ?4 is the last day's cut-off less one second, so
        // with a midnight cut-off the line tables stop at 23:59:59 on the day before the last day.
        const QTime cutOff(0, 0); // the generated queryset's statistics time
        binds << QDateTime(period->first.date(), QTime(0, 0)) << QDateTime(period->second.date(), QTime(23, 59, 59))
              << QDateTime(period->first.date(), cutOff) << QDateTime(period->second.date(), cutOff).addSecs(-1);
    }
    QStringList out;
    // Rows are compared as text, so "in" and "out" are cast to integer in SQL to print without
    // decimals.
    for (const auto& row : db.run(sql, binds).rows)
        out << QStringList{row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()}.join(' ');
    return out;
}

// Builds the same "code in out loss" strings from the tab's dataset, row by row in its own order.
// The comparison is by position, so the tab must list drugs in code order as the floor does.
QStringList shownPurchaseSale(const Dataset& result)
{
    QStringList out;
    for (int r = 0; r < result.recordCount(); ++r)
        out << QStringList{result.valueAt(r, QStringLiteral("code")).toString(),
                           result.valueAt(r, QStringLiteral("inamount")).toString(),
                           result.valueAt(r, QStringLiteral("outamount")).toString(),
                           result.valueAt(r, QStringLiteral("xunamount")).toString()}
                   .join(' ');
    return out;
}

// Returns when the lists are equal. Otherwise it throws at the first differing position; past the
// end of the shorter list, value(i) gives an empty string, so a missing row appears as "".
void same(const QStringList& shown, const QStringList& floor, const QString& what)
{
    if (shown == floor)
        return;
    for (int i = 0; i < std::max(shown.size(), floor.size()); ++i)
        if (shown.value(i) != floor.value(i))
            throw DbError(QStringLiteral("%1: the query shows \"%2\", its floor gives \"%3\"")
                              .arg(what, shown.value(i), floor.value(i)));
}

// One pass over each source: `statements` each give a count and a sum.
struct Scan {
    // Each statement is expected to return one row of a count and a sum.
    QStringList statements;
    // The same binds go to every statement, so placeholders keep the same numbers across them.
    QVariantList binds;
};

// Adds up only the count column of each statement; no row gives 0. The sum makes the pass read
// column values, but it is not part of the total.
qlonglong scanRows(EmbeddedBackend& db, const Scan& scan)
{
    qlonglong rows = 0;
    for (const QString& sql : scan.statements)
        rows += db.run(sql, scan.binds).rows.value(0).value(0).toLongLong();
    return rows;
}

// Prints the query line, then the scan floor and the single-statement check, each with the query's
// time over it. The scan is timed here, and `read` keeps the count from its last run.
void reportQuery(const char* name, qlonglong rows, Timing ms, EmbeddedBackend& db, const Scan& scan, int runs,
                 Timing statementMs)
{
    report(name, rows, ms);
    qlonglong read = 0;
    const Timing scanMs = timeMedian(runs, [&] { read = scanRows(db, scan); });
    reportFloor("floor: scan of the rows read", read, scanMs, ms);
    reportFloor("check: one SQLite statement", rows, statementMs, ms);
}

// The purchase-sale query reads the stock rows, the checked transfers, the
// settled lines with the settled serial numbers (for the charge-backs), the
// day's lines, the ward lines and the losses.
Scan purchaseSaleScan(const std::optional<std::pair<QDateTime, QDateTime>>& period)
{
    // Uses the same placeholder numbers and day bounds as floorPurchaseSale, so the scan reads the
    // same periods as the floor statement.
    Scan scan;
    const auto within = [&](const char* column, const char* from, const char* to) {
        return period ? QStringLiteral(" where %1 between %2 and %3").arg(QLatin1String(column), QLatin1String(from),
                                                                            QLatin1String(to))
                      : QString();
    };
    // The balancedetail line counts serial numbers over the whole table, because the charge-back
    // lookup is not limited to the period.
    scan.statements << QStringLiteral("select count(*), sum(standard) from xiyaofang")
                    << QStringLiteral("select count(*), sum(storenum) from chukujilu") + within("chukuriqi", "?1", "?2")
                    << QStringLiteral("select count(*), sum(amount) from recipe") + within("jiezhangtime", "?3", "?4")
                    << QStringLiteral("select count(serialnumber), 0 from balancedetail")
                    << QStringLiteral("select count(*), sum(amount) from todayrecipe")
                    << QStringLiteral("select count(*), sum(amount) from wardrecipe") + within("time", "?3", "?4")
                    << QStringLiteral("select count(*), sum(shuliang) from xiyaofangbaosuntuiku") + within("time", "?3", "?4");
    // ?1 and ?2 span whole days for transfers; ?3 and ?4 end one second before the last day
    // starts, as in the floor.
    if (period)
        scan.binds << QDateTime(period->first.date(), QTime(0, 0)) << QDateTime(period->second.date(), QTime(23, 59, 59))
                   << QDateTime(period->first.date(), QTime(0, 0)) << QDateTime(period->second.date(), QTime(0, 0)).addSecs(-1);
    return scan;
}

} // namespace

void stockQueryBench(EmbeddedBackend& db, Session& session, const Sizes& z, int runs)
{
    // Reports ten rows per stock row: eight transfers and two losses. The charge-back twins are
    // not counted.
    report("stock queries: transfers, losses, charge-backs", z.stock * 10, timeOnce([&] { generate(db, z); }));
    const QDateTime now = Clock::now();

    {
        PurchaseSaleTab tab(session);
        tab.applyDateDefaults(now);
        // The tab must be on screen so that each refresh is timed until its grid is painted.
        showTab(tab);
        const Dataset& result = *child<Dataset>(tab, "ADOQueryjinxiao");
        auto* query = child<QPushButton>(tab, "BitBtn30");
        // Processing events after each click puts the repaint inside the measured time.
        Timing ms = timeMedian(runs, [&] {
            query->click();
            QCoreApplication::processEvents();
        });
        // `floor` keeps the last run's rows. The dataset likewise holds the last click's result,
        // so the two are compared as of those runs.
        QStringList floor;
        const Timing floorMs = timeMedian(runs, [&] { floor = floorPurchaseSale(db, std::nullopt); });
        same(shownPurchaseSale(result), floor, QStringLiteral("purchase-sale, all records"));
        reportQuery("purchase-sale query, all drugs, all records", result.recordCount(), ms, db,
                    purchaseSaleScan(std::nullopt), runs, floorMs);

        // A calendar month back from now, so the month's length varies with the date.
        const QDateTime from = now.addMonths(-1);
        child<QRadioButton>(tab, "RadioButton33")->click();
        child<QDateTimeEdit>(tab, "DateTimePicker10")->setDateTime(from);
        child<QDateTimeEdit>(tab, "DateTimePicker11")->setDateTime(now);
        ms = timeMedian(runs, [&] {
            query->click();
            QCoreApplication::processEvents();
        });
        // Given the same from and now the tab was set to, so both cover the same days.
        const Timing monthFloorMs = timeMedian(runs, [&] { floor = floorPurchaseSale(db, std::pair{from, now}); });
        same(shownPurchaseSale(result), floor, QStringLiteral("purchase-sale, one month"));
        reportQuery("purchase-sale query, all drugs, one month", result.recordCount(), ms, db,
                    purchaseSaleScan(std::pair{from, now}), runs, monthFloorMs);
    }

    {
        // Date defaults are applied before the first showing, which then reads them.
        LedgerTab tab(session);
        tab.applyDateDefaults(now);
        // The first showing starts the herbal ledger (the Western one has rows).
        report("ledger start, herbal (fold + YPTaiZhang)", z.stock, timeOnce([&] { showTab(tab); }));
        // The Western ledger's drug with the most rows; an empty ledger yields an empty name.
        const ResultSet busiest = db.run(QStringLiteral("select medication from taizhang where type='西药房' "
                                                        "group by medication order by count(*) desc limit 1"));
        const QString drug = busiest.rows.value(0).value(0).toString();
        const QDateTime from = now.addYears(-1);
        child<QDateTimeEdit>(tab, "DateTimePicker14")->setDate(from.date());
        child<QComboBox>(tab, "ComboBoxindex")->setEditText(drug);
        const Dataset& result = *child<Dataset>(tab, "ADOQuerytaizhang");
        auto* query = child<QPushButton>(tab, "BitBtn35");
        const Timing ms = timeMedian(runs, [&] {
            query->click();
            QCoreApplication::processEvents();
        });
        qlonglong floorRows = 0;
        const Timing floorMs = timeMedian(runs, [&] {
            // Each ledger row is joined to its patient's name from history, else from today's
            // headers, else an empty string. Only the row count is checked against the tab.
            floorRows = db.run(QStringLiteral(
                                   "select t.*, coalesce((select name from balancedetail b where b.serialnumber="
                                   "t.serialnumber limit 1), (select name from todaybalancedetail d where "
                                   "d.serialnumber=t.serialnumber limit 1), '') from taizhang t where medication=?1 and "
                                   "datetime between ?2 and ?3 and type='西药房' order by id, datetime"),
                               {drug, QDateTime(from.date(), QTime(0, 0)), QDateTime(now.date(), QTime(23, 59, 59))})
                            .rows.size();
        });
        // Compares only the number of rows, not their values.
        expectDone(floorRows == result.recordCount(), QStringLiteral("ledger query (rows differ from its floor)"));
        const Scan scan{{QStringLiteral("select count(*), sum(store) from taizhang where medication=?1 and datetime "
                                        "between ?2 and ?3")},
                        {drug, QDateTime(from.date(), QTime(0, 0)), QDateTime(now.date(), QTime(23, 59, 59))}};
        reportQuery("ledger query, busiest drug, one year", result.recordCount(), ms, db, scan, runs, floorMs);
    }

    {
        // Uses the tab's own default period; S and E below assume it is the last 30 days.
        RankingTab tab(session);
        showTab(tab);
        const Dataset& drugs = *child<Dataset>(tab, "ADOQuery19");
        auto* query = child<QPushButton>(tab, "BitBtn42");
        const Timing ms = timeMedian(runs, [&] {
            query->click();
            QCoreApplication::processEvents();
        });
        // Text bounds from midnight 30 days back to 23:59:59 today, bound as ?1 and ?2.
        const QString S = now.date().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        const QString E = now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
        ResultSet floor;
        const Timing floorMs = timeMedian(runs, [&] {
            // refs takes each drug's units from its first ledger row in the period. Totals turn
            // big-unit amounts into small units; for example, 2 boxes of 10 plus 5 tablets gives
            // 25. The drug list unions Western-fee drugs from both tables. Drugs with no dispensed
            // lines get 0.
            floor = db.run(QStringLiteral(
                "with refs as materialized (select medication, bigunit, smallunit, standard from taizhang where id in "
                "(select min(id) from taizhang where datetime between ?1 and ?2 group by medication)), "
                "lines as (select medication, unit, amount from recipe where time between ?1 and ?2 and status='已发' "
                "union all select medication, unit, amount from wardrecipe where time between ?1 and ?2 and status='已发'), "
                "drugs as (select medication from recipe where caiwu='西药费' and time between ?1 and ?2 and code like '%' "
                "and status='已发' union select medication from wardrecipe where caiwu='西药费' and time between ?1 and ?2 "
                "and code like '%'), "
                "totals as (select l.medication, sum(case when l.unit=r.bigunit then l.amount*r.standard else l.amount end) "
                "as total from lines l left join refs r on r.medication=l.medication group by l.medication) "
                "select d.medication, coalesce(t.total,0) from drugs d left join totals t on t.medication=d.medication "
                "order by 2 desc, 1"),
                {S, E});
        });
        // Indexed by drug name, so the check does not depend on how ties are ordered.
        QHash<QString, QString> shown;
        for (int r = 0; r < drugs.recordCount(); ++r)
            shown.insert(drugs.valueAt(r, QStringLiteral("药品名称")).toString(),
                         drugs.valueAt(r, QStringLiteral("开单数量")).toString());
        // Each floor drug must show the same integer total. A drug the tab lacks shows "" and
        // throws.
        for (const auto& row : floor.rows)
            if (shown.value(row[0].toString()) != QString::number(row[1].toLongLong()))
                throw DbError(QStringLiteral("drug ranking: %1 shows %2, its floor gives %3")
                                  .arg(row[0].toString(), shown.value(row[0].toString()), row[1].toString()));
        // Together with the per-drug check, equal row counts mean the tab has no extra drugs.
        expectDone(floor.rows.size() == drugs.recordCount(), QStringLiteral("drug ranking (rows differ from its floor)"));
        // The lines of both tables in the period and the ledger rows the units come from.
        const Scan scan{{QStringLiteral("select count(*), sum(amount) from recipe where time between ?1 and ?2"),
                         QStringLiteral("select count(*), sum(amount) from wardrecipe where time between ?1 and ?2"),
                         QStringLiteral("select count(*), sum(standard) from taizhang where datetime between ?1 and ?2")},
                        {S, E}};
        reportQuery("drug ranking, 30 days", drugs.recordCount(), ms, db, scan, runs, floorMs);

        // The doctors of the top drug.
        QTableView* view = child<DataGrid>(tab, "DBGridEh14")->view();
        const QString drug = drugs.valueAt(0, QStringLiteral("药品名称")).toString();
        const Dataset& doctors = *child<Dataset>(tab, "ADOQuery23");
        const Timing doctorMs = timeMedian(runs, [&] {
            // Emitting clicked directly runs the grid's click handling without a mouse event,
            // loading the doctors of that drug.
            emit view->clicked(view->model()->index(0, 0));
            QCoreApplication::processEvents();
        });
        qlonglong doctorRows = 0;
        const Timing doctorFloorMs = timeMedian(runs, [&] {
            // ref takes the drug's units from its first ledger row in the period. Doctors come
            // from Western-fee lines in either table, and each doctor's sum converts big units
            // with that standard. Only the row count is checked.
            doctorRows = db.run(QStringLiteral(
                "with ref as materialized (select bigunit, standard from taizhang where id=(select min(id) from taizhang where "
                "medication=?3 and datetime between ?1 and ?2)), "
                "lines as (select doctor, unit, amount from recipe where medication=?3 and time between ?1 and ?2 "
                "union all select doctor, unit, amount from wardrecipe where medication=?3 and time between ?1 and ?2) "
                "select d.doctor, sum(case when l.unit=(select bigunit from ref) then l.amount*(select standard from ref) "
                "else l.amount end) from (select doctor from recipe where caiwu='西药费' and medication=?3 and time "
                "between ?1 and ?2 union select doctor from wardrecipe where caiwu='西药费' and medication=?3 and time "
                "between ?1 and ?2) d left join lines l on l.doctor=d.doctor group by d.doctor order by 2 desc"),
                {S, E, drug}).rows.size();
        });
        expectDone(doctorRows == doctors.recordCount(), QStringLiteral("doctor ranking (rows differ from its floor)"));
        // Both line tables filtered by the drug and the same 30 days, bound with the drug as ?3.
        const Scan doctorScan{
            {QStringLiteral("select count(*), sum(amount) from recipe where medication=?3 and time between ?1 and ?2"),
             QStringLiteral("select count(*), sum(amount) from wardrecipe where medication=?3 and time between ?1 and ?2")},
            {S, E, drug}};
        reportQuery("doctor ranking, top drug, 30 days", doctors.recordCount(), doctorMs, db, doctorScan, runs,
                    doctorFloorMs);
    }
}
