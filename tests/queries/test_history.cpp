// History prescriptions: the filters, the lines following the selected
// prescription, and a large result read as the grid scrolls.

#include "FinanceFixture.h"
#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "db/Dataset.h"
#include "queries/HistoryTab.h"
#include "ui/DataGrid.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

struct History : FinanceHost {
    HistoryTab* tab;

    History()
    {
        tab = new HistoryTab(session, &host);
        // The constructor's defaults use the settings stored before any test changes them. A test
        // that writes another cut-off calls applyDateDefaults again afterwards.
        tab->applyDateDefaults(Clock::now()); // 2026-03-10
        FilterLists lists;
        // The operator list offers 全部 and the one operator every header is written with.
        lists.operators = QStringList{"全部", "林小红"};
        tab->fillFilterLists(lists);
    }

    // A settled prescription header of the outpatient history.
    void header(const QString& serial, const QString& number, const QString& name, const QString& status,
                const QString& jiezhangtime, double trueprice = 10, const QString& caiwu = QStringLiteral("西药费"),
                const QString& age = QStringLiteral("30"))
    {
        // Writes caiwu into both item and caiwu, and jiezhangtime into both time and jiezhangtime.
        // The default caiwu 西药费 is the one the search requires, so a header given another caiwu,
        // such as 挂号费, is never found. The operator is always 林小红 and the doctor always 周敏, so a
        // filter set to any other value matches nothing.
        rows.insert("balancedetail",
                    {"serialnumber", "number", "name", "sex", "age", "item", "caiwu", "trueprice", "status",
                     "jiesuanfangshi", "doctor", "section", "time", "jiezhangtime", "operator"},
                    {serial, number, name, "男", age, caiwu, caiwu, trueprice, status, "现金", "周敏", "门诊部",
                     jiezhangtime, jiezhangtime, "林小红"});
    }
    // Adds one drug line to the recipe table, tied to its header by serial number. The line
    // carries its own status, so a header and its lines can differ, as statusFilterLimitsBothGrids
    // relies on.
    void line(const QString& serial, int number, const QString& drug, double amount, double unitprice,
              const QString& status)
    {
        rows.insert("recipe",
                    {"serialnumber", "number", "medication", "amount", "unit", "unitprice", "jiesuanfangshi", "status",
                     "caiwu"},
                    {serial, number, drug, amount, "盒", unitprice, "现金", status, "西药费"});
    }

    // Finds a control of the tab by object name. qFatal stops the whole run when the name is
    // missing, so a renamed control fails loudly rather than through a null pointer later.
    template <typename T>
    T* control(const char* name) const
    {
        T* w = tab->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    DataGrid* left() const { return control<DataGrid>("DBGridEh19"); }
    DataGrid* right() const { return control<DataGrid>("DBGridEh20"); }
    // Returns the headers dataset behind the left grid. It can be null if the name is absent,
    // since it does not go through control().
    Dataset* headers() const { return tab->findChild<Dataset*>("ADOQuery20"); }
    void search() { control<QPushButton>("BitBtn38")->click(); }
    // One column of a grid, by caption.
    static QStringList column(const DataGrid* grid, const QString& caption)
    {
        // c stays -1 when no caption matches, and the loop guard then gives an empty list. If two
        // columns share a caption, the last one is used.
        int c = -1;
        for (int i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].caption == caption)
                c = i;
        QStringList out;
        for (int r = 0; c >= 0 && r < grid->rowCount(); ++r)
            out << grid->cellText(r, c);
        return out;
    }
};

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void ageCheck_data();
    void ageCheck();
    void singleDayCoversTheWholeDay();
    void opensOnTheStatisticalDayOfNow_data();
    void opensOnTheStatisticalDayOfNow();
    void datesInEitherOrder_data();
    void datesInEitherOrder();
    void linesFollowTheSelectedPrescription();
    void printsThePrescriptionsFoundAndTheLinesChosen();
    void statusFilterLimitsBothGrids();
    void typedFiltersAreQuoted();
    void wardPrescriptionsWithTheirPatients();
    void resetClearsFiltersAndGrids();
    void largeResultShowsAtOnceAndReadsAsTheGridScrolls();
};

// Ages 1 and 120 are the accepted bounds. Just outside them, at 0 and 121, and any non-numeric
// text are rejected.
void HistoryTest::ageCheck_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("121") << "121" << false;
    QTest::newRow("not a number") << "三十" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("120") << "120" << true;
}

