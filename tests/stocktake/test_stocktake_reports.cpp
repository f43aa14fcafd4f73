// The banded stocktake reports: pages of 45 rows, page and grand totals, the
// unit choice, the count sheet's quantity column, and the PDF.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "StocktakeDriver.h"
#include "StocktakeStock.h"
#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "stocktake/StocktakeWindows.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

// Reports are produced by clicking the stocktake window's buttons. PrintCapture collects each one
// as a BandedReport, and tests read its rows, captions, page split and footer lines.
class StocktakeReportsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stockListOf46DrugsTakesTwoPages();
    void bigUnitsShowOnceDividedAmounts();
    void countSheetQuantityColumn();
    void emptySelectionStillPrints();
    void stocktakeReportTotals();
    void pdfShowsHeadingsTotalsAndEveryPage();

private:
    Connection& db() { return db_->connection(); }
    // Finds the stocktake window owned by the tab, through a driver helper.
    Tyaofangpandian& win() { return stocktakeWindow(*tab_); }
    QPushButton* button(const char* name) { return control<QPushButton>(&win(), name); }
    QComboBox* list(const char* name) { return control<QComboBox>(&win(), name); }

    std::unique_ptr<TestDatabase> db_;
    Session session_;
    // The tab holds the session, whose connection points into db_, so cleanup releases the tab
    // first.
    std::unique_ptr<StocktakeTab> tab_;
    std::unique_ptr<MessageRecorder> messages_;
    std::unique_ptr<PrintCapture> prints_;
};

// The message recorder and print capture are in place before the window is built and shown, so
// nothing from setup goes to a real dialog or printer.
void StocktakeReportsTest::init()
{
    Clock::setNow(QDateTime(QDate(2026, 4, 2), QTime(9, 15, 0)));
    messages_ = std::make_unique<MessageRecorder>();
    prints_ = std::make_unique<PrintCapture>();
    db_ = std::make_unique<TestDatabase>();
    // 46 drugs: drug n has n+1 boxes of 10 at cost n, retail n+1; the 46th
    // stands apart with 3 boxes at 100.00 and 150.00.
    for (int n = 1; n <= 45; ++n)
        addStock(db(), "xiyaofang", {.code = QString("X%1").arg(n, 3, 10, QChar('0')), .medication = QString("药品%1").arg(n),
                                     .standard = 10, .costprice = double(n), .bigprice = double(n + 1),
                                     .smallamount = (n + 1) * 10 + 5, .saleamount = 5});
    // With nothing sold, drug 46 has 30 tablets, which is 3 boxes: 300.00 at cost and 450.00 at
    // retail.
    addStock(db(), "xiyaofang", {.code = "X046", .medication = "药品46", .standard = 10, .costprice = 100,
                                 .bigprice = 150, .smallamount = 30});
    // One drug type, which the window reads into ComboBox14 when shown (see
    // emptySelectionStillPrints).
    db().execute("insert into yptype (type) values ('西药')");
    session_ = Session{};
    session_.connection = &db();
    session_.CurrentUserName = "孙晓梅";
    tab_ = std::make_unique<StocktakeTab>(session_);
    // The window's operator is the session user, and reports print it as operatorName.
    win().setOperatorName(session_.CurrentUserName);
    win().show();
}

void StocktakeReportsTest::cleanup()
{
    tab_.reset();
    db_.reset();
    prints_.reset();
    messages_.reset();
    Clock::setNow(std::nullopt);
}

