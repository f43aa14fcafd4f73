// The stock-control procedures of the embedded database: checking transfer
// documents into stock (YPHeDui, WCHeDui) and losses and returns
// (BSTuiKu, BSTuiKuFG).

#include "StockFixture.h"
#include "db/Clock.h"
#include "db/DbError.h"

#include <QProcess>

#include <tuple>

namespace {

// Drives the stock procedures of a fresh TestDatabase per test. Calls go either through
// Connection::callProcedure, with typed ProcParam lists built by the helpers here, or through raw
// Exec text. Each test seeds rows with StockRows stock, transfer or supplies and makes its calls.
// It then compares the stock tables, the taizhang ledger and the document or loss logs as
// pipe-joined rows. A refused call must throw DbError and leave the StockRows snapshot unchanged.
// init pins Clock so that ledger and log timestamps are fixed, and cleanup unpins it. The last
// test repeats some calls through an external command-line tool.
ProcParam intParam(const char* name, int v) { return {QString::fromLatin1(name), ProcParam::Int, 0, v}; }
ProcParam floatParam(const char* name, double v) { return {QString::fromLatin1(name), ProcParam::Float, 0, v}; }
ProcParam textParam(const char* name, const QString& v, int size)
{
    return {QString::fromLatin1(name), ProcParam::Char, size, v};
}

// Calls YPHeDui with the sizes its parameters declare. Flag 1 receives into xiyaofang and flag 0
// into zhongyaofang, as the tests below show.
void checkIn(Connection& c, int flag, const QString& document, const QString& checker = QStringLiteral("药师甲"))
{
    c.callProcedure(QStringLiteral("YPHeDui"),
                    {intParam("@Flag", flag), textParam("@HeduiName", checker, 10), textParam("@ChuKuDanHao1", document, 20)});
}

// Always books a price of 1.2 and the same reason and operator, so the log rows below differ only
// in drug, quantity and kind. A null admin selects BSTuiKu with seven values. Any non-null admin,
// even an empty one, adds @admin and selects BSTuiKuFG.
void withdraw(Connection& c, int flag, const QString& drug, double quantity, const QString& kind,
              const QString& admin = QString())
{
    QVector<ProcParam> params{intParam("@Flag", flag), textParam("@Medication", drug, 40), floatParam("@JiaGe", 1.2),
                              floatParam("@ShuLiang", quantity), textParam("@YuanYin", "破损", 50),
                              textParam("@LeiBie", kind, 8), textParam("@Operator", "药师甲", 12)};
    if (!admin.isNull())
        params.push_back(textParam("@admin", admin, 16));
    c.callProcedure(admin.isNull() ? QStringLiteral("BSTuiKu") : QStringLiteral("BSTuiKuFG"), params);
}

// The other fields keep the StockRows::Drug defaults, which the expected rows assume, for example
// a standard of 10.
StockRows::Drug drug(const QString& name, const QString& pihao = QStringLiteral("B1"),
                     const QString& xiaoqi = QStringLiteral("2027-06-30"), const QString& admin = QString())
{
    StockRows::Drug d;
    d.name = name;
    d.pihao = pihao;
    d.xiaoqi = xiaoqi;
    d.admin = admin;
    return d;
}

} // namespace

class StockProceduresTest : public QObject {
    Q_OBJECT
private slots:
    // Pins the clock so every ledger and log timestamp equals the fixed time in the expected rows.
    // cleanup unpins it for later tests.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void checkInReceivesEachLiveLineOnce();
    void checkInWorksOnTheFlagsPharmacyOnly();
    void checkInWithoutStandardFailsWhole();
    void suppliesEnterTheWesternPharmacy();
    void lossTakesTheBatchExpiringFirst();
    void returnRaisesTheWarehouse();
    void withdrawalRefusals_data();
    void withdrawalRefusals();
    void administrationVariantUsesThePharmacistsRows();
    void namedValuesBindByName();
    void execRefusedBeforeAnythingIsWritten_data();
    void execRefusedBeforeAnythingIsWritten();
    void execTextThroughQinglanSql();
};

