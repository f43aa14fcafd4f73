// Fund statistics: the takings per doctor or department, split by
// settlement method, and the printout.

#include "FinanceFixture.h"
#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "XlsxSheet.h"
#include "db/Dataset.h"
#include "queries/FundsTab.h"
#include "ui/DataGrid.h"
#include "ui/GridExport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Builds a funds tab inside the finance fixture's host and fills in settlement methods and settled
// charges. Each test starts from a new Funds.
struct Funds : FinanceHost {
    FundsTab* tab;

    Funds()
    {
        tab = new FundsTab(session, &host);
        // The date defaults are applied first and then overwritten below, so every test starts
        // from the statistical day of the 9th whatever the clock says.
        tab->applyDateDefaults(Clock::now());
        // The statistical day before the one the tab starts with.
        control<QDateTimeEdit>("DateTimePicker13")->setDate(QDate(2026, 3, 9));
        control<QDateTimeEdit>("DateTimePicker12")->setDate(QDate(2026, 3, 10));
        // The method names hold a blank, a quote and a bracket, so building their columns and SQL
        // must cope with those characters.
        for (const char* method : {"医保 卡", "老'干]部"})
            rows.insert("jiesuan", {"jiesuanfangshi"}, {QString::fromUtf8(method)});
        // Settled in the statistical day 2026-03-09 08:00 to 03-10 07:59:59.
        rows.settled("S1", "西药费", "西药费", "西药房", 20.5, 1, "已发", "2026-03-09 10:00:00");
        rows.settled("S2", "西药费", "西药费", "西药房", 10, 1, "已付", "2026-03-09 11:00:00", "马丽", "医保 卡");
        rows.settled("S3", "草药费", "草药费", "中药房", 30, 2, "已发", "2026-03-10 07:00:00", "马丽", "老'干]部");
        rows.settled("S4", "西药费", "西药费", "西药房", 15, 0, "已发", "2026-03-09 12:00:00", "林小红", "支票", "赵伟",
                     "急诊科");
        rows.settled("S5", "西药费", "西药费", "西药房", 12, 1, "已退", "2026-03-09 12:00:00", "林小红", "医保", "赵伟",
                     "急诊科");
        rows.settled("S6", "挂号费", "挂号费", "门诊部", 1, 0, "已发", "2026-03-09 12:00:00");
        // S7 is at 08:00 of the 10th, the first moment of the next statistical day, so it is
        // outside the queried period.
        rows.settled("S7", "西药费", "西药费", "西药房", 99, 1, "已发", "2026-03-10 08:00:00"); // next day
    }

    template <typename T>
    T* control(const char* name) const
    {
        // qFatal ends the run when a control name is missing, instead of letting the test use a
        // null pointer.
        T* w = tab->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    DataGrid* grid() const { return control<DataGrid>("DBGridEh12"); }
    QStringList captions() const
    {
        QStringList out;
        for (const GridColumn& c : grid()->columns())
            out << c.caption;
        return out;
    }
    QString cell(int row, const QString& caption) const
    {
        // The caption's position in the grid's columns is the column index passed to cellText.
        return grid()->cellText(row, static_cast<int>(captions().indexOf(caption)));
    }
    // The row of a doctor or department (the database's collation orders them).
    int row(const QString& group) const
    {
        // Matches the text in column 0 and returns -1 when the doctor or department has no row.
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->cellText(r, 0) == group)
                return r;
        return -1;
    }
    void query(const char* data, const char* kind, const char* place, const char* group)
    {
        // The place button is clicked first, because it enables or disables the data buttons;
        // click() on a disabled button does nothing.
        for (const char* name : {place, data, kind, group})
            control<QRadioButton>(name)->click();
        MessageRecorder messages;
        control<QPushButton>("BitBtn33")->click();
        // Any message box shown during the query fails the test, and its text is printed.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    }
};

// Every row: the method columns and the diagnosis fee add up to the total.
void checkRowsAddUp(const Funds& f)
{
    const QStringList captions = f.captions();
    for (int r = 0; r < f.grid()->rowCount(); ++r) {
        double parts = 0;
        // Columns 1 up to the one before last are the method columns plus the diagnosis fee; the
        // sum is formatted with two decimals and compared with 合计.
        for (int c = 1; c < captions.size() - 1; ++c)
            parts += f.grid()->cellText(r, c).toDouble();
        QCOMPARE(QString::number(parts, 'f', 2), f.cell(r, "合计"));
    }
}

} // namespace

