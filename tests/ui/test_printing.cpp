/*
 * Tests how GridPrinter turns a grid into a print job and how that job prints. init builds a fresh
 * table, dataset and three-column grid for each test, and cleanup tears them down. Tests either
 * capture the job with PrintCapture, take it from job(), or let the real preview dialog open and
 * drive it with ModalDriver. PDF output is read back page by page with PdfText to check headers,
 * footers, page numbers and rows. Synthetic jobs from wideJob check orientation and splitting by
 * content width.
 */
#include "ModalDriver.h"
#include "PdfText.h"
#include "PrintCapture.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "domain/StatisticalDay.h"
#include "ui/GridPrinter.h"

#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest>

class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewCapturesTheGridAsShown();
    void pdfHasEveryPageWithHeaderFooterAndChineseText();
    void previewWindowPaintsTheJob();
    void everyColumnWholeOnPaper_data();
    void everyColumnWholeOnPaper();
    void windowWidthDoesNotChangeThePrintout();
    void headingSaysWhatThePrintoutIsOnEveryPageOnce();
    void periodAsPrinted();

private:
    void fill(int rows);
    // Owns the table. ds_ reads it through db_'s connection, so db_ must outlive ds_.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Dataset> ds_;
    std::unique_ptr<DataGrid> grid_;
};

// The fourth column is a second binding of price with visible false; it lets the tests check that
// hidden columns are left out of the job.
void PrintingTest::init()
{
    db_ = std::make_unique<TestDatabase>();
    db_->connection().execute("create table kc (medication nvarchar(50), amount int, price float)");
    ds_ = std::make_unique<Dataset>(db_->connection());
    grid_ = std::make_unique<DataGrid>();
    grid_->setDataset(ds_.get());
    grid_->setColumns({
        {.field = "medication", .caption = "药品名称", .width = 120, .footer = GridColumn::FixedText,
         .footerText = "合计"},
        {.field = "amount", .caption = "数量", .width = 40, .alignment = Qt::AlignHCenter},
        {.field = "price", .caption = "金额", .width = 60, .alignment = Qt::AlignRight, .displayFormat = "0.00",
         .footer = GridColumn::Sum},
        {.field = "price", .caption = "隐藏", .visible = false},
    });
}

// Resets in reverse order of creation, so the grid never points at a destroyed dataset and the
// dataset's connection is still open when the dataset goes.
void PrintingTest::cleanup()
{
    grid_.reset();
    ds_.reset();
    db_.reset();
}

// Row i holds 药品i, amount i and price i × 0.5. For example, row 3 has price 1.5, which the "0.00"
// format shows as "1.50". The SQL is set and opened only after the inserts, so the dataset sees
// every row.
void PrintingTest::fill(int rows)
{
    Connection& c = db_->connection();
    for (int i = 1; i <= rows; ++i)
        c.execute(QString("insert into kc values ('药品%1', %1, %2)").arg(i).arg(i * 0.5));
    ds_->setSql("select * from kc");
    ds_->open();
}

void PrintingTest::previewCapturesTheGridAsShown()
{
    fill(3);
    // The user dragged the amount column to the front.
    grid_->view()->horizontalHeader()->moveSection(1, 0);

    GridPrinter printer;
    printer.setGrid(grid_.get());
    printer.pageHeader.centerText = {"药品库存"};
    printer.pageHeader.leftText = {"", "药房：西药房"};
    printer.pageFooter.rightText = {"制表人：张三"};
    printer.fitToPageWidth = true;
    printer.orientation = QPageLayout::Landscape;

    PrintCapture prints;
    // With a PrintCapture alive, preview hands it the job, and no window opens.
    printer.preview();
    QCOMPARE(prints.count(), 1);
    const PrintJob& job = prints.last();
    // No title is set, and the document name comes out as the centre header text.
    QCOMPARE(job.documentName(), QString("药品库存"));
    QCOMPARE(job.headerLeft, (QStringList{"", "药房：西药房"}));
    QCOMPARE(job.footerRight, QStringList{"制表人：张三"});
    QVERIFY(job.fitToPageWidth);
    QCOMPARE(job.orientation, QPageLayout::Landscape);
    QCOMPARE(job.columns.size(), 3); // the hidden column is not printed
    QCOMPARE(job.columns[0].caption, QString("数量"));
    // The first column and the drug's name repeat on each page of a split grid.
    QCOMPARE(job.columns[0].key, true);
    QCOMPARE(job.columns[1].key, true);
    QCOMPARE(job.columns[2].key, false);
    QCOMPARE(job.columns[2].alignment, Qt::Alignment(Qt::AlignRight));
    QCOMPARE(job.rows.size(), 3);
    QCOMPARE(job.rows[2], (QStringList{"3", "药品3", "1.50"}));
    // Amount has no footer, so its cell is empty. The price sum is 0.50 + 1.00 + 1.50 = 3.00.
    QCOMPARE(job.footerRow, (QStringList{"", "合计", "3.00"}));
    QCOMPARE(prints.column("金额"), (QStringList{"0.50", "1.00", "1.50"}));
}