void StockProceduresTest::checkInReceivesEachLiveLineOnce()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    // On hand is small amount minus sold amount: 120 − 20 = 100.
    f.stock("xiyaofang", drug("阿莫西林胶囊"), 120, 20); // 100 on hand, standard 10
    f.transfer("D1", 1, "西药房", drug("阿莫西林胶囊"), 5, 0);                 // 5 boxes: 50 small units
    f.transfer("D1", 2, "西药房", drug("阿莫西林胶囊", "B2"), 30, 1);          // new batch: 30 small units
    f.transfer("D1", 3, "西药房", drug("百炎净胶囊", "N1", "2027-06-30", "孙晓梅"), 2, 0); // new drug
    f.transfer("D1", 4, "西药房", drug("阿莫西林胶囊"), 9, 0, "未核", "2026-03-01 10:00:00", true); // returned line
    f.transfer("D2", 1, "西药房", drug("阿莫西林胶囊"), 1, 0);

    checkIn(c, 1, "D1");

    QCOMPARE(f.rows("select medication, pihao, smallamount, saleamount, storeamount, bigprice, costprice, admin "
                    "from xiyaofang order by rowid"),
             (QStringList{"阿莫西林胶囊|B1|170|20|17|13|10.4|", "阿莫西林胶囊|B2|30|0|3|13|10.4|",
                          "百炎净胶囊|N1|20|0|2|13|10.4|孙晓梅"}));
    // There is one ledger row per received line. stockpile is what the row held before (100, or 0
    // for a new row), store is the small units added, and remain is their sum. bigprice is the old
    // price and newbigprice the line's, so a new row shows 13 in both.
    QCOMPARE(f.rows("select medication, serialnumber, text, stockpile, store, remain, bigprice, newbigprice, type, "
                    "datetime from taizhang order by id"),
             (QStringList{"阿莫西林胶囊|D1|调拨入库|100|50|150|12|13|西药房|2026-03-02 09:30:00",
                          "阿莫西林胶囊|D1|调拨入库|0|30|30|13|13|西药房|2026-03-02 09:30:00",
                          "百炎净胶囊|D1|调拨入库|0|20|20|13|13|西药房|2026-03-02 09:30:00"}));
    // Received lines get 已核 and the checker's name. The returned line and the other document keep
    // a null hedui, shown empty.
    QCOMPARE(f.rows("select chukudanhao1, chukudanhao2, status, coalesce(hedui,'') from chukujilu order by rowid"),
             (QStringList{"D1|1|已核|药师甲", "D1|2|已核|药师甲", "D1|3|已核|药师甲", "D1|4|未核|", "D2|1|未核|"}));

    // Confirmed again, by this or another workstation: nothing changes.
    const QStringList before = f.snapshot();
    checkIn(c, 1, "D1");
    QCOMPARE(f.snapshot(), before);
}

void StockProceduresTest::checkInWorksOnTheFlagsPharmacyOnly()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    StockRows::Drug herb = drug("黄芪");
    herb.smallunit = "克";
    herb.bigunit = "公斤";
    herb.standard = 1000;
    // 2000 small units (unit type 1) of a herb bound for 草药房, standard 1000.
    f.transfer("H1", 1, "草药房", herb, 2000, 1);

    const QStringList before = f.snapshot();
    // Flag 1 on a 草药房 document and flag 0 on a missing one must each throw DbError with exactly
    // the given message.
    for (const auto& [flag, document, reason] : {std::tuple{1, "H1", "出库单H1是草药房的，不是西药房的，未核对。"},
                                                 std::tuple{0, "H9", "出库单H9不存在，未核对。"}}) {
        try {
            checkIn(c, flag, document);
            QFAIL("a document the pharmacy does not have must be refused");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString(reason));
        }
    }
    QCOMPARE(f.snapshot(), before);

    // Flag 0 receives the same document into zhongyaofang, types the ledger row 中药房 and leaves
    // xiyaofang empty.
    checkIn(c, 0, "H1");
    QCOMPARE(f.rows("select medication, smallamount from zhongyaofang"), QStringList{"黄芪|2000"});
    QCOMPARE(f.number("select count(*) from xiyaofang"), 0);
    QCOMPARE(f.value("select type from taizhang"), QStringLiteral("中药房"));
    QCOMPARE(f.value("select status from chukujilu"), QStringLiteral("已核"));

    // A repeated confirmation with flag 1 changes nothing quietly, but flag 2 must throw even
    // though H1 is already checked.
    QVERIFY_THROWS_EXCEPTION(DbError, checkIn(c, 2, "H1"));
}

void StockProceduresTest::checkInWithoutStandardFailsWhole()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.transfer("D1", 1, "西药房", drug("阿莫西林胶囊"), 5, 0);
    StockRows::Drug broken = drug("维生素C片");
    broken.standard = 0;
    f.transfer("D1", 2, "西药房", broken, 3, 0); // big units without a standard
    const QStringList before = f.snapshot();

    try {
        checkIn(c, 1, "D1");
        QFAIL("a line that cannot be counted must fail the document");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("维生素C片"), qPrintable(e.message()));
    }
    QCOMPARE(f.snapshot(), before);
}

