// Stocktaking over the hospital's stock: making the working table when an
// entry starts, the stock list report (rows read, pages and totals made, and
// drawn as a PDF), and applying the counts through QYXinJiLu.

#include "Bench.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "stocktake/core/Stocktake.h"
#include "stocktake/StocktakeWindows.h"

#include <QTemporaryDir>

// Times the Western pharmacy's stocktake against the xiyaofang stock table and checks that each
// step did its work. The steps are starting an entry, which gives back a working table's name,
// then building the stock list report and drawing it as a PDF, then applying counted values. The
// start is timed over runs repeats. The later apply needs one entry left open, so a last start
// follows the report. Its counts are edited, finishEntry runs, and only then come backupLedger and
// apply. Rows reported are the stock count, or the ledger's count for the copy.
void benchStocktake(Connection& conn, Session& session, int runs)
{
    const qlonglong stock = conn.scalar(QStringLiteral("select count(*) from xiyaofang")).toLongLong();
    QVector<Timing> ms;
    for (int i = 0; i < runs; ++i) {
        std::optional<QString> table;
        ms << timeOnce([&] {
            table = Stocktake::start(conn, PharmacyKind::Western, session.CurrentUserName, std::nullopt, Clock::now());
        });
        expectDone(table.has_value(), QStringLiteral("stocktake start"));
        // Only the start is inside the timing; cancelling the entry after it means every run
        // begins with no entry open.
        Stocktake::cancelEntry(conn, PharmacyKind::Western);
    }
    report("stocktake: start (working table)", stock, median(ms));

    Tprintkucun layout;
    Dataset rows(conn);
    rows.setSql(QStringLiteral("select * from xiyaofang where 1=1 order by code"));
    BandedReport list;
    report("stocktake: stock list report, read and paged", stock, timeMedian(runs, [&] {
               rows.open();
               list = layout.build(rows, QStringLiteral("西药房"), QStringLiteral("药品名称"), false,
                                   {session.CurrentUserName, Clock::now()});
           }));
    // The built report must hold exactly one row per stock row; the query's order by code fixes
    // the order those rows take.
    expectDone(list.rows.size() == stock, QStringLiteral("stock list"));
    QTemporaryDir dir;
    int pages = 0;
    report("stocktake: stock list report, PDF", stock,
           timeOnce([&] { pages = list.renderPdf(dir.filePath(QStringLiteral("kucun.pdf"))); }));
    // renderPdf gives back the pages it drew, which must equal the pages the layout counted when
    // it was built.
    expectDone(pages == list.pageCount(), QStringLiteral("stock list PDF"));

    const auto table = Stocktake::start(conn, PharmacyKind::Western, session.CurrentUserName, std::nullopt, Clock::now());
    expectDone(table.has_value(), QStringLiteral("stocktake start"));
    // Raising every counted value by one gives apply a changed count on each working-table row to
    // carry through.
    conn.execute(QStringLiteral("update ") + *table + QStringLiteral(" set pandainvalue=pandainvalue+1"));
    Stocktake::finishEntry(conn, PharmacyKind::Western);
    const qlonglong ledger = conn.scalar(QStringLiteral("select count(*) from taizhang")).toLongLong();
    // Timed alone so it can be set against the apply below, whose timing includes the same ledger
    // copy.
    const Timing copy = timeOnce([&] { Stocktake::backupLedger(conn, Clock::now()); });
    report("stocktake: ledger copy alone", ledger, copy);
    // Its floor: the ledger's rows into a table of the same columns without
    // index or trigger, one plain insert ... select.
    auto& db = static_cast<EmbeddedBackend&>(conn.backend());
    const QString plain = QStringLiteral("bench_plain_ledger_copy");
    // The ledger's own create statement is read from sqlite_master and the name replaced, so the
    // floor table gets the same columns; replace changes every place the name appears in that
    // statement.
    db.run(db.run(QStringLiteral("select sql from sqlite_master where type='table' and name='taizhang'"))
               .rows.value(0)
               .value(0)
               .toString()
               .replace(QStringLiteral("taizhang"), plain));
    // The copy timing is passed along so the floor is reported beside the ledger copy it bounds.
    reportFloor("floor: plain insert ... select", ledger,
                timeOnce([&] { db.run(QStringLiteral("insert into %1 select * from taizhang").arg(plain)); }), copy);
    // Dropped straight after, so the floor table does not stay in the database that apply then
    // works on.
    db.run(QStringLiteral("drop table ") + plain);
    bool applied = false;
    report("stocktake: apply (ledger copy + QYXinJiLu)", stock, timeOnce([&] {
               applied = Stocktake::apply(conn, PharmacyKind::Western, *table, false, Clock::now());
           }));
    expectDone(applied, QStringLiteral("QYXinJiLu"));
}
