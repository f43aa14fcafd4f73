// The purchase-sale-stock query: the movement counts read once per query
// must equal what the per-drug statements give, record by record.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "queries/PurchaseSaleTab.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

namespace {

// Executes the statements one at a time in list order on the same connection.
void run(Connection& c, const QStringList& statements)
{
    for (const QString& s : statements)
        c.execute(s);
}

// A pharmacy whose records cover every counting rule: both unit kinds, a
// drug with one unit name, standard 0, stock below zero, fractional and
// negative quantities, the "t" twins of settled charges, other units, other
// states and charge items, and times on both sides of the statistics cut-off
// (08:00) and of the chosen days.
void fixture(Connection& c)
{
    // All inserts go through one run call. The queryset row holds 8, matching the 08:00 the
    // reference builds its statistics window from. 'X''05' stores a code containing a quote, which
    // codeFragmentAndAdministration searches for.
    run(c, {
        "insert into queryset (tongjishi, tongjifen, yaofangadmin) values (8, 0, 0)",
        // stock: code, name, big, small, standard, bigprice, smallamount, saleamount, admin
        "insert into xiyaofang (code, medication, bigunit, smallunit, standard, bigprice, smallamount, saleamount, admin) values "
        "('X01', '阿莫西林', '盒', '粒', 24, 12.5, 480, 30, '药师甲'),"
        "('X02', '葡萄糖', '瓶', '瓶', 1, 3, 50, 10, '药师甲'),"
        "('X03', '维生素', '盒', '片', 0, 5, 20, 0, '药师甲'),"
        "('X04', '布洛芬', '盒', '片', 10, 8, 5, 25, '药师甲'),"
        "('X''05', '碘伏', '瓶', 'ml', 100, 6, 1000, 0, '药师乙'),"
        "('X06', '阿莫西林', '盒', '粒', 12, 7, 100, 1, '药师乙')",
        "insert into zhongyaofang (code, medication, bigunit, smallunit, standard, bigprice, smallamount, saleamount) values "
        "('Z01', '甘草', 'kg', 'g', 1000, 40, 3000, 200)",
        // transfers: name, to, state, returned, date, unittype, quantity
        "insert into chukujilu (medication, qiuhuodanwei, status, tuiku, chukuriqi, unittype, storenum) values "
        "('阿莫西林', '西药房', '已核', 0, '2026-03-05 10:00:00', 0, 2),"
        "('阿莫西林', '西药房', '已核', 0, '2026-03-10 23:00:00', 1, 30),"
        "('阿莫西林', '西药房', '已核', 1, '2026-03-05 10:00:00', 0, 50),"
        "('阿莫西林', '西药房', '未核', 0, '2026-03-05 10:00:00', 0, 50),"
        "('阿莫西林', '西药房', '已核', 0, '2026-02-20 10:00:00', NULL, 1),"
        "('阿莫西林', '中药房', '已核', 0, '2026-03-05 10:00:00', 0, 50),"
        "('葡萄糖', '西药房', '已核', 0, '2026-03-03 10:00:00', 0, 2.5),"
        "('葡萄糖', '西药房', '已核', 0, '2026-03-04 10:00:00', 1, -1.5),"
        "('葡萄糖', '西药房', '已核', 0, '2026-03-11 10:00:00', 0, 3),"
        "('甘草', '草药房', '已核', 0, '2026-03-02 10:00:00', 0, 1.5),"
        "('甘草', '中药房', '已核', 0, '2026-03-02 10:00:00', 1, 300),"
        "('甘草', '西药房', '已核', 0, '2026-03-02 10:00:00', 1, 999)",
        "insert into balancedetail (serialnumber) values ('S2t'), ('S2')",
        // settled lines: serial, name, unit, amount, state, item, settled at
        "insert into recipe (serialnumber, medication, unit, amount, status, caiwu, jiezhangtime) values "
        "('S1', '阿莫西林', '盒', 2, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S1', '阿莫西林', '粒', 5, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S2', '阿莫西林', '盒', 1, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S2', '阿莫西林', '粒', 3, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S3', '阿莫西林', '支', 4, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S4', '阿莫西林', '盒', 1, '已退', '西药费', '2026-03-05 09:00:00'),"
        "('S5', '阿莫西林', '盒', 1, '已发', '治疗费', '2026-03-05 09:00:00'),"
        "('S6', '阿莫西林', '盒', 1, '已发', '草药费', '2026-03-05 09:00:00'),"
        "('S7', '阿莫西林', '粒', 7, '已发', '西药费', '2026-03-01 07:30:00'),"
        "('S8', '阿莫西林', '粒', 9, '已发', '西药费', '2026-03-10 07:59:30'),"
        "('S9', '阿莫西林', '粒', 11, '已发', '西药费', '2026-03-10 08:00:00'),"
        "(NULL, '阿莫西林', '盒', 1, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S10', '葡萄糖', '瓶', 1.5, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S10', '葡萄糖', '瓶', -0.7, '已发', '西药费', '2026-03-06 09:00:00'),"
        "('S11', '葡萄糖', '瓶', 2, '已发', '西药费', '2026-02-06 09:00:00'),"
        "('S12', '维生素', '盒', 3, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S12', '维生素', '片', 4, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S13', '布洛芬', '片', 2.5, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S14', '布洛芬', '片', 2.5, '已发', '西药费', '2026-03-05 09:00:00'),"
        "('S15', '甘草', 'g', 20, '已发', '草药费', '2026-03-05 09:00:00')",
        "insert into todayrecipe (serialnumber, medication, unit, amount, status, caiwu) values "
        "('T1', '阿莫西林', '盒', 1, '已发', '西药费'),"
        "('T1', '阿莫西林', '粒', 2, '已发', '西药费'),"
        "('T2', '布洛芬', '片', 1, '已付', '西药费'),"
        "('T3', '葡萄糖', '瓶', 0.5, '已发', '西药费')",
        "insert into wardrecipe (serialnumber, medication, unit, amount, status, caiwu, time) values "
        "('W1', '阿莫西林', '盒', 1, '已发', '西药费', '2026-03-06 10:00:00'),"
        "('W1', '阿莫西林', '粒', 3, '已发', '西药费', '2026-02-01 10:00:00'),"
        "('W2', '葡萄糖', '瓶', 2, '已发', '西药费', '2026-03-07 10:00:00'),"
        "('W3', '甘草', 'kg', 0.25, '已发', '草药费', '2026-03-07 10:00:00')",
        "insert into xiyaofangbaosuntuiku (medication, shuliang, time) values "
        "('阿莫西林', 6, '2026-03-07 10:00:00'),"
        "('阿莫西林', 4, '2026-02-10 10:00:00'),"
        "('布洛芬', 1.5, '2026-03-07 10:00:00'),"
        "('布洛芬', 1.5, '2026-03-08 10:00:00'),"
        "('甘草', 50, '2026-03-08 10:00:00')",
    });
}

// The first aggregate of a statement whose argument holds a subquery (SQL
// Server refuses to sum one), empty when there is none.
QString aggregateOfASubquery(const QString& sql)
{
    // Matches an aggregate name followed by optional spaces and its opening parenthesis, in any
    // letter case.
    static const QRegularExpression aggregate(QStringLiteral("\\b(sum|count|avg|min|max)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    // Word boundaries keep longer words that merely contain select from counting as a subquery.
    static const QRegularExpression select(QStringLiteral("\\bselect\\b"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = aggregate.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The match already consumed the opening parenthesis, so scanning starts at depth 1. It
        // stops one character past the matching close, or at the end of the text if the
        // parentheses never balance. For "sum((select x))" the depth goes 2, 1, 0, and the call
        // taken is the whole of that text.
        int depth = 1;
        qsizetype end = m.capturedEnd();
        for (; end < sql.size() && depth > 0; ++end)
            depth += sql[end] == QLatin1Char('(') ? 1 : sql[end] == QLatin1Char(')') ? -1 : 0;
        const QString call = sql.mid(m.capturedStart(), end - m.capturedStart());
        // Aggregates are checked in order of appearance, and the first one whose own call text
        // contains select is returned.
        if (select.match(call).hasMatch())
            return call;
    }
    return {};
}

// The counts of one stock row as the per-drug statements give them: each
// statement opened and summed record by record, the total cut to a whole
// number after each record.
struct Reference {
    // in, out and loss are compared with the screen's inamount, outamount and xunamount fields.
    qlonglong in = 0, out = 0, loss = 0;
};

// Starts from the given total and, for each row in result order, adds the row's value and
// truncates toward zero. Passing a running total instead of 0 changes the result: 葡萄糖 reaches the
// day's statement at 2, and trunc(2 + 0.5) stays 2, while a separate fold would also give
// trunc(0.5) = 0 to add.
qlonglong fold(Connection& c, const QString& sql, qlonglong total, const std::function<double(const ResultSet&, int)>& value)
{
    const ResultSet rs = c.query(sql);
    for (int r = 0; r < rs.rows.size(); ++r)
        total = static_cast<qlonglong>(std::trunc(double(total) + value(rs, r)));
    return total;
}

double field(const ResultSet& rs, int r, const char* name)
{
    // Looks the column up by name for every row and reads it as a double. An empty value converts
    // to 0.
    return rs.rows[r][rs.columnIndex(QLatin1String(name))].toDouble();
}

// Replays the per-drug statements for one stock row. Receipts are limited to whole calendar days.
// Settled, ward and loss lines are limited to a window running from 08:00 of the first day up to 1
// ms before 08:00 of the last day. For 3-05 to 3-05 that window is empty, so the one-day row
// expects 0 dispensed from settled lines.
Reference reference(Connection& c, bool western, bool period, bool today, const QDate& from, const QDate& to,
                    const QString& medication, const QString& big, const QString& small, int standard)
{
    const QString m = Sql::text(medication);
    const QString dayStart = from.toString("yyyy-MM-dd") + " 00:00:00";
    const QString dayEnd = to.toString("yyyy-MM-dd") + " 23:59:59";
    const QString statStart = Sql::dateTime(QDateTime(from, QTime(8, 0)));
    const QString statEnd = Sql::dateTime(QDateTime(to, QTime(8, 0)).addMSecs(-1));
    Reference r;

    // Western stock counts checked transfers to 西药房; herbal stock counts those to 草药房 or 中药房. Rows
    // with tuiku = 1 are dropped in both cases.
    QString sql = western
        ? "select *from chukujilu where qiuhuodanwei='西药房' and status='已核'and medication='" + m + "'and not tuiku=1"
        : "select * from chukujilu where (qiuhuodanwei='草药房' or qiuhuodanwei='中药房' )and status='已核'and medication='"
            + m + "'and not tuiku=1";
    if (period)
        sql += "\nand chukuriqi between '" + dayStart + "' and '" + dayEnd + "'";
    // A unittype of 0, and also a missing one since it reads as 0, means storenum is in big units
    // and is multiplied by standard. Any other unittype is taken as small units. For X01 that
    // gives 2 × 24 + 30 + 1 × 24 = 102.
    r.in = fold(c, sql, 0, [&](const ResultSet& rs, int i) {
        const int unittype = rs.rows[i][rs.columnIndex("unittype")].toInt();
        return unittype != 0 ? field(rs, i, "storenum") : field(rs, i, "storenum") * standard;
    });

    const auto amount = [](const ResultSet& rs, int i) { return field(rs, i, "amount"); };
    // Big-unit lines are converted to small units by the row's own standard. With standard 0 they
    // add nothing.
    const auto bigAmount = [&](const ResultSet& rs, int i) { return field(rs, i, "amount") * standard; };
    // Settled lines filter on jiezhangtime and ward lines on time, both with the statistics
    // window. The day's lines in todayrecipe are never time-filtered.
    const QString settled = period ? "\nand jiezhangtime between '" + statStart + "' and '" + statEnd + "'" : QString();
    const QString wardTime = period ? "\nand time between '" + statStart + "' and '" + statEnd + "'" : QString();
    // When the two unit names are equal, as with 葡萄糖 瓶/瓶, only the big-unit statements run, so
    // each line is counted once and multiplied by standard 1.
    const bool two = big != small;
    // The big-unit statement skips any serial whose name plus t appears in balancedetail. S2 is
    // skipped because S2t exists. The small-unit statement below has no such condition, so S2's 3
    // pieces still count.
    qlonglong out = fold(c,
                         "select *from recipe where status='已发' and (caiwu='西药费' or caiwu='草药费')and medication='" + m
                             + "' and unit='" + Sql::text(big) + "'"
                             + "\n and not serialnumber+'t' in(select serialnumber from balancedetail where serialnumber like '%t')"
                             + settled,
                         0, bigAmount);
    // Small-unit statements are folded from 0 and then added. The truncation applies within that
    // statement only, not on top of the running total.
    if (two)
        out += fold(c,
                    "select *from recipe where status='已发'  and (caiwu='西药费' or caiwu='草药费') and medication='" + m
                        + "' and unit='" + Sql::text(small) + "'" + settled,
                    0, amount);
    // Including the day's lines adds T1's 1 box and 2 pieces to X01: 24 + 2 = 26, which is the gap
    // between the expected 160 and 134.
    if (today) {
        out = fold(c,
                   "select *from todayrecipe where status='已发'  and (caiwu='西药费' or caiwu='草药费') and medication='" + m
                       + "' and unit='" + Sql::text(big) + "'",
                   out, bigAmount);
        if (two)
            out += fold(c,
                        "select *from todayrecipe where status='已发' and(caiwu='西药费' or caiwu='草药费') and medication='"
                            + m + "' and unit='" + Sql::text(small) + "'",
                        0, amount);
    }
    out = fold(c,
               "select *from wardrecipe where status='已发'  and (caiwu='西药费' or caiwu='草药费') and medication='" + m
                   + "' and unit='" + Sql::text(big) + "'" + wardTime,
               out, bigAmount);
    if (two)
        out += fold(c,
                    "select *from wardrecipe where status='已发'  and (caiwu='西药费' or caiwu='草药费') and medication='" + m
                        + "' and unit='" + Sql::text(small) + "'" + wardTime,
                    0, amount);
    r.out = out;

    // Loss rows are matched by medication and the statistics window only, in the same table for
    // western and herbal queries. 布洛芬's 1.5 + 1.5 folds to trunc(1.5) = 1, then trunc(2.5) = 2.
    r.loss = fold(c, "select *from xiyaofangbaosuntuiku where medication='" + m + "'" + wardTime, 0,
                  [](const ResultSet& rs, int i) { return field(rs, i, "shuliang"); });
    return r;
}

// Holds one PurchaseSaleTab on its own session. session is declared before tab, so the tab is
// destroyed first.
struct Screen {
    explicit Screen(Connection& c)
    {
        session.connection = &c;
        tab = std::make_unique<PurchaseSaleTab>(session);
        // Uses the time pinned in init, so the default dates do not depend on when the test runs.
        tab->applyDateDefaults(Clock::now());
        result = tab->findChild<Dataset*>("ADOQueryjinxiao");
        grid = tab->findChild<DataGrid*>("DBGridEh11");
    }
    template <typename T>
    T* child(const char* name) { return tab->findChild<T*>(QLatin1String(name)); }

    // Sets every input first and then presses the query button. Callers read result as soon as
    // this returns.
    void query(bool western, bool period, bool today, const QDate& from, const QDate& to, const QString& code = {})
    {
        // The western flag picks RadioButton30 over 31, and the period flag picks RadioButton33
        // over 32.
        child<QRadioButton>(western ? "RadioButton30" : "RadioButton31")->click();
        child<QRadioButton>(period ? "RadioButton33" : "RadioButton32")->click();
        child<QDateTimeEdit>("DateTimePicker10")->setDate(from);
        child<QDateTimeEdit>("DateTimePicker11")->setDate(to);
        child<QCheckBox>("CheckBox1")->setChecked(today);
        child<QLineEdit>("Edit7")->setText(code);
        child<QPushButton>("BitBtn30")->click();
    }
    // Reads one field of each record as text, in the dataset's record order.
    QStringList column(const char* field) const
    {
        QStringList values;
        for (int r = 0; r < result->recordCount(); ++r)
            values << result->valueAt(r, QLatin1String(field)).toString();
        return values;
    }

    Session session;
    std::unique_ptr<PurchaseSaleTab> tab;
    Dataset* result = nullptr;
    DataGrid* grid = nullptr;
};

} // namespace

// Each test slot builds its own TestDatabase and fixture, so nothing carries over between slots
// apart from the clock pinned by init and cleared by cleanup.
class PurchaseSaleTest : public QObject {
    Q_OBJECT
private slots:
    // Pins now to 2026-03-12 10:00, which fixes the screen's default dates and the time printed by
    // the print tests.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(10, 0))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void countsEqualThePerDrugStatements_data();
    void countsEqualThePerDrugStatements();
    void countsFollowTheRules_data();
    void countsFollowTheRules();
    void stockValueAndFooter();
    void codeFragmentAndAdministration();
    void printsTheGridAsShown();
};

void PurchaseSaleTest::countsEqualThePerDrugStatements_data()
{
    QTest::addColumn<bool>("western");
    QTest::addColumn<bool>("period");
    QTest::addColumn<bool>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const QDate d1(2026, 3, 1), d10(2026, 3, 10), d5(2026, 3, 5);
    QTest::newRow("all, with the day's lines") << true << false << true << d1 << d10;
    QTest::newRow("all, settled only") << true << false << false << d1 << d10;
    QTest::newRow("period, with the day's lines") << true << true << true << d1 << d10;
    QTest::newRow("period, settled only") << true << true << false << d1 << d10;
    // From and to are swapped here. The test then expects the pickers to show them in order.
    QTest::newRow("period given backwards") << true << true << true << d10 << d1;
    QTest::newRow("one day") << true << true << true << d5 << d5;
    QTest::newRow("herbal, all") << false << false << true << d1 << d10;
    QTest::newRow("herbal, period") << false << true << false << d1 << d10;
}

void PurchaseSaleTest::countsEqualThePerDrugStatements()
{
    QFETCH(bool, western);
    QFETCH(bool, period);
    QFETCH(bool, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    QStringList sent;
    // Records every statement the connection sends while the query button is handled.
    const auto tracing = connect(&c, &Connection::statementSent, this, [&](const QString& sql) { sent << sql; });

    s.query(western, period, today, from, to);

    // Disconnects before the reference runs its own statements on the same connection, so those
    // are neither recorded nor held to the subquery rule.
    disconnect(tracing);
    QVERIFY(!sent.isEmpty());
    for (const QString& sql : std::as_const(sent))
        QVERIFY2(aggregateOfASubquery(sql).isEmpty(), qPrintable(aggregateOfASubquery(sql)));
    // The western query must return all six xiyaofang rows, and the herbal query the single
    // zhongyaofang row.
    QCOMPARE(s.result->recordCount(), western ? 6 : 1);
    // The reference gets the range in order, matching what the pickers are expected to show after
    // a backward range.
    const QDate first = std::min(from, to), last = std::max(from, to);
    QCOMPARE(s.child<QDateTimeEdit>("DateTimePicker10")->date(), first);
    QCOMPARE(s.child<QDateTimeEdit>("DateTimePicker11")->date(), last);
    for (int r = 0; r < s.result->recordCount(); ++r) {
        const auto v = [&](const char* f) { return s.result->valueAt(r, QLatin1String(f)); };
        // Each row supplies its own units and standard. The X01 and X06 batches of 阿莫西林 therefore
        // get different counts from the same lines, at 24 and 12 pieces per box.
        const Reference expected = reference(c, western, period, today, first, last, v("medication").toString(),
                                             v("bigunit").toString(), v("smallunit").toString(), v("standard").toInt());
        const QString row = v("code").toString() + " " + v("medication").toString();
        // Counts are compared as whole numbers. A failure names the row's code and drug and both
        // values.
        QVERIFY2(v("inamount").toLongLong() == expected.in, qPrintable(row + " inamount " + v("inamount").toString()
                                                                      + " != " + QString::number(expected.in)));
        QVERIFY2(v("outamount").toLongLong() == expected.out, qPrintable(row + " outamount " + v("outamount").toString()
                                                                        + " != " + QString::number(expected.out)));
        QVERIFY2(v("xunamount").toLongLong() == expected.loss, qPrintable(row + " xunamount " + v("xunamount").toString()
                                                                         + " != " + QString::number(expected.loss)));
    }
}

// The counts of the two batches of 阿莫西林 (standard 24 and 12) and of the
// fractional 布洛芬 and 葡萄糖, worked out by hand.
void PurchaseSaleTest::countsFollowTheRules_data()
{
    // Each list holds one expected value per stock row, in the order of the code comparison below.
    QTest::addColumn<bool>("period");
    QTest::addColumn<bool>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("loss");
    // rows in code order: X'05 碘伏, X01 阿莫西林/24, X02 葡萄糖, X03 维生素 (standard 0), X04 布洛芬, X06 阿莫西林/12
    const QDate d1(2026, 3, 1), d10(2026, 3, 10), d5(2026, 3, 5);
    // Receipts: 2 boxes + 30 pieces + 1 box of unknown unit type; 葡萄糖
    // 2.5 -> 2, -1.5 -> 0, 3 -> 3. Dispensed: boxes 2+1 (S2 has its "t"
    // twin, the line without serial number is out), pieces 5+3+7+9+11, day
    // 1 box + 2, ward 1 box + 3; 葡萄糖 has one unit name: 1.5 -> 1,
    // -0.7 -> 0, 2 -> 2, the day's 0.5 and the ward's 2; 布洛芬 2.5 twice -> 4.
    QTest::newRow("all") << false << true << d1 << d10
                         << QStringList{"0", "102", "3", "0", "0", "66"}
                         << QStringList{"0", "160", "4", "4", "4", "100"}
                         << QStringList{"0", "10", "0", "0", "2", "10"};
    // Only dispensed counts change here. X01 loses 26 and X06 loses 1 × 12 + 2 = 14. 葡萄糖 stays at
    // 4 because the day's 0.5 is truncated away either way.
    QTest::newRow("all without the day's lines") << false << false << d1 << d10
                         << QStringList{"0", "102", "3", "0", "0", "66"}
                         << QStringList{"0", "134", "4", "4", "4", "86"}
                         << QStringList{"0", "10", "0", "0", "2", "10"};
    // Days 1 to 10: receipts of 3-05 and 3-10 23:00 (not 2-20); lines from
    // 3-01 08:00 to 3-10 07:59:59 (S7 at 07:30 and S9 at 08:00 are out).
    QTest::newRow("period") << true << true << d1 << d10
                            << QStringList{"0", "78", "0", "0", "0", "54"}
                            << QStringList{"0", "139", "2", "4", "4", "79"}
                            << QStringList{"0", "6", "0", "0", "2", "6"};
    // One day: its receipts count, the statistics day ends before it starts.
    QTest::newRow("one day") << true << true << d5 << d5
                             << QStringList{"0", "48", "0", "0", "0", "24"}
                             << QStringList{"0", "26", "0", "0", "0", "14"}
                             << QStringList{"0", "0", "0", "0", "0", "0"};
}

void PurchaseSaleTest::countsFollowTheRules()
{
    QFETCH(bool, period);
    QFETCH(bool, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(QStringList, loss);
    TestDatabase db;
    fixture(db.connection());
    Screen s(db.connection());

    s.query(true, period, today, from, to);

    // The result is in code order, so X'05 comes first.
    QCOMPARE(s.column("code"), (QStringList{"X'05", "X01", "X02", "X03", "X04", "X06"}));
    QCOMPARE(s.column("inamount"), in);
    QCOMPARE(s.column("outamount"), out);
    QCOMPARE(s.column("xunamount"), loss);
}

// Checks that remain is smallamount minus saleamount (e.g. 480 − 30 = 450). It also checks that
// the footer totals the two-decimal values as shown.
void PurchaseSaleTest::stockValueAndFooter()
{
    TestDatabase db;
    fixture(db.connection());
    Screen s(db.connection());

    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10));

    // 450 x 12.5 / 24; 40 x 3; standard 0 cannot be valued; -20 x 8 / 10;
    // 1000 x 6 / 100; 99 x 7 / 12. 234.375 is booked as 234.38.
    QCOMPARE(s.column("remain"), (QStringList{"1000", "450", "40", "20", "-20", "99"}));
    QCOMPARE(s.column("kucunjine"), (QStringList{"60", "234.38", "120", "", "-16", "57.75"}));
    const int valueColumn = s.grid->columnIndex("kucunjine");
    double shown = 0;
    for (int r = 0; r < s.grid->rowCount(); ++r)
        shown += s.grid->cellText(r, valueColumn).toDouble();
    // Sums the grid's displayed texts, with the empty cell reading as 0: 60 + 234.38 + 120 + 0 −
    // 16 + 57.75 = 456.13.
    QCOMPARE(s.grid->footerText(valueColumn), QString::number(shown, 'f', 2));
    QCOMPARE(s.grid->footerText(valueColumn), QStringLiteral("456.13"));
}

// Code fragments filter by substring: a lone quote matches only X'05 without any message, and 0
// matches all six codes. With AdminRestriction set, only rows whose admin is the current user 药师乙
// remain.
void PurchaseSaleTest::codeFragmentAndAdministration()
{
    TestDatabase db;
    fixture(db.connection());
    Screen s(db.connection());
    MessageRecorder messages;

    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10), "X'");
    QCOMPARE(s.column("medication"), QStringList{"碘伏"});
    QVERIFY(messages.isEmpty());

    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10), "0");
    QCOMPARE(s.column("code"), (QStringList{"X'05", "X01", "X02", "X03", "X04", "X06"}));

    s.session.AdminRestriction = true;
    s.session.CurrentUserName = "药师乙";
    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10));
    QCOMPARE(s.column("code"), (QStringList{"X'05", "X06"}));
    // The second batch of 阿莫西林 still counts every line of the drug.
    QCOMPARE(s.column("outamount"), (QStringList{"0", "100"}));
    // The restriction and the fragment apply together. X06 receipts come to 2 × 12 + 30 + 1 × 12 =
    // 66.
    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10), "6");
    QCOMPARE(s.column("code"), QStringList{"X06"});
    QCOMPARE(s.column("inamount"), QStringList{"66"});
}

// Printing sends the grid as shown, with no title or header and without fitting to page width. The
// 销售数量 column carries the outamount values, and the footer row carries the value total.
void PurchaseSaleTest::printsTheGridAsShown()
{
    TestDatabase db;
    fixture(db.connection());
    Screen s(db.connection());
    PrintCapture prints;
    s.query(true, false, true, QDate(2026, 3, 1), QDate(2026, 3, 10));

    s.child<QPushButton>("BitBtn29")->click();

    QCOMPARE(prints.count(), 1);
    QVERIFY(prints.last().title.isEmpty());
    QVERIFY(prints.last().headerCenter.isEmpty() && prints.last().headerLeft.isEmpty());
    QVERIFY(!prints.last().fitToPageWidth);
    QCOMPARE(prints.column("销售数量"), (QStringList{"0", "160", "4", "4", "4", "100"}));
    QCOMPARE(prints.last().footerRow.value(s.grid->columnIndex("kucunjine")), QStringLiteral("456.13"));
}

QTEST_MAIN(PurchaseSaleTest)
#include "test_purchase_sale.moc"
