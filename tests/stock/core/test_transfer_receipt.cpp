// Receiving a warehouse transfer without the window: the documents of a
// period, the unit and money of a line, the check against the stock of the
// document's pharmacy (in administration mode the user's rows only) and the
// booking by the procedure of the document's kind.

#include "StockCoreDesk.h"
#include "db/Dataset.h"
#include "stock/core/TransferReceipt.h"

#include <QtTest>

namespace {

// Desk takes the StockCoreDesk constructors, so Desk(true) runs in administration mode. Its stock
// rows default to the admin 孙晓梅, whom the check test treats as the user.
struct Desk : StockCoreDesk {
    using StockCoreDesk::StockCoreDesk;

    void stock(const QString& table, const QString& name, int standard, int smallamount, int saleamount,
               const QString& admin = QStringLiteral("孙晓梅"), const QString& bigunit = QStringLiteral("袋"))
    {
        // Stock rows carry the batch B1, while transfer lines carry B2, so the batch is not what
        // makes a row match a line.
        insert(table, {{"code", "C-" + name}, {"medication", name}, {"smallunit", "克"}, {"bigunit", bigunit},
                       {"standard", standard}, {"bigprice", 50.0}, {"costprice", 40.0}, {"smallamount", smallamount},
                       {"saleamount", saleamount}, {"alarm", 0}, {"pihao", "B1"}, {"admin", admin}});
    }

    // One line of a drug transfer document; 13.0 a big unit.
    void line(const QString& document, int n, const QString& pharmacy, const QString& name, int standard,
              double storenum, int unittype, const QString& issued = QStringLiteral("2026-03-01 10:00:00"),
              const QString& status = QStringLiteral("未核"), int returned = 0)
    {
        // chukudanhao1 is the document number and chukudanhao2 the line within it; qiuhuodanwei
        // names the receiving pharmacy and tuiku marks a returned line. Each line is priced at
        // 13.0 a big unit.
        insert("chukujilu", {{"chukudanhao1", document}, {"chukudanhao2", n}, {"qiuhuodanwei", pharmacy},
                             {"yaokuname", "中药库"}, {"operator", "蒋立军"}, {"chukuriqi", issued}, {"status", status},
                             {"tuiku", returned}, {"admin", "孙晓梅"}, {"code", "C-" + name}, {"medication", name},
                             {"pihao", "B2"}, {"producingarea", "产地"}, {"bigunit", "袋"}, {"smallunit", "克"},
                             {"standard", standard}, {"storenum", storenum}, {"unittype", unittype},
                             {"medicationprice", 13.0}, {"costprice", 10.0}, {"bigprice", 13.0}, {"alarm", 0},
                             {"type", "中药"}, {"xiaoqi", "2028-01-31"}});
    }

    // The first document the filter lists, with its lines.
    TransferReceipt::Document firstDocument(TransferReceipt::Source source)
    {
        // The filter keeps its defaults apart from the source. The number of the first listed
        // document is bound as the lines statement's parameter, and the final argument is true
        // only for supplies.
        TransferReceipt::DocumentFilter filter;
        filter.source = source;
        Dataset documents(db.connection());
        documents.setSql(TransferReceipt::documents(filter, session));
        documents.open();
        Dataset lines(db.connection());
        lines.setSql(TransferReceipt::lines(source));
        lines.setParam(QStringLiteral("chukudanhao1"), documents.value(QStringLiteral("chukudanhao1")));
        lines.open();
        return TransferReceipt::current(documents, lines, source == TransferReceipt::Source::Supplies);
    }
};

} // namespace

class TransferReceiptTest : public QObject {
    Q_OBJECT
private slots:
    void checkedDocumentsOfWholeDays();
    void lineUnitAndMoney_data();
    void lineUnitAndMoney();
    void checkUsesTheDocumentsPharmacyAndTheUsersRows();
    void bookingByTheDocumentsKind();
};

