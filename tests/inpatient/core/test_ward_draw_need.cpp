// What a ward department waits for of one drug, as the nurse's draw lists
// and checks it: small units over all doses, priced per small unit.

#include "../WardFixture.h"
#include "TestDatabase.h"
#include "db/Session.h"
#include "dispensing/WardDraw.h"

#include <QtTest>

class WardDrawNeedTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void need_data();
    void need();
    void totalsPerUnit_data();
    void totalsPerUnit();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<WardFixture> ward_;
    Session session_;
};

void WardDrawNeedTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    ward_ = std::make_unique<WardFixture>(db_->connection());
    session_ = Session{};
    session_.connection = &db_->connection();
    // 阿莫西林: 盒 of 10 片 at 12.00 a box; 无规格 has no standard.
    ward_->stock("xiyaofang", "阿莫西林", "片", "盒", 10, 1000, 0, "", 12);
    ward_->stock("xiyaofang", "无规格", "支", "盒", 0, 100, 0, "", 12);
}

void WardDrawNeedTest::cleanup()
{
    ward_.reset();
    db_.reset();
}

void WardDrawNeedTest::need_data()
{
    QTest::addColumn<QString>("drug");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("doses");
    QTest::addColumn<double>("total");
    QTest::addColumn<QVariant>("unitprice");

    // Each case's first line is 2 in `unit` taken `doses` times; beside it 5
    // of the small unit, and 1 on a herbal line (lines of both kinds count).
    QTest::newRow("boxes over their doses") << "阿莫西林" << "盒" << 3 << 2 * 3 * 10 + 5 + 1.0 << QVariant(1.2);
    QTest::newRow("tablets over their doses") << "阿莫西林" << "片" << 3 << 2 * 3 + 5 + 1.0 << QVariant(1.2);
    QTest::newRow("unit of neither kind counts nothing") << "阿莫西林" << "支" << 3 << 5 + 1.0 << QVariant(1.2);
    QTest::newRow("no standard, no price") << "无规格" << "支" << 3 << 2 * 3 + 5 + 1.0 << QVariant();
    // Without a stock row the lines add up as written, over their doses.
    QTest::newRow("no stock row") << "停用药" << "盒" << 3 << 2 * 3 + 5 + 1.0 << QVariant();
}

void WardDrawNeedTest::need()
{
    QFETCH(QString, drug);
    QFETCH(QString, unit);
    QFETCH(int, doses);
    QFETCH(double, total);
    QFETCH(QVariant, unitprice);
    const QString smallunit = drug == "无规格" ? "支" : "片";
    ward_->line("S1", 1, 1, drug, 2, unit, doses);
    ward_->line("S1", 1, 2, drug, 5, smallunit);
    ward_->line("S2", 1, 1, drug, 1, smallunit, 1, "已付", "草药费");
    ward_->line("S3", 1, 1, drug, 7, smallunit, 1, "已发");                 // dispensed already
    ward_->line("S4", 1, 1, drug, 9, smallunit, 1, "已付", "西药费", "外科"); // another department

    const WardDraw::DrugNeed need = WardDraw::need(session_, "内科", PharmacyKind::Western, drug);

    QCOMPARE(need.total, total);
    QCOMPARE(need.unitprice.has_value(), unitprice.isValid());
    if (unitprice.isValid()) {
        QCOMPARE(*need.unitprice, unitprice.toDouble());
        QCOMPARE(*need.totalprice, unitprice.toDouble() * total);
    }
}

Q_DECLARE_METATYPE(QVector<WardDraw::UnitQuantity>)

void WardDrawNeedTest::totalsPerUnit_data()
{
    QTest::addColumn<QVector<WardDraw::UnitQuantity>>("quantities");
    QTest::addColumn<QString>("footer");
    using Q = QVector<WardDraw::UnitQuantity>;
    QTest::newRow("one unit") << Q{{"片", 26}, {"片", 4}} << "30片";
    QTest::newRow("units apart, in order of appearance")
        << Q{{"片", 26}, {"粒", 30}, {"瓶", 5}, {"片", 4}} << "30片 30粒 5瓶";
    QTest::newRow("fractions kept") << Q{{"片", 2.5}, {"片", 0.25}} << "2.75片";
    QTest::newRow("a drug without unit left out") << Q{{"克", 30}, {"", 8}} << "30克";
    QTest::newRow("nothing listed") << Q{} << "";
}

void WardDrawNeedTest::totalsPerUnit()
{
    QFETCH(QVector<WardDraw::UnitQuantity>, quantities);
    QFETCH(QString, footer);
    QCOMPARE(WardDraw::totalsPerUnit(quantities), footer);
}

QTEST_GUILESS_MAIN(WardDrawNeedTest)
#include "test_ward_draw_need.moc"