class FundsTest : public QObject {
    Q_OBJECT
private slots:
    void settledTakingsByDoctorAndMethod();
    void excelHoldsEveryFigureAsANumber();
    void unlistedMethodsCountAsCashWithoutRewritingTheCharges();
    void todaysTakingsByDepartment();
    void inpatientDrugFeeIsTheTotal();
    void operatorFilterAndPeriodReachTheStatement();
    void sameStartAndEndDateIsAnEmptyPeriod();
    void queryingAgainKeepsThePeriod_data();
    void queryingAgainKeepsThePeriod();
    void inpatientGreysOutTheOutpatientData();
    void printTexts();
};

void FundsTest::settledTakingsByDoctorAndMethod()
{
    Funds f;
    // Queries settled outpatient takings for the statistical day, grouped by doctor.
    f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
    // A method with a blank, a quote or a bracket has a column of its own.
    QStringList captions = f.captions();
    QCOMPARE(captions.first(), QStringLiteral("开单医师"));
    QCOMPARE(captions.mid(captions.size() - 2), (QStringList{"诊断费", "合计"}));
    // The method columns are those between the group column and the last two; their order is not
    // checked, so both lists are sorted.
    QStringList methods = captions.mid(1, captions.size() - 3);
    methods.sort();
    // 现金 has a column even though no listed method has that name.
    QStringList expected{"现金", "医保 卡", "老'干]部"};
    expected.sort();
    QCOMPARE(methods, expected);

    QCOMPARE(f.grid()->rowCount(), 2);
    const int zhou = f.row("周敏"), zhao = f.row("赵伟");
    QVERIFY(zhou >= 0 && zhao >= 0);
    // The fixture rows give this doctor 19.50 + 9.00 + 28.00 + 4.00 = 60.50.
    QCOMPARE(f.cell(zhou, "现金"), QStringLiteral("19.50"));
    QCOMPARE(f.cell(zhou, "医保 卡"), QStringLiteral("9.00"));
    QCOMPARE(f.cell(zhou, "老'干]部"), QStringLiteral("28.00"));
    QCOMPARE(f.cell(zhou, "诊断费"), QStringLiteral("4.00"));
    QCOMPARE(f.cell(zhou, "合计"), QStringLiteral("60.50"));
    QCOMPARE(f.cell(zhao, "现金"), QStringLiteral("15.00"));
    QCOMPARE(f.cell(zhao, "医保 卡"), QStringLiteral("0.00"));
    QCOMPARE(f.cell(zhao, "合计"), QStringLiteral("15.00"));
    checkRowsAddUp(f);

    // Footer: "合计" under the group column, every other column's sum.
    QCOMPARE(f.grid()->footerText(0), QStringLiteral("合计"));
    // The footer total is 60.50 + 15.00 = 75.50.
    QCOMPARE(f.grid()->footerText(static_cast<int>(captions.indexOf("合计"))), QStringLiteral("75.50"));
}

// In Excel every taking and the footer's sums are numbers a spreadsheet can
// add up, the doctors' names stay text and the footer is labelled 合计.
void FundsTest::excelHoldsEveryFigureAsANumber()
{
    Funds f;
    f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
    QTemporaryDir dir;
    const QString path = dir.filePath("funds.xlsx");
    QString error;
    QCOMPARE(GridExport::write(*f.grid(), path, GridExport::Format::Excel, &error), GridExport::Outcome::Written);
    const QHash<QString, SheetCell> cells = readSheet(path);
    const QStringList captions = f.captions();
    const int rows = f.grid()->rowCount();
    QCOMPARE(rows, 2);
    for (int c = 0; c < captions.size(); ++c) {
        // Column letters run A, B, C…, one per grid column; this works only while the grid has at
        // most 26 columns.
        const QString column(QChar('A' + c));
        // Row 1 of the sheet holds the captions, the grid's rows start at row 2, and the footer
        // follows them at rows + 2.
        QCOMPARE(cells.value(column + "1").value, captions[c]);
        for (int r = 0; r < rows; ++r) {
            const SheetCell cell = cells.value(column + QString::number(r + 2));
            // In an xlsx cell, no type or type "n" means a number; column 0 must be text and every
            // other column a number.
            const bool number = cell.type.isEmpty() || cell.type == "n";
            QVERIFY2(number == (c > 0), qPrintable(column + QString::number(r + 2) + " " + cell.value));
            if (number)
                QCOMPARE(QString::number(cell.value.toDouble(), 'f', 2), f.cell(r, captions[c]));
        }
        const SheetCell footer = cells.value(column + QString::number(rows + 2));
        if (c == 0) {
            QCOMPARE(footer.value, QStringLiteral("合计"));
        } else {
            QVERIFY2(footer.type.isEmpty() || footer.type == "n", qPrintable(column));
            QCOMPARE(QString::number(footer.value.toDouble(), 'f', 2), f.grid()->footerText(c));
        }
    }
}