void TransferReceiptTest::checkedDocumentsOfWholeDays()
{
    Desk desk;
    // D1 and D2 lie exactly on the whole-day bounds and D3 and D4 one second outside. D5 goes to
    // the Western pharmacy, which the herbal source excludes, D6 is unchecked and D7 is returned,
    // so only D1 and D2 remain.
    desk.line("D1", 1, "草药房", "黄芪", 1000, 2, 0, "2026-03-01 00:00:00", "已核");
    desk.line("D2", 1, "中药房", "当归", 1000, 2, 0, "2026-03-02 23:59:59", "已核");
    desk.line("D3", 1, "中药房", "川芎", 1000, 2, 0, "2026-03-03 00:00:00", "已核");
    desk.line("D4", 1, "草药房", "白术", 1000, 2, 0, "2026-02-28 23:59:59", "已核");
    desk.line("D5", 1, "西药房", "阿莫西林胶囊", 10, 2, 0, "2026-03-01 12:00:00", "已核");
    desk.line("D6", 1, "草药房", "甘草", 1000, 2, 0, "2026-03-01 12:00:00", "未核");
    desk.line("D7", 1, "草药房", "茯苓", 1000, 2, 0, "2026-03-01 12:00:00", "已核", 1);

    TransferReceipt::DocumentFilter filter;
    filter.source = TransferReceipt::Source::HerbalDrugs;
    filter.checked = true;
    filter.period = Period::wholeDays(QDate(2026, 3, 2), QDate(2026, 3, 1));
    QStringList listed;
    // rows() gives each row as columns joined by '|', and the first column is the document number.
    for (const QString& row : desk.rows(TransferReceipt::documents(filter, desk.session)))
        listed << row.section(QLatin1Char('|'), 0, 0);
    listed.sort();
    QCOMPARE(listed, (QStringList{"D1", "D2"}));
}

void TransferReceiptTest::lineUnitAndMoney_data()
{
    QTest::addColumn<int>("unittype");
    QTest::addColumn<double>("storenum");
    QTest::addColumn<int>("standard");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QVariant>("money"); // null: none

    // Big units cost storenum*13 = 2*13 = 26 whatever the standard is. Small units cost
    // storenum*13/standard = 25*13/10 = 32.5. Zero small units give 0 even without a standard, but
    // 5 small units without a standard give null.
    QTest::newRow("big units") << 0 << 2.0 << 10 << "袋" << QVariant(26.0);
    QTest::newRow("big units need no standard") << 0 << 2.0 << 0 << "袋" << QVariant(26.0);
    QTest::newRow("small units") << 1 << 25.0 << 10 << "克" << QVariant(32.5);
    QTest::newRow("nothing in small units") << 1 << 0.0 << 0 << "克" << QVariant(0.0);
    QTest::newRow("small units without a standard") << 1 << 5.0 << 0 << "克" << QVariant();
}

void TransferReceiptTest::lineUnitAndMoney()
{
    QFETCH(int, unittype);
    QFETCH(double, storenum);
    QFETCH(int, standard);
    QFETCH(QString, unit);
    QFETCH(QVariant, money);
    Desk desk;
    desk.line("D1", 1, "西药房", "阿莫西林胶囊", standard, storenum, unittype);
    Dataset lines(desk.db.connection());
    lines.setSql(TransferReceipt::lines(TransferReceipt::Source::WesternDrugs));
    lines.setParam(QStringLiteral("chukudanhao1"), QStringLiteral("D1"));
    lines.setCalculatedFields(TransferReceipt::lineFields(), TransferReceipt::calculateLine);
    lines.open();

    // unittype 0 shows the line's big unit and unittype 1 its small unit.
    QCOMPARE(lines.text(QStringLiteral("unit")), unit);
    const QVariant amount = lines.value(QStringLiteral("bigamount"));
    // The null expectation is an invalid QVariant, so validity is what is compared against the
    // field's nullness.
    QCOMPARE(amount.isNull(), !money.isValid());
    if (money.isValid())
        QCOMPARE(amount.toDouble(), money.toDouble());
}