void StocktakeReportsTest::stockListOf46DrugsTakesTwoPages()
{
    // BitBtn1 prints the stock list.
    button("BitBtn1")->click();
    const BandedReport& r = prints_->lastReport();
    QCOMPARE(r.name, QString("Tprintkucun"));
    QCOMPARE(r.title, QString("西药房库存清单"));
    QCOMPARE(r.info, (QStringList{"", "", "排序方式：药品名称"}));
    QCOMPARE(r.paper, QSizeF(210.6, 269.9));
    QCOMPARE(r.rows.size(), 46);
    // 46 rows at 45 per page: the first page is full and the second holds one row.
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(r.countLine, QString("共46种药品   共2页"));
    QCOMPARE(r.rowsOn(0), 45);
    QCOMPARE(r.rowsOn(1), 1);
    QCOMPARE(r.pageLabel(1), QString("当前第2页"));
    QCOMPARE(r.operatorName, QString("孙晓梅"));
    // Sum over n of (n+1) boxes at n and at n+1, for n = 1..45.
    double cost = 0, retail = 0;
    for (int n = 1; n <= 45; ++n) {
        cost += (n + 1) * n;
        retail += (n + 1) * (n + 1);
    }
    QCOMPARE(r.pageLines[0], QStringList{QString("当前页总计   %1元   %2元").arg(cost, 0, 'f', 2).arg(retail, 0, 'f', 2)});
    // The second page holds only drug 46, so its totals are 3 boxes at 100.00 and at 150.00.
    QCOMPARE(r.pageLines[1], QStringList{"当前页总计   300.00元   450.00元"});
    QCOMPARE(r.totalLines, QStringList{QString("全部药品总计   %1元   %2元").arg(cost + 300, 0, 'f', 2).arg(retail + 450, 0, 'f', 2)});
    // The last page's footer is its page total followed by the grand total.
    QCOMPARE(r.footerLines(1), r.pageLines[1] + r.totalLines);
    // Drug 46's row shows its stock of 30 in small units, then cost 100.00 with amount 300.00,
    // retail 150.00 with amount 450.00, and the standard 10.
    QCOMPARE(r.rows[45], (QStringList{"46", "药品46", "青岚制药", "B1", "30", "片", "盒", "100.00", "300.00", "150.00",
                                      "450.00", "10"}));
}

void StocktakeReportsTest::bigUnitsShowOnceDividedAmounts()
{
    // RadioButton2 switches the stock column to big units.
    control<QRadioButton>(&win(), "RadioButton2")->setChecked(true);
    button("BitBtn1")->click();
    const BandedReport& r = prints_->lastReport();
    QCOMPARE(r.columns[4].caption, QString("库存量(大零)"));
    // Drug 1: 20 tablets = 2 boxes at 1.00 and 2.00; drug 46: 3 boxes.
    QCOMPARE(r.rows[0].mid(4, 1), QStringList{"2"});
    QCOMPARE(r.rows[0][8], QString("2.00"));
    QCOMPARE(r.rows[0][10], QString("4.00"));
    QCOMPARE(r.rows[45][4], QString("3"));
    QCOMPARE(r.rows[45][8], QString("300.00"));
    // Page totals match the small-unit print, so the unit choice changes the quantities shown but
    // not the money.
    QCOMPARE(r.pageLines[1], QStringList{"当前页总计   300.00元   450.00元"});
}

void StocktakeReportsTest::countSheetQuantityColumn()
{
    // BitBtn2 prints the count sheet. Its count column is left blank for writing on, and it has no
    // page or grand totals.
    button("BitBtn2")->click();
    QCOMPARE(prints_->lastReport().columns[4].caption, QString("库存量(小零)"));
    QCOMPARE(prints_->lastReport().columns[5].caption, QString("盘点数(小零)"));
    QCOMPARE(prints_->lastReport().rows[0][4], QString("20"));
    QCOMPARE(prints_->lastReport().rows[0][5], QString());
    QVERIFY(prints_->lastReport().pageLines.isEmpty() && prints_->lastReport().totalLines.isEmpty());

    // With 不附数量, column 4 shows a price instead of the stock. In big units that price is bigprice:
    // 2.00 for drug 1 and 150.00 for drug 46.
    list("ComboBox4")->setCurrentText("不附数量");
    control<QRadioButton>(&win(), "RadioButton2")->setChecked(true);
    list("ComboBox5")->setCurrentText("成本价格");
    button("BitBtn2")->click();
    const BandedReport& r = prints_->lastReport();
    QCOMPARE(r.name, QString("Tprintpan"));
    QCOMPARE(r.title, QString("西药房盘点表"));
    // The info lines echo the quantity choice first and the sort choice last.
    QCOMPARE(r.info, (QStringList{"不附数量", "", "排序方式：成本价格"}));
    QCOMPARE(r.columns[4].caption, QString("大零价"));
    QCOMPARE(r.columns[5].caption, QString("盘点数(大零)"));
    QCOMPARE(r.rows[0][4], QString("2.00"));
    // Sorted by cost price, drug 1 (cost 1) still comes first and drug 46 (cost 100) last.
    QCOMPARE(r.rows[45][4], QString("150.00"));
}

