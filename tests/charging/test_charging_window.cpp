// The charging window: opening, the search list and the lookup, adding and
// deleting lines, submitting and closing, through the real widgets, the
// scripted message boxes and the statement trace.

#include "ChargingFixture.h"
#include "ModalDriver.h"

#include "ui/DataGrid.h"

#include <QLabel>
#include <QMessageBox>
#include <QTableView>

// Tests the charging window widget by widget: it opens on a fresh Charging fixture, looks items up
// by typing into CBoxMed and leaving it, adds lines with BtnOK, deletes with BtnDel, submits with
// BtnPut and closes with BtnExit or Escape. Results are read back as text rows of the working
// tables through lineRows, headerRows and workingRows, from the day tables after submission and
// from the grids. c.trace, the recorded statements, pins down the exact queries issued.
// MessageRecorder captures each message box and scripts its answer, while ModalDriver::whenModal
// lets a real QMessageBox be answered by key. Tests on TestDatabase(true) point the session at the
// demo data once EnsureChargingWorkingTables has given it the working tables.
class ChargingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void openingChangesNoTableAndBuildsTheSerialNumber();
    void serialNumberWithoutLogin();
    void searchList();
    void searchBoxTypedAndLeft_data();
    void searchBoxTypedAndLeft();
    void addByItsShortcutLeavesTheSearchBox_data();
    void addByItsShortcutLeavesTheSearchBox();
    void aChangeOfKindOrAGridClickEmptiesTheEntry_data();
    void aChangeOfKindOrAGridClickEmptiesTheEntry();
    void demoCodesTypedWhole_data();
    void demoCodesTypedWhole();
    void quotesReachTheDatabaseQuoted();
    void lookupPricesAndStock_data();
    void lookupPricesAndStock();
    void lookupFindingNothingKeepsTheSearchBox();
    void stockShownLeavesOutUnpaidLines();
    void administrationModeLooksUpTheUsersStock();
    void keyboardFlow();
    void twoWesternDrugsMakeOnePrescription();
    void chargeItemsEachGetAHeader();
    void leavingTheKindListOpensANewPrescription();
    void bigUnitIsPricedAndCountedInSmallUnits();
    void storedPriceChargedAndMoneyToTheCent_data();
    void storedPriceChargedAndMoneyToTheCent();
    void aPrescriptionCostsTheSumOfItsLines();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void deletingAHeaderRenumbersTheRest();
    void deletingALineKeepsTheMoneyOfTheRest();
    void submitMovesEverythingIntoTheDayTables();
    void submitWithoutHeaderOrPatient();
    void failedSubmissionLeavesEveryTableAsItWas();
    void chargeItemsAloneAreDoneAtSubmission();
    void closingDiscardsTheWorkingRows();
    void escapeCountsWhatGoesAndEnterKeepsIt();
    void demoHospitalOffersEveryKind();
};

// The user has one patient and two settlements (accounts 0 and 1), so the window opens the third
// period at its second patient: 010-3-2. The other user's patient and settlement are not counted.
void ChargingWindowTest::openingChangesNoTableAndBuildsTheSerialNumber()
{
    Charging c;
    c.run("insert into todaydata (serialnumber, name, status, operator) values ('010-3-1', '甲', '已付', '孙药师'), "
          "('x-1-1', '乙', '已付', '别人')");
    c.run("insert into todayrecipe (serialnumber, number, medication, amount, status, operator) values "
          "('010-3-1', 1, '阿莫西林胶囊', 10, '已付', '孙药师')");
    c.run("insert into jiezhangjilu (zhangmuhao, jiezhangoperator) values (0, '孙药师'), (1, '孙药师'), (0, '别人')");
    MessageRecorder messages;
    // Cleared just before opening, so the loop below sees only the statements the opening issued.
    c.trace.clear();
    THJForm& form = c.open();

    // Opening only reads: the working tables come with the start-up.
    for (const QString& s : c.trace)
        QVERIFY2(s.startsWith("select ") && !s.contains(" into "), qPrintable(s));
    QCOMPARE(form.serialNumber(), QStringLiteral("010-3-2"));
    QCOMPARE(c.w<QLabel>("SN")->text(), QStringLiteral("010-3-2"));
    // Enabled because the user has rows in the day tables.
    QVERIFY(c.w<QPushButton>("BtnJiezhang")->isEnabled());
    QCOMPARE(c.w<QComboBox>("CBoxYishi")->currentText(), QStringLiteral("张医生"));
    QCOMPARE(c.w<QComboBox>("CBoxPaytype")->currentText(), QStringLiteral("现金"));
    // The four kinds are Western, herbal, custom item and standard code; Western is chosen first.
    QCOMPARE(c.w<QComboBox>("CBoxItem")->count(), 4);
    QCOMPARE(c.w<QComboBox>("CBoxItem")->currentText(), QStringLiteral("西药处方"));
    QCOMPARE(c.w<QLineEdit>("Edit5")->text(), QStringLiteral("0"));
    QVERIFY(messages.isEmpty());
}

void ChargingWindowTest::serialNumberWithoutLogin()
{
    // With empty user name and code the serial number has an empty prefix and settlement is not
    // offered.
    Charging c{QString(), QString()};
    // An empty doctor table leaves the doctor list with a single fallback entry.
    c.run("delete from yishi");
    c.open();
    QCOMPARE(c.form->serialNumber(), QStringLiteral("-1-1"));
    QVERIFY(!c.w<QPushButton>("BtnJiezhang")->isEnabled());
    // No prescribing doctor: the single entry "未命名".
    QCOMPARE(c.w<QComboBox>("CBoxYishi")->count(), 1);
    QCOMPARE(c.w<QComboBox>("CBoxYishi")->currentText(), QStringLiteral("未命名"));
}

