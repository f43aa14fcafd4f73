// The department reconciliation report: its rows, figures and order, the
// patient filters and the printout.

#include "FinanceFixture.h"
#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "db/Dataset.h"
#include "queries/FundsTab.h"
#include "queries/Thuizong.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/embedded/EmbeddedBackend.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "ui/DataGrid.h"

#include <QComboBox>
#include <sqlite3.h>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Test fixture that seeds a single statistical day's worth of finance data, then opens the
// reconciliation window on it. The expected figures below are all worked out from the rows
// inserted here.
struct Reconciliation : FinanceHost {
    FundsTab* tab;
    Thuizong* window;

    Reconciliation()
    {
        tab = new FundsTab(session, &host);
        // The window is looked up among host's children only after the tab exists. findChild
        // returns the first Thuizong it meets, so these tests rely on there being just one.
        window = host.findChild<Thuizong*>();
        // Departments and their order: 西药房 is 1, 中药房 is 2, 内科 is 5, 外科 is 6 and 门诊部 is 7. The
        // reports put the 西药诊断费 and 中药诊断费 rows into the free places 3 and 4.
        for (const auto& [section, type, px] : {std::tuple{"西药房", "药房", 1}, {"中药房", "药房", 2},
                                                 {"内科", "住院", 5}, {"外科", "住院", 6}, {"门诊部", "门诊", 7}})
            rows.insert("section", {"section", "type", "px"}, {QString::fromUtf8(section), QString::fromUtf8(type), px});
        // The category list orders the category report. 挂号费 (5) and 床位费 (11) land after the
        // diagnosis fees. 化验费 is left off the list.
        for (const auto& [caiwu, px] : {std::pair{"西药费", 1}, {"草药费", 2}, {"挂号费", 5}, {"床位费", 11}})
            rows.insert("caiwuliebei", {"caiwu", "px"}, {QString::fromUtf8(caiwu), px});
        // Two operators of degree 收费员. They fill ComboBox1 after 全部, in the order inserted.
        for (const char* name : {"林小红", "马丽"})
            rows.insert("caozuo", {"code", "name", "degree"}, {"1", QString::fromUtf8(name), "收费员"});

        // The statistical day 2026-03-09 08:00 to 2026-03-10 07:59:59.
        rows.settled("S1", "西药费", "西药费", "西药房", 20.5, 1, "已发", "2026-03-09 10:00:00");
        // S1 is the outpatient 西药费 of 20.5 plus a registration fee of 1. The reports show the 20.5
        // split as 19.50 for 西药房 and 1.00 for 西药诊断费. Under the 林小红 filter in the printing test it
        // gives 21.50.
        rows.settled("S1", "挂号费", "挂号费", "门诊部", 1, 0, "已发", "2026-03-09 10:00:00");
        // S2 is 马丽's 医保 settlement at 07:00 on the 10th. It falls inside the 08:00 cut-off day,
        // where it shows as 28.00 plus 2.00 中药诊断费. It falls outside the midnight day, which is why
        // that total drops from 51.50 to 21.50.
        rows.settled("S2", "草药费", "草药费", "中药房", 30, 2, "已发", "2026-03-10 07:00:00", "马丽", "医保");
        // A returned line of 100. No expected total contains it.
        rows.settled("S3", "西药费", "西药费", "西药房", 100, 1, "已退", "2026-03-09 11:00:00");
        rows.settled("S4", "西药费", "西药费", "西药房", 50, 1, "已发", "2026-03-08 10:00:00"); // day before
        // No category and no department. It forms the row with an empty label showing 0.00, and
        // its 8 stays out of the 51.50 outpatient total, which is 20.5 + 1 + 30.
        rows.settled("S5", "化验费", QVariant(), QVariant(), 8, 0, "已发", "2026-03-09 12:00:00");

        // Ward lines for the ward column. W1 (40) + W2 (30) + W4 (25) = 95. W3 is returned and
        // does not count.
        rows.ward("W1", "西药费", "西药房", 40, "已发", "2026-03-09 09:00:00", "2026-03-09 10:00:00", "Z01");
        // W2 has no dispensing time. reportByDepartment checks that after a query its fayaotime
        // reads as the booking time, 12:00, which is how the fee counts by its booking.
        rows.ward("W2", "床位费", "内科", 30, "已付", "2026-03-09 12:00:00", QVariant(), "Z01"); // booked, no dispensing
        rows.ward("W3", "西药费", "西药房", 40, "已退", "2026-03-09 09:00:00", "2026-03-09 10:00:00", "Z01");
        // W4 belongs to Z02, the only patient discharged within the period. In settlement-time
        // mode it alone makes up the ward column, giving 25.00.
        rows.ward("W4", "草药费", "中药房", 25, "已发", "2026-03-09 14:00:00", "2026-03-09 15:00:00", "Z02");
        // Z01 was admitted in the period and never discharged. This gives 入院人次 and 在院人数 of 1 each.
        rows.patient("Z01", "张三", "内科", "医保", "2026-03-09 09:00:00", QVariant());
        // Z02 was discharged at 16:00 on the 9th, which gives 出院人次 1.
        rows.patient("Z02", "李四", "外科", "现金", "2026-03-01 09:00:00", "2026-03-09 16:00:00", "出院", "林小红");

        // Deposit of 3000 within the period, giving 住院预收金 3000.
        rows.insert("warddeposit", {"wardnumber", "money", "datetime", "operator"}, {"Z01", 3000.0, "2026-03-09 09:30:00", "刘入院"});
        // Refund of -200, giving 退住院金. Ward 实收现金额 is 3000 - 200 = 2800.
        rows.insert("warddeposit", {"wardnumber", "money", "datetime", "operator"}, {"Z02", -200.0, "2026-03-09 16:30:00", "刘入院"});
        // This deposit predates the period. It still enters 住院收现累计: 3000 - 200 + 1000 = 3800.
        rows.insert("warddeposit", {"wardnumber", "money", "datetime", "operator"}, {"Z02", 1000.0, "2026-03-01 09:30:00", "刘入院"});
        // 住院 payment of 2500, giving 住院交款累计. 余款 is 3800 - 2500 = 1300.
        rows.insert("jiaokuan", {"money", "type", "operator"}, {2500.0, "住院", "刘入院"});
        // A 门诊 payment of 999. It appears in no expected figure.
        rows.insert("jiaokuan", {"money", "type", "operator"}, {999.0, "门诊", "林小红"});
        window->show(); // each showing fills the lists and sets the period
    }