void HistoryTest::ageCheck()
{
    QFETCH(QString, age);
    QFETCH(bool, accepted);
    History h;
    // The header's age equals the typed age, so an accepted age finds exactly this one row.
    h.header("S1", "1", "张三", "已发", "2026-03-10 09:00:00", 10, "西药费", age);
    auto* edit = h.control<QLineEdit>("Edit9");
    edit->setText(age);
    // The recorder is created before the search, so it captures only what the search shows.
    MessageRecorder messages;
    h.search();
    if (accepted) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(edit->text(), age);
        QCOMPARE(h.left()->rowCount(), 1);
    } else {
        QCOMPARE(messages.texts(), QStringList{"你输入的年龄可能有错，请改正！"});
        QCOMPARE(edit->text(), QString());
        QVERIFY(!h.headers()->isOpen());
    }
}

void HistoryTest::singleDayCoversTheWholeDay()
{
    History h;
    // Both pickers are set to the same day, and the search widens that day to 00:00:00 through
    // 23:59:59. S3 is one second before this range and S4 one second after, while S5 is excluded
    // by its caiwu.
    h.control<QDateTimeEdit>("DateTimePicker16")->setDate(QDate(2026, 3, 10));
    h.control<QDateTimeEdit>("DateTimePicker17")->setDate(QDate(2026, 3, 10));
    h.header("S1", "1", "张三", "已发", "2026-03-10 00:00:00");
    h.header("S2", "1", "李四", "已发", "2026-03-10 23:59:59");
    h.header("S3", "1", "王五", "已发", "2026-03-09 23:59:59");
    h.header("S4", "1", "赵六", "已发", "2026-03-11 00:00:00");
    h.header("S5", "1", "孙七", "已发", "2026-03-10 12:00:00", 5, "挂号费"); // no drug item
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), (QStringList{"S1", "S2"}));
    // This pins the exact statement text, including the missing space before each "and".
    QVERIFY(h.headers()->sql().contains("where jiezhangtime between '2026-03-10 00:00:00'and '2026-03-10 23:59:59'and caiwu = '西药费'"));
}

void HistoryTest::opensOnTheStatisticalDayOfNow_data()
{
    // cutoff is written to queryset.tongjishi. first and last are the dates the pickers must show
    // after applyDateDefaults(now), and found lists the serials the search then returns.
    QTest::addColumn<int>("cutoff");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("found");

    // Settled on the evening of the 9th and on the 10th at noon.
    const QDate d9(2026, 3, 9), d10(2026, 3, 10), d11(2026, 3, 11);
    // With the cut-off at 8, 07:15 on the 10th still belongs to the day that began on the 9th. The
    // pickers span the 9th and the 10th, so S1, settled at 17:30 on the 9th, is found as well.
    QTest::newRow("before the cut-off: yesterday's evening")
        << 8 << QDateTime(d10, QTime(7, 15)) << d9 << d10 << QStringList{"S1", "S2"};
    // At noon the day began on the 10th, so the range runs from the 10th to the 11th and S1 falls
    // outside it.
    QTest::newRow("after the cut-off") << 8 << QDateTime(d10, QTime(12, 0)) << d10 << d11 << QStringList{"S2"};
    // With a cut-off of 0, the statistical day is the calendar day, so both pickers show the 10th.
    QTest::newRow("cut-off at midnight") << 0 << QDateTime(d10, QTime(7, 15)) << d10 << d10 << QStringList{"S2"};
}

// The search opens on the statistical day that holds now, over the whole
// days it touches.
void HistoryTest::opensOnTheStatisticalDayOfNow()
{
    QFETCH(int, cutoff);
    QFETCH(QDateTime, now);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, found);
    History h;
    // The cut-off must be stored before applyDateDefaults is called again below. The constructor's
    // call ran with the earlier setting.
    h.db.connection().execute(QString("update queryset set tongjishi=%1").arg(cutoff));
    h.header("S1", "1", "张三", "已发", "2026-03-09 17:30:00");
    h.header("S2", "1", "李四", "已发", "2026-03-10 12:00:00");
    h.tab->applyDateDefaults(now);
    QCOMPARE(h.control<QDateTimeEdit>("DateTimePicker16")->date(), first);
    QCOMPARE(h.control<QDateTimeEdit>("DateTimePicker17")->date(), last);
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), found);
}

