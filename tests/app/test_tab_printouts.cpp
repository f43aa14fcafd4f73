// Every grid printout of the query and stock tabs on the demo hospital, read
// back from its PDF as the pharmacist would read the paper: whole whatever
// the size of the window it was printed from, and saying what it is.

#include "PdfText.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "app/TForm2.h"
#include "app/Workstation.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "ui/DataGrid.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// One workstation on the TestDatabase built with true serves every data row. It is started once
// with the clock fixed, so every printout shares the same data, time and printing user, and each
// row only moves between tabs and prints.
class TabPrintoutsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Workstation> ws_;

    TForm2* form() const { return ws_->mainWindow(); }
    // Shows the tab of that caption and returns it.
    QWidget* open(const QString& caption);
    void click(QWidget* tab, const char* button);
    // Runs the tab's query and its print button; the job printed.
    PrintJob print(const QString& printout);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyColumnTitleAndSumOnPaper_data();
    void everyColumnTitleAndSumOnPaper();
};

void TabPrintoutsTest::initTestCase()
{
    // The fixed clock is the time each page must show as its print time.
    Clock::setNow(QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
    db_ = std::make_unique<TestDatabase>(true);
    ws_ = std::make_unique<Workstation>(db_->connection());
    QCOMPARE(ws_->start(), Workstation::Start::Running);
    // Set after start, so each printout's printedBy is this name.
    ws_->session().CurrentUserName = QStringLiteral("王药师");
}

void TabPrintoutsTest::cleanupTestCase()
{
    ws_.reset();
    db_.reset();
    // Returns the clock to real time for whatever runs next.
    Clock::setNow(std::nullopt);
}

// Matches the tab caption, not the object name; with no match it returns null and leaves the
// current tab as it was.
QWidget* TabPrintoutsTest::open(const QString& caption)
{
    QTabWidget* tabs = form()->pageControl();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            tabs->setCurrentIndex(i);
            return tabs->widget(i);
        }
    return nullptr;
}

void TabPrintoutsTest::click(QWidget* tab, const char* button)
{
    auto* b = tab->findChild<QPushButton*>(button);
    // A missing or disabled button fails the current test instead of clicking.
    QVERIFY2(b && b->isEnabled(), button);
    b->click();
}

// Only jobs printed while prints is in scope count. Anything other than exactly one job returns an
// empty PrintJob, which the caller rejects through its empty-columns check.
PrintJob TabPrintoutsTest::print(const QString& printout)
{
    PrintCapture prints;
    if (printout == "进销查询") {
        QWidget* tab = open(printout);
        click(tab, "BitBtn30");
        click(tab, "BitBtn29");
    } else if (printout == "药品台帐") {
        QWidget* tab = open(printout);
        // The drug with the most ledger rows.
        const QString drug = db_->connection()
                                 .scalar("select top 1 medication from taizhang where type='西药房' group by medication "
                                         "order by count(*) desc, medication")
                                 .toString();
        tab->findChild<QComboBox*>("ComboBoxindex")->setEditText(drug);
        click(tab, "BitBtn35");
        click(tab, "BitBtn36");
    } else if (printout == "资金统计") {
        QWidget* tab = open(printout);
        click(tab, "BitBtn33");
        click(tab, "BitBtn31");
    } else if (printout == "历史处方" || printout == "处方明细") {
        QWidget* tab = open("历史处方");
        // A month of prescriptions: the list runs over two pages.
        tab->findChild<QDateTimeEdit*>("DateTimePicker16")->setDate(QDate(2026, 2, 10));
        click(tab, "BitBtn38");
        auto* button = tab->findChild<QPushButton*>("BitBtn39");
        // QTRY_VERIFY returns without a value on failure, so it is wrapped in a lambda inside this
        // function, which returns a PrintJob. The query may take up to a minute.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 60000); }();
        // The first menu action prints the list and the second prints its details.
        button->menu()->actions().value(printout == "历史处方" ? 0 : 1)->trigger();
    } else if (printout == "药品销售排行榜") {
        QWidget* tab = open("开单查询");
        click(tab, "BitBtn42");
        click(tab, "BitBtn43");
    } else if (printout == "药品退库（报损）记录") {
        QWidget* tab = open("报损退库");
        tab->findChild<QDateTimeEdit*>("DateTimePicker7")->setDate(QDate(2026, 2, 10));
        click(tab, "BitBtn23");
        click(tab, "BitBtn24");
    } else if (printout == "药品库存预警") {
        click(open("调拨计划"), "BitBtn8");
    } else if (printout == "药品调拨计划") {
        click(open("调拨计划"), "BitBtn9");
    } else if (printout == "药品调拨明细") {
        click(open("调拨核对"), "BitBtn13");
    }
    return prints.count() == 1 ? prints.last() : PrintJob();
}