// S4 was paid by cheque, a method the hospital no longer lists: the
// statistics count it as cash, and the settled charge still says cheque.
void FundsTest::unlistedMethodsCountAsCashWithoutRewritingTheCharges()
{
    Funds f;
    // T1 is an unsettled charge of today, paid by cheque, which is not a listed method.
    f.rows.insert("todaybalancedetail", {"serialnumber", "item", "trueprice", "jiashou", "status", "jiesuanfangshi", "time"},
                  {"T1", "西药费", 5.0, 0.0, "已付", "支票", "2026-03-09 09:00:00"});
    f.query("RadioButton35", "RadioButton36", "RadioButton39", "RadioButton41");
    QVERIFY(!f.captions().contains(QStringLiteral("支票")));
    QCOMPARE(f.cell(f.row("赵伟"), "现金"), QStringLiteral("15.00"));
    // The query must not change the stored method of S4 or T1.
    QCOMPARE(f.rows.value("select jiesuanfangshi from balancedetail where serialnumber='S4'"), QStringLiteral("支票"));
    QCOMPARE(f.rows.value("select jiesuanfangshi from todaybalancedetail where serialnumber='T1'"), QStringLiteral("支票"));

    // Today's unsettled charges keep their method as a column of its own.
    f.query("RadioButton34", "RadioButton36", "RadioButton39", "RadioButton41");
    QVERIFY(f.captions().contains(QStringLiteral("支票")));
}

void FundsTest::todaysTakingsByDepartment()
{
    Funds f;
    const QStringList columns{"serialnumber", "item", "trueprice", "jiashou", "status", "jiesuanfangshi", "time", "section", "doctor"};
    f.rows.insert("todaybalancedetail", columns, {"T1", "西药费", 5.5, 0.5, "已付", "现金", "2026-03-09 09:00:00", "内科", "张建国"});
    f.rows.insert("todaybalancedetail", columns, {"T2", "西药费", 7.0, 1.0, "已发", "医保", "2026-03-09 10:00:00", "内科", "李秀英"});
    f.rows.insert("todaybalancedetail", columns, {"T3", "草药费", 9.0, 0.0, "已发", "医保", "2026-03-09 10:00:00", "中医科", "杨丽华"});
    f.rows.insert("todaybalancedetail", columns, {"T4", "西药费", 50.0, 0.0, "已退", "现金", "2026-03-09 10:00:00", "内科", "张建国"});
    // Queries today's unsettled charges, grouped by department.
    f.query("RadioButton34", "RadioButton36", "RadioButton39", "RadioButton42");
    QCOMPARE(f.captions().first(), QStringLiteral("开单科室"));
    // T3 is a herbal charge and T4 has status 已退, so only T1 and T2 are left, both in 内科.
    QCOMPARE(f.grid()->rowCount(), 1); // Western drugs only: 内科
    QCOMPARE(f.cell(0, "开单科室"), QStringLiteral("内科"));
    // 5.5 less its jiashou 0.5 gives 5.00 cash, and 7.0 less 1.0 gives 6.00 for 医保; the total
    // 12.50 is 5.5 + 7.0.
    QCOMPARE(f.cell(0, "现金"), QStringLiteral("5.00"));
    QCOMPARE(f.cell(0, "医保"), QStringLiteral("6.00"));
    QCOMPARE(f.cell(0, "合计"), QStringLiteral("12.50"));
    checkRowsAddUp(f);
}