void ChargingWindowTest::searchList()
{
    Charging c;
    // Sixty drugs with codes ZZ00 to ZZ59, listed by their times value of 10 + i, and one with a
    // ten-letter code.
    for (int i = 0; i < 60; ++i)
        c.stock("xiyaofang", QStringLiteral("ZZ%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("药%1").arg(i), "片",
                "盒", 10, 10, 100, 0, 10 + i);
    c.stock("xiyaofang", "ABCDEFGHIJ", "长代码药", "片", "盒", 10, 10, 100, 0, 100);
    c.open();
    auto* med = c.w<QComboBox>("CBoxMed");

    c.kind("西药处方");
    QCOMPARE(med->count(), 9); // ten fetched
    // A list entry shows the code in lower case, padded to 11 columns, then the name: amx plus
    // eight spaces.
    QCOMPARE(med->itemText(0), QStringLiteral("amx        阿莫西林胶囊"));

    c.search("zz");
    QCOMPARE(med->count(), 49);
    // With several matches no entry is chosen and the box keeps what was typed.
    QCOMPARE(med->currentIndex(), -1);
    QCOMPARE(med->currentText(), QStringLiteral("zz"));

    // Upper- or lower-case codes; one match is selected at once.
    c.kind("西药处方");
    c.search("j");
    // The code is searched in both upper and lower case of what was typed.
    QVERIFY(c.trace.contains("select * from xiyaofang where code like '%J%' or code like '%j%' order by times"));
    QCOMPARE(med->count(), 1);
    // One match is chosen at once; the code ABCDEFGHIJ shows as its first eight letters in lower
    // case, abcdefgh, followed by three spaces.
    QCOMPARE(med->currentText(), QStringLiteral("abcdefgh   长代码药"));
    c.leaveSearch();
    // Leaving the box looks the chosen drug up by its name, in this exact statement text.
    QVERIFY(c.trace.contains("select * from xiyaofang  where medication = '长代码药'"));

    // Charge items match code or pinyin code as typed.
    c.kind("自定义项");
    QCOMPARE(med->itemText(0), QStringLiteral("zcf        诊查费"));
    c.search("r");
    // For charge items the typed text is matched against code and pinyin code without changing its
    // case.
    QVERIFY(c.trace.contains("select * from shoufei where code like '%r%' or py like '%r%' order by times"));
    QCOMPARE(med->currentText(), QStringLiteral("jrzs       肌肉注射"));

    // Typing after an entry was picked from the list searches what is typed.
    c.kind("西药处方");
    // Picking an entry from the list; typing afterwards must search for the new text, not for the
    // picked entry.
    emit med->activated(2);
    QCOMPARE(med->currentText(), QStringLiteral("zz00       药0"));
    c.search("zz");
    QCOMPARE(med->count(), 49);
    QCOMPARE(med->currentText(), QStringLiteral("zz"));
}

void ChargingWindowTest::searchBoxTypedAndLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");      // the box once left
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("notice");     // said on leaving
    QTest::addColumn<QStringList>("added");  // lines and headers after 添加

    // Line rows read number, name, quantity, unit, unit price and money; the header of a Western
    // prescription follows them.
    const QStringList amoxicillin{"1 阿莫西林胶囊 1 粒 1 1", "1 西药费 1 1 1 1"};
    QTest::newRow("whole code, part of a longer one")
        << "西药处方" << "AMX" << "amx        阿莫西林胶囊" << 2 << "" << amoxicillin;
    QTest::newRow("whole code in lower case") << "西药处方" << "amx" << "amx        阿莫西林胶囊" << 2 << "" << amoxicillin;
    QTest::newRow("typing on once the first letter found it") << "西药处方" << "VC" << "vc         维生素C片" << 1
                                                              << "" << QStringList{"1 维生素C片 1 片 0.5 0.5",
                                                                                   "1 西药费 1 0.5 0.5 0.5"};
    // A fragment matching two drugs chooses neither, and 添加 adds nothing.
    QTest::newRow("fragment") << "西药处方" << "AM" << "AM" << 2 << "" << QStringList{};
    QTest::newRow("code matched by no drug")
        << "西药处方" << "9999" << "9999" << 0 << "没有与“9999”相符的药品！" << QStringList{};
    // Two drugs share the code GM, so even the whole code chooses neither.
    QTest::newRow("code matched by several") << "西药处方" << "GM" << "GM" << 2 << "" << QStringList{};
    // zcf is the whole pinyin code of 诊查费 and part of zcff, so both are listed and 诊查费 is chosen.
    QTest::newRow("whole pinyin code") << "自定义项" << "zcf" << "zcf        诊查费" << 2 << ""
                                       << QStringList{"1 诊查费 1 3 3 3"};
    QTest::newRow("charge item matched by no code")
        << "自定义项" << "qq" << "qq" << 0 << "没有与“qq”相符的收费项目！" << QStringList{};
}