void HistoryTest::datesInEitherOrder_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    const QDate d9(2026, 3, 9), d10(2026, 3, 10);
    QTest::newRow("in order") << d9 << d10;
    QTest::newRow("reversed") << d10 << d9;
}

// Dates given in reverse find the same prescriptions, and the pickers show
// them in order.
void HistoryTest::datesInEitherOrder()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    History h;
    // S1 is the last second before the range and S4 the first second after it, so only S2 and S3
    // may be found for either order of the pickers.
    h.header("S1", "1", "张三", "已发", "2026-03-08 23:59:59");
    h.header("S2", "1", "李四", "已发", "2026-03-09 00:00:00");
    h.header("S3", "1", "王五", "已发", "2026-03-10 23:59:59");
    h.header("S4", "1", "赵六", "已发", "2026-03-11 00:00:00");
    h.control<QDateTimeEdit>("DateTimePicker16")->setDate(start);
    h.control<QDateTimeEdit>("DateTimePicker17")->setDate(end);
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), (QStringList{"S2", "S3"}));
    // The reversed case must produce the same statement, with the earlier date first.
    QVERIFY(h.headers()->sql().contains("where jiezhangtime between '2026-03-09 00:00:00'and '2026-03-10 23:59:59'"));
    QCOMPARE(h.control<QDateTimeEdit>("DateTimePicker16")->date(), QDate(2026, 3, 9));
    QCOMPARE(h.control<QDateTimeEdit>("DateTimePicker17")->date(), QDate(2026, 3, 10));
}

void HistoryTest::linesFollowTheSelectedPrescription()
{
    History h;
    h.header("S1", "1", "张三丰", "已发", "2026-03-10 09:00:00", 12.5);
    h.header("S2", "1", "李三", "已发", "2026-03-10 10:00:00", 7.25);
    h.header("S3", "1", "王五", "已发", "2026-03-10 10:00:00", 99);
    h.line("S1", 1, "阿莫西林胶囊", 2, 3.5, "已发");
    h.line("S1", 1, "布洛芬片", 12, 0.0216, "已发");
    h.line("S2", 1, "维生素C片", 3, 1.25, "已发");
    // "三" matches 张三丰 and 李三 but not 王五, so S3 and its price of 99 are excluded.
    h.control<QLineEdit>("Edit8")->setText("三"); // anywhere in the name
    h.search();

    QCOMPARE(History::column(h.left(), "姓名"), (QStringList{"张三丰", "李三"}));
    const int price = h.left()->columnIndex("计费");
    QCOMPARE(h.left()->columns()[price].width, 55);
    QCOMPARE(h.left()->columns()[h.left()->columnIndex("结帐时间")].width, 110);
    // The footer sums the found rows: 12.5 + 7.25 = 19.75. QTRY_COMPARE retries, so the sum may
    // appear after search() returns.
    QTRY_COMPARE(h.left()->footerText(price), QStringLiteral("19.75"));
    QCOMPARE(History::column(h.right(), "药品名称"), (QStringList{"阿莫西林胶囊", "布洛芬片"}));
    // The unit price keeps its own precision (0.0216), while 3.5 is padded to two places.
    QCOMPARE(History::column(h.right(), "单价"), (QStringList{"3.50", "0.0216"}));
    // The amount is amount × unit price rounded to two places: 2 × 3.5 = 7.00, and 12 × 0.0216 =
    // 0.2592, shown as 0.26.
    QCOMPARE(History::column(h.right(), "金额"), (QStringList{"7.00", "0.26"}));
    QVERIFY(h.right()->columns()[1].alignment == Qt::AlignLeft);
    QVERIFY(h.right()->columns()[2].alignment == Qt::AlignHCenter);

    // Moving the headers dataset to its second record (S2) must refill the right grid with that
    // prescription's lines only.
    h.headers()->setRecNo(1);
    QCOMPARE(History::column(h.right(), "药品名称"), QStringList{"维生素C片"});
}