void PrintingTest::pdfHasEveryPageWithHeaderFooterAndChineseText()
{
    if (!PdfText::available())
        QSKIP("pdftotext (poppler-utils) is not installed");
    fill(130);
    GridPrinter printer;
    printer.setGrid(grid_.get());
    printer.title = {"药品库存"};
    printer.beforeGridText = {"打印时间：2026-01-05 10:30:00"};
    printer.pageHeader.centerText = {"青岚医院"};
    printer.pageHeader.rightText = {"", "药房：西药房"};
    printer.pageFooter.leftText = {"审核："};
    const PrintJob job = printer.job();

    QTemporaryDir dir;
    const QString pdf = dir.filePath("kc.pdf");
    // renderPdf returns the page count it drew. Comparing it with pageCount shows the layout
    // arithmetic and the drawing agree.
    const int pages = Printing::renderPdf(job, pdf);
    QVERIFY2(pages >= 2, "130 rows must not fit on one A4 page");
    QCOMPARE(pages, Printing::pageCount(job));
    QVERIFY(QFileInfo(pdf).size() > 0);

    const QStringList pageTexts = PdfText::pages(pdf);
    const QString text = pageTexts.join(QChar('\f'));
    // NFKC folds full-width punctuation, so the full-width colon becomes ':', which matches the
    // text pdftotext extracts.
    auto plain = [](const QString& s) { return s.normalized(QString::NormalizationForm_KC); };
    QCOMPARE(pageTexts.size(), pages);
    for (int i = 0; i < pages; ++i) {
        const QString& page = pageTexts[i];
        QVERIFY2(page.contains("青岚医院") && page.contains(plain("药房：西药房")) && page.contains(plain("审核："))
                     && page.contains("药品名称"),
                 qPrintable(QString("page %1 lacks its header, footer or captions").arg(i + 1)));
        // Whitespace is allowed between the characters, because extracted text may split them with
        // spaces or line breaks.
        QVERIFY(page.contains(QRegularExpression(QString("第\\s*%1\\s*页\\s*共\\s*%2\\s*页").arg(i + 1).arg(pages))));
        // The title and the text above the grid belong to the first page.
        QCOMPARE(page.contains("药品库存"), i == 0);
        QCOMPARE(page.contains(plain("打印时间：")), i == 0);
    }
    // Every row is printed once, and the sums row only after the last one.
    for (int r : {1, 65, 130})
        QCOMPARE(text.count(QRegularExpression(QString("药品%1\\s").arg(r))), 1);
    QVERIFY(!pageTexts.first().contains("合计"));
    QVERIFY(pageTexts.last().contains("合计"));
    // Prices 0.5 × (1 + … + 130) = 0.5 × 130·131/2 = 0.5 × 8515 = 4257.5.
    QVERIFY(pageTexts.last().contains("4257.50")); // 0.5 + 1.0 + ... + 65.0
}

void PrintingTest::previewWindowPaintsTheJob()
{
    fill(130);
    GridPrinter printer;
    printer.setGrid(grid_.get());
    printer.title = {"药品库存"};
    // The count is taken from the job before preview, so it can be compared with what the dialog
    // paints.
    const int expected = Printing::pageCount(printer.job());
    QString caption;
    int pages = -1;
    // The callback runs once the modal dialog is up. Rejecting it ends its loop, so preview
    // returns.
    ModalDriver::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
        if (!dialog) { // some other window: close it, the checks below then fail
            w->close();
            return;
        }
        caption = dialog->windowTitle();
        // The preview widget's page count is read while the dialog is still open, before reject.
        pages = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
        dialog->reject();
    });
    printer.preview(); // no capture installed: the real preview window
    QCOMPARE(caption, QString("药品库存"));
    QCOMPARE(pages, expected);
}