// What the pharmacist types and leaves in the search box is what 添加 adds:
// a whole code finds its drug, anything else adds nothing.
void ChargingWindowTest::searchBoxTypedAndLeft()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, listed);
    QFETCH(QString, notice);
    QFETCH(QStringList, added);
    Charging c;
    // Its times of 0 places it first in the list, before amoxicillin.
    c.stock("xiyaofang", "AMX2", "阿莫西林分散片", "片", "盒", 10, 20, 100, 0, 0); // listed first
    c.stock("xiyaofang", "GM", "感冒灵颗粒", "袋", "盒", 10, 10, 100, 0, 4);
    c.stock("xiyaofang", "GM", "感冒清片", "片", "盒", 10, 10, 100, 0, 5);
    // A charge item whose pinyin code zcff contains zcf.
    c.run("insert into shoufei (code, py, item, price, unit, checkto, caiwu, times) values "
          "('FZCF', 'zcff', '复诊查费', 2, '次', '内科', '诊查费', 0)");
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind(kind);
    c.search(typed);
    c.leaveSearch();
    // Lets a notice raised on leaving the box be shown before it is checked.
    QCoreApplication::processEvents();

    auto* med = c.w<QComboBox>("CBoxMed");
    QCOMPARE(med->currentText(), shown);
    QCOMPARE(med->count(), listed);
    QCOMPARE(messages.texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    c.w<QLineEdit>("Edit2")->setText("1");
    c.w<QPushButton>("BtnOK")->click();
    QCOMPARE(c.lineRows() + c.headerRows(), added);
    // 添加 without an item found says nothing of stock.
    QCOMPARE(messages.texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    if (added.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CBoxMed"));
}

void ChargingWindowTest::addByItsShortcutLeavesTheSearchBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("added");
    // Alt+A on a whole code adds the drug with its Western header, without any message.
    QTest::newRow("whole code") << "amx" << QStringList{}
                                << QStringList{"1 阿莫西林胶囊 1 粒 1 1", "1 西药费 1 1 1 1"};
    QTest::newRow("code matched by no drug") << "9999" << QStringList{"没有与“9999”相符的药品！"} << QStringList{};
}

// Alt+A with the focus still in the search box: the box is left as a click
// on 添加 leaves it, so what it found is looked up and added, and a text
// that finds nothing is said so.
void ChargingWindowTest::addByItsShortcutLeavesTheSearchBox()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, added);
    Charging c;
    MessageRecorder recorder;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.search(typed);
    QTest::keyClick(c.w<QComboBox>("CBoxMed"), Qt::Key_A, Qt::AltModifier);
    QTest::qWait(300); // the shortcut clicks the button a moment later, as it shows it pressed
    QCOMPARE(recorder.texts(), messages);
    QCOMPARE(c.lineRows() + c.headerRows(), added);
}

void ChargingWindowTest::aChangeOfKindOrAGridClickEmptiesTheEntry_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("another kind") << "CBoxItem";
    QTest::newRow("a prescription in the header grid") << "DBGridEh1";
    QTest::newRow("a line in the lines grid") << "DBGridEh2";
}

// A drug looked up and then left for another kind or a row of a grid is no
// longer the pharmacist's choice: the entry empties and 添加 adds nothing,
// neither to the prescription being filled nor to the row clicked.
void ChargingWindowTest::aChangeOfKindOrAGridClickEmptiesTheEntry()
{
    QFETCH(QString, where);
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    // A first drug is added so there is a prescription being filled and a row in each grid to
    // click.
    c.add("a", 1);
    c.search("v");
    c.leaveSearch();
    // Vitamin C has been looked up and its price fills the entry.
    QCOMPARE(c.w<QLineEdit>("Edit3")->text(), QStringLiteral("0.50"));
    const QStringList before = c.workingRows();

    if (where == "CBoxItem") {
        auto* kind = c.w<QComboBox>("CBoxItem");
        kind->setCurrentIndex(kind->findText("草药处方"));
    } else {
        QTableView* view = c.w<DataGrid>(qPrintable(where))->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    }
    // Every entry field is emptied, so the looked-up drug can no longer be added anywhere.
    QCOMPARE(c.w<QComboBox>("CBoxMed")->currentText(), QString());
    for (const char* entry : {"Edit2", "Edit3", "Edit4"})
        QCOMPARE(c.w<QLineEdit>(entry)->text(), QString());
    c.w<QPushButton>("BtnOK")->click();
    QCoreApplication::processEvents();
    QCOMPARE(c.workingRows(), before);
    // 添加 with nothing chosen adds no row and shows no message.
    QVERIFY(messages.isEmpty());
}

void ChargingWindowTest::demoCodesTypedWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QStringList>("added"); // lines and headers
    QTest::newRow("charge item by its pinyin code")
        << "自定义项" << "zcf" << "zcf        诊查费" << "3.00" << QStringList{"1 诊查费 1 3 3 3"};
    // tbab already matches a single drug, which is chosen before the code is typed whole; its
    // price shows four decimals, 0.4083, and its money is 0.41.
    QTest::newRow("drug found before its code is typed whole")
        << "西药处方" << "tbab" << "tbabjn     头孢氨苄胶囊" << "0.4083"
        << QStringList{"1 头孢氨苄胶囊 1 粒 0.4083333333333334 0.41", "1 西药费 1 0.41 0.41 0.41"};
    QTest::newRow("another such drug") << "西药处方" << "llt" << "lltdp      氯雷他定片" << "3.00"
                                       << QStringList{"1 氯雷他定片 1 片 3 3", "1 西药费 1 3 3 3"};
}

// On the demo hospital a code typed whole and Enter find the item, the box
// showing its name, and 添加 adds it.
void ChargingWindowTest::demoCodesTypedWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, price);
    QFETCH(QStringList, added);
    Charging c;
    TestDatabase demo(true);
    EnsureChargingWorkingTables(demo.connection());
    c.session.connection = &demo.connection();
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind(kind);
    auto* med = c.w<QComboBox>("CBoxMed");
    QTest::keyClicks(med, typed);
    // Return after the code looks the item up and moves the focus to the quantity.
    QTest::keyClick(med, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit2"));
    QCOMPARE(med->currentText(), shown);
    QCOMPARE(c.w<QLineEdit>("Edit3")->text(), price);
    c.w<QPushButton>("BtnOK")->click();
    QVERIFY(messages.isEmpty());
    QCOMPARE(c.lineRows() + c.headerRows(), added);
}

void ChargingWindowTest::quotesReachTheDatabaseQuoted()
{
    Charging c;
    // A drug whose code and name both hold a quote mark.
    c.stock("xiyaofang", "O'B", "O'Brien片", "片", "盒", 10, 10, 100, 0, 3);
    MessageRecorder messages;
    c.open();
    c.patient("O'Neil");
    c.kind("西药处方");
    c.add("'", 1);
    QVERIFY(messages.isEmpty());
    // The typed quote reaches the statements doubled inside the literal.
    QVERIFY(c.trace.contains("select * from xiyaofang where code like '%''%' or code like '%''%' order by times"));
    QVERIFY(c.trace.contains("select * from xiyaofang  where medication = 'O''Brien片'"));
    QCOMPARE(c.lineRows(), QStringList{"1 O'Brien片 1 片 1 1"});
    // The patient's name is stored with its quote mark intact.
    QCOMPARE(c.value("select name from tddatatemp").toString(), QStringLiteral("O'Neil"));
}