void TransferReceiptTest::checkUsesTheDocumentsPharmacyAndTheUsersRows()
{
    Desk desk(true);
    // In administration mode only the user's herbal rows are examined. The user's exhausted 当归 row
    // (800-800=0) is deleted, while 吴静's exhausted row stays. 川芎 exists only among 吴静's rows, and
    // it still does not fail the check.
    desk.stock("zhongyaofang", "当归", 1000, 500, 500, "吴静");          // another's, exhausted: kept
    desk.stock("zhongyaofang", "当归", 1000, 800, 800);                 // the user's, exhausted: deleted
    desk.stock("zhongyaofang", "黄芪", 1000, 900, 100);                 // agrees
    desk.stock("zhongyaofang", "川芎", 500, 900, 100, "吴静");           // another's: not examined
    // This row has standard 10 against the line's 1000, but it is in the Western table, and the
    // herbal document never looks there.
    desk.stock("xiyaofang", "黄芪", 10, 900, 100);                      // the other pharmacy's
    desk.stock("zhongyaofang", "白术", 1000, 900, 100, "孙晓梅", "包"); // another big unit
    desk.line("D1", 1, "草药房", "当归", 1000, 2, 0);
    desk.line("D1", 2, "草药房", "黄芪", 1000, 2, 0);
    desk.line("D1", 3, "草药房", "川芎", 1000, 2, 0);

    const TransferReceipt::Document d1 = desk.firstDocument(TransferReceipt::Source::HerbalDrugs);
    QCOMPARE(d1.number, QStringLiteral("D1"));
    QCOMPARE(d1.lines.size(), 3);
    QCOMPARE(TransferReceipt::checkAgainstStock(desk.session, d1), std::nullopt);
    // Ordering by rowid shows that exactly the second row, the user's 当归, is gone.
    QCOMPARE(desk.rows("select medication, admin from zhongyaofang order by rowid"),
             (QStringList{"当归|吴静", "黄芪|孙晓梅", "川芎|吴静", "白术|孙晓梅"}));

    // Removing every line leaves D2 as the first document that firstDocument lists.
    desk.db.connection().execute(QStringLiteral("delete from chukujilu"));
    desk.line("D2", 1, "中药房", "黄芪", 1000, 2, 0);
    desk.line("D2", 2, "中药房", "白术", 1000, 2, 0);
    // The check returns the name of a drug whose row disagrees with its line. Here 白术's stock row
    // has the big unit 包 against the line's 袋, while 黄芪 agrees.
    QCOMPARE(TransferReceipt::checkAgainstStock(desk.session, desk.firstDocument(TransferReceipt::Source::HerbalDrugs)),
             std::optional<QString>(QStringLiteral("白术")));
}

void TransferReceiptTest::bookingByTheDocumentsKind()
{
    Desk desk;
    desk.line("D1", 1, "草药房", "黄芪", 1000, 2, 0);
    // A supplies document goes to the Western pharmacy with standard 100 and 2 big units.
    desk.insert("weicaioutlog", {{"chukudanhao1", "WC1"}, {"chukudanhao2", 1}, {"qiuhuodanwei", "西药房"},
                                 {"operator", "曹文"}, {"code", "W-1"}, {"name", "一次性注射器"}, {"model", "5ml"},
                                 {"producingarea", "威高"}, {"smallunit", "支"}, {"bigunit", "盒"}, {"standard", 100},
                                 {"outprice", 45.0}, {"pifajia", 38.0}, {"bigprice", 45.0}, {"storenum", 2.0},
                                 {"alarm", 5}, {"chukuriqi", "2026-03-01 09:00:00"}, {"tuiku", 0}, {"type", "卫生材料"},
                                 {"status", "未核"}});

    // Each booking returns true once the procedure for its document's kind has run.
    QVERIFY(TransferReceipt::book(desk.db.connection(), desk.firstDocument(TransferReceipt::Source::HerbalDrugs),
                                  QStringLiteral("药师甲")));
    QVERIFY(TransferReceipt::book(desk.db.connection(), desk.firstDocument(TransferReceipt::Source::Supplies),
                                  QStringLiteral("药师甲")));

    // Drug documents are booked through YPHeDui with @Flag=0, and supplies through WCHeDui, which
    // takes no flag.
    QCOMPARE(desk.trace.filter("EXEC"), (QStringList{"EXEC YPHeDui @Flag=0, @HeduiName='药师甲', @ChuKuDanHao1='D1'",
                                                     "EXEC WCHeDui @HeduiName='药师甲', @ChuKuDanHao1='WC1'"}));
    // 2 big units of standard 1000 arrive as 2000 small units in the herbal table, and 2 boxes of
    // 100 arrive as 200 in the Western table. Both documents end up 已核.
    QCOMPARE(desk.rows("select medication, smallamount-saleamount from zhongyaofang"), QStringList{"黄芪|2000"});
    QCOMPARE(desk.rows("select medication, smallamount-saleamount from xiyaofang"), QStringList{"一次性注射器|200"});
    QCOMPARE(desk.rows("select status from chukujilu union all select status from weicaioutlog"),
             (QStringList{"已核", "已核"}));
}

QTEST_GUILESS_MAIN(TransferReceiptTest)
#include "test_transfer_receipt.moc"
