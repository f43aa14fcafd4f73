// The drug ledger: its start from the stock on hand (YPTaiZhang), the drug
// search box, the ledger query and the patients' names.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "queries/LedgerTab.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

void run(Connection& c, const QStringList& statements)
{
    // Runs each statement in turn on the connection.
    for (const QString& s : statements)
        c.execute(s);
}

void stock(Connection& c)
{
    // The queryset row sets the cut-off, the other setting and yaofangadmin to zero. B'01 is
    // written with its quote doubled.
    run(c, {"insert into queryset (tongjishi, tongjifen, yaofangadmin) values (0, 0, 0)",
            "insert into xiyaofang (code, medication, bigunit, smallunit, standard, bigprice, costprice, tebiejia, "
            "tebiejia2, smallamount, saleamount, admin) values "
            "('A01', '阿莫西林', '盒', '粒', 24, 12.5, 10, 11, 11.5, 480, 30, ''),"
            "('A02', '阿司匹林', '盒', '片', 100, 8, 6, 7, 7.5, 1000, 0, '药师乙'),"
            "('B''01', '板蓝根', '包', '袋', 10, 15, 12, 13, 13.5, 50, 5, '')",
            "insert into zhongyaofang (code, medication, bigunit, smallunit, standard, bigprice, smallamount, saleamount) "
            "values ('Z01', '甘草', 'kg', 'g', 1000, 40, 3000, 200)"});
}

QStringList rows(Connection& c, const QString& sql)
{
    QStringList out;
    // Each row becomes its cells joined by '|'. A null cell becomes empty text, as with Z01's
    // tebiejia2.
    for (const auto& row : c.query(sql).rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        out << cells.join('|');
    }
    return out;
}

// Wraps a LedgerTab built on a session that points at the given connection, with the defaults
// taken from the test clock. result and box are found by object name once, at construction.
struct Screen {
    explicit Screen(Connection& c)
    {
        session.connection = &c;
        tab = std::make_unique<LedgerTab>(session);
        tab->applyDateDefaults(Clock::now());
        result = tab->findChild<Dataset*>("ADOQuerytaizhang");
        box = tab->findChild<QComboBox*>("ComboBoxindex");
    }
    template <typename T>
    T* child(const char* name) { return tab->findChild<T*>(QLatin1String(name)); }
    // Sets the text without key events. lineEdit() is non-null only while the box is editable.
    void type(const QString& text) { box->lineEdit()->setText(text); }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Reads one field of every record of the ledger result, in record order.
    QStringList column(const char* field) const
    {
        QStringList values;
        for (int r = 0; r < result->recordCount(); ++r)
            values << result->valueAt(r, QLatin1String(field)).toString();
        return values;
    }

    Session session;
    std::unique_ptr<LedgerTab> tab;
    Dataset* result = nullptr;
    QComboBox* box = nullptr;
};

} // namespace

class LedgerTest : public QObject {
    Q_OBJECT
private slots:
    // A fixed time of 10:00 on the 12th makes the datetime of the opening rows known. cleanup
    // restores the real clock.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(10, 0))); }
    void cleanup() { Clock::setNow(std::nullopt); }

    void firstShowingStartsBothLedgersOnce();
    void missingProcedureWarnsAndWritesNothing();
    void dispensingAndReturnFollowTheOpeningRow();
    void searchBox_data();
    void searchBox();
    void queryFilters();
};