namespace {

// A grid of `columns` columns after 序号 and 药品名称, each value as wide as
// `valueChars` digits, with a sum under each.
PrintJob wideJob(int columns, int valueChars, int rows)
{
    // Each value is the column number padded with '7' to valueChars. Each sum is padded with '5'
    // to valueChars − 3 and then given ".00". For example, column 2 with valueChars 6 gives
    // "777772" and "552.00", both six characters.
    PrintJob job;
    job.title = {"进销存"};
    // Each entry is {caption, alignment, key}. The first two columns are key, so they repeat
    // beside each part of a split grid.
    job.columns = {{"序号", Qt::AlignLeft, true}, {"药品名称", Qt::AlignLeft, true}};
    for (int c = 0; c < columns; ++c)
        job.columns.push_back({QStringLiteral("数量%1").arg(c + 1), Qt::AlignRight, false});
    for (int r = 0; r < rows; ++r) {
        QStringList row{QString::number(r + 1), QStringLiteral("药品%1").arg(r + 1)};
        for (int c = 0; c < columns; ++c)
            row << QString::number(c + 1).rightJustified(valueChars, QLatin1Char('7'));
        job.rows << row;
    }
    job.footerRow = {"", "合计"};
    for (int c = 0; c < columns; ++c)
        job.footerRow << (QString::number(c + 1).rightJustified(valueChars - 3, QLatin1Char('5')) + ".00");
    return job;
}

} // namespace

void PrintingTest::everyColumnWholeOnPaper_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("valueChars");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<bool>("split");
    // Width alone decides the layout. Four 6-character columns fit portrait, twelve 8-character
    // ones need landscape, and twenty-four 10-character ones still split.
    QTest::newRow("fits portrait") << 4 << 6 << QPageLayout::Portrait << false;
    QTest::newRow("turns to landscape") << 12 << 8 << QPageLayout::Landscape << false;
    QTest::newRow("split over pages") << 24 << 10 << QPageLayout::Landscape << true;
}

// Every caption, every value whole and every sum is on paper, the key
// columns beside each part of a split grid, the pages numbered across all.
void PrintingTest::everyColumnWholeOnPaper()
{
    QFETCH(int, columns);
    QFETCH(int, valueChars);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(bool, split);
    if (!PdfText::available())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const PrintJob job = wideJob(columns, valueChars, 3);
    // pageLayout picks the orientation from the job's content, before anything is drawn.
    QCOMPARE(Printing::pageLayout(job).orientation(), orientation);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("wide.pdf");
    const int pages = Printing::renderPdf(job, pdf);
    QCOMPARE(pages > 1, split);
    const QStringList pageTexts = PdfText::pages(pdf);
    QCOMPARE(pageTexts.size(), pages);
    const QString all = pageTexts.join('\n');
    for (int c = 0; c < columns; ++c) {
        const QString caption = QStringLiteral("数量%1").arg(c + 1);
        // A caption must be followed by whitespace or the end, so 数量1 cannot match as a prefix of
        // 数量12.
        QVERIFY2(all.contains(QRegularExpression(caption + "(\\s|$)")), qPrintable(caption));
        QVERIFY2(all.contains(QString::number(c + 1).rightJustified(valueChars, '7')), qPrintable(caption));
        QVERIFY2(all.contains(QString::number(c + 1).rightJustified(valueChars - 3, '5') + ".00"), qPrintable(caption));
    }
    for (int i = 0; i < pages; ++i) {
        // With only three rows, 药品3 appears on every page only if the key columns repeat beside
        // each part.
        QVERIFY2(pageTexts[i].contains("药品名称") && pageTexts[i].contains("药品3"),
                 qPrintable(QString("page %1 lacks the key columns").arg(i + 1)));
        QVERIFY(pageTexts[i].contains(QRegularExpression(QString("第\\s*%1\\s*页\\s*共\\s*%2\\s*页").arg(i + 1).arg(pages))));
    }
}

