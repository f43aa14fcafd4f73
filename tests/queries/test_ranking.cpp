// The prescription ranking: drugs by quantity prescribed, the doctors of a
// chosen drug, the working tables and the printout.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "queries/RankingTab.h"
#include "ui/DataGrid.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

void run(Connection& c, const QStringList& statements)
{
    for (const QString& s : statements)
        c.execute(s);
}

// The range shown by default runs from 2026-02-10 to 2026-03-12. The
// start-up has made the working tables.
void fixture(Connection& c)
{
    EnsureRankingTables(c);
    run(c, {
        // The first ledger row of a drug in the range gives its units.
        "insert into taizhang (medication, bigunit, smallunit, standard, datetime) values "
        "('阿莫西林', '盒', '粒', 24, '2026-03-01 10:00:00'),"
        "('阿莫西林', '瓶', '片', 10, '2026-03-02 10:00:00'),"
        "('布洛芬', '盒', '片', 10, '2026-01-01 10:00:00'),"
        "('维生素', '盒', '片', 100, '2026-03-03 10:00:00')",
        "insert into recipe (medication, code, caiwu, time, status, amount, unit, doctor) values "
        "('阿莫西林', 'X01', '西药费', '2026-03-05 09:00:00', '已发', 2, '盒', '王医生'),"
        "('阿莫西林', 'X01', '西药费', '2026-03-05 09:00:00', '已发', 5, '粒', '王医生'),"
        "('阿莫西林', 'X01', '西药费', '2026-03-05 09:00:00', '已付', 1, '盒', '李医生'),"
        "('阿莫西林', 'X01', '草药费', '2026-03-05 09:00:00', '已发', 1, '盒', '李医生'),"
        "('布洛芬', 'X04', '西药费', '2026-03-05 09:00:00', '已发', 2.5, '片', '王医生'),"
        "('布洛芬', 'X04', '西药费', '2026-03-05 09:00:00', '已发', 2.5, '片', '王医生'),"
        "('布洛芬', 'X04', '西药费', '2026-03-06 09:00:00', '已发', 1, '盒', '王医生'),"
        "('碘伏', 'X''9', '西药费', '2026-03-06 09:00:00', '已发', 1, '瓶', '王医生'),"
        "('甘草', 'Z01', '草药费', '2026-03-05 09:00:00', '已发', 10, 'g', '王医生'),"
        "('维生素', 'X03', '西药费', '2026-01-05 09:00:00', '已发', 3, '盒', '王医生')",
        "insert into wardrecipe (medication, code, caiwu, time, status, amount, unit, doctor) values "
        "('阿莫西林', 'X01', '西药费', '2026-03-06 09:00:00', '已发', 1, '盒', '张医生'),"
        "('布洛芬', 'X04', '西药费', '2026-03-07 09:00:00', '已发', 3, '支', '张医生'),"
        "('维生素', 'X03', '西药费', '2026-03-07 09:00:00', '已付', 2, '盒', '张医生'),"
        "('甘草', 'Z01', '草药费', '2026-03-07 09:00:00', '已发', 5, 'g', '张医生')",
    });
}

QStringList rows(Connection& c, const QString& sql)
{
    QStringList out;
    for (const auto& row : c.query(sql).rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join('|');
    }
    return out;
}

QStringList shown(const DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < grid->columns().size(); ++col)
            cells << grid->cellText(r, col);
        out << cells.join('|');
    }
    return out;
}

struct Screen {
    explicit Screen(Connection& c)
    {
        session.connection = &c;
        tab = std::make_unique<RankingTab>(session);
        tab->resize(900, 600);
        tab->show();
        drugs = tab->findChild<DataGrid*>("DBGridEh14");
        doctors = tab->findChild<DataGrid*>("DBGridEh15");
    }
    template <typename T>
    T* child(const char* name) { return tab->findChild<T*>(QLatin1String(name)); }
    void query(const QString& fragment, bool byCode = true)
    {
        if (child<QCheckBox>("ChkMedName")->isChecked() != byCode)
            child<QCheckBox>("ChkMedName")->click();
        child<QLineEdit>("EditMedName")->setText(fragment);
        child<QPushButton>("BitBtn42")->click();
    }
    void clickDrug(int row)
    {
        QTableView* view = drugs->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 1)).center());
    }

    Session session;
    std::unique_ptr<RankingTab> tab;
    DataGrid* drugs = nullptr;
    DataGrid* doctors = nullptr;
};

} // namespace

class RankingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(10, 0))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void drugRankingFollowsTheQuantityRule();
    void codeFragments();
    void doctorRankingOfTheClickedDrug();
    void emptyResultLeavesPrintingDisabled();
    void printsTheRankingWithItsRange();
};

// 阿莫西林: 2 boxes x 24 + 5 + 1 box (草药费 lines count in the totals) + ward
// 1 box; 布洛芬 has no ledger row in the range: 2.5 -> 2, 2.5 -> 4, 1 box
// counts 1, ward 3 支 -> 8, shown in the last line's unit; 维生素 is listed
// from an undispensed ward line and totals 0 in its ledger unit; herbal
// lines never appear.
void RankingTest::drugRankingFollowsTheQuantityRule()
{
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    MessageRecorder messages;
    QVERIFY(!s.child<QPushButton>("BitBtn43")->isEnabled());

    s.query("");

    QVERIFY(messages.isEmpty());
    const QStringList expected{"阿莫西林|粒|101", "布洛芬|支|8", "碘伏|瓶|1", "维生素|片|0"};
    QCOMPARE(rows(c, "select medication, unit, totalamount from kaidanchaxun order by totalamount desc"), expected);
    QCOMPARE(shown(s.drugs), expected);
    QVERIFY(s.child<QPushButton>("BitBtn43")->isEnabled());
    QVERIFY(s.child<QPushButton>("BitBtn42")->isEnabled());

    // Without the code filter the outpatient part lists undispensed drugs too;
    // their totals still count dispensed lines only.
    s.query("", false);
    QVERIFY(!s.child<QLineEdit>("EditMedName")->isEnabled());
    QCOMPARE(shown(s.drugs), expected);
}

void RankingTest::codeFragments()
{
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    MessageRecorder messages;

    s.query("X04");
    QCOMPARE(shown(s.drugs), QStringList{"布洛芬|支|8"});
    s.query("'");
    QCOMPARE(shown(s.drugs), QStringList{"碘伏|瓶|1"});
    QVERIFY(messages.isEmpty());
}

// The doctors' totals count every line of the drug in the range, whatever
// its state or charge item.
void RankingTest::doctorRankingOfTheClickedDrug()
{
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    s.query("");

    s.clickDrug(0);

    const QStringList expected{"王医生|53", "李医生|48", "张医生|24"};
    QCOMPARE(rows(c, "select doctor, totalamount from yishipaihang order by totalamount desc"), expected);
    QCOMPARE(shown(s.doctors), expected);

    s.clickDrug(1);
    QCOMPARE(shown(s.doctors), (QStringList{"王医生|5", "张医生|3"}));
}

void RankingTest::emptyResultLeavesPrintingDisabled()
{
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    s.query("");
    QVERIFY(s.child<QPushButton>("BitBtn43")->isEnabled());

    s.child<QDateTimeEdit>("DateTimePicker18")->setDate(QDate(2020, 1, 1));
    s.child<QDateTimeEdit>("DateTimePicker19")->setDate(QDate(2020, 2, 1));
    s.query("");

    QCOMPARE(s.drugs->rowCount(), 0);
    QCOMPARE(rows(c, "select count(*) from kaidanchaxun"), QStringList{"0"});
    QVERIFY(!s.child<QPushButton>("BitBtn43")->isEnabled());

    // Showing the tab again resets the range and disables printing.
    s.query("X");
    s.tab->hide();
    s.tab->show();
    QCOMPARE(s.child<QDateTimeEdit>("DateTimePicker18")->date(), QDate(2026, 2, 10));
    QVERIFY(!s.child<QPushButton>("BitBtn43")->isEnabled());
}

void RankingTest::printsTheRankingWithItsRange()
{
    TestDatabase db;
    Connection& c = db.connection();
    fixture(c);
    Screen s(c);
    PrintCapture prints;
    // A range given backwards is put in order.
    s.child<QDateTimeEdit>("DateTimePicker18")->setDate(QDate(2026, 3, 12));
    s.child<QDateTimeEdit>("DateTimePicker19")->setDate(QDate(2026, 2, 10));
    s.query("");

    s.child<QPushButton>("BitBtn43")->click();

    QCOMPARE(prints.count(), 1);
    QCOMPARE(prints.last().headerLeft, (QStringList{"", "\n2026-02-10 至 2026-03-12 药品销售排行榜"}));
    QCOMPARE(prints.last().beforeGrid, QStringList{"打印时间：2026-03-12 10:00:00"});
    QCOMPARE(prints.column("开单数量"), (QStringList{"101", "8", "1", "0"}));
}

QTEST_MAIN(RankingTest)
#include "test_ranking.moc"