void TabPrintoutsTest::everyColumnTitleAndSumOnPaper_data()
{
    QTest::addColumn<QString>("printout");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("period");
    const struct {
        const char* printout;
        bool period;
    } printouts[] = {
        {"进销查询", true},       {"药品台帐", true},       {"资金统计", true},
        {"历史处方", true},       {"处方明细", true},       {"药品销售排行榜", true},
        {"药品退库（报损）记录", true}, {"药品库存预警", false}, {"药品调拨计划", false},
        {"药品调拨明细", false},
    };
    // Ten printouts at two window sizes give twenty rows, named for example "进销查询 794x560".
    for (const auto& p : printouts)
        for (const QSize size : {QSize(794, 560), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", p.printout, size.width(), size.height())
                << QString::fromUtf8(p.printout) << size << p.period;
}

// Every column title, the widest value of each column and every footer
// figure are on paper, and every page says the title and the period.
void TabPrintoutsTest::everyColumnTitleAndSumOnPaper()
{
    QFETCH(QString, printout);
    QFETCH(QSize, window);
    QFETCH(bool, period);
    if (!PdfText::available())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The tabs resize only after the layout runs, so the test waits until their width matches
    // before printing.
    form()->resize(window);
    QTRY_COMPARE(form()->pageControl()->width(), window.width());

    const PrintJob job = print(printout);
    QVERIFY2(!job.columns.isEmpty() && !job.rows.isEmpty(), "the printout holds no rows");
    QVERIFY(job.heading.title.startsWith(printout));
    QCOMPARE(!job.heading.period.isEmpty(), period);
    QCOMPARE(job.heading.printedBy, QString("王药师"));
    QVERIFY(!job.heading.pharmacy.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("printout.pdf");
    const int pages = Printing::renderPdf(job, pdf);
    const QStringList pageTexts = PdfText::pages(pdf);
    // The text extracted from the PDF must have exactly as many pages as renderPdf reported.
    QCOMPARE(pageTexts.size(), pages);
    const QString all = pageTexts.join('\n');

    for (int c = 0; c < job.columns.size(); ++c) {
        const QString& caption = job.columns[c].caption;
        QVERIFY2(PdfText::holds(all, caption), qPrintable("title " + caption));
        // The longest trimmed cell of each column is the value most likely to be cut off; a column
        // whose cells are all empty skips this check.
        QString widest;
        for (const QStringList& row : job.rows)
            if (row.value(c).trimmed().size() > widest.size())
                widest = row.value(c).trimmed();
        if (!widest.isEmpty())
            QVERIFY2(PdfText::holds(all, widest), qPrintable(caption + ": " + widest));
        const QString footer = job.footerRow.value(c).trimmed();
        // A footer with a digit is compared as a figure on the last page, other footer text is
        // compared as text, and an empty footer is not checked.
        if (footer.contains(QRegularExpression("[0-9]")))
            QVERIFY2(PdfText::holdsFigure(pageTexts.last(), footer), qPrintable(caption + " footer: " + footer));
        else if (!footer.isEmpty())
            QVERIFY2(PdfText::holds(pageTexts.last(), footer), qPrintable(caption + " footer: " + footer));
    }
    // Title, pharmacy, printing user and time must appear on every page, and the period too
    // wherever the printout has one.
    for (int i = 0; i < pages; ++i) {
        const QString where = QString(" on page %1 of %2").arg(i + 1).arg(pages);
        QVERIFY2(PdfText::holds(pageTexts[i], job.heading.title), qPrintable(job.heading.title + where));
        if (period)
            QVERIFY2(PdfText::holds(pageTexts[i], job.heading.period), qPrintable(job.heading.period + where));
        QVERIFY2(PdfText::holds(pageTexts[i], job.heading.pharmacy), qPrintable(job.heading.pharmacy + where));
        QVERIFY2(PdfText::holds(pageTexts[i], "王药师") && PdfText::holds(pageTexts[i], "2026-03-12 10:00:00"),
                 qPrintable("who printed it and when" + where));
    }
}

QTEST_MAIN(TabPrintoutsTest)
#include "test_tab_printouts.moc"
