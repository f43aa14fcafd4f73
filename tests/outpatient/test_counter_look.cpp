/*
 * Checks how the outpatient tab presents itself rather than which rows it changes. Typed text, or
 * text committed by an input method, moves the queue's current prescription. The line grid shows
 * dose, dose-count, quantity, price and total columns, and the charge-detail dialog keeps every
 * decimal of a unit price. Signatures, view, kind and refresh seconds are stored per user in a
 * preferences file. Each test builds its own Counter, so its database and tab start fresh.
 */
#include "CounterFixture.h"
#include "ModalDriver.h"
#include "db/Dataset.h"
#include "ui/DataGrid.h"
#include "ui/Preferences.h"
#include "ui/QueueSearch.h"

#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

// What the counter offers beyond its statements: the search box above the
// queue, the doses of each line, and the choices each pharmacist finds again
// at the next start.
class CounterLookTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after every test function and data row, so the preferences file set in
    // choicesAreRememberedPerUser does not carry into the next test.
    void cleanup() { Preferences::setFile({}); }

    void searchBoxSelectsThePrescription_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // serial number; empty: the queue stays
        // 101-6-1 is also the start of 101-6-12, so the whole match has to win over the longer
        // serial.
        QTest::newRow("whole serial number, not a longer one") << "101-6-1" << "101-6-1";
        QTest::newRow("start of a serial number") << "101-6-12" << "101-6-12";
        // 101-7 is the start of only one serial, 101-7-3.
        QTest::newRow("start only") << "101-7" << "101-7-3";
        // 晓 appears only in the name 李晓红, which is on 101-6-12.
        QTest::newRow("part of a name") << "晓" << "101-6-12";
        // Nothing contains Z999, so the expected serial is empty and the newest prescription must
        // stay current.
        QTest::newRow("unknown") << "Z999" << "";
    }

    void searchBoxSelectsThePrescription()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        Counter c;
        c.rows.header("101-6-1", "1", "西药费", "已付", "2026-03-02 08:00:00", 7.5, "张三");
        c.rows.header("101-6-12", "1", "西药费", "已付", "2026-03-02 08:10:00", 7.5, "李晓红");
        c.rows.header("101-7-3", "1", "西药费", "已付", "2026-03-02 08:20:00", 7.5, "王五");
        // 101-6-2 has the latest time, so refresh makes it current; that is what an unknown search
        // must leave.
        c.rows.header("101-6-2", "1", "西药费", "已付", "2026-03-02 08:30:00", 7.5, "赵六");
        c.tab->refresh();
        auto* queue = c.tab->findChild<Dataset*>("ADOQuery10");
        QCOMPARE(queue->text("serialnumber"), QString("101-6-2")); // the newest
        auto* search = c.find<QueueSearch>("EditSearch2");
        c.tab->show();
        search->setFocus();
        bool latin = true;
        // A single character at or above 0x80 sends the whole text as one input-method commit
        // instead of key clicks.
        for (QChar ch : typed)
            latin = latin && ch.unicode() < 0x80;
        if (latin) {
            QTest::keyClicks(search, typed); // as a scanner types
        } else { // Chinese arrives from the input method
            QInputMethodEvent input;
            input.setCommitString(typed);
            QApplication::sendEvent(search, &input);
        }
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(queue->text("serialnumber"), chosen.isEmpty() ? QString("101-6-2") : chosen);
        QCOMPARE(search->selectedText(), typed); // the next scan replaces it
    }

    void linesShowTheirDoses_data()
    {
        QTest::addColumn<QVariant>("headerDoses");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("multiple");
        QTest::addColumn<double>("unitprice");
        QTest::addColumn<double>("price");
        QTest::addColumn<QStringList>("shown"); // 每付, 付数, 数量, 单价, 金额

        // Header doses 7, amount 210, multiple 1: 每付 is 210 / 7 = 30, 付数 is 7, 数量 stays 210, and
        // 金额 is 210 × 0.068 = 14.28.
        QTest::newRow("charged at the pharmacy: the doses inside the amount")
            << QVariant(7) << 210.0 << 1 << 0.068 << 14.28 << QStringList{"30", "7", "210", "0.068", "14.28"};
        // Amount 9 with 5 doses: 数量 is 9 × 5 = 45 and 金额 is 45 × 0.05 = 2.25, not the stored line
        // price of 0.45.
        QTest::newRow("doses on the line and the header")
            << QVariant(5) << 9.0 << 5 << 0.05 << 0.45 << QStringList{"9", "5", "45", "0.05", "2.25"};
        // With no doses on the header, the line's multiple of 5 is used, so the cells match the
        // previous row.
        QTest::newRow("a header without doses: the line's own")
            << QVariant() << 9.0 << 5 << 0.05 << 0.45 << QStringList{"9", "5", "45", "0.05", "2.25"};
        // 12 × 0.0216 = 0.2592 is shown as 0.26, while the unit price keeps all four decimals.
        QTest::newRow("a price of four decimals")
            << QVariant(1) << 12.0 << 1 << 0.0216 << 0.26 << QStringList{"12", "1", "12", "0.0216", "0.26"};
        // A whole price is shown with two decimals, as 12.00 and 24.00.
        QTest::newRow("a whole price") << QVariant(1) << 2.0 << 1 << 12.0 << 24.0
                                       << QStringList{"2", "1", "2", "12.00", "24.00"};
    }

    // The pharmacist sees how much goes into one pack and how many packs,
    // beside the whole, and a price with every decimal it has.
    void linesShowTheirDoses()
    {
        QFETCH(QVariant, headerDoses);
        QFETCH(double, amount);
        QFETCH(int, multiple);
        QFETCH(double, unitprice);
        QFETCH(double, price);
        QFETCH(QStringList, shown);
        Counter c;
        c.rows.header("101-6-3", "1", "草药费", "已付");
        c.rows.line("101-6-3", 1, 1, "柴胡", amount, "克", multiple, {}, "已付", price);
        // line() never writes unitprice, so it is set afterwards for every line at once.
        c.db.connection().execute("update todayrecipe set unitprice=" + Sql::number(unitprice));
        // The header's amount column carries its dose count; the third row passes an empty
        // QVariant for a header without doses.
        c.db.connection().execute("update todaybalancedetail set amount=" + Sql::literal(headerDoses));
        // The test relies on this click alone to list the 草药费 header and fill DBGridEh8; no
        // refresh call follows.
        c.tab->findChild<QRadioButton*>("RadioButton21")->click();
        auto* lines = c.find<DataGrid>("DBGridEh8");
        QStringList cells, captions;
        // Columns are found by field name rather than position, so their captions are compared
        // separately against the expected headings.
        for (const char* field : {"perdose", "doses", "num", "unitprice", "total"}) {
            const int column = lines->columnIndex(field);
            QVERIFY2(column >= 0, field);
            cells << lines->cellText(0, column);
            captions << lines->columns()[column].caption;
        }
        QCOMPARE(captions, (QStringList{"每付", "付数", "数量", "单价", "金额"}));
        QCOMPARE(cells, shown);
    }

    // The charge detail shows a header's unit price whole.
    void chargeDetailShowsThePriceWhole()
    {
        Counter c;
        // A total of 3.5 at a unit price of 0.4375: the dialog must show four decimals, not 0.44.
        c.rows.header("101-6-3", "1", "草药费", "已付", "2026-03-02 08:00:00", 3.5, "张三", 0.4375);
        c.tab->findChild<QRadioButton*>("RadioButton21")->click();
        QString shown;
        // The handler is installed before the double-click that opens the dialog; it reads the
        // cell and accepts so the test can go on.
        ModalDriver::whenModal([&](QWidget* w) {
            auto* grid = w->findChild<DataGrid*>("DBGridEh1");
            shown = grid->cellText(0, grid->columnIndex("unitprice"));
            static_cast<QDialog*>(w)->accept();
        });
        emit c.find<DataGrid>("DBGridEh7")->rowDoubleClicked(0);
        QCOMPARE(shown, QString("0.4375"));
    }

    // Each pharmacist's signatures, view, kind and refresh come back at the
    // next start; another pharmacist starts from the defaults.
    void choicesAreRememberedPerUser()
    {
        // Every Counter in this test shares one file in a temporary directory, which is removed
        // with dir.
        QTemporaryDir dir;
        Preferences::setFile(dir.filePath("preferences.ini"));
        const QStringList staff{"孙晓梅", "吴静", "梁晨"};
        auto start = [&](Counter& c) {
            c.tab->setSignatureLists(staff, false); // as the main window fills them
            c.tab->openStartLists();
        };
        {
            Counter c(false, "梁晨");
            start(c);
            // In the order of staff, index 1 is 吴静 and index 2 is 梁晨.
            c.find<QComboBox>("ComboBox5")->setCurrentIndex(1);
            c.find<QComboBox>("ComboBox6")->setCurrentIndex(2);
            c.find<QRadioButton>("RadioButton29")->click();
            c.find<QRadioButton>("RadioButton22")->click();
            c.find<QRadioButton>("RadioButton26")->click();
            auto* interval = c.find<QLineEdit>("LabeledEdit2");
            interval->setText("30");
            // setText does not emit editingFinished, so the signal is sent by hand, as leaving the
            // edit would send it.
            emit interval->editingFinished();
        }
        Preferences::setFile(dir.filePath("preferences.ini"));
        {
            Counter c(false, "梁晨");
            start(c);
            QCOMPARE(c.find<QComboBox>("ComboBox5")->currentText(), QString("吴静"));
            QCOMPARE(c.find<QComboBox>("ComboBox6")->currentText(), QString("梁晨"));
            QVERIFY(c.find<QRadioButton>("RadioButton29")->isChecked());
            QVERIFY(c.find<QRadioButton>("RadioButton22")->isChecked());
            QVERIFY(c.find<QRadioButton>("RadioButton26")->isChecked());
            QCOMPARE(c.find<QLineEdit>("LabeledEdit2")->text(), QString("30"));
            // The dispensed view: returns on, dispensing off, as a click would leave them.
            QVERIFY(c.find<QPushButton>("BitBtn16")->isEnabled());
            QVERIFY(!c.find<QPushButton>("BitBtn17")->isEnabled());
            // The refresh asks for both drug kinds with status 已发. This shows the remembered view
            // and kind reach the query, not only the buttons.
            c.tab->refresh();
            QVERIFY(c.trace.contains("select serialnumber,number,name,jiesuanfangshi,item,trueprice,doctor,operator,"
                                     "time,amount,unitprice from todaybalancedetail\n"
                                     "where (item='西药费' or item='草药费')\n"
                                     "and status='已发'\n"
                                     "order by time"));
        }
        {
            // A different user on the same file gets no checker, the default radio buttons and 60
            // seconds, so stored choices are kept per user name.
            Counter c(false, "孙晓梅");
            start(c);
            QCOMPARE(c.find<QComboBox>("ComboBox5")->currentIndex(), -1);
            QVERIFY(c.find<QRadioButton>("RadioButton28")->isChecked());
            QVERIFY(c.find<QRadioButton>("RadioButton27")->isChecked());
            QCOMPARE(c.find<QLineEdit>("LabeledEdit2")->text(), QString("60"));
        }
    }
};

QTEST_MAIN(CounterLookTest)
#include "test_counter_look.moc"