// The printout takes its widths from what the columns hold: the same grid
// shown in a narrow or a wide window prints the same.
void PrintingTest::windowWidthDoesNotChangeThePrintout()
{
    fill(3);
    GridPrinter printer;
    printer.setGrid(grid_.get());
    // The grid is shown so the view has real widths. The two jobs are taken at 200 and 1600
    // pixels.
    grid_->resize(200, 300);
    grid_->show();
    const PrintJob narrow = printer.job();
    grid_->resize(1600, 300);
    const PrintJob wide = printer.job();
    QCOMPARE(Printing::pageLayout(narrow).orientation(), Printing::pageLayout(wide).orientation());
    QCOMPARE(Printing::pageCount(narrow), Printing::pageCount(wide));
    QCOMPARE(narrow.rows, wide.rows);
}

// Title, period, pharmacy, who printed and when stand on every page of a
// long printout, each once: the large title of the first page and a period or
// a time the page texts already give in their own words are not said again.
void PrintingTest::headingSaysWhatThePrintoutIsOnEveryPageOnce()
{
    if (!PdfText::available())
        QSKIP("pdftotext (poppler-utils) is not installed");
    fill(130);
    GridPrinter printer;
    printer.setGrid(grid_.get());
    printer.heading = {.title = "药品库存", .period = "2026-01-01 至 2026-01-31", .pharmacy = "中药房"};
    printer.pageHeader.leftText = {"", "2026-01-01 至 2026-01-31 库存变动"};
    printer.beforeGridText = {"打印时间：2026-01-05 10:30:00"};
    Session session;
    session.CurrentUserName = "王药师";
    PrintCapture prints;
    // Passing the session and the time is what gives each page the printer's name and the print
    // time.
    printer.preview(session, QDateTime(QDate(2026, 1, 5), QTime(10, 30)));
    const PrintJob job = prints.last();
    // The heading replaces the large first-page title, so the job carries no title of its own.
    QVERIFY(job.title.isEmpty());

    QTemporaryDir dir;
    const QString pdf = dir.filePath("heading.pdf");
    const int pages = Printing::renderPdf(job, pdf);
    QVERIFY(pages >= 3);
    QCOMPARE(pages, Printing::pageCount(job));
    const QStringList pageTexts = PdfText::pages(pdf);
    QCOMPARE(pageTexts.size(), pages);
    for (int i = 0; i < pages; ++i) {
        const QString& page = pageTexts[i];
        const QString where = QString("page %1").arg(i + 1);
        // Each heading item is checked per page, because a count of 1 also catches it being
        // printed twice.
        QVERIFY2(page.count("药品库存") == 1, qPrintable(where));
        QVERIFY2(page.count("2026-01-01 至 2026-01-31") == 1, qPrintable(where));
        QVERIFY2(page.count("打印时间:2026-01-05 10:30:00") == 1, qPrintable(where));
        QVERIFY2(page.contains("中药房") && page.contains("打印人:王药师"), qPrintable(where));
        // 药品130 is the last row, so it shows only on the last page.
        QVERIFY2(page.contains("药品130") == (i == pages - 1), qPrintable(where)); // the rows go on under it
    }
}

void PrintingTest::periodAsPrinted()
{
    const QDate first(2026, 1, 1), last(2026, 1, 31);
    // The dates are given last first, yet the text still prints the earlier date first.
    QCOMPARE(Printing::periodText(Period::wholeDays(last, first)), QString("2026-01-01 至 2026-01-31"));
    // When the statistical day changes at 08:00, the period runs from 08:00:00 on the first date
    // to 07:59:59 on the last.
    QCOMPARE(Printing::periodText(StatisticalDay(QTime(8, 0)).period(first, last)),
             QString("2026-01-01 08:00:00 至 2026-01-31 07:59:59"));
    // Statistical days changing at midnight end on the day before the end date.
    QCOMPARE(Printing::periodText(StatisticalDay().period(first, last)), QString("2026-01-01 至 2026-01-30"));
}

QTEST_MAIN(PrintingTest)
#include "test_printing.moc"