void StockProceduresTest::suppliesEnterTheWesternPharmacy()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.supplies("WC1", 1, "一次性注射器", "5ml", 100, 20);
    f.supplies("WC1", 2, "医用棉签", "10cm", 50, 4, "已核"); // received before

    c.callProcedure(QStringLiteral("WCHeDui"), {textParam("@HeduiName", "药师乙", 10), textParam("@ChuKuDanHao1", "WC1", 20)});

    // Only the waiting line enters xiyaofang. The model fills pihao, and 100 × 20 = 2000 small
    // units are stocked.
    QCOMPARE(f.rows("select medication, pihao, smallunit, bigunit, standard, smallamount, costprice, bigprice "
                    "from xiyaofang"),
             QStringList{"一次性注射器|5ml|支|盒|100|2000|38|45"});
    QCOMPARE(f.rows("select name, status, coalesce(hedui,'') from weicaioutlog order by chukudanhao2"),
             (QStringList{"一次性注射器|已核|药师乙", "医用棉签|已核|"}));
    QCOMPARE(f.rows("select text, store, serialnumber from taizhang"), QStringList{"调拨入库|2000|WC1"});
}

void StockProceduresTest::lossTakesTheBatchExpiringFirst()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "LATE", "2027-12-31"), 8, 0);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "EARLY", "2026-05-31"), 25, 20); // 5 on hand
    f.stock("xiyaofang", drug("阿莫西林胶囊", "EMPTY", "2026-04-30"), 10, 10);

    // Flag 1, 10 small units of 报损, against batches holding 8, 5 and 0.
    withdraw(c, 1, "阿莫西林胶囊", 10, "报损");

    // EMPTY expires first but holds nothing. EARLY is drained from 5 to 0, and the remaining 5
    // come from LATE, 8 → 3. Batches are taken in expiry order, not insertion order.
    QCOMPARE(f.rows("select pihao, smallamount-saleamount from xiyaofang order by rowid"),
             (QStringList{"LATE|3", "EARLY|0", "EMPTY|0"}));
    // There is one log row per batch touched, 5 each. saleamount is the batch's sold amount after
    // the withdrawal: 20 + 5 = 25 and 0 + 5 = 5.
    QCOMPARE(f.rows("select medication, jiage, shuliang, yuanyin, leibie, operator, time, bigprice, standard, saleamount "
                    "from xiyaofangbaosuntuiku order by rowid"),
             (QStringList{"阿莫西林胶囊|1.2|5|破损|报损|药师甲|2026-03-02 09:30:00|12|10|25",
                          "阿莫西林胶囊|1.2|5|破损|报损|药师甲|2026-03-02 09:30:00|12|10|5"}));
    // Ledger rows follow the same batch order, each with the batch's on-hand before, the negative
    // quantity and what remains.
    QCOMPARE(f.rows("select text, stockpile, store, remain from taizhang order by id"),
             (QStringList{"药房报损|5|-5|0", "药房报损|8|-5|3"}));
    QCOMPARE(f.number("select count(*) from xiyaoku"), 0); // a loss does not reach the warehouse
}

void StockProceduresTest::returnRaisesTheWarehouse()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "B1"), 10, 0);
    f.stock("xiyaoku", drug("阿莫西林胶囊", "B1"), 200, 50);
    StockRows::Drug herb = drug("黄芪", "H7");
    herb.standard = 1000;
    f.stock("zhongyaofang", herb, 3000, 0);

    // Flag 1 returns to xiyaoku, which already holds batch B1. Flag 0 returns the herb towards
    // zhongyaoku.
    withdraw(c, 1, "阿莫西林胶囊", 10, "退库");
    withdraw(c, 0, "黄芪", 500, "退库"); // the herbal warehouse has no row of it yet

    // The warehouse row grows by 10 to 210 with saleamount untouched, and storeamount is
    // recomputed as 210 / 10 = 21.
    QCOMPARE(f.rows("select pihao, smallamount, saleamount, storeamount from xiyaoku"), QStringList{"B1|210|50|21"});
    // A new zhongyaoku row is opened from the pharmacy row: 500 small units and storeamount 500 /
    // 1000 = 0.5, with standard and bigprice copied.
    QCOMPARE(f.rows("select medication, pihao, smallamount, saleamount, storeamount, standard, bigprice from zhongyaoku"),
             QStringList{"黄芪|H7|500|0|0.5|1000|12"});
    QCOMPARE(f.rows("select text, store, type from taizhang order by id"),
             (QStringList{"药房退库|-10|西药房", "药房退库|-500|中药房"}));
    // Both returns are logged in xiyaofangbaosuntuiku, the herbal one included.
    QCOMPARE(f.rows("select leibie, shuliang from xiyaofangbaosuntuiku order by rowid"),
             (QStringList{"退库|10", "退库|500"}));
}