void LedgerTest::firstShowingStartsBothLedgersOnce()
{
    TestDatabase db;
    Connection& c = db.connection();
    stock(c);
    QStringList sent;
    // The recorder is connected before Screen is built, so statements sent while the tab is set up
    // are caught as well.
    QObject::connect(&c, &Connection::statementSent, [&](const QString& s) { sent << s; });
    Screen s(c);
    MessageRecorder messages;

    s.tab->show();

    QVERIFY(messages.isEmpty());
    // Western first: fold, then its opening rows; then the herbal pharmacy.
    const int western = sent.indexOf("update xiyaofang set smallamount=smallamount-saleamount,saleamount=0");
    const int herbal = sent.indexOf("update zhongyaofang set smallamount=smallamount-saleamount,saleamount=0");
    QVERIFY(western >= 0 && herbal > western);
    QVERIFY(sent.indexOf("Exec YPTaiZhang 1") > western && sent.indexOf("Exec YPTaiZhang 1") < herbal);
    QVERIFY(sent.indexOf("Exec YPTaiZhang 0") > herbal);
    // After the fold, saleamount is 0 everywhere and smallamount holds the stock computed in
    // stock().
    QCOMPARE(rows(c, "select code, smallamount, saleamount from xiyaofang order by code"),
             (QStringList{"A01|450|0", "A02|1000|0", "B'01|45|0"}));
    // Each opening row is marked 期初, with stockpile 0 and store equal to remain, which equals the
    // folded stock. The new prices copy the current ones, and type names the pharmacy.
    QCOMPARE(rows(c, "select code, medication, bigunit, smallunit, standard, bigprice, newbigprice, tebiejia2, "
                     "newtebiejia2, text, stockpile, store, remain, type, admin, datetime from taizhang order by id"),
             (QStringList{"A01|阿莫西林|盒|粒|24|12.5|12.5|11.5|11.5|期初|0|450|450|西药房||2026-03-12 10:00:00",
                          "A02|阿司匹林|盒|片|100|8|8|7.5|7.5|期初|0|1000|1000|西药房|药师乙|2026-03-12 10:00:00",
                          "B'01|板蓝根|包|袋|10|15|15|13.5|13.5|期初|0|45|45|西药房||2026-03-12 10:00:00",
                          "Z01|甘草|kg|g|1000|40|40|||期初|0|2800|2800|中药房||2026-03-12 10:00:00"}));

    // Later showings and repeated calls find the ledgers begun.
    const QStringList begun = tableSnapshot(c, {"taizhang", "xiyaofang", "zhongyaofang"});
    s.tab->hide();
    s.tab->show();
    c.execute("Exec YPTaiZhang 1");
    c.execute("Exec YPTaiZhang 0");
    QCOMPARE(tableSnapshot(c, {"taizhang", "xiyaofang", "zhongyaofang"}), begun);
}

void LedgerTest::missingProcedureWarnsAndWritesNothing()
{
    TestDatabase db;
    Connection& c = db.connection();
    stock(c);
    // With YPTaiZhang removed, showing the tab must warn once and write nothing, not even the fold
    // of saleamount.
    static_cast<EmbeddedBackend&>(c.backend()).unregisterProcedure("YPTaiZhang");
    const QStringList before = tableSnapshot(c, {"taizhang", "xiyaofang", "zhongyaofang"});
    Screen s(c);
    MessageRecorder messages;

    s.tab->show();

    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Messages::Kind::Warning);
    QCOMPARE(messages.last().caption, QStringLiteral("系统提示"));
    QCOMPARE(messages.last().text, QStringLiteral("数据库程序不存在，暂时不能进行台帐查询。\n\n请联系系统服务提供商!"));
    QCOMPARE(tableSnapshot(c, {"taizhang", "xiyaofang", "zhongyaofang"}), before);
}