void FundsTest::inpatientDrugFeeIsTheTotal()
{
    Funds f;
    // W1 and W4 are both for patient Z01, and the doctor is left at its default; W2 names a doctor
    // of its own.
    f.rows.ward("W1", "西药费", "西药房", 40, "已发", "2026-03-09 09:00:00", "2026-03-09 10:00:00", "Z01");
    f.rows.ward("W2", "西药费", "西药房", 12.25, "已发", "2026-03-09 09:00:00", "2026-03-09 11:00:00", "Z02", "唐婷", "王志强", "外科");
    // W3 has no send time, so it is still waiting and counts for nothing.
    f.rows.ward("W3", "西药费", "西药房", 30, "已付", "2026-03-09 09:00:00", QVariant(), "Z01"); // waiting
    f.rows.ward("W4", "草药费", "中药房", 25, "已发", "2026-03-09 14:00:00", "2026-03-09 15:00:00", "Z01");
    // With inpatient data there are no method columns, only the drug fee and the total.
    f.query("RadioButton35", "RadioButton38", "RadioButton40", "RadioButton41");
    QCOMPARE(f.captions(), (QStringList{"开单医师", "药费", "合计"}));
    QCOMPARE(f.grid()->rowCount(), 2);
    // 40 from W1 plus 25 from W4 gives 65.00; W3 is left out.
    QCOMPARE(f.cell(f.row("张建国"), "药费"), QStringLiteral("65.00"));
    QCOMPARE(f.cell(f.row("王志强"), "药费"), QStringLiteral("12.25"));
    for (int r = 0; r < 2; ++r)
        QCOMPARE(f.cell(r, "药费"), f.cell(r, "合计"));
}

void FundsTest::operatorFilterAndPeriodReachTheStatement()
{
    Funds f;
    // The quote in the operator's name must be doubled in the SQL, as 'O''Neil'.
    f.control<QComboBox>("ComboBox15")->setCurrentText("O'Neil");
    // Clears the recorded statements, so the check below finds only what this query ran.
    f.trace.clear();
    f.query("RadioButton35", "RadioButton37", "RadioButton39", "RadioButton41");
    const QString sql = f.tab->findChild<Dataset*>("ADOQuery12")->sql();
    // The statement ends with the status, operator, item and period filters and groups by doctor;
    // the period runs from 08:00 of the 9th to 07:59:59 of the 10th.
    QVERIFY2(sql.endsWith("FROM balancedetail where (status='已发' or status='已付') \n and operator = 'O''Neil'\n"
                          " and item='草药费'\n and jiezhangtime between '2026-03-09 08:00:00' and '2026-03-10 07:59:59'\n"
                          " GROUP BY doctor ORDER BY doctor "),
             qPrintable(sql));
    // The Dataset's SQL must be the exact statement that was run on the connection.
    QVERIFY(f.trace.contains(sql));
    // No fixture row has this operator, so the grid is empty.
    QCOMPARE(f.grid()->rowCount(), 0);
}