void StockProceduresTest::withdrawalRefusals_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem"); // a part of the database's message

    // The batches hold 8 and 12 − 10 = 2, so 11 exceeds the total of 10 that the message reports.
    // The other rows fail on the quantity itself or on a kind other than 报损 and 退库.
    QTest::newRow("more than on hand") << 11.0 << "报损" << "现有库存量为10";
    QTest::newRow("nothing") << 0.0 << "报损" << "大于0";
    QTest::newRow("negative") << -3.0 << "退库" << "大于0";
    QTest::newRow("part of a small unit") << 2.5 << "报损" << "整数";
    QTest::newRow("unknown kind") << 2.0 << "丢失" << "丢失";
}

void StockProceduresTest::withdrawalRefusals()
{
    QFETCH(double, quantity);
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "B1"), 8, 0);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "B2"), 12, 10);
    const QStringList before = f.snapshot();

    try {
        withdraw(c, 1, "阿莫西林胶囊", quantity, kind);
        QFAIL("the withdrawal must be refused");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
    }
    // No batch may be drawn down even partly before the refusal.
    QCOMPARE(f.snapshot(), before);
}

void StockProceduresTest::administrationVariantUsesThePharmacistsRows()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "A", "2026-04-01", "吴静"), 20, 0);
    f.stock("xiyaofang", drug("阿莫西林胶囊", "B", "2027-04-01", "孙晓梅"), 5, 0);

    // With an admin, only rows carrying that admin count. Batch B holds 5, so 6 is refused
    // although 25 are on hand in all.
    QVERIFY_THROWS_EXCEPTION(DbError, withdraw(c, 1, "阿莫西林胶囊", 6, "报损", "孙晓梅"));
    // The 5 come from B even though A expires earlier, so A keeps all its 20.
    withdraw(c, 1, "阿莫西林胶囊", 5, "报损", "孙晓梅");

    QCOMPARE(f.rows("select admin, smallamount-saleamount from xiyaofang order by rowid"),
             (QStringList{"吴静|20", "孙晓梅|0"}));
    QCOMPARE(f.rows("select admin, shuliang from xiyaofangbaosuntuiku"), QStringList{"孙晓梅|5"});
    QCOMPARE(f.rows("select admin, store from taizhang"), QStringList{"孙晓梅|-5"});
}

// The values of a call written with names land on their parameters whatever
// their order, after the positional ones.
void StockProceduresTest::namedValuesBindByName()
{
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    f.stock("xiyaofang", drug("罗红霉素片"), 10, 0);

    // Every value is named, with @ShuLiang before @JiaGe, the reverse of their positions in
    // withdraw.
    c.execute("Exec BSTuiKu @Flag=1,@Medication='罗红霉素片',@ShuLiang=3,@JiaGe=5,@YuanYin='破损',@LeiBie='报损',"
              "@Operator='药师甲'");
    // Two positional values fill @Flag and @Medication, and the named rest follow in reverse
    // order.
    c.execute("Exec BSTuiKu 1,'罗红霉素片',@Operator='药师乙',@LeiBie='报损',@YuanYin='过期',@ShuLiang=2,@JiaGe=0.5");
    // A reversed typed list, with @ShuLiang passed as an int, binds the same way.
    c.callProcedure("BSTuiKu", {textParam("@Operator", "药师丙", 8), intParam("@ShuLiang", 1),
                                textParam("@Medication", "罗红霉素片", 40), floatParam("@JiaGe", 7),
                                textParam("@YuanYin", "污染", 50), textParam("@LeiBie", "报损", 8), intParam("@Flag", 1)});

    QCOMPARE(f.rows("select jiage, shuliang, yuanyin, operator from xiyaofangbaosuntuiku order by rowid"),
             (QStringList{"5|3|破损|药师甲", "0.5|2|过期|药师乙", "7|1|污染|药师丙"}));
    // 10 − 3 − 2 − 1 = 4 left on hand, so each call withdrew its own quantity.
    QCOMPARE(f.rows("select smallamount-saleamount from xiyaofang"), QStringList{"4"});
}