void ChargingWindowTest::lookupPricesAndStock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("hesuan");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<bool>("dosesEnabled");

    // W12 costs 12.5 a box of 24, so 0.520833… a tablet, shown as 0.5208; its stock shown, 95, is
    // 125 less 30.
    QTest::newRow("Western, four decimals of a longer price")
        << "西药处方" << "w1" << "0.5208" << QStringList{"片", "盒"} << "西药房" << "95" << true;
    // 黄芪 costs 68 a kilogram of 1000 g, so 0.068 a gram, shown with three decimals.
    QTest::newRow("herbal by the gram, three decimals")
        << "草药处方" << "h" << "0.068" << QStringList{"克", "千克"} << "中药房" << "1000" << true;
    // A ratio of 0 gives the price box nothing to show.
    QTest::newRow("standard 0 shows no price") << "西药处方" << "w0" << "" << QStringList{"片", "盒"} << "西药房"
                                               << "100" << true;
    // Charge items have no stock and no doses, so the stock box is empty and the doses box
    // disabled.
    QTest::newRow("custom item") << "自定义项" << "zc" << "3.00" << QStringList{"次"} << "内科" << "" << false;
    QTest::newRow("standard item, the set price column") << "标准代码" << "x" << "12.00" << QStringList{"次"}
                                                         << "检验科" << "" << false;
}

void ChargingWindowTest::lookupPricesAndStock()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, price);
    QFETCH(QStringList, units);
    QFETCH(QString, hesuan);
    QFETCH(QString, stock);
    QFETCH(bool, dosesEnabled);
    Charging c;
    c.stock("xiyaofang", "W12", "维C十二", "片", "盒", 24, 12.5, 125, 30, 5);
    c.stock("zhongyaofang", "H12", "黄芪", "克", "千克", 1000, 68, 1000, 0, 5);
    c.stock("xiyaofang", "W00", "无规格药", "片", "盒", 0, 12, 100, 0, 6);
    c.open();
    c.kind(kind);
    c.search(typed);
    c.leaveSearch();

    QCOMPARE(c.w<QLineEdit>("Edit3")->text(), price);
    QStringList shown;
    for (int i = 0; i < c.w<QComboBox>("CBoxUnit")->count(); ++i)
        shown << c.w<QComboBox>("CBoxUnit")->itemText(i);
    QCOMPARE(shown, units);
    // The small unit is chosen first, so the price shown is the small-unit price.
    QCOMPARE(c.w<QComboBox>("CBoxUnit")->currentIndex(), 0);
    QCOMPARE(c.w<QComboBox>("CBoxHesuan")->currentText(), hesuan);
    QCOMPARE(c.w<QLineEdit>("Edit4")->text(), stock);
    QCOMPARE(c.w<QLineEdit>("Edit2")->text(), QStringLiteral("1"));
    QCOMPARE(c.w<QLineEdit>("Edit6")->text(), QStringLiteral("1"));
    QCOMPARE(c.w<QLineEdit>("Edit6")->isEnabled(), dosesEnabled);
}