// 打印 waits for the whole search; its list printout holds every
// prescription found with the sum, its line printout the lines of the
// prescription chosen.
void HistoryTest::printsThePrescriptionsFoundAndTheLinesChosen()
{
    History h;
    h.header("S1", "1", "张三", "已发", "2026-03-10 09:00:00", 12.5);
    h.header("S2", "1", "李四", "已发", "2026-03-10 10:00:00", 7.25);
    h.line("S1", 1, "阿莫西林胶囊", 2, 3.5, "已发");
    h.line("S2", 1, "维生素C片", 3, 1.25, "已发");
    auto* print = h.control<QPushButton>("BitBtn39");
    // Printing stays disabled until a search has run.
    QVERIFY(!print->isEnabled());
    h.search();
    QVERIFY(print->isEnabled());

    PrintCapture prints;
    // The print button's menu holds exactly two actions: the first prints the prescriptions found,
    // the second the lines of the current prescription.
    const QList<QAction*> choices = print->menu()->actions();
    QCOMPARE(choices.size(), 2);
    choices[0]->trigger();
    QCOMPARE(prints.count(), 1);
    QCOMPARE(prints.last().title, QStringList{"历史处方"});
    const QString period = h.control<QDateTimeEdit>("DateTimePicker16")->date().toString("yyyy-MM-dd") + " 至 "
                           + h.control<QDateTimeEdit>("DateTimePicker17")->date().toString("yyyy-MM-dd");
    // The first line above the grid starts with the period as the pickers show it, followed by the
    // count of prescriptions.
    QVERIFY2(prints.last().beforeGrid.value(0).startsWith(period + "    共 2 张处方"),
             qPrintable(prints.last().beforeGrid.value(0)));
    QCOMPARE(prints.column("姓名"), (QStringList{"张三", "李四"}));
    QVERIFY(prints.last().footerRow.contains("19.75"));

    // The line printout follows the current record, here S2. Its one line is 3 × 1.25 = 3.75.
    h.headers()->setRecNo(1);
    choices[1]->trigger();
    QCOMPARE(prints.count(), 2);
    QCOMPARE(prints.last().title, QStringList{"处方明细"});
    QVERIFY2(prints.last().beforeGrid.value(0).startsWith("流水号：S2    处方号：1    姓名：李四"),
             qPrintable(prints.last().beforeGrid.value(0)));
    QCOMPARE(prints.column("药品名称"), QStringList{"维生素C片"});
    QCOMPARE(prints.column("金额"), QStringList{"3.75"});

    // BitBtn41 resets the tab, which disables printing again.
    h.control<QPushButton>("BitBtn41")->click();
    QVERIFY(!print->isEnabled());
}

void HistoryTest::statusFilterLimitsBothGrids()
{
    History h;
    h.header("S1", "1", "张三", "已发", "2026-03-10 09:00:00");
    h.line("S1", 1, "阿莫西林胶囊", 1, 3, "已发");
    h.line("S1", 1, "布洛芬片", 1, 5, "已退");
    h.header("S2", "1", "李四", "已退", "2026-03-10 10:00:00");
    h.line("S2", 1, "维生素C片", 1, 2, "已发");
    auto* status = h.control<QComboBox>("ComboBox14");

    // The status filter applies to lines as well as headers: S1 is found, but its 已退 line is
    // hidden.
    status->setCurrentText("已发");
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), QStringList{"S1"});
    QCOMPARE(History::column(h.right(), "药品名称"), QStringList{"阿莫西林胶囊"});

    // A returned prescription whose lines were left dispensed shows no lines.
    status->setCurrentText("已退");
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), QStringList{"S2"});
    QCOMPARE(h.right()->rowCount(), 0);
}