// Calls an administrator types: each is refused with its reason and nothing
// is written, in either pharmacy.
void StockProceduresTest::execRefusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("reason"); // a part of the database's message

    const QString intOverflow = "Arithmetic overflow error converting expression to data type int.";
    const QString loss = "Exec BSTuiKu %1,'甘草',%2,%3,%4,'报损',%5";
    // Fills all five placeholders in one arg call. Reason and signer must therefore arrive already
    // quoted, or as NULL, and the kind is always 报损.
    auto lossCall = [&](const char* flag, const char* price, const char* quantity, const char* reason,
                        const char* signer) { return loss.arg(flag, price, quantity, reason, signer); };
    QTest::newRow("flag beyond 64 bits") << lossCall("99999999999999999999", "1.2", "2", "'破损'", "'甲'") << intOverflow;
    QTest::newRow("flag beyond int") << lossCall("4294967296", "1.2", "2", "'破损'", "'甲'") << intOverflow;
    QTest::newRow("quantity beyond int") << lossCall("0", "1.2", "1e19", "'破损'", "'甲'") << intOverflow;
    // BSTuiKuFG takes the admin as an eighth value. Here the quantity overflows bigint rather than
    // int.
    QTest::newRow("quantity beyond bigint, float parameter")
        << "Exec BSTuiKuFG 0,'甘草',1.2,1e19,'破损','报损','甲','孙晓梅'"
        << "Arithmetic overflow error converting expression to data type bigint.";
    QTest::newRow("price below 0") << lossCall("0", "-0.01", "2", "'破损'", "'甲'") << "价格";
    QTest::newRow("price beyond a float") << lossCall("0", "1e400", "2", "'破损'", "'甲'")
                                          << "Arithmetic overflow error converting expression to data type float.";
    // Text that reads as infinity or NaN is refused by the price check, not taken as a float.
    QTest::newRow("price written as infinity") << lossCall("0", "'inf'", "2", "'破损'", "'甲'") << "价格";
    QTest::newRow("price written as NaN") << lossCall("0", "'nan'", "2", "'破损'", "'甲'") << "价格";
    // A reason made only of spaces counts as blank.
    QTest::newRow("blank reason") << lossCall("0", "1.2", "2", "'  '", "'甲'") << "原因";
    QTest::newRow("no reason") << lossCall("0", "1.2", "2", "NULL", "'甲'") << "原因";
    QTest::newRow("blank operator") << lossCall("0", "1.2", "2", "'破损'", "''") << "操作员";
    QTest::newRow("unknown name") << "Exec BSTuiKu 0,'甘草',1.2,2,'破损','报损',@Signer='甲'"
                                  << "@Signer is not a parameter for procedure BSTuiKu.";
    // Names are matched regardless of case, so @Operator and @operator collide.
    QTest::newRow("name given twice") << "Exec BSTuiKu 0,'甘草',1.2,2,'破损','报损',@Operator='甲',@operator='乙'"
                                      << "Parameter '@operator' was supplied multiple times.";
    // Seven positional values already cover @Flag, so a named @Flag repeats it.
    QTest::newRow("position and name") << "Exec BSTuiKu 0,'甘草',1.2,2,'破损','报损','甲',@Flag=1"
                                        << "Parameter '@Flag' was supplied multiple times.";
    QTest::newRow("position after a name") << "Exec BSTuiKu @Flag=0,'甘草',1.2,2,'破损','报损','甲'"
                                           << "Must pass parameter number 2 and subsequent parameters as '@name = value'.";
    QTest::newRow("value missing") << "Exec BSTuiKu 0,'甘草',1.2,2,'破损','报损'"
                                   << "Procedure or function 'BSTuiKu' expects parameter '@Operator', which was not "
                                      "supplied.";
    // Eight values suit BSTuiKuFG, not BSTuiKu.
    QTest::newRow("too many values") << "Exec BSTuiKu 0,'甘草',1.2,2,'破损','报损','甲','孙晓梅'"
                                     << "Procedure or function BSTuiKu has too many arguments specified.";
    QTest::newRow("check-in flag beyond 64 bits") << "Exec YPHeDui 99999999999999999999,'药师甲','H1'" << intOverflow;
    // H1 is a 草药房 document, so flag 1 is refused. H2 does not exist.
    QTest::newRow("check-in of another unit's document") << "Exec YPHeDui 1,'药师甲','H1'" << "是草药房的";
    QTest::newRow("check-in of no document") << "Exec YPHeDui 0,'药师甲','H2'" << "出库单H2不存在";
}