// Nothing found: said so, nothing looked up; the entry waits for an item,
// but the kind can still be changed.
void ChargingWindowTest::lookupFindingNothingKeepsTheSearchBox()
{
    Charging c;
    // With the standard-code table empty nothing can be found under that kind.
    c.run("delete from stdcode");
    MessageRecorder messages;
    c.open();
    c.kind("标准代码");
    QCOMPARE(c.w<QComboBox>("CBoxMed")->count(), 0);
    c.search("zz");
    c.leaveSearch();
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList{"没有与“zz”相符的收费项目！"});
    // Nothing found means nothing looked up: no lookup statement for the typed text is issued.
    QVERIFY(!c.trace.contains("select * from stdcode where item = 'zz'"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CBoxMed"));
    // The focus stays in the search box, yet it can still be moved to the kind list.
    c.w<QComboBox>("CBoxItem")->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CBoxItem"));
}

void ChargingWindowTest::stockShownLeavesOutUnpaidLines()
{
    Charging c;
    c.stock("xiyaofang", "BLF", "布洛芬片", "片", "瓶", 100, 20, 130, 30, 3);
    c.run("insert into todayrecipe (serialnumber, number, medication, amount, status) values "
          "('T1', 1, '布洛芬片', 10, '已付'), ('T2', 1, '布洛芬片', 40, '已发')");
    c.run("insert into wardrecipe (serialnumber, number, medication, amount, status) values "
          "('W1', 1, '布洛芬片', 5, '已付'), ('W2', 1, '布洛芬片', 7, '已退')");
    c.open();
    // Another window holds 3 in its working lines.
    c.run("insert into tdrecipetemp (serialnumber, number, medication, amount, status) values "
          "('other-1-1', 1, '布洛芬片', 3, '已付')");
    // Stock shown is 130 less 30, less the paid 10 and 5, less the 3 held in another window's
    // working lines: 82.
    c.kind("西药处方");
    c.search("b");
    c.leaveSearch();
    QCOMPARE(c.w<QLineEdit>("Edit4")->text(), QStringLiteral("82"));
    QVERIFY(c.trace.contains("select medication,amount from wardrecipe where medication='布洛芬片' and status='已付'"));
}

void ChargingWindowTest::administrationModeLooksUpTheUsersStock()
{
    Charging c;
    c.stock("xiyaofang", "BLF", "布洛芬片", "片", "瓶", 100, 20, 500, 0, 3);
    c.stock("xiyaofang", "BLF", "布洛芬片", "片", "瓶", 100, 30, 70, 0, 4);
    // Two stock rows of the same drug under different pharmacists.
    c.run("update xiyaofang set admin='别的药师' where code='BLF' and smallamount=500");
    c.run("update xiyaofang set admin='孙药师' where code='BLF' and smallamount=70");
    c.session.AdminRestriction = true;
    c.open();
    c.kind("西药处方");
    c.search("b");
    c.leaveSearch();
    // With the restriction on, the lookup adds the current user's admin filter, so the user's row
    // is found: stock 70 and 30 for 100 tablets, 0.30 each.
    QVERIFY(c.trace.contains("select * from xiyaofang  where medication = '布洛芬片'\nand admin='孙药师'"));
    QCOMPARE(c.w<QLineEdit>("Edit4")->text(), QStringLiteral("70"));
    QCOMPARE(c.w<QLineEdit>("Edit3")->text(), QStringLiteral("0.30"));
}

// Enter (and Tab where the counter uses it) walks the whole entry.
void ChargingWindowTest::keyboardFlow()
{
    Charging c;
    c.open();
    c.w<QLineEdit>("Edit1")->setFocus();
    const char* walk[] = {"RBtn1", "Edit5", "CBoxYishi", "CBoxPaytype", "CBoxItem", "CBoxMed",
                          "Edit2", "Edit3", "CBoxUnit", "CBoxHesuan", "Edit6", "BtnOK"};
    // Each Return moves the focus to the next widget in this order, from the patient's name to 添加.
    for (const char* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
    // Doses are only for drugs: a charge item goes from the department to 添加.
    c.kind("自定义项");
    c.w<QComboBox>("CBoxHesuan")->setFocus();
    // For a charge item the doses box is skipped, so Tab from the department lands on 添加.
    QTest::keyClick(c.w<QComboBox>("CBoxHesuan"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnOK"));
}

void ChargingWindowTest::twoWesternDrugsMakeOnePrescription()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    // Two drugs in one Western prescription: amoxicillin 2 a dose at 1, vitamin C 1 a dose at 0.5,
    // 3 doses each.
    c.add("a", 2, 3);
    c.add("v", 1, 3);

    QVERIFY(messages.isEmpty());
    // One header: 2 + 0.5 = 2.5 a dose, times 3 doses = 7.5.
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 3 2.5 7.5 7.5"});
    // Line quantities count all doses: 2 × 3 = 6 capsules, 1 × 3 = 3 tablets.
    QCOMPARE(c.lineRows(), (QStringList{"1 阿莫西林胶囊 6 粒 1 6", "1 维生素C片 3 片 0.5 1.5"}));
    QCOMPARE(c.value("select multiple from tdrecipetemp where medication='维生素C片'").toInt(), 1);
    QCOMPARE(c.value("select shou from tdbalancedetailtemp").toDouble(), 7.5);
    QCOMPARE(c.value("select checkto from tdbalancedetailtemp").toString(), QStringLiteral("西药房"));
    QCOMPARE(c.count("select * from tddatatemp where status='已付' and operator='孙药师' and section='内科' "
                     "and doctor='张医生' and jiesuanfangshi='现金' and sex='男'"),
             1);
    // The grids show the prescription and its lines with their sums.
    auto* grid = c.w<DataGrid>("DBGridEh1");
    QCOMPARE(grid->footerText(grid->columnIndex("totalprice")), QStringLiteral("7.50"));
    auto* lines = c.w<DataGrid>("DBGridEh2");
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->footerText(lines->columnIndex("price")), QStringLiteral("7.50"));
}

void ChargingWindowTest::chargeItemsEachGetAHeader()
{
    Charging c;
    c.open();
    c.patient();
    c.kind("自定义项");
    // Each charge item gets its own header, numbered in order: 诊查费 3, then 3 肌肉注射 at 2 make 6,
    // then 血常规 12 under the standard codes.
    c.add("zc", 1);
    c.add("j", 3);
    c.kind("标准代码");
    c.add("x", 1);
    QCOMPARE(c.headerRows(), (QStringList{"1 诊查费 1 3 3 3", "2 肌肉注射 3 2 6 6", "3 血常规 1 12 12 12"}));
    QCOMPARE(c.value("select checkto from tdbalancedetailtemp where number='3'").toString(), QStringLiteral("检验科"));
    // Charge items have no lines.
    QVERIFY(c.lineRows().isEmpty());
}

void ChargingWindowTest::leavingTheKindListOpensANewPrescription()
{
    Charging c;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 1, 2);
    // Choosing the Western kind again opens a second prescription instead of adding to the first.
    c.kind("西药处方");
    c.add("v", 2, 2);
    QCOMPARE(c.headerRows(), (QStringList{"1 西药费 2 1 2 2", "2 西药费 2 1 2 2"}));
    // The lines grid shows the prescription just added to.
    QCOMPARE(c.lines()->recordCount(), 1);
    QCOMPARE(c.lines()->text("medication"), QStringLiteral("维生素C片"));
}

void ChargingWindowTest::bigUnitIsPricedAndCountedInSmallUnits()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.search("a");
    c.leaveSearch();
    // The big unit holds 10 capsules at 1 each, so it is priced at 10.00.
    c.w<QComboBox>("CBoxUnit")->setCurrentIndex(1);
    QCOMPARE(c.w<QLineEdit>("Edit3")->text(), QStringLiteral("10.00"));
    c.w<QLineEdit>("Edit2")->setText("101"); // 1010 small units against 1000
    c.w<QPushButton>("BtnOK")->click();
    QCOMPARE(messages.texts(), QStringList{"药品库存量不够病人需求!"});
    c.w<QLineEdit>("Edit2")->setText("2");
    c.w<QPushButton>("BtnOK")->click();
    // Accepted at 2 boxes, 20 small units; the line keeps the big unit and its price: 2 at 10,
    // money 20.
    QCOMPARE(c.lineRows(), QStringList{"1 阿莫西林胶囊 2 盒 10 20"});
}