void LedgerTest::dispensingAndReturnFollowTheOpeningRow()
{
    TestDatabase db;
    Connection& c = db.connection();
    stock(c);
    Screen s(c);
    s.tab->show();
    // 张三 is charged today for 2 boxes; the counter dispenses, then takes them back.
    run(c, {"insert into todaybalancedetail (serialnumber, number, name, item, status) values "
            "('M1', '1', '张三', '西药费', '已付')",
            "insert into todayrecipe (serialnumber, number, number2, medication, amount, unit, multiple, status) values "
            "('M1', 1, 1, '阿莫西林', 2, '盒', 1, '已付')"});
    const auto call = [&](const QString& proc) {
        QVector<ProcParam> params{{"@Flag", ProcParam::Int, 0, 1}, {"@SerialNumber", ProcParam::Char, 50, "M1"},
                                  {"@Number", ProcParam::SmallInt, 0, 1},
                                  {proc == "MZHTuiYao" ? "@TuiyaoName" : "@FayaoName", ProcParam::Char, 10, "药师甲"},
                                  {"@QuyaoName", ProcParam::Char, 10, "张三"}};
        if (proc == "MZHTuiYao")
            params.push_back({"@UnitPrice", ProcParam::Float, 0, 12.5});
        c.callProcedure(proc, params);
    };
    call("MZHFAYAO");
    // Moving the clock an hour forward dates the return after the dispensing, so the ledger lists
    // them in that order.
    Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(11, 0)));
    call("MZHTuiYao");
    // Once settled, the charge's name is read from the history table.
    run(c, {"insert into balancedetail (serialnumber, number, name) values ('S9', '1', '李四')",
            "insert into taizhang (code, medication, serialnumber, datetime, text, stockpile, store, remain, type, admin) "
            "values ('A01', '阿莫西林', 'S9', '2026-03-12 12:00:00', '药房发药', 450, -1, 449, '西药房', ''),"
            "('A01', '阿莫西林', 'X0', '2026-03-12 12:00:00', '药房发药', 449, 0, 449, '西药房', '')"});

    s.box->setEditText("阿莫西林");
    s.child<QPushButton>("BitBtn35")->click();

    // no numbers the rows 1 to 5 in ledger order.
    QCOMPARE(s.column("no"), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(s.column("text"), (QStringList{"期初", "药房发药", "药房退药", "药房发药", "药房发药"}));
    QCOMPARE(s.column("name"), (QStringList{"", "张三", "张三", "李四", ""}));
    // 2 boxes × 24 = 48 units. The dispensing leaves 450 − 48 = 402, which the return starts from
    // before adding 48 back.
    QCOMPARE(s.column("stockpile"), (QStringList{"0", "450", "402", "450", "449"}));
    QCOMPARE(s.column("store"), (QStringList{"450", "-48", "48", "-1", "0"}));
    // The return row's remain equals the drug's current stock in xiyaofang.
    QCOMPARE(s.column("remain").at(2),
             c.scalar("select smallamount-saleamount from xiyaofang where medication='阿莫西林'").toString());

    PrintCapture prints;
    s.child<QPushButton>("BitBtn36")->click();
    QCOMPARE(prints.count(), 1);
    // The printout shows the same names under 姓名 as the ledger rows.
    QCOMPARE(prints.column("姓名"), (QStringList{"", "张三", "张三", "李四", ""}));
}

void LedgerTest::searchBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");      // the box once left
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("notice");     // said on leaving
    QTest::addColumn<QStringList>("ledger"); // the drugs 查询 then lists
    QTest::addColumn<QString>("answer");     // said by 查询

    // The answer 查询 gives when no single drug was chosen, with the typed text filled in.
    const QString notChosen = "所选期间的台帐中没有“%1”。请输入药品代码，从列表中选择药品！";
    QTest::newRow("whole code, its quote, after its first letter found it")
        << "B'01" << "板蓝根" << QStringList{"板蓝根"} << "" << QStringList{"板蓝根"} << "";
    // A fragment lists the drugs it matches but leaves the text as typed, so nothing is chosen.
    QTest::newRow("fragment, the list sorted")
        << "A0" << "A0" << QStringList{"阿司匹林", "阿莫西林"} << "" << QStringList{} << notChosen.arg("A0");
    // A trailing blank takes the first listed drug.
    QTest::newRow("a blank takes the first listed")
        << "A0 " << "阿司匹林" << QStringList{"阿司匹林", "阿莫西林"} << "" << QStringList{"阿司匹林"} << "";
    QTest::newRow("code matched by no drug")
        << "9999" << "9999" << QStringList{} << "没有与“9999”相符的药品！" << QStringList{} << notChosen.arg("9999");
    // A code shared by two drugs lists both and chooses neither.
    QTest::newRow("code matched by several")
        << "C01" << "C01" << QStringList{"感冒清", "感冒灵"} << "" << QStringList{} << notChosen.arg("C01");
    QTest::newRow("nothing typed") << "" << "" << QStringList{} << "" << QStringList{}
                                   << "请输入药品代码，选择要查询的药品！";
}

