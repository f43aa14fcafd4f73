/*
 * Runs StockCheck, stockLookupSql, dispenseLines and checkDraw against a fresh TestDatabase whose
 * Western stock table fillStock seeds in init. Each checks row runs one set of prescription lines
 * under the inpatient or the outpatient rules. It then compares the dispensable flag and the
 * ordered list of notices. The helpers in the anonymous namespace build the expected notice texts,
 * so each wording is written once. init must build the database before pointing the Session at its
 * connection, and cleanup drops it so each test starts from the seeded rows.
 */
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "dispensing/StockCheck.h"

#include <QtTest>

// QTest::addColumn and QFETCH need the vector of lines registered as a metatype; the DrawNeed
// vector is registered further down for the same reason.
Q_DECLARE_METATYPE(QVector<DispenseLine>)

namespace {

// Stock of the Western pharmacy: on hand = smallamount - saleamount.
void fillStock(Connection& c)
{
    // Columns run medication, smallunit, bigunit, standard, smallamount, saleamount, admin; the
    // big-unit stock is the on-hand small units divided by standard, so 头孢 has (20 - 5) / 10 = 1.5
    // boxes.
    const char* rows[] = {
        "('阿莫西林','粒','盒',10,4,0,'')",   // 4 small units
        "('头孢','片','盒',10,20,5,'')",      // 15 small units, 1.5 boxes
        "('布洛芬','片','盒',10,25,0,'')",    // 25 small units, 2.5 boxes
        "('维C','片','瓶',10,5,0,'')",        // 5 small units
        "('无规格','支','盒',0,100,0,'')",    // big unit without standard
        "('葡萄糖','瓶','瓶',1,3,0,'')",      // one unit for both
        "('甲硝唑','片','盒',10,50,0,'李四')", // another pharmacist's row
    };
    for (const char* r : rows)
        c.execute(QString("insert into xiyaofang (medication,smallunit,bigunit,standard,smallamount,saleamount,admin) "
                          "values ") + QString::fromUtf8(r));
}

// amount and stock arrive already formatted with two decimals, as the callers pass "10.00" and
// "4.00", and the same unit follows both figures.
QString shortage(const QString& drug, const QString& amount, const QString& unit, const QString& stock)
{
    return "当前药品：" + drug + "”" + amount + unit + ",库存量：" + stock + unit + ",不足支付，请先入库再发药！";
}

// The single notice for a drug whose lines together exceed its stock while each line alone may
// fit; its text carries no drug name.
const QString kRepeated = "同处方中重名药品累计数量大于库存量，当前处方不能发药!";

// The ward wording and the outpatient one below differ in their line breaks and in the advice that
// closes them.
QString wardMissing(const QString& drug)
{
    return "当前处方中“" + drug + "的药品在数据库中已经不存在！\r\n当前处方无法执行发药操作。\r\n"
           "请从库房中将此药品出库调拨至药房，然后再进行发药操作。";
}

QString outpatientMissing(const QString& drug)
{
    return "当前处方中“" + drug + "的药品在数据库中已经不存在！当前处方无法执行发药操作。\r\n"
           "请补充该药库存量，然后再进行发药操作。";
}

} // namespace

// Each slot gets a freshly seeded database from init, and the Session points at that database's
// connection.
class StockCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checks_data();
    void checks();
    void lineWithoutDosesIsOneDose();
    void administeredStockOnlyCountsTheUsersRows();
    void lookupStatement();
    void drawCheck_data();
    void drawCheck();

private:
    std::unique_ptr<TestDatabase> db_;
    // Holds a raw pointer into db_, so it is reset and repointed in init after the new database
    // exists.
    Session session_;
};

void StockCheckTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    fillStock(db_->connection());
    session_ = Session{};
    session_.connection = &db_->connection();
}

void StockCheckTest::cleanup()
{
    db_.reset();
}