void ChargingWindowTest::storedPriceChargedAndMoneyToTheCent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("doses");
    QTest::addColumn<QString>("price"); // typed over the price shown; null to keep it
    QTest::addColumn<QStringList>("added"); // lines and headers
    QTest::addColumn<QStringList>("grid");  // unit price and money as the lines grid shows them

    // 210 g at 0.068 is 14.28; the header shows 7 doses at 2.04.
    QTest::newRow("herbal by the gram") << "草药处方" << "hq" << 30 << 7 << QString()
                                        << QStringList{"1 黄芪 210 克 0.068 14.28", "1 草药费 7 2.04 14.28 14.28"}
                                        << QStringList{"0.068", "14.28"};
    // A price typed over the shown one is charged instead: 210 g at 0.07 is 14.7, 2.1 a dose.
    QTest::newRow("a price typed instead") << "草药处方" << "hq" << 30 << 7 << "0.07"
                                           << QStringList{"1 黄芪 210 克 0.07 14.7", "1 草药费 7 2.1 14.7 14.7"}
                                           << QStringList{"0.07", "14.70"};
    // 9.8 a box of 24 gives 0.408333… a capsule, stored whole; 12 capsules make 4.9 to the cent,
    // and the grid shows 0.4083 and 4.90.
    QTest::newRow("Western small unit of a longer price")
        << "西药处方" << "t" << 12 << 1 << QString()
        << QStringList{"1 头孢氨苄胶囊 12 粒 0.4083333333333334 4.9", "1 西药费 1 4.9 4.9 4.9"}
        << QStringList{"0.4083", "4.90"};
    // 5.21 for 10 gives 0.521; 12 tablets make 6.252, written as 6.25.
    QTest::newRow("Western, three decimals of money") << "西药处方" << "s" << 12 << 1 << QString()
                                                      << QStringList{"1 三分片 12 片 0.521 6.25", "1 西药费 1 6.25 6.25 6.25"}
                                                      << QStringList{"0.521", "6.25"};
    // 3 at 0.125 make 0.375, written as 0.38; a charge item has no line, so no grid values are
    // checked.
    QTest::newRow("charge item of three decimals")
        << "自定义项" << "hl" << 3 << 1 << QString() << QStringList{"1 护理费 3 0.125 0.38 0.38"} << QStringList{};
}

// The price charged is the stored price, which the price box shows whole;
// the money of each line is rounded to the cent as it is written.
void ChargingWindowTest::storedPriceChargedAndMoneyToTheCent()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(int, quantity);
    QFETCH(int, doses);
    QFETCH(QString, price);
    QFETCH(QStringList, added);
    QFETCH(QStringList, grid);
    Charging c;
    c.stock("zhongyaofang", "HQ", "黄芪", "克", "公斤", 1000, 68, 6000, 0, 5);
    c.stock("xiyaofang", "T", "头孢氨苄胶囊", "粒", "盒", 24, 9.8, 960, 0, 5);
    c.stock("xiyaofang", "S", "三分片", "片", "盒", 10, 5.21, 100, 0, 6);
    c.run("insert into shoufei (code, py, item, price, unit, checkto, caiwu, times) values "
          "('HL', 'hl', '护理费', 0.125, '次', '内科', '护理费', 3)");
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind(kind);
    c.add(typed, quantity, doses, price);
    QVERIFY(messages.isEmpty());
    QCOMPARE(c.lineRows() + c.headerRows(), added);
    if (!grid.isEmpty()) {
        auto* lines = c.w<DataGrid>("DBGridEh2");
        const QAbstractItemModel* model = lines->view()->model();
        QCOMPARE((QStringList{model->index(0, lines->columnIndex("unitprice")).data().toString(),
                              model->index(0, lines->columnIndex("price")).data().toString()}),
                 grid);
    }
}

// Each line is money to the cent; the prescription, the patient's total and
// what the counter receives are the sum of those cents, not the whole
// rounded once.
void ChargingWindowTest::aPrescriptionCostsTheSumOfItsLines()
{
    Charging c;
    // Two drugs at 1.25 for 10, so 0.125 a tablet each.
    c.stock("xiyaofang", "P1", "八分之一片", "片", "盒", 10, 1.25, 100, 0, 5);
    c.stock("xiyaofang", "P2", "另一八分之一片", "片", "盒", 10, 1.25, 100, 0, 6);
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("p1", 1);
    c.add("p2", 1);
    // Each line's 0.125 is written as 0.13, so the prescription totals 0.26 rather than 2 × 0.125
    // = 0.25.
    QCOMPARE(c.lineRows(), (QStringList{"1 八分之一片 1 片 0.125 0.13", "1 另一八分之一片 1 片 0.125 0.13"}));
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 1 0.26 0.26 0.26"});
    c.w<QPushButton>("BtnPut")->click();
    QCOMPARE(Sql::number(c.value("select totalprice from todaydata").toDouble()), QStringLiteral("0.26"));
    QCOMPARE(Sql::number(c.value("select xianjin from todaydata").toDouble()), QStringLiteral("0.26"));
}

void ChargingWindowTest::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("doses");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // A name of spaces counts as no name.
    QTest::newRow("no name") << "  " << "1" << "1" << "" << "请把病人基本信息填写完整!" << "Edit1";
    QTest::newRow("quantity no number") << "王" << "2x" << "1" << "" << "数量必须是大于0的整数!" << "Edit2";
    QTest::newRow("quantity zero") << "王" << "0" << "1" << "" << "数量必须是大于0的整数!" << "Edit2";
    QTest::newRow("doses fractional") << "王" << "1" << "1.5" << "" << "付数必须是大于0的整数!" << "Edit6";
    // 334 a dose over 3 doses is 1002 against a stock of 1000.
    QTest::newRow("stock short") << "王" << "334" << "3" << "" << "药品库存量不够病人需求!" << "Edit2";
    // 2147483647 × 2 passes the largest int, and the line is still refused as a stock shortage,
    // not accepted.
    QTest::newRow("quantity times doses beyond int")
        << "王" << "2147483647" << "2" << "" << "药品库存量不够病人需求!" << "Edit2";
    // A comma is not read as a decimal point.
    QTest::newRow("price no number") << "王" << "1" << "1" << "1,5" << "单价必须是0到999999.99之间的数字!" << "Edit3";
}

