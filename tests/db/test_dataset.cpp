#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QtTest>

class DatasetTest : public QObject {
    Q_OBJECT
private slots:
    void editChangesExactlyTheCurrentRowAmongIdenticalRows();
};

void DatasetTest::editChangesExactlyTheCurrentRowAmongIdenticalRows()
{
    TestDatabase db;
    Connection& c = db.connection();
    c.execute("create table stock (medication nvarchar(50), saleamount int)");
    c.execute("insert into stock values ('X', 1)");
    c.execute("insert into stock values ('X', 1)");
    Dataset ds(c);
    ds.setSql("select * from stock where medication='X'");
    ds.open();
    QCOMPARE(ds.recordCount(), 2);
    ds.edit();
    ds.setValue("saleamount", 7);
    ds.post();
    const ResultSet rs = c.query("select saleamount from stock order by rowid");
    QCOMPARE(rs.rows.size(), 2);
    QCOMPARE(rs.rows[0][0].toInt(), 7);
    QCOMPARE(rs.rows[1][0].toInt(), 1);
}

QTEST_GUILESS_MAIN(DatasetTest)
#include "test_dataset.moc"