// The loop adds every case twice, once per rule set, with the same expectations; cases whose
// outcome depends on the rules follow after it.
void StockCheckTest::checks_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::addColumn<QVector<DispenseLine>>("lines");
    QTest::addColumn<bool>("dispensable");
    QTest::addColumn<QStringList>("messages");

    using L = QVector<DispenseLine>;
    for (bool out : {false, true}) {
        const QByteArray side = out ? "outpatient: " : "ward: ";
        QTest::newRow(side + "small-unit line over stock")
            << out << L{{"阿莫西林", 10, "粒", 1}} << false << QStringList{shortage("阿莫西林", "10.00", "粒", "4.00")};
        QTest::newRow(side + "lines within stock")
            << out << L{{"阿莫西林", 4, "粒", 1}, {"布洛芬", 2, "盒", 1}} << true << QStringList{};
        // Amount times doses is what gets checked: 4 x 3 = 12 small units against 5 on hand.
        QTest::newRow(side + "4 x 3 doses against 5")
            << out << L{{"维C", 4, "片", 3}} << false << QStringList{shortage("维C", "12.00", "片", "5.00")};
        QTest::newRow(side + "2 x 2 doses within 5") << out << L{{"维C", 2, "片", 2}} << true << QStringList{};
        QTest::newRow(side + "unit of neither kind is not checked")
            << out << L{{"阿莫西林", 100, "支", 1}} << true << QStringList{};
        // Each line fits alone (3 and 4 against 5), but 3 + 4 = 7 does not, so the repeated-drug
        // notice replaces any shortage notice.
        QTest::newRow(side + "same drug summed over lines")
            << out << L{{"维C", 3, "片", 1}, {"维C", 4, "片", 1}} << false << QStringList{kRepeated};
        // Lines are converted to small units before summing: 1 box = 10, plus 3 x 2 doses = 6,
        // gives 16 against 15.
        QTest::newRow(side + "same drug in big and small units")
            << out << L{{"头孢", 1, "盒", 1}, {"头孢", 3, "片", 2}} << false << QStringList{kRepeated};
        // Running totals 3, 6, 9 pass 5 at the second and the third line, and two repeated-drug
        // notices are expected.
        QTest::newRow(side + "drug on three lines checked again at the second")
            << out << L{{"维C", 3, "片", 1}, {"维C", 3, "片", 1}, {"维C", 3, "片", 1}} << false
            << QStringList{kRepeated, kRepeated};
        // Running totals 2, 4, 6 pass 5 only at the third line, so one notice is expected.
        QTest::newRow(side + "only the first of three lines over stock in total")
            << out << L{{"维C", 2, "片", 1}, {"维C", 2, "片", 1}, {"维C", 2, "片", 1}} << false << QStringList{kRepeated};
        // standard 0 leaves the big-unit stock at 100 / 0 reported as 0.00, so even one box is
        // short.
        QTest::newRow(side + "big unit without standard is short")
            << out << L{{"无规格", 1, "盒", 1}} << false << QStringList{shortage("无规格", "1.00", "盒", "0.00")};
        // With smallunit and bigunit both 瓶 the line is treated as small units: 4 against 3 on
        // hand.
        QTest::newRow(side + "same unit for both counts as small")
            << out << L{{"葡萄糖", 4, "瓶", 1}} << false << QStringList{shortage("葡萄糖", "4.00", "瓶", "3.00")};
        QTest::newRow(side + "every short line is reported")
            << out << L{{"阿莫西林", 5, "粒", 1}, {"维C", 6, "片", 1}} << false
            << QStringList{shortage("阿莫西林", "5.00", "粒", "4.00"), shortage("维C", "6.00", "片", "5.00")};
    }

    // The ward counts big units as a fraction, the outpatient counter as whole boxes.
    QTest::newRow("ward: 2 boxes against 1.5") << false << L{{"头孢", 2, "盒", 1}} << false
                                               << QStringList{shortage("头孢", "2.00", "盒", "1.50")};
    // 25 small units over standard 10 give exactly 2.5 boxes, and an equal amount is enough.
    QTest::newRow("ward: 2.5 boxes against 2.5") << false << L{{"布洛芬", 2.5, "盒", 1}} << true << QStringList{};
    // The outpatient rules count only whole boxes, so 25 small units give 2 and 2.5 is short.
    QTest::newRow("outpatient: 2.5 boxes against 2 whole")
        << true << L{{"布洛芬", 2.5, "盒", 1}} << false << QStringList{shortage("布洛芬", "2.50", "盒", "2.00")};
    // One box per dose over two doses is 2 boxes, reported against the fractional 1.50.
    QTest::newRow("ward: 1 box x 2 doses against 1.5")
        << false << L{{"头孢", 1, "盒", 2}} << false << QStringList{shortage("头孢", "2.00", "盒", "1.50")};
    QTest::newRow("outpatient: 1 box x 3 doses against 2 whole")
        << true << L{{"布洛芬", 1, "盒", 3}} << false << QStringList{shortage("布洛芬", "3.00", "盒", "2.00")};
    QTest::newRow("outpatient: 1 box x 2 doses within 2 whole") << true << L{{"布洛芬", 1, "盒", 2}} << true
                                                                 << QStringList{};

    // A missing drug ends the ward check at once; the outpatient counter goes
    // on and reports the rest, and ends only in the repeated-drug check.
    QTest::newRow("ward: missing drug ends the check")
        << false << L{{"不存在", 1, "片", 1}, {"阿莫西林", 10, "粒", 1}} << false << QStringList{wardMissing("不存在")};
    QTest::newRow("outpatient: missing drug, other lines still checked")
        << true << L{{"不存在", 1, "片", 1}, {"阿莫西林", 10, "粒", 1}} << false
        << QStringList{outpatientMissing("不存在"), shortage("阿莫西林", "10.00", "粒", "4.00")};
    // The final notice comes from the repeated-drug pass meeting the missing drug again and ending
    // there, after the per-line pass reported each line.
    QTest::newRow("outpatient: missing repeated drug ends in the second check")
        << true << L{{"不存在", 1, "片", 1}, {"不存在", 1, "片", 1}, {"阿莫西林", 10, "粒", 1}} << false
        << QStringList{outpatientMissing("不存在"), outpatientMissing("不存在"),
                       shortage("阿莫西林", "10.00", "粒", "4.00"), outpatientMissing("不存在")};
}