void StocktakeReportsTest::emptySelectionStillPrints()
{
    // The types read when the window was shown.
    QCOMPARE(list("ComboBox14")->count(), 1);
    // A type typed into the box that no drug has selects no rows.
    list("ComboBox14")->setEditText("中成药");
    button("BitBtn1")->click();
    const BandedReport& r = prints_->lastReport();
    QCOMPARE(r.rows.size(), 0);
    // An empty report still has one page, with zero totals.
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.totalLines, QStringList{"全部药品总计   0.00元   0.00元"});
    QTemporaryDir dir;
    // renderPdf returns the number of pages written.
    QCOMPARE(r.renderPdf(dir.filePath("empty.pdf")), 1);
}

void StocktakeReportsTest::stocktakeReportTotals()
{
    const QDateTime now = Clock::now();
    const QString table = *Stocktake::start(db(), PharmacyKind::Western, "孙晓梅", std::nullopt, now);
    Stocktake::finishEntry(db(), PharmacyKind::Western);
    Tpandianreport layout;
    // Every count equals book stock, no corrections: nothing gained or lost.
    QVERIFY(Stocktake::apply(db(), PharmacyKind::Western, table, false, now.addSecs(600)));
    // The layout builds the stocktake report for one working table directly, without any window.
    BandedReport r = layout.build(db(), table, "西药房", {"孙晓梅", now});
    // One row per stocktake.
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][3], QString("0.00"));
    QCOMPARE(r.rows[0][4], QString("0"));
    QCOMPARE(r.rows[0][5], QString("2026-04-02 09:25:00"));
    QCOMPARE(r.countLine, QString("共1条记录   共1页"));
    // This report uses a different paper size from the stock list.
    QCOMPARE(r.paper, QSizeF(211.7, 91.5));
}

void StocktakeReportsTest::pdfShowsHeadingsTotalsAndEveryPage()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // The test needs the external pdftotext tool and is skipped rather than failed when it is
    // absent.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    button("BitBtn1")->click();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("kucun.pdf");
    // The stock list has two pages (see stockListOf46DrugsTakesTwoPages), and renderPdf reports
    // both.
    QCOMPARE(prints_->lastReport().renderPdf(pdf), 2);
    QProcess p;
    // -layout keeps each page's lines together, and "-" sends the text to standard output.
    p.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    // The CJK font gives some ideographs back as radicals: compare normalized.
    const auto plain = [](const QString& s) {
        // Both the extracted text and the expected strings pass through this function, so they are
        // compared in the same normalized form.
        return s.normalized(QString::NormalizationForm_KC).replace(QChar(0x2EDA), QChar(0x9875));
    };
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one.
    const QStringList pages = plain(QString::fromUtf8(p.readAllStandardOutput())).split(QChar('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString& page = pages[i];
        for (const QString& text : {QString("西药房库存清单"), QString("药品名称"), plain("库存量(小零)"), plain("当前页总计"),
                                    plain("全部药品总计"), plain("库管员：孙晓梅")})
            QVERIFY2(page.contains(text), qPrintable(QString("page %1 lacks %2").arg(i + 1).arg(text)));
        QVERIFY(page.contains(QRegularExpression(plain(QString("当前第%1页").arg(i + 1)))));
    }
    // Page 2 holds only drug 46; drug 45 is the last row of page 1.
    QVERIFY(pages[1].contains("300.00") && pages[1].contains("药品46") && !pages[1].contains("药品45"));
}

// The report tests drive widgets, so they need a full application.
QTEST_MAIN(StocktakeReportsTest)
#include "test_stocktake_reports.moc"