void HistoryTest::typedFiltersAreQuoted()
{
    History h;
    // Each typed value holds a single quote or matches this header, to show how every filter is
    // quoted.
    h.header("O'1", "1", "O'Neil", "已发", "2026-03-10 09:00:00", 10, "西药费", "40");
    h.control<QLineEdit>("Edit8")->setText("'Ne");
    h.control<QLineEdit>("Edit9")->setText("40");
    h.control<QLineEdit>("Edit10")->setText("O'1");
    h.control<QComboBox>("ComboBox9")->setCurrentText("男");
    for (const char* list : {"ComboBox10", "ComboBox11", "ComboBox12", "ComboBox13"})
        h.control<QComboBox>(list)->setCurrentText("a'b");
    MessageRecorder messages;
    h.search();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.texts().join('\n')));
    // Each quote is doubled inside the SQL literal. A count of exactly one means each clause
    // appears once and in this order.
    QCOMPARE(h.headers()->sql().count(
        "and caiwu = '西药费' and name like '%''Ne%' and age ='40' and balancedetail.serialnumber = 'O''1' and sex ='男'"
        " and operator ='a''b' and doctor ='a''b' and section='a''b' and jiesuanfangshi='a''b'"), 1);
    // The four lists set to a'b match no row, so nothing is found even though the statement runs.
    QCOMPARE(h.left()->rowCount(), 0);
    // Setting the lists to 全部 drops their clauses. The remaining name, age, serial and sex
    // filters, quoted as above, then find O'Neil's prescription.
    for (const char* list : {"ComboBox10", "ComboBox11", "ComboBox12", "ComboBox13"})
        h.control<QComboBox>(list)->setCurrentText("全部");
    h.search();
    QCOMPARE(History::column(h.left(), "流水号"), QStringList{"O'1"});
}

void HistoryTest::wardPrescriptionsWithTheirPatients()
{
    History h;
    h.rows.patient("Z01", "张三", "内科", "医保", "2026-03-01 09:00:00", QVariant());
    h.rows.patient("Z02", "李四", "外科", "现金", "2026-03-01 09:00:00", QVariant());
    h.rows.ward("W1", "西药费", "西药房", 40, "已发", "2026-03-10 09:00:00", "2026-03-10 10:00:00", "Z01");
    h.rows.ward("W2", "西药费", "西药房", 12, "已发", "2026-03-10 09:30:00", "2026-03-10 10:00:00", "Z02");
    h.rows.insert("wardrecipe", {"serialnumber", "number", "wardnumber", "medication", "amount", "unit", "unitprice", "price", "status", "caiwu"},
                  {"W1", 1, "Z01", "阿莫西林胶囊", 2, "盒", 20.0, 40.0, "已发", "西药费"});
    // RadioButton49 makes the search read the ward tables, so the rows come from the ward data and
    // the patients inserted above.
    h.control<QRadioButton>("RadioButton49")->setChecked(true);
    // Only Z01 pays by 医保, so Z02's prescription is excluded. The payment method shown in both
    // grids comes from the patient, not from the recipe line.
    h.control<QComboBox>("ComboBox13")->setCurrentText("医保");
    h.search();
    QCOMPARE(History::column(h.left(), "姓名"), QStringList{"张三"});
    QCOMPARE(History::column(h.left(), "结算方式"), QStringList{"医保"});
    QCOMPARE(History::column(h.left(), "发药时间"), QStringList{"2026-03-10 10:00:00"});
    // The line's amount is 2 × 20.0 = 40.00.
    QCOMPARE(History::column(h.right(), "金额"), QStringList{"40.00"});
    QCOMPARE(History::column(h.right(), "结算方式"), QStringList{"医保"});
}

void HistoryTest::resetClearsFiltersAndGrids()
{
    History h;
    h.header("S1", "1", "张三", "已发", "2026-03-10 09:00:00");
    h.control<QRadioButton>("RadioButton44")->setChecked(true);
    h.control<QRadioButton>("RadioButton49")->setChecked(true);
    h.control<QLineEdit>("Edit8")->setText("张");
    h.control<QComboBox>("ComboBox14")->setCurrentText("已发");
    h.control<QRadioButton>("RadioButton48")->setChecked(true);
    h.control<QRadioButton>("RadioButton43")->setChecked(true);
    // The search must build the grid's columns, so that the reset below can be seen to remove
    // them.
    h.search();
    QVERIFY(!h.left()->columns().isEmpty());

    // RadioButton47 is chosen last, yet after the reset RadioButton43 is checked again.
    h.control<QRadioButton>("RadioButton47")->setChecked(true);
    h.control<QPushButton>("BitBtn41")->click();
    QCOMPARE(h.control<QLineEdit>("Edit8")->text(), QString());
    QCOMPARE(h.control<QComboBox>("ComboBox14")->currentText(), QString());
    QVERIFY(h.control<QRadioButton>("RadioButton43")->isChecked());
    // The reset closes the headers dataset and removes the columns of both grids, not just their
    // rows.
    QVERIFY(!h.headers()->isOpen());
    QVERIFY(h.left()->columns().isEmpty());
    QVERIFY(h.right()->columns().isEmpty());
}