void ChargingWindowTest::refusalsWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(QString, doses);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient(name);
    c.kind("西药处方");
    c.search("a");
    c.leaveSearch();
    c.w<QLineEdit>("Edit2")->setText(quantity);
    c.w<QLineEdit>("Edit6")->setText(doses);
    if (!price.isEmpty())
        c.w<QLineEdit>("Edit3")->setText(price);
    c.w<QPushButton>("BtnOK")->click();

    QCOMPARE(messages.texts(), QStringList{message});
    // The focus lands on the field to correct.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(c.workingRows().isEmpty());
    if (name.trimmed().isEmpty())
        QCOMPARE(messages.last().kind, Messages::Kind::Plain);
}

void ChargingWindowTest::deletingAHeaderRenumbersTheRest()
{
    Charging c;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 1);
    c.kind("自定义项");
    c.add("zc", 1);
    c.kind("西药处方");
    c.add("v", 2);
    // The first prescription is chosen in the header grid.
    auto* view = c.w<DataGrid>("DBGridEh1")->view();
    // Focus in the header grid makes BtnDel delete a prescription rather than a line.
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(c.lines()->text("medication"), QStringLiteral("阿莫西林胶囊"));
    MessageRecorder messages;
    c.w<QPushButton>("BtnDel")->click();

    QCOMPARE(messages.texts(), QStringList{"确认删除项目: 西药费 ?"});
    // The two headers after the deleted one move up to numbers 1 and 2, and the vitamin C line
    // follows its header to number 2.
    QCOMPARE(c.headerRows(), (QStringList{"1 诊查费 1 3 3 3", "2 西药费 1 1 1 1"}));
    QCOMPARE(c.lineRows(), QStringList{"2 维生素C片 2 片 0.5 1"});
    // The prescription being filled kept its place under its new number.
    c.add("v", 2);
    // The new addition lands on the renumbered prescription: 2 + 2 tablets at 0.5 make 2.
    QCOMPARE(c.headerRows(), (QStringList{"1 诊查费 1 3 3 3", "2 西药费 1 2 2 2"}));

    // Answer No: nothing goes.
    messages.answer(Messages::No);
    const QStringList before = c.workingRows();
    view->setFocus();
    c.w<QPushButton>("BtnDel")->click();
    QCOMPARE(c.workingRows(), before);
}

void ChargingWindowTest::deletingALineKeepsTheMoneyOfTheRest()
{
    Charging c;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 2, 3);
    c.add("v", 1, 3);
    // Per dose 2 + 0.5 + 1 = 3.5, times 3 doses = 10.5.
    c.add("a", 1, 3); // the same drug on a second line
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 3 3.5 10.5 10.5"});

    auto* lines = c.w<DataGrid>("DBGridEh2")->view();
    // Focus in the lines grid makes BtnDel delete a drug.
    lines->setFocus();
    c.lines()->first(); // 阿莫西林胶囊
    MessageRecorder messages;
    c.w<QPushButton>("BtnDel")->click();
    QCOMPARE(messages.texts(), QStringList{"确认删除药品: 阿莫西林胶囊 ?"});
    // Both lines of the drug went; the header holds the money of the rest.
    QCOMPARE(c.lineRows(), QStringList{"1 维生素C片 3 片 0.5 1.5"});
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 3 0.5 1.5 1.5"});
    // A later addition continues from the lines there are.
    c.add("a", 1, 3);
    // Per dose 0.5 + 1 = 1.5, times 3 = 4.5.
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 3 1.5 4.5 4.5"});

    // The last line takes its prescription along; the next drug opens a new one.
    lines->setFocus();
    for (int i = 0; i < 2; ++i) {
        c.lines()->first();
        c.w<QPushButton>("BtnDel")->click();
    }
    QVERIFY(c.headerRows().isEmpty());
    c.add("v", 1, 3);
    // With no lines left the header went too, so the next drug opens prescription 1 again.
    QCOMPARE(c.headerRows(), QStringList{"1 西药费 3 0.5 1.5 1.5"});
}

void ChargingWindowTest::submitMovesEverythingIntoTheDayTables()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 2, 3);
    c.kind("自定义项");
    c.add("zc", 1);
    const QString serial = c.form->serialNumber();
    c.w<QPushButton>("BtnPut")->click();

    QCOMPARE(messages.texts(), QStringList{"确认提交该病人的处方?"});
    QVERIFY(!c.form->isVisible());
    QVERIFY(c.workingRows().isEmpty());
    // 6 for the drug and 3 for the charge item, all paid in cash, nothing by insurance.
    QCOMPARE(c.value("select totalprice from todaydata where serialnumber='" + serial + "'").toDouble(), 9.0);
    QCOMPARE(c.value("select xianjin from todaydata").toDouble(), 9.0);
    QCOMPARE(c.value("select yibao from todaydata").toDouble(), 0.0);
    QCOMPARE(c.count("select * from todaybalancedetail where status='已付'"), 2);
    QCOMPARE(c.count("select * from todayrecipe where status='已付' and amount=6"), 1);
    // Lines are copied from the working table to the day table by serial number in a single
    // statement.
    QVERIFY(c.trace.contains("insert into todayrecipe select * from tdrecipetemp where serialnumber='" + serial + "'"));
}

