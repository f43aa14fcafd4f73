/*
 * Tests TMainForm's FillPickList, which fills a combo box from one query, and SetGridPrintPage,
 * which writes a GridPrinter's page header and footer lines. Before each test, init creates the ks
 * table with an untrimmed name and a duplicate name and builds the form on that connection;
 * cleanup destroys the form before the database. The data-driven test records each statement the
 * connection sends, so the exact SQL built from table, field and condition is checked alongside
 * the items and the selection.
 */
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/TMainForm.h"

#include <QComboBox>
#include <QtTest>

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillPickList_data();
    void fillPickList();
    void fillPickListReplacesItemsAndReportsErrors();
    void setGridPrintPage();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TMainForm> form_;
};

void MainFormTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    Connection& c = db_->connection();
    c.execute("create table ks (name nvarchar(20), code nvarchar(10), kind int)");
    // The padded name checks that items are trimmed.
    c.execute("insert into ks values ('  内科 ', 'NK', 1)");
    c.execute("insert into ks values ('外科', 'WK', 1)");
    // A second 内科 checks that duplicates are kept.
    c.execute("insert into ks values ('内科', 'NK2', 1)");
    c.execute("insert into ks values ('药剂科', 'YJ', 2)");
    form_ = std::make_unique<TMainForm>(c);
}

void MainFormTest::cleanup()
{
    form_.reset();
    db_.reset();
}

void MainFormTest::fillPickList_data()
{
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");

    // Rows in statement order, trimmed, duplicates kept.
    QTest::newRow("table with first item")
        << "全部" << 0 << "ks" << "name" << "where kind=1 order by rowid"
        << "select [name] from ks where kind=1 order by rowid" << QStringList{"全部", "内科", "外科", "内科"} << 0;
    // With no first item, index 0 refers to the first row.
    QTest::newRow("no first item: item 0 is the first row")
        << "" << 0 << "ks" << "name" << "where kind=1 order by rowid"
        << "select [name] from ks where kind=1 order by rowid" << QStringList{"内科", "外科", "内科"} << 0;
    // Four items, so index 4 is past the end and the current index is -1.
    QTest::newRow("selection past the end selects nothing")
        << "全部" << 4 << "ks" << "name" << "where kind=1" << "select [name] from ks where kind=1"
        << QStringList{"全部", "内科", "外科", "内科"} << -1;
    // With an empty condition the statement keeps its trailing space.
    QTest::newRow("minus one selects nothing")
        << "" << -1 << "ks" << "name" << "" << "select [name] from ks " << QStringList{"内科", "外科", "内科", "药剂科"}
        << -1;
    // When "table" holds a whole select, it is sent unchanged. The field pattern "name [ code ]"
    // then joins two columns with the spaces dropped, so 外科 with code WK shows as 外科[WK].
    QTest::newRow("whole statement with two fields")
        << "" << 1 << "select name, code from ks where kind=2 or code='WK' order by code" << "name [ code ]" << ""
        << "select name, code from ks where kind=2 or code='WK' order by code" << QStringList{"外科[WK]", "药剂科[YJ]"}
        << 1;
    QTest::newRow("no rows") << "全部" << 1 << "ks" << "name" << "where kind=9" << "select [name] from ks where kind=9"
                             << QStringList{"全部"} << -1;
}

void MainFormTest::fillPickList()
{
    QFETCH(QString, firstItem);
    QFETCH(int, select);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, condition);
    QFETCH(QString, statement);
    QFETCH(QStringList, items);
    QFETCH(int, current);

    QStringList sent;
    // Every statement sent during the call is collected, so the test can check that exactly one
    // statement runs.
    connect(&db_->connection(), &Connection::statementSent, this, [&](const QString& sql) { sent << sql; });
    QComboBox list;
    form_->FillPickList(&list, firstItem, select, table, field, condition);
    QCOMPARE(sent, QStringList{statement});
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(list.currentIndex(), current);
}

void MainFormTest::fillPickListReplacesItemsAndReportsErrors()
{
    QComboBox list;
    list.addItems({"旧一", "旧二", "旧三"});
    list.setCurrentIndex(2);
    // The old items are replaced. The new list has one item, so selecting index 2 leaves nothing
    // selected.
    form_->FillPickList(&list, "", 2, "ks", "name", "where kind=2");
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.itemText(0), QString("药剂科"));
    QCOMPARE(list.currentIndex(), -1); // item 2 is gone: nothing stays selected

    // A failing statement reaches the caller's handler; the list is left empty.
    QVERIFY_THROWS_EXCEPTION(DbError, form_->FillPickList(&list, "全部", 0, "nosuchtable", "name", ""));
    QCOMPARE(list.count(), 0);
}

void MainFormTest::setGridPrintPage()
{
    GridPrinter printer;
    printer.title = {"库存"};
    printer.fitToPageWidth = true;
    printer.pageFooter.centerText = {"第一联"};

    // The last list gives how many lines to use from the left header, right header, left footer
    // and right footer. A count of 2 drops "未用". Both header sides begin with an empty line.
    form_->SetGridPrintPage(printer, "科室对帐表", {"科室：内科", "日期：2026-01-05", "未用"}, {"单位：元"},
                            {"制表："}, {"审核：", "负责人："}, {2, 1, 1, 2});
    QCOMPARE(printer.pageHeader.centerText, QStringList{"科室对帐表"});
    QCOMPARE(printer.pageHeader.leftText, (QStringList{"", "科室：内科", "日期：2026-01-05"}));
    QCOMPARE(printer.pageHeader.rightText, (QStringList{"", "单位：元"}));
    QCOMPARE(printer.pageFooter.leftText, QStringList{"制表："});
    QCOMPARE(printer.pageFooter.rightText, (QStringList{"审核：", "负责人："}));

    // A second call leaves only its own lines; a count beyond the lines given
    // takes what there is. The footer centre and other settings stay.
    form_->SetGridPrintPage(printer, "药品明细", {"甲"}, {}, {}, {"乙"}, {5, 0, 0, 1});
    QCOMPARE(printer.pageHeader.centerText, QStringList{"药品明细"});
    QCOMPARE(printer.pageHeader.leftText, (QStringList{"", "甲"}));
    QCOMPARE(printer.pageHeader.rightText, QStringList{""});
    QCOMPARE(printer.pageFooter.leftText, QStringList{});
    QCOMPARE(printer.pageFooter.rightText, QStringList{"乙"});
    QCOMPARE(printer.pageFooter.centerText, QStringList{"第一联"});
    QCOMPARE(printer.title, QStringList{"库存"});
    QVERIFY(printer.fitToPageWidth);
}

QTEST_MAIN(MainFormTest)
#include "test_mainform.moc"