void StockProceduresTest::execRefusedBeforeAnythingIsWritten()
{
    QFETCH(QString, call);
    QFETCH(QString, reason);
    TestDatabase db;
    Connection& c = db.connection();
    StockRows f(c);
    StockRows::Drug herb = drug("甘草", "G1", "2027-06-30", "孙晓梅");
    herb.smallunit = "克";
    herb.bigunit = "公斤";
    herb.standard = 1000;
    // 5000 small units of the herb in zhongyaofang, plus a waiting H1 document. A flag-0 call of
    // quantity 2 could succeed, so each refusal in the data comes from its argument.
    f.stock("zhongyaofang", herb, 5000, 0);
    f.transfer("H1", 1, "草药房", herb, 2000, 1);
    const QStringList before = f.snapshot();

    try {
        // Exec text goes through Connection::execute, which parses the call text, not through
        // callProcedure.
        c.execute(call);
        QFAIL("the call must be refused");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(f.snapshot(), before);
}

void StockProceduresTest::execTextThroughQinglanSql()
{
    // Without the environment variable the test is skipped rather than failed.
    const QString tool = qEnvironmentVariable("QINGLAN_SQL");
    if (tool.isEmpty())
        QSKIP("QINGLAN_SQL names the support tool when the test runs under CTest");
    QTemporaryDir dir;
    const QString file = dir.filePath("stock.db");
    // Runs the tool once, waiting up to 60 s. It returns standard output, or "failed: " plus
    // standard error on a non-zero exit, so a failure shows its reason in the QCOMPARE.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(60000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QStringLiteral("failed: ") + err;
    };
    // The database lives in the temporary file, so each later run sees the rows of earlier ones.
    QCOMPARE(run({"--init", "schema", "--database", file}), QString());
    // Seeds 150 − 140 = 10 on hand at standard 100, and a 西药房 document line of 2 big units
    // (unittype 0).
    QCOMPARE(run({"--database", file,
                  "insert into xiyaofang (code, medication, smallunit, bigunit, standard, bigprice, smallamount, "
                  "saleamount, pihao) values ('X1','布洛芬片','片','瓶',100,12.5,150,140,'P1')",
                  "insert into chukujilu (chukudanhao1, chukudanhao2, qiuhuodanwei, status, tuiku, medication, pihao, "
                  "bigunit, smallunit, standard, storenum, unittype, bigprice) "
                  "values ('20260301-4',1,'西药房','未核',0,'布洛芬片','P1','瓶','片',100,2,0,13)"}),
             QString());

    // The same confirmation twice in one run gives 10 + 2 × 100 = 210 on hand, and bigprice rises
    // to 13; the second call adds nothing. The output is each result's tab-separated header
    // followed by its rows.
    QCOMPARE(run({"--database", file, "Exec YPHeDui 1,'药师甲','20260301-4'", "Exec YPHeDui 1,'药师甲','20260301-4'",
                  "select smallamount-saleamount as onhand, bigprice from xiyaofang",
                  "select status, hedui from chukujilu"}),
             QStringLiteral("onhand\tbigprice\n210\t13\nstatus\thedui\n已核\t药师甲\n"));
    // A return of 15 leaves 210 − 15 = 195 and opens a xiyaoku row of 15. The ledger records both
    // movements as before, change and after.
    QCOMPARE(run({"--database", file, "Exec BSTuiKu 1,'布洛芬片',0.13,15,'过期','退库','药师甲'",
                  "select smallamount-saleamount as onhand from xiyaofang", "select smallamount from xiyaoku",
                  "select text, stockpile, store, remain from taizhang order by id"}),
             QStringLiteral("onhand\n195\nsmallamount\n15\n"
                            "text\tstockpile\tstore\tremain\n调拨入库\t10\t200\t210\n药房退库\t210\t-15\t195\n"));
    // A loss of 500 exceeds the 195 on hand, and the refusal's output quotes that amount.
    QVERIFY(run({"--database", file, "Exec BSTuiKu 1,'布洛芬片',0.13,500,'过期','报损','药师甲'"}).contains("195"));
}

QTEST_MAIN(StockProceduresTest)
#include "test_stock_procedures.moc"
