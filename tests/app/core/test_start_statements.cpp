// What the workstation reads as it starts: the query tabs' filter lists, the
// staff who sign without a login and the settings switches.
#include "TestDatabase.h"

#include "app/core/StartUp.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QtTest>

class TestStartStatements : public QObject {
    Q_OBJECT
private slots:
    // Seeds two doctors that differ only in letter case, a null doctor, and operators from the
    // outpatient, ward and staff tables.
    void filterListsCompareTextExactly()
    {
        TestDatabase db;
        Connection& c = db.connection();
        c.execute("insert into yishi (doctor, section, popedom) values ('Dr.Li', '内科', 1)");
        c.execute("insert into yishi (doctor, section, popedom) values (NULL, '内科', 1)");
        c.execute("insert into balancedetail (serialnumber, number, doctor, operator) values ('1', '1', 'DR.LI', '甲')");
        c.execute("insert into balancedetail (serialnumber, number, doctor, operator) values ('2', '1', 'Dr.Li', '乙')");
        c.execute("insert into caozuo (code, name, degree) values ('s1', '乙', '收费员')");
        c.execute("insert into wardbalancedetail (serialnumber, number, operator) values ('Z', '1', '乙')");

        QStringList doctors = StartUp::doctors(c);
        QCOMPARE(doctors.takeFirst(), QStringLiteral("全部"));
        // A null doctor is an empty item; a name in another letter case is another name.
        QCOMPARE(QSet<QString>(doctors.begin(), doctors.end() - 1), (QSet<QString>{"Dr.Li", ""}));
        QCOMPARE(doctors.last(), QStringLiteral("DR.LI"));
        // The ward desk's operators are not compared with the outpatient ones.
        QCOMPARE(StartUp::cashiers(c), (QStringList{"全部", "乙", "甲", "乙"}));
    }

    void staffOfBothPharmaciesInTableOrder()
    {
        TestDatabase db;
        Connection& c = db.connection();
        // Only the 中药房 and 西药房 sections count: the 草药房 pharmacist and the 内科 doctor are left out,
        // and the expected order is the insert order.
        for (const char* row : {"('陈药师', '中药房')", "('张医生', '内科')", "('赵药师', '草药房')", "('王药师', '西药房')"})
            c.execute(QStringLiteral("insert into yishi (doctor, section) values ") + QString::fromUtf8(row));
        QCOMPARE(StartUp::pharmacyStaff(c), (QStringList{"陈药师", "王药师"}));
    }

    void switches_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // "NULL" is put into the statement unquoted, so each column holds SQL NULL, which every
        // switch reads as off.
        QTest::newRow("on") << "1" << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("null") << "NULL" << false;
    }
    void switches()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        TestDatabase db;
        Connection& c = db.connection();
        c.execute("delete from queryset");
        // The one value fills all four columns, so a single row turns every switch on or off
        // together.
        c.execute(QString("insert into queryset (is_yflogin, is_yfhj, is_draw, yaofangadmin) values (%1, %1, %1, %1)")
                      .arg(value));
        QCOMPARE(StartUp::loginRequired(c), on);
        QCOMPARE(StartUp::adminRestriction(c), on);
        QCOMPARE(StartUp::pricingAtCounter(c), on);
        QCOMPARE(StartUp::wardDraw(c), on);
    }

    void queryWithoutRowsStopsTheStart()
    {
        TestDatabase db;
        Connection& c = db.connection();
        c.execute("delete from queryset");
        // With queryset empty, loginRequired throws DbError while adminRestriction reads false:
        // the two switches treat a missing row differently.
        QVERIFY_THROWS_EXCEPTION(DbError, StartUp::loginRequired(c));
        QVERIFY(!StartUp::adminRestriction(c));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestStartStatements)
#include "test_start_statements.moc"