void StockCheckTest::checks()
{
    QFETCH(bool, outpatient);
    QFETCH(QVector<DispenseLine>, lines);
    QFETCH(bool, dispensable);
    QFETCH(QStringList, messages);

    // Rules choose how big units are counted and whether a missing drug stops the check; the
    // pharmacy kind picks the stock table.
    StockCheck check(session_, PharmacyKind::Western, outpatient ? StockRules::outpatient() : StockRules::inpatient());
    const StockFindings found = check.run(lines);
    QCOMPARE(found.dispensable, dispensable);
    QCOMPARE(found.notices, messages);
}

void StockCheckTest::lineWithoutDosesIsOneDose()
{
    Connection& c = db_->connection();
    // multiple is left NULL on purpose; dispenseLines must read it as one dose, so 6 tablets are
    // checked against 5.
    c.execute("insert into wardrecipe (serialnumber, medication, amount, unit, multiple) values ('S1', '维C', 6, '片', NULL)");
    const QVector<DispenseLine> lines = dispenseLines(c.query("select * from wardrecipe"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().multiple, 1.0);
    const StockFindings found = StockCheck(session_, PharmacyKind::Western, StockRules::inpatient()).run(lines);
    QCOMPARE(found.notices, QStringList{shortage("维C", "6.00", "片", "5.00")});
}

// With AdminRestriction on, only stock rows whose admin is the current user count, so another
// user's row looks missing and gives the ward's missing-drug notice.
void StockCheckTest::administeredStockOnlyCountsTheUsersRows()
{
    session_.AdminRestriction = true;
    session_.CurrentUserName = "张三";
    StockCheck check(session_, PharmacyKind::Western, StockRules::inpatient());
    StockFindings found = check.run({{"甲硝唑", 1, "片", 1}});
    QVERIFY(!found.dispensable);
    QCOMPARE(found.notices, QStringList{wardMissing("甲硝唑")});

    // The same StockCheck object is reused after the user name changes, so the lookup reads the
    // session at run time.
    session_.CurrentUserName = "李四";
    found = check.run({{"甲硝唑", 1, "片", 1}});
    QVERIFY(found.dispensable);
    QVERIFY(found.notices.isEmpty());
}

void StockCheckTest::lookupStatement()
{
    // The apostrophe is doubled inside the quoted literal, and the herbal kind selects
    // zhongyaofang.
    QCOMPARE(stockLookupSql(PharmacyKind::Herbal, "O'Neil", session_),
             QString("select * from zhongyaofang where medication='O''Neil'"));
    session_.AdminRestriction = true;
    session_.CurrentUserName = "张三";
    // The admin clause is appended on its own line only when AdminRestriction is set.
    QCOMPARE(stockLookupSql(PharmacyKind::Western, "维C", session_),
             QString("select * from xiyaofang where medication='维C'\nand admin='张三'"));
}

// Needed so DrawNeed vectors can be table columns.
Q_DECLARE_METATYPE(QVector<DrawNeed>)

void StockCheckTest::drawCheck_data()
{
    QTest::addColumn<QVector<DrawNeed>>("needs");
    QTest::addColumn<QStringList>("notices"); // empty: the draw may go ahead

    const QString shortDraw = "检测到药品---维C---的库存量小于当前需求数量.\n请药房调拨该药品后再次进行发药操作!";
    // Needs are in small units: 阿莫西林 has exactly 4 on hand and 维C 5, so both are covered.
    QTest::newRow("every drug covered") << QVector<DrawNeed>{{"阿莫西林", 4}, {"维C", 5}} << QStringList{};
    QTest::newRow("one small unit over") << QVector<DrawNeed>{{"阿莫西林", 4}, {"维C", 6}} << QStringList{shortDraw};
    // 维C is short first, so the missing drug after it is never reported.
    QTest::newRow("the first problem ends the check")
        << QVector<DrawNeed>{{"维C", 6}, {"不存在", 1}} << QStringList{shortDraw};
    QTest::newRow("drug without stock row")
        << QVector<DrawNeed>{{"不存在", 1}, {"维C", 6}}
        << QStringList{"药房中没有找到药品---不存在---的相关数据,可能该药品的信息已经被删除!"};
}

void StockCheckTest::drawCheck()
{
    QFETCH(QVector<DrawNeed>, needs);
    QFETCH(QStringList, notices);
    const StockFindings found = checkDraw(session_, PharmacyKind::Western, needs);
    QCOMPARE(found.notices, notices);
    // The draw is allowed exactly when no notice was produced.
    QCOMPARE(found.dispensable, notices.isEmpty());
}

// No widgets are created, so the GUI-less test main is enough.
QTEST_GUILESS_MAIN(StockCheckTest)
#include "test_stockcheck.moc"
