/*
 * Drives the inpatient tab's ward counter against a fresh test database. init seeds one queryset
 * row, two inpatient departments, and two patients with one paid herbal header each, plus a single
 * herbal line; it then points the session at that connection. cleanup clears the preferences file
 * and drops the fixture before the database. Each test opens a tab through openTab, which fills
 * the signature lists and opens the start lists before any control is read. One test filters the
 * queue by inpatient number and reads the lines grid's doses, unit price and money; the other sets
 * choices, reopens on the same preferences file and expects them back.
 */
#include "TestDatabase.h"
#include "WardFixture.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "inpatient/InpatientTab.h"
#include "ui/DataGrid.h"
#include "ui/Preferences.h"
#include "ui/QueueSearch.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// The ward counter's search box, the doses of its lines, and the choices it
// keeps for each pharmacist.
class WardCounterLookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    // Built on db_'s connection; cleanup resets it before db_, so the fixture is gone before the
    // database it writes through.
    std::unique_ptr<WardFixture> ward_;
    Session session_;

    std::unique_ptr<InpatientTab> openTab()
    {
        auto tab = std::make_unique<InpatientTab>(session_);
        // Two signature names; choicesComeBackAtTheNextStart picks index 1 of ComboBox2 and
        // expects the second name back.
        tab->setSignatureLists({"孙晓梅", "吴静"}, false);
        tab->openStartLists();
        return tab;
    }

    template <typename T>
    static T* find(const std::unique_ptr<InpatientTab>& tab, const char* name)
    {
        // qFatal stops the whole run and names the control, instead of the test crashing later on
        // a null pointer.
        T* w = tab->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s on the ward tab", name);
        return w;
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TestDatabase>();
        Connection& c = db_->connection();
        c.execute("insert into queryset (tongjishi, tongjifen, tuiyao) values (0, 0, 0)");
        c.execute("insert into section (section, type) values ('内科', '住院')");
        c.execute("insert into section (section, type) values ('外科', '住院')");
        ward_ = std::make_unique<WardFixture>(c);
        ward_->patient("Z001", "陈建华");
        ward_->patient("Z017", "林小红");
        ward_->header("W-1", "1", "草药费", "已付", "内科", "Z001", "2026-03-10 09:00:00");
        // W-2, the later of the two headers, is the queue's current row before any search; typing
        // Z001 moves it to W-1.
        ward_->header("W-2", "1", "草药费", "已付", "内科", "Z017", "2026-03-10 10:00:00");
        ward_->line("W-1", 1, 1, "黄芪", 30, "克", 7, "已付", "草药费");
        session_ = Session{};
        session_.connection = &c;
        session_.CurrentUserName = "梁晨";
    }

    void cleanup()
    {
        // Points preferences away from the QTemporaryDir file, which is removed when its test
        // returns.
        Preferences::setFile({});
        ward_.reset();
        db_.reset();
    }

    void searchByInpatientNumberAndDosesOfTheLines()
    {
        ward_->line("W-1", 1, 2, "甘草", 12, "克", 7, "已付", "草药费", "内科", {}, 0.0216);
        auto tab = openTab();
        tab->findChild<QRadioButton*>("RadioButton5")->click(); // herbal
        auto* queue = tab->findChild<Dataset*>("ADOQuery1");
        QCOMPARE(queue->text("serialnumber"), QString("W-2"));
        auto* search = find<QueueSearch>(tab, "EditSearch1");
        // The check comes right after the typing, so the queue must already be filtered when the
        // last key is in.
        QTest::keyClicks(search, "Z001");
        QCOMPARE(queue->text("serialnumber"), QString("W-1"));
        auto* lines = find<DataGrid>(tab, "DBGridEh2");
        const int doses = lines->columnIndex("multiple");
        QVERIFY(doses >= 0);
        QCOMPARE(lines->columns()[doses].caption, QString("付数"));
        QCOMPARE(lines->cellText(0, doses), QString("7"));
        QCOMPARE(lines->cellText(0, lines->columnIndex("amount")), QString("30"));
        // Unit prices with every decimal they have, money to the cent.
        const int price = lines->columnIndex("unitprice"), money = lines->columnIndex("price");
        QCOMPARE(lines->cellText(0, price), QString("1.50"));
        QCOMPARE(lines->cellText(1, price), QString("0.0216"));
        // 0.0216 × 12 = 0.2592, shown as 0.26: the money is unit price times amount, without the
        // seven doses.
        QCOMPARE(lines->cellText(1, money), QString("0.26"));
    }

    void choicesComeBackAtTheNextStart()
    {
        QTemporaryDir dir;
        Preferences::setFile(dir.filePath("preferences.ini"));
        {
            auto tab = openTab();
            find<QComboBox>(tab, "ComboBox2")->setCurrentIndex(1);
            find<QComboBox>(tab, "ComboBoxkeshi")->setCurrentIndex(2);
            find<QRadioButton>(tab, "RadioButton2")->click();
            find<QRadioButton>(tab, "RadioGroup1Item0")->click();
            find<QRadioButton>(tab, "RadioButton7")->click();
        }
        // Same file again, as at the next start: the first tab was destroyed at the closing brace
        // above, and the new tab reads what it left.
        Preferences::setFile(dir.filePath("preferences.ini"));
        auto tab = openTab();
        // ComboBox1 was never chosen and still shows no selection after the restart.
        QCOMPARE(find<QComboBox>(tab, "ComboBox1")->currentIndex(), -1);
        QCOMPARE(find<QComboBox>(tab, "ComboBox2")->currentText(), QString("吴静"));
        QCOMPARE(find<QComboBox>(tab, "ComboBoxkeshi")->currentText(), QString("外科"));
        QVERIFY(find<QRadioButton>(tab, "RadioButton2")->isChecked());
        QVERIFY(find<QRadioButton>(tab, "RadioGroup1Item0")->isChecked());
        QVERIFY(find<QRadioButton>(tab, "RadioButton7")->isChecked());
        // The dispensed view with its period and returns, as a click leaves it.
        QVERIFY(find<QDateTimeEdit>(tab, "DateTimePicker5")->isEnabled());
        QVERIFY(find<QPushButton>(tab, "BitBtn3")->isEnabled());
        QVERIFY(!find<QPushButton>(tab, "BitBtn2")->isEnabled());
    }
};

QTEST_MAIN(WardCounterLookTest)
#include "test_ward_counter_look.moc"
