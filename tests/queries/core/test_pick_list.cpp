// A pick list read from one column of a table: the statement sent and the
// items, in the order read.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "queries/core/PickList.h"

#include <QtTest>

class PickListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void read_data();
    void read();
    void failingStatementReachesTheCaller();

private:
    // Rebuilt by init and dropped by cleanup, so each test row starts on a fresh database.
    std::unique_ptr<TestDatabase> db_;
};

void PickListTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    Connection& c = db_->connection();
    // The first name has spaces around it and 内科 appears twice, to show trimming and that
    // duplicates are kept.
    c.execute("create table ks (name nvarchar(20), code nvarchar(10), kind int)");
    c.execute("insert into ks values ('  内科 ', 'NK', 1)");
    c.execute("insert into ks values ('外科', 'WK', 1)");
    c.execute("insert into ks values ('内科', 'NK2', 1)");
    c.execute("insert into ks values ('药剂科', 'YJ', 2)");
}

void PickListTest::cleanup()
{
    db_.reset();
}

void PickListTest::read_data()
{
    // Each row gives read's arguments, the one statement it must send and the items it must
    // return.
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("items");

    // Rows in statement order, trimmed, duplicates kept.
    QTest::newRow("table with first item")
        << "全部" << "ks" << "name" << "where kind=1 order by rowid"
        << "select [name] from ks where kind=1 order by rowid" << QStringList{"全部", "内科", "外科", "内科"};
    // An empty first item adds nothing before the rows.
    QTest::newRow("no first item") << "" << "ks" << "name" << "where kind=1 order by rowid"
                                   << "select [name] from ks where kind=1 order by rowid"
                                   << QStringList{"内科", "外科", "内科"};
    // With no condition, the statement still ends in the space that would come before it.
    QTest::newRow("no condition") << "" << "ks" << "name" << "" << "select [name] from ks "
                                  << QStringList{"内科", "外科", "内科", "药剂科"};
    // A table text that is a whole select is sent unchanged, and the fields written as name [ code
    // ] give items like 外科[WK], with the spaces dropped.
    QTest::newRow("whole statement with two fields")
        << "" << "select name, code from ks where kind=2 or code='WK' order by code" << "name [ code ]" << ""
        << "select name, code from ks where kind=2 or code='WK' order by code" << QStringList{"外科[WK]", "药剂科[YJ]"};
    // With no rows, only the first item is returned.
    QTest::newRow("no rows") << "全部" << "ks" << "name" << "where kind=9" << "select [name] from ks where kind=9"
                             << QStringList{"全部"};
}

void PickListTest::read()
{
    QFETCH(QString, firstItem);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, condition);
    QFETCH(QString, statement);
    QFETCH(QStringList, items);

    QStringList sent;
    // Collects every statement so the test can require exactly the one expected.
    connect(&db_->connection(), &Connection::statementSent, this, [&](const QString& sql) { sent << sql; });
    QCOMPARE(PickList::read(db_->connection(), firstItem, table, field, condition), items);
    QCOMPARE(sent, QStringList{statement});
}

void PickListTest::failingStatementReachesTheCaller()
{
    // Reading a missing table throws DbError out of read rather than returning a list.
    QVERIFY_THROWS_EXCEPTION(DbError, PickList::read(db_->connection(), "全部", "nosuchtable", "name", ""));
}

QTEST_GUILESS_MAIN(PickListTest)
#include "test_pick_list.moc"