// What the pharmacist types and leaves in the drug box: a whole code finds
// its drug, whose ledger 查询 lists; anything else finds none.
void LedgerTest::searchBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);
    QFETCH(QString, notice);
    QFETCH(QStringList, ledger);
    QFETCH(QString, answer);
    TestDatabase db;
    Connection& c = db.connection();
    stock(c);
    // Two drugs share code C01 for the several-match case.
    run(c, {"insert into xiyaofang (code, medication, standard, smallamount, saleamount, admin) values "
            "('C01', '感冒灵', 10, 50, 0, ''), ('C01', '感冒清', 10, 60, 0, '')"});
    Screen s(c);
    MessageRecorder messages;
    s.tab->show();
    s.tab->activateWindow();
    // The window must be active so the box holds focus, and moving focus away counts as leaving
    // it.
    QVERIFY(QTest::qWaitForWindowActive(s.tab.get()));
    QVERIFY(s.box->hasFocus());

    QTest::keyClicks(s.box, typed);
    auto* query = s.child<QPushButton>("BitBtn35");
    // Moving focus to 查询 leaves the box. This is when the shown text, the list and any notice are
    // settled.
    query->setFocus();
    QCOMPARE(s.box->currentText(), shown);
    QCOMPARE(s.items(), listed);
    QCOMPARE(messages.texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    query->click();
    QStringList drugs = s.column("medication");
    drugs.removeDuplicates();
    QCOMPARE(drugs, ledger);
    // The notice given on leaving is skipped, so only the answer of 查询 is compared.
    QCOMPARE(messages.texts().mid(notice.isEmpty() ? 0 : 1), answer.isEmpty() ? QStringList{} : QStringList{answer});
}

void LedgerTest::queryFilters()
{
    TestDatabase db;
    Connection& c = db.connection();
    stock(c);
    Screen s(c);
    s.tab->show();
    // The January row lies outside the default range. The March transfer belongs to 药师乙. The 甘草
    // row has type 草药房, not 中药房.
    run(c, {"insert into taizhang (medication, datetime, text, type, admin) values "
            "('阿莫西林', '2026-01-01 10:00:00', '药房发药', '西药房', ''),"
            "('阿莫西林', '2026-03-01 10:00:00', '调拨入库', '西药房', '药师乙'),"
            "('甘草', '2026-03-01 10:00:00', '药房发药', '草药房', '')"});
    const auto query = [&](const QString& drug) {
        s.box->setEditText(drug);
        s.child<QPushButton>("BitBtn35")->click();
        return s.column("text");
    };

    MessageRecorder messages;
    // An empty drug runs no query, or one that gives no rows, and prompts once.
    QCOMPARE(query(""), QStringList{});
    QVERIFY(!s.result->isOpen() || s.result->isEmpty());
    QCOMPARE(messages.texts(), QStringList{"请输入药品代码，选择要查询的药品！"});
    QCOMPARE(query("阿莫西林"), (QStringList{"期初", "调拨入库"}));
    // The range given backwards is put in order.
    s.child<QDateTimeEdit>("DateTimePicker14")->setDate(QDate(2026, 3, 12));
    s.child<QDateTimeEdit>("DateTimePicker15")->setDate(QDate(2025, 12, 1));
    // With the range widened back to December, the January dispensing is now listed, and the start
    // picker holds the earlier date.
    QCOMPARE(query("阿莫西林"), (QStringList{"期初", "药房发药", "调拨入库"}));
    QCOMPARE(s.child<QDateTimeEdit>("DateTimePicker14")->date(), QDate(2025, 12, 1));

    // The administration setting without a login: rows without a pharmacist.
    c.execute("update queryset set yaofangadmin=1");
    // With yaofangadmin set and no user logged in, only rows with an empty admin are listed. With
    // 药师乙 logged in, only that pharmacist's row is listed, without the opening row.
    QCOMPARE(query("阿莫西林"), (QStringList{"期初", "药房发药"}));
    s.session.CurrentUserName = "药师乙";
    QCOMPARE(query("阿莫西林"), QStringList{"调拨入库"});
    c.execute("update queryset set yaofangadmin=0");

    // The herbal ledger lists type 中药房 only.
    s.child<QRadioButton>("RadioButton50")->click();
    // The herbal ledger shows 甘草's opening row only. Its 草药房 row is not of type 中药房.
    QCOMPARE(query("甘草"), QStringList{"期初"});
    // No prompt came after the first empty query.
    QCOMPARE(messages.texts().size(), 1);
}

QTEST_MAIN(LedgerTest)
#include "test_ledger.moc"