    // Looks a child up by object name. A missing control stops the whole run with qFatal instead
    // of failing one check.
    template <typename T>
    T* control(const char* name) const
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    // BitBtn1 is the query button. Each click rebuilds the report from the current filters and
    // period.
    void query() const { control<QPushButton>("BitBtn1")->click(); }
    // The pharmacist leaves or enters a box.
    void focus(const char* name, QEvent::Type type) const
    {
        // The focus event is delivered synchronously with sendEvent. The widget does not need real
        // focus for its leave or enter handling to run.
        QFocusEvent event(type);
        QCoreApplication::sendEvent(control<QWidget>(name), &event);
    }

    // The report as shown: label, 门诊部分, 住院部分, 合计 per row.
    QStringList shown() const
    {
        // One row per grid line, with cells joined by '|', so whole reports compare as string
        // lists.
        auto* grid = control<DataGrid>("DBGridEh1");
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << QStringList{grid->cellText(r, 0), grid->cellText(r, 1), grid->cellText(r, 2), grid->cellText(r, 3)}
                       .join(QLatin1Char('|'));
        return out;
    }
};

// The rows below the groups: counts, deposits and ward cash, then the total.
QStringList figures(const QString& total)
{
    // The eleven fixed rows in the order the report gives them. 冲减预收金 runs 200 above the ward
    // income: 295 against 95 here, and 225 against 25 in settlement-time mode. Seven group rows,
    // these eleven and the total make 19 rows.
    return {"门诊人次|4.00|0.00|4.00",      "入院人次|0.00|1.00|1.00",       "出院人次|0.00|1.00|1.00",
            "在院人数|0.00|1.00|1.00",      "住院预收金|0.00|3000.00|3000.00", "退住院金|0.00|-200.00|-200.00",
            "实收现金额|51.50|2800.00|2851.50", "冲减预收金|0.00|295.00|295.00", "住院收现累计|0.00|3800.00|3800.00",
            "住院交款累计|0.00|2500.00|2500.00", "住院余款累计|0.00|1300.00|1300.00", total};
}

} // namespace