void FundsTest::sameStartAndEndDateIsAnEmptyPeriod()
{
    Funds f;
    // The tab starts on the current statistical day: the counter's day so far.
    f.tab->applyDateDefaults(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    QCOMPARE(f.control<QDateTimeEdit>("DateTimePicker13")->date(), QDate(2026, 3, 10));
    QCOMPARE(f.control<QDateTimeEdit>("DateTimePicker12")->date(), QDate(2026, 3, 11));
    f.control<QDateTimeEdit>("DateTimePicker13")->setDate(QDate(2026, 3, 10));
    f.control<QDateTimeEdit>("DateTimePicker12")->setDate(QDate(2026, 3, 10));
    // The same start and end date gives an empty period, so no rows.
    f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
    QCOMPARE(f.grid()->rowCount(), 0);
    // A later start is exchanged with the end.
    f.control<QDateTimeEdit>("DateTimePicker13")->setDate(QDate(2026, 3, 10));
    f.control<QDateTimeEdit>("DateTimePicker12")->setDate(QDate(2026, 3, 9));
    f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
    // The dates are swapped and the start gets the cut-off time, 08:00 of the 9th.
    QCOMPARE(f.control<QDateTimeEdit>("DateTimePicker13")->dateTime(), QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    // After the swap the period is the 9th's statistical day, which gives the two doctors' rows.
    QCOMPARE(f.grid()->rowCount(), 2);
}

void FundsTest::queryingAgainKeepsThePeriod_data()
{
    // Each row sets the day's cut-off hour in queryset and gives the period text expected in the
    // SQL.
    QTest::addColumn<int>("cutoff"); // the hour of queryset
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("period");

    const QDate d9(2026, 3, 9), d10(2026, 3, 10);
    const QString at8 = "between '2026-03-09 08:00:00' and '2026-03-10 07:59:59'";
    // With a cut-off at midnight, the statistical day of the 9th runs from 00:00 to 23:59:59 of
    // the same day.
    const QString atMidnight = "between '2026-03-09' and '2026-03-09 23:59:59'";
    QTest::newRow("cut-off 08:00") << 8 << d9 << d10 << at8;
    QTest::newRow("cut-off 08:00, reversed") << 8 << d10 << d9 << at8;
    QTest::newRow("midnight") << 0 << d9 << d10 << atMidnight;
    QTest::newRow("midnight, reversed") << 0 << d10 << d9 << atMidnight;
}

// The end picker shows the period's last moment; the next query reads the
// same period from it, with the same rows, whichever order the dates came in.
void FundsTest::queryingAgainKeepsThePeriod()
{
    QFETCH(int, cutoff);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, period);
    Funds f;
    // Must run before the query, because the tab reads the cut-off hour when it queries.
    f.db.connection().execute(QStringLiteral("update queryset set tongjishi=%1").arg(cutoff));
    f.control<QDateTimeEdit>("DateTimePicker13")->setDate(start);
    f.control<QDateTimeEdit>("DateTimePicker12")->setDate(end);
    const auto shown = [&f] {
        QStringList out;
        for (int r = 0; r < f.grid()->rowCount(); ++r)
            out << f.grid()->cellText(r, 0) + '|' + f.cell(r, "合计");
        return out;
    };

    QStringList rows;
    // The second query reads the dates the first one left in the pickers; it must produce the same
    // SQL period and the same rows.
    for (int query = 0; query < 2; ++query) {
        f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
        const QString sql = f.tab->findChild<Dataset*>("ADOQuery12")->sql();
        QVERIFY2(sql.contains("jiezhangtime " + period), qPrintable(sql));
        // After either query the start picker shows the 9th, even when the dates came in reversed.
        QCOMPARE(f.control<QDateTimeEdit>("DateTimePicker13")->date(), QDate(2026, 3, 9));
        if (query == 0)
            rows = shown();
        QCOMPARE(shown(), rows);
    }
    // S3 at 07:00 of the 10th belongs to the 9th only when the day changes at 08:00.
    rows.sort();
    // At midnight S3 (07:00 of the 10th) falls outside the 9th, so the first doctor's total is
    // 20.5 + 10 = 30.50 and not 60.50.
    QCOMPARE(rows, cutoff == 8 ? QStringList({"周敏|60.50", "赵伟|15.00"}) : QStringList({"周敏|30.50", "赵伟|15.00"}));
}

void FundsTest::inpatientGreysOutTheOutpatientData()
{
    Funds f;
    auto* settled = f.control<QRadioButton>("RadioButton35");
    settled->click();
    // Choosing inpatient data disables both outpatient data buttons.
    f.control<QRadioButton>("RadioButton40")->click();
    QVERIFY(!settled->isEnabled());
    QVERIFY(!f.control<QRadioButton>("RadioButton34")->isEnabled());
    f.control<QRadioButton>("RadioButton39")->click();
    QVERIFY(settled->isEnabled());
    // Going back to outpatient enables the buttons again and keeps the earlier choice checked.
    QVERIFY(settled->isChecked());
}

void FundsTest::printTexts()
{
    Funds f;
    PrintCapture prints;
    // Printing before any query still makes one job, with an empty title and header.
    f.control<QPushButton>("BitBtn31")->click();
    QCOMPARE(prints.count(), 1);
    QVERIFY(prints.last().title.isEmpty());
    QVERIFY(prints.last().headerLeft.isEmpty());

    // The operator filter limits the printout to one doctor, and the header names the operator.
    f.control<QComboBox>("ComboBox15")->setCurrentText("马丽");
    f.query("RadioButton35", "RadioButton38", "RadioButton39", "RadioButton41");
    f.control<QPushButton>("BitBtn31")->click();
    const PrintJob& job = prints.last();
    QCOMPARE(job.title, QStringList{"资金统计"});
    QCOMPARE(job.headerLeft, (QStringList{"操作日期：2026年03月10日 12:00:00  数据单位：（元）\t\t\t操作员：马丽", " 签 名："}));
    QCOMPARE(job.rows.size(), 1);
    // The single row starts with the doctor and ends with the total 40.00.
    QCOMPARE(job.rows.first().first(), QStringLiteral("周敏"));
    QCOMPARE(job.rows.first().last(), QStringLiteral("40.00"));
    QCOMPARE(job.footerRow.first(), QStringLiteral("合计"));
}

QTEST_MAIN(FundsTest)
#include "test_funds.moc"