void ChargingWindowTest::submitWithoutHeaderOrPatient()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.w<QPushButton>("BtnPut")->click();
    // The question is asked first; only after Yes does the empty entry show up.
    QCOMPARE(messages.texts(),
             (QStringList{"确认提交该病人的处方?", "没有发现可提交的数据!\n请确认处方是否录入完毕!"}));
    QCOMPARE(messages.last().kind, Messages::Kind::Plain);
    QVERIFY(c.form->isVisible());
    QCOMPARE(c.count("select * from todaydata"), 0);
}

// A statement that fails half-way leaves the working rows, the day tables
// and the window as they were.
void ChargingWindowTest::failedSubmissionLeavesEveryTableAsItWas()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 2, 3);
    // Dropping the day recipe table makes the submission error out after it has begun.
    c.run("drop table todayrecipe");
    const QStringList working = c.workingRows();
    const QStringList day = tableSnapshot(c.db.connection(), {"todaydata", "todaybalancedetail"});
    c.w<QPushButton>("BtnPut")->click();

    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    QCOMPARE(c.workingRows(), working);
    QCOMPARE(tableSnapshot(c.db.connection(), {"todaydata", "todaybalancedetail"}), day);
    QVERIFY(c.form->isVisible());
    // The header grid still shows the one prescription, so the submission can be tried again.
    QCOMPARE(c.headers()->recordCount(), 1);
}

void ChargingWindowTest::chargeItemsAloneAreDoneAtSubmission()
{
    Charging c;
    MessageRecorder messages;
    c.open();
    c.patient();
    c.kind("自定义项");
    c.add("zc", 1);
    c.w<QPushButton>("BtnPut")->click();
    // With no drugs there is nothing to dispense, so both rows are written as dispensed at once.
    QCOMPARE(c.value("select status from todaydata").toString(), QStringLiteral("已发"));
    QCOMPARE(c.value("select status from todaybalancedetail").toString(), QStringLiteral("已发"));
}

void ChargingWindowTest::closingDiscardsTheWorkingRows()
{
    Charging c;
    c.open();
    // Another patient's rows in the shared working tables stay.
    c.run("insert into tdrecipetemp (serialnumber, medication) values ('other-1-1', '阿莫西林胶囊')");
    c.patient();
    c.kind("西药处方");
    c.add("a", 1);
    MessageRecorder messages;
    messages.answer(Messages::No);
    c.w<QPushButton>("BtnExit")->click();
    // Answering No keeps the window open and its lines.
    QVERIFY(c.form->isVisible());
    QVERIFY(!c.lineRows().isEmpty());

    c.w<QPushButton>("BtnExit")->click();
    const QString question = "尚有 1 条划价未提交，退出将放弃这 1 条。\n是否退出药房划价?";
    QCOMPARE(messages.texts(), (QStringList{question, question}));
    // The question offers No as the default button.
    QVERIFY(messages.last().buttons & Messages::DefaultNo);
    QVERIFY(!c.form->isVisible());
    QCOMPARE(c.count("select * from tdrecipetemp where serialnumber='other-1-1'"), 1);
    // Only the other serial's row remains in the working tables.
    QCOMPARE(c.workingRows().size(), 1);
}

// Escape with entries not submitted: a real question box names how many go,
// and Enter answers 否, keeping them; 是 closes the window and discards them.
void ChargingWindowTest::escapeCountsWhatGoesAndEnterKeepsIt()
{
    Charging c;
    c.open();
    c.patient();
    c.kind("西药处方");
    c.add("a", 1);
    c.add("v", 1);
    c.kind("自定义项");
    c.add("zc", 1);
    const QStringList before = c.workingRows();

    QString asked;
    // The question is a real QMessageBox here, so Return takes its default button, No.
    ModalDriver::whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        asked = box->text();
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(c.window, Qt::Key_Escape);
    // Two drug lines and one charge item make 3 entries.
    QCOMPARE(asked, QStringLiteral("尚有 3 条划价未提交，退出将放弃这 3 条。\n是否退出药房划价?"));
    QVERIFY(c.form->isVisible());
    QCOMPARE(c.workingRows(), before);

    ModalDriver::whenModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // Yes discards the entries and closes the window.
        box->button(QMessageBox::Yes)->click();
    });
    QTest::keyClick(c.window, Qt::Key_Escape);
    QVERIFY(!c.form->isVisible());
    QVERIFY(c.workingRows().isEmpty());
}

// A newcomer on the demo hospital finds something under every kind, with a
// price, and can charge a patient at once.
void ChargingWindowTest::demoHospitalOffersEveryKind()
{
    Charging c;
    TestDatabase demo(true);
    EnsureChargingWorkingTables(demo.connection());
    c.session.connection = &demo.connection();
    // No user is logged in, so the charge below is written with an empty operator.
    c.session.CurrentUserName.clear();
    c.session.CurrentUserCode.clear();
    MessageRecorder messages;
    c.open();
    auto* med = c.w<QComboBox>("CBoxMed");
    for (const char* kind : {"西药处方", "草药处方", "自定义项", "标准代码"}) {
        c.kind(QString::fromUtf8(kind));
        QVERIFY2(med->count() > 0, kind);
        // A blank matches every entry, and the first one offered is taken.
        c.search(" "); // a blank takes the first entry offered
        c.leaveSearch();
        QVERIFY2(c.w<QLineEdit>("Edit3")->text().toDouble() > 0, kind);
    }
    QVERIFY(c.w<QComboBox>("CBoxYishi")->count() > 1);
    QVERIFY(c.w<QComboBox>("CBoxPaytype")->count() > 1);
    c.patient();
    c.kind("西药处方");
    c.search(" ");
    c.leaveSearch();
    c.w<QPushButton>("BtnOK")->click();
    c.w<QPushButton>("BtnPut")->click();
    QCOMPARE(messages.texts(), QStringList{"确认提交该病人的处方?"});
    // The patient was written with an empty operator.
    QCOMPARE(demo.connection().scalar("select count(*) from todaydata where operator=''").toInt(), 1);
}

QTEST_MAIN(ChargingWindowTest)
#include "test_charging_window.moc"