// A large result: the first rows show with the sum of all and the lines of
// the first prescription, from one search of the period; the rest is read as
// the grid scrolls, without moving the chosen row or its lines; a printout
// holds every prescription.
void HistoryTest::largeResultShowsAtOnceAndReadsAsTheGridScrolls()
{
    History h;
    // The result spans twenty full blocks plus a partial one, so it cannot be read in one block.
    const int count = 20 * Dataset::kBlockRows + 17;
    {
        // One transaction keeps the thousands of inserts fast. Rows are written from the highest
        // serial down, so the ascending order checked below must come from the query.
        Connection::Transaction t(h.db.connection());
        for (int i = count; i >= 1; --i) // written in reverse: the order is the statement's
            h.header(QStringLiteral("H%1").arg(i, 5, 10, QLatin1Char('0')), "1", "张三", "已发", "2026-03-10 09:00:00", 1234.5);
        // Only H00001, the first row in order, has a line, so the right grid shows a line only
        // while the first row is current.
        h.line("H00001", 1, "阿莫西林胶囊", 2, 3.5, "已发");
        t.commit();
    }
    h.host.resize(900, 600);
    h.tab->resize(900, 600);
    // The host is shown and exposed so the view lays out and asks the model for rows as a real
    // window would.
    h.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.host));
    // trace collects the statements sent. It is cleared so that only this search's statements are
    // counted.
    QStringList& sent = h.trace;
    sent.clear();
    h.control<QRadioButton>("RadioButton43")->setChecked(true);
    h.search();
    QCoreApplication::processEvents();
    Dataset* headers = h.headers();
    QVERIFY(headers->canFetchMore());
    // After the first display, at most two blocks have been read.
    QVERIFY2(headers->rowsRead() <= 2 * Dataset::kBlockRows, qPrintable(QString::number(headers->rowsRead())));
    QCOMPARE(History::column(h.right(), "药品名称"), QStringList{"阿莫西林胶囊"});
    // The sum of all at once, shown whole though wider than the column's usual 55 pixels.
    const int price = h.left()->columnIndex("计费");
    // The footer is the sum over all rows, not only the rows read: 1234.5 × count, with two
    // decimals.
    QCOMPARE(h.left()->footerText(price), QString::number(1234.5 * count, 'f', 2));
    QFont bold = h.left()->font();
    bold.setBold(true);
    QVERIFY(h.left()->columnWidth(price) > QFontMetrics(bold).horizontalAdvance(h.left()->footerText(price)));
    // One statement for the prescriptions: the period is searched once.
    QCOMPARE(sent.filter("from balancedetail").size(), 2); // the rows and the sum
    QCOMPARE(sent.filter(" top ").size(), 0);

    QTableView* view = h.left()->view();
    // guard caps the loop at count passes, so a view that stops fetching fails the check below
    // instead of hanging.
    for (int guard = 0; headers->canFetchMore() && guard < count; ++guard) {
        view->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QVERIFY(!headers->canFetchMore());
    QCOMPARE(h.left()->model()->rowCount(), count);
    // Each row holds its serial padded to five digits, in the ascending order of the statement.
    for (int r = 0; r < count; ++r)
        QCOMPARE(headers->valueAt(r, "流水号").toString(), QStringLiteral("H%1").arg(r + 1, 5, 10, QLatin1Char('0')));
    // Fetching while scrolling leaves the current record at 0 and its lines unchanged. No new
    // statement was sent, since the rest came from the open result.
    QCOMPARE(headers->recNo(), 0);
    QCOMPARE(History::column(h.right(), "药品名称"), QStringList{"阿莫西林胶囊"});
    QCOMPARE(sent.filter("from balancedetail").size(), 2);

    // A printout reads what is left: every prescription.
    h.search();
    QVERIFY(headers->canFetchMore());
    PrintCapture prints;
    h.control<QPushButton>("BitBtn39")->menu()->actions().first()->trigger();
    QCOMPARE(prints.count(), 1);
    QCOMPARE(prints.column("流水号").size(), count);
    QVERIFY(prints.last().beforeGrid.value(0).contains(QStringLiteral("共 %1 张处方").arg(count)));

    h.control<QPushButton>("BitBtn41")->click();
    QVERIFY(!headers->isOpen());
}

QTEST_MAIN(HistoryTest)
#include "test_history.moc"