class ReconciliationTest : public QObject {
    Q_OBJECT
private slots:
    void showingSetsTheStatisticalDayAndLists();
    void reportByDepartment();
    void reportByFinanceCategory();
    void settlementTimeCountsDischargedPatientsOnly();
    void filtersReachTheStatementsQuoted();
    void laterStartIsExchangedWithTheEnd();
    void queryingAgainKeepsThePeriod_data();
    void queryingAgainKeepsThePeriod();
    void olderDatabaseGetsItsOrderColumnsAtStart();
    void anotherWorkstationCannotMixIntoAReport();
    void patientFilters();
    void printingBuildsTheReportAgain();
};

// With the default cut-off, the first showing sets the period from 08:00 on the 9th to
// 07:59:59.999 on the 10th. It also fills the operator, pay-type and ward lists, each headed by
// 全部.
void ReconciliationTest::showingSetsTheStatisticalDayAndLists()
{
    Reconciliation r;
    QCOMPARE(r.control<QDateTimeEdit>("DateTimePicker1")->dateTime(), QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    QCOMPARE(r.control<QDateTimeEdit>("DateTimePicker2")->dateTime(),
             QDateTime(QDate(2026, 3, 10), QTime(7, 59, 59, 999)));
    auto items = [&r](const char* name) {
        QStringList out;
        auto* list = r.control<QComboBox>(name);
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    };
    QCOMPARE(items("ComboBox1"), (QStringList{"全部", "林小红", "马丽"}));
    QCOMPARE(items("ComboBox2"), (QStringList{"全部", "现金", "医保"}));
    QCOMPARE(items("ComboBox3"), (QStringList{"全部", "内科", "外科"}));
    QCOMPARE(r.control<QComboBox>("ComboBox2")->currentText(), QStringLiteral("全部"));
}

void ReconciliationTest::reportByDepartment()
{
    Reconciliation r;
    // Booking time is the default mode, so no radio button is set before the query.
    r.query();
    // Groups by their order, the diagnosis fees at 3 and 4, a group without
    // order (the null department) after them; the returned lines and the day
    // before never count; the ward fee counts by its booking time.
    QCOMPARE(r.shown(), QStringList({"西药房|19.50|40.00|59.50", "中药房|28.00|25.00|53.00", "西药诊断费|1.00|0.00|1.00",
                                     "中药诊断费|2.00|0.00|2.00", "内科|0.00|30.00|30.00", "门诊部|1.00|0.00|1.00",
                                     "|0.00|0.00|0.00"})
                             + figures("收入合计|51.50|95.00|146.50"));
    QCOMPARE(r.control<DataGrid>("DBGridEh1")->columns().first().caption, QStringLiteral("核算科别"));
    // The query writes back the booking time as W2's dispensing time.
    QCOMPARE(r.rows.value("select fayaotime from wardbalancedetail where serialnumber='W2'"),
             QStringLiteral("2026-03-09 12:00:00"));
}

void ReconciliationTest::reportByFinanceCategory()
{
    Reconciliation r;
    // RadioButton3 groups by finance category instead of department, and the grid's first caption
    // follows the choice.
    r.control<QRadioButton>("RadioButton3")->setChecked(true);
    r.query();
    QCOMPARE(r.shown(), QStringList({"西药费|19.50|40.00|59.50", "草药费|28.00|25.00|53.00", "西药诊断费|1.00|0.00|1.00",
                                     "中药诊断费|2.00|0.00|2.00", "挂号费|1.00|0.00|1.00", "床位费|0.00|30.00|30.00",
                                     "|0.00|0.00|0.00"})
                             + figures("收入合计|51.50|95.00|146.50"));
    QCOMPARE(r.control<DataGrid>("DBGridEh1")->columns().first().caption, QStringLiteral("财务类别"));
}

void ReconciliationTest::settlementTimeCountsDischargedPatientsOnly()
{
    Reconciliation r;
    // RadioButton2 counts ward income by settlement time, so only discharged patients' lines
    // count.
    r.control<QRadioButton>("RadioButton2")->setChecked(true);
    r.query();
    const QStringList shown = r.shown();
    // Only 李四 left in the period: his herbal lines, nothing of 张三's stay.
    QCOMPARE(shown.mid(0, 7), QStringList({"西药房|19.50|0.00|19.50", "中药房|28.00|25.00|53.00",
                                           "西药诊断费|1.00|0.00|1.00", "中药诊断费|2.00|0.00|2.00", "内科|0.00|0.00|0.00",
                                           "门诊部|1.00|0.00|1.00", "|0.00|0.00|0.00"}));
    QCOMPARE(shown.last(), QStringLiteral("收入合计|51.50|25.00|76.50"));
    // Index 14 is the seven group rows plus the eighth figure.
    QCOMPARE(shown.at(14), QStringLiteral("冲减预收金|0.00|225.00|225.00"));
}

// Each quote in an operator, pay type, ward, number or name must reach SQL doubled. The expected
// statements show 'O''Neil' and the others.
void ReconciliationTest::filtersReachTheStatementsQuoted()
{
    Reconciliation r;
    // Names from the hospital's lists may hold a quote.
    r.control<QComboBox>("ComboBox1")->addItem("O'Neil");
    r.control<QComboBox>("ComboBox1")->setCurrentText("O'Neil");
    r.control<QComboBox>("ComboBox2")->addItem("医'保");
    r.control<QComboBox>("ComboBox2")->setCurrentText("医'保");
    r.control<QComboBox>("ComboBox3")->setCurrentText("内'科");
    r.control<QLineEdit>("Edit1")->setText("Z'01");
    r.control<QLineEdit>("Edit2")->setText("张'三");
    MessageRecorder messages;
    r.trace.clear();
    r.query();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    // Takes the ward update statement from the trace. If that statement is missing, value(0) is
    // empty and the endsWith check fails.
    const QString ward = r.trace.filter("update caiwuhuizong set zhuyuan=(select sum(totalprice)").value(0);
    QVERIFY(ward.endsWith(" and not status='已退' and operator='O''Neil'"
                          " and wardnumber in(select wardnumber from wardbeinhospital where paytype='医''保')"
                          " and wardnumber in(select wardnumber from wardbeinhospital where wardname='内''科')"
                          " and wardnumber =(select wardnumber from wardbeinhospital where wardnumber='Z''01')"
                          " and wardnumber in (select wardnumber from wardbeinhospital where name='张''三'))"));
    QVERIFY(r.trace.contains("select distinct serialnumber from balancedetail where jiezhangtime between "
                             "'2026-03-09 08:00:00' and '2026-03-10 07:59:59' and operator='O''Neil' and "
                             "jiesuanfangshi='医''保'"));
    QVERIFY(r.trace.contains("select sum(money) as zj from jiaokuan where type='住院' and operator='O''Neil'"));
    // Nobody of that name charged: every figure is 0, the total too.
    QCOMPARE(r.shown().last(), QStringLiteral("收入合计|0.00|0.00|0.00"));
}

// A start later than the end is swapped on query. The pickers then show the normal statistical
// day, with the same totals as the default.
void ReconciliationTest::laterStartIsExchangedWithTheEnd()
{
    Reconciliation r;
    r.control<QDateTimeEdit>("DateTimePicker1")->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
    r.control<QDateTimeEdit>("DateTimePicker2")->setDateTime(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    r.query();
    QCOMPARE(r.control<QDateTimeEdit>("DateTimePicker1")->dateTime(), QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    QCOMPARE(r.control<QDateTimeEdit>("DateTimePicker2")->dateTime(),
             QDateTime(QDate(2026, 3, 10), QTime(7, 59, 59, 999)));
    QCOMPARE(r.shown().last(), QStringLiteral("收入合计|51.50|95.00|146.50"));
}

void ReconciliationTest::queryingAgainKeepsThePeriod_data()
{
    // The hour is written to queryset.tongjishi. With 0, the day runs from midnight to 23:59:59.
    QTest::addColumn<int>("cutoff"); // the hour of queryset
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("total");

    const QString at8 = "between '2026-03-09 08:00:00' and '2026-03-10 07:59:59'";
    const QString atMidnight = "between '2026-03-09' and '2026-03-09 23:59:59'";
    QTest::newRow("cut-off 08:00") << 8 << false << at8 << "收入合计|51.50|95.00|146.50";
    QTest::newRow("cut-off 08:00, reversed") << 8 << true << at8 << "收入合计|51.50|95.00|146.50";
    // S2 at 07:00 of the 10th is on the next day.
    QTest::newRow("midnight") << 0 << false << atMidnight << "收入合计|21.50|95.00|116.50";
    QTest::newRow("midnight, reversed") << 0 << true << atMidnight << "收入合计|21.50|95.00|116.50";
}

// The pickers show the period's first and last moment; the next query reads
// the same period from them, whichever order the dates came in.
void ReconciliationTest::queryingAgainKeepsThePeriod()
{
    QFETCH(int, cutoff);
    QFETCH(bool, reversed);
    QFETCH(QString, period);
    QFETCH(QString, total);
    Reconciliation r;
    // The cut-off is changed in the database before the window is shown again, since it is read
    // only at showing.
    r.db.connection().execute(QStringLiteral("update queryset set tongjishi=%1").arg(cutoff));
    r.window->hide();
    r.window->show(); // the cut-off is read as the window is shown
    auto* start = r.control<QDateTimeEdit>("DateTimePicker1");
    auto* end = r.control<QDateTimeEdit>("DateTimePicker2");
    const QDateTime first = start->dateTime(), last = end->dateTime();
    QCOMPARE(first, QDateTime(QDate(2026, 3, 9), QTime(cutoff, 0)));
    if (reversed) {
        start->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
        end->setDateTime(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    }

    // Two queries in a row. The second reads the period back from the pickers, so rounding to
    // milliseconds must not shift it.
    for (int query = 0; query < 2; ++query) {
        r.trace.clear();
        r.query();
        QVERIFY(r.trace.contains("select distinct serialnumber from balancedetail where jiezhangtime " + period));
        QCOMPARE(start->dateTime(), first);
        QCOMPARE(end->dateTime(), last);
        QCOMPARE(r.shown().last(), total);
    }
}

void ReconciliationTest::olderDatabaseGetsItsOrderColumnsAtStart()
{
    Reconciliation r;
    // An older database: the working table as the first versions created it,
    // and no finance category list. The next start adds the order column.
    Connection& c = r.db.connection();
    // The table is recreated without the px column, and caiwuliebei is dropped.
    c.execute("drop table caiwuhuizong");
    c.execute("create table caiwuhuizong(caiwu nvarchar(20) null,menzhen real default(0) null,"
              "zhuyuan real default(0) null,heji real default(0) null)");
    c.execute("drop table caiwuliebei");
    // This stands for the next program start, which adds the missing columns. The query itself
    // must not alter the schema.
    EnsureReconciliationTables(c);

    MessageRecorder messages;
    r.control<QRadioButton>("RadioButton3")->setChecked(true);
    r.trace.clear();
    r.query();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    // The report itself leaves the schema alone.
    for (const QString& sql : std::as_const(r.trace))
        QVERIFY2(!sql.contains("alter table", Qt::CaseInsensitive) && !sql.contains("create table", Qt::CaseInsensitive),
                 qPrintable(sql));
    // Without the category list every category shares one place after the
    // diagnosis fees; the total stays last.
    const QStringList shown = r.shown();
    QCOMPARE(shown.mid(0, 2), QStringList({"西药诊断费|1.00|0.00|1.00", "中药诊断费|2.00|0.00|2.00"}));
    QCOMPARE(shown.last(), QStringLiteral("收入合计|51.50|95.00|146.50"));
    // 19 rows as in the default report. Category ordering changes only the positions.
    QCOMPARE(shown.size(), 19);
}

// While one workstation builds its report, a second one's report cannot
// empty the working table under it: it waits for the first to finish (here,
// in one thread, until its time-out).
void ReconciliationTest::anotherWorkstationCannotMixIntoAReport()
{
    Reconciliation r;
    // A second connection to the same file, acting as another workstation.
    auto other = EmbeddedDatabase::connect(r.db.path());
    // The short busy time-out makes the blocked delete fail after 50 ms instead of waiting for the
    // report, because both run in one thread.
    sqlite3_busy_timeout(static_cast<EmbeddedBackend&>(other->backend()).handle(), 50);
    QString othersError;
    // The hook fires when the statement placing 收入合计 last is sent. At that moment the working
    // table is mid-build.
    QObject::connect(&r.db.connection(), &Connection::statementSent, &r.host, [&](const QString& sql) {
        if (sql != QStringLiteral("update caiwuhuizong set px=255 where caiwu='收入合计'"))
            return;
        try {
            // The delete is expected to throw while the report's write holds the table. If it does
            // not throw, othersError stays empty and the check fails.
            other->execute("delete from caiwuhuizong");
        } catch (const DbError& e) {
            othersError = e.message();
        }
    });
    MessageRecorder messages;
    r.query();
    QVERIFY(!othersError.isEmpty());
    QVERIFY(messages.isEmpty());
    QCOMPARE(r.shown().size(), 19);
    QCOMPARE(r.shown().last(), QStringLiteral("收入合计|51.50|95.00|146.50"));
    // Once the report is read, the other workstation builds its own.
    other->execute("delete from caiwuhuizong");
}

void ReconciliationTest::patientFilters()
{
    Reconciliation r;
    // A second 张三 (Z03) makes the name ambiguous.
    r.rows.patient("Z03", "张三", "外科", "现金", "2026-02-01 09:00:00", QVariant());
    auto* number = r.control<QLineEdit>("Edit1");
    auto* name = r.control<QLineEdit>("Edit2");
    auto* ward = r.control<QComboBox>("ComboBox3");

    // Leaving the number box with a known ward number fills the name and the ward.
    number->setText("Z02");
    r.focus("Edit1", QEvent::FocusOut);
    QCOMPARE(name->text(), QStringLiteral("李四"));
    QCOMPARE(ward->currentText(), QStringLiteral("外科"));

    // An unknown number clears the name.
    number->setText("Z99");
    r.focus("Edit1", QEvent::FocusOut);
    QCOMPARE(name->text(), QString());

    MessageRecorder messages;
    number->clear();
    name->setText("张三");
    // With two matching patients, leaving the name box shows one message listing both numbers and
    // leaves the number empty.
    r.focus("Edit2", QEvent::FocusOut);
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.last().kind == Messages::Kind::Plain);
    QCOMPARE(messages.last().caption, QStringLiteral("提示"));
    QCOMPARE(messages.last().text,
             QStringLiteral("该姓名有多条记录，住院号分别为：  Z01  Z03,请指定一个你准备查询的病人的具体住院号！"));
    QCOMPARE(number->text(), QString());

    // A unique name fills in its ward number.
    name->setText("李四");
    r.focus("Edit2", QEvent::FocusOut);
    QCOMPARE(number->text(), QStringLiteral("Z02"));

    // Entering the ward list clears both patient boxes, so a ward filter never mixes with a single
    // patient.
    r.focus("ComboBox3", QEvent::FocusIn);
    QCOMPARE(number->text(), QString());
    QCOMPARE(name->text(), QString());
}

// Printing without a prior query builds the report for the on-screen filters. That is why 林小红's
// filter yields 21.50 outpatient and 0.00 ward.
void ReconciliationTest::printingBuildsTheReportAgain()
{
    Reconciliation r;
    PrintCapture prints;
    r.control<QComboBox>("ComboBox1")->setCurrentText("林小红");
    r.control<QPushButton>("BitBtn2")->click();
    QCOMPARE(prints.count(), 1);
    const PrintJob& job = prints.last();
    QCOMPARE(job.headerCenter, QStringList{"收费情况报表"});
    QCOMPARE(job.headerLeft, (QStringList{"", "收费员:林小红    结算方式：全部  病区：全部  ",
                                          "按记帐时间: 2026-03-09 08:00:00至2026-03-10 07:59:59"}));
    QCOMPARE(job.footerLeft, QStringList{"查询时间:2026-03-10 12:00:00          制单："});
    QCOMPARE(job.footerRight, QStringList{""});
    QVERIFY(job.fitToPageWidth);
    // Four report columns plus an empty 核对签字 column for signing.
    QCOMPARE(job.columns.size(), 5);
    QCOMPARE(job.columns.last().caption, QStringLiteral("核对签字"));
    // The printout shows the report of the filters on screen: 林小红's
    // outpatient takings; she charged nothing on the wards.
    QCOMPARE(job.rows.first(), (QStringList{"西药房", "19.50", "0.00", "19.50", ""}));
    QCOMPARE(job.rows.last(), (QStringList{"收入合计", "21.50", "0.00", "21.50", ""}));
}

QTEST_MAIN(ReconciliationTest)
#include "test_reconciliation.moc"
