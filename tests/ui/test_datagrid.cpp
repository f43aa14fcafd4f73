/*
 * Tests DataGrid against a small dataset: cell and footer texts, number formatting, selection kept
 * in step with the dataset's current row, row colours and double-click, stretched column widths,
 * editing written back to the table, and reading a large result in blocks. Each test starts from a
 * fresh schema-only database holding table line with three rows, one of them with a NULL price.
 * The last test wraps a second backend on the same file in CountingBackend to see how many rows
 * the grid pulls.
 */
#include "MessageRecorder.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/embedded/EmbeddedBackend.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QScrollBar>
#include <QtTest>

namespace {

// The embedded database, counting the rows its statements hand out.
class CountingBackend : public Backend {
public:
    // Every call goes straight to the wrapped embedded backend; only query() and the cursors from
    // open() add to the count.
    explicit CountingBackend(std::unique_ptr<EmbeddedBackend> db) : db_(std::move(db)) {}
    // Public so the test reads it directly: the rows of every result set and every cursor fetch so
    // far.
    qint64 rowsHandedOut = 0;

    QString kind() const override { return db_->kind(); }
    qint64 execute(const QString& sql, int timeout) override { return db_->execute(sql, timeout); }
    ResultSet query(const QString& sql, int timeout) override
    {
        ResultSet rs = db_->query(sql, timeout);
        rowsHandedOut += rs.rows.size();
        return rs;
    }
    std::unique_ptr<RowCursor> open(const QString& sql, int timeout) override
    {
        // Each cursor gets a Counted wrapper holding a reference to the counter, so no cursor may
        // outlive this backend.
        return std::make_unique<Counted>(db_->open(sql, timeout), rowsHandedOut);
    }
    bool readsBesideCursors() const override { return db_->readsBesideCursors(); }
    QString procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const override
    {
        return db_->procedureCallStatement(name, params);
    }
    void callProcedure(const QString& name, const QVector<ProcParam>& params, int timeout) override
    {
        db_->callProcedure(name, params, timeout);
    }
    QString updateRowStatement(const QString& table, const QVariant& key, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original, const QStringList& assignments) const override
    {
        return db_->updateRowStatement(table, key, columns, original, assignments);
    }
    QString deleteRowStatement(const QString& table, const QVariant& key, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original) const override
    {
        return db_->deleteRowStatement(table, key, columns, original);
    }
    QVariant lastInsertKey() override { return db_->lastInsertKey(); }
    QString beginTransaction() override { return db_->beginTransaction(); }
    QString commitTransaction() override { return db_->commitTransaction(); }
    QString rollbackTransaction() override { return db_->rollbackTransaction(); }

private:
    class Counted : public RowCursor {
    public:
        Counted(std::unique_ptr<RowCursor> rows, qint64& count) : rows_(std::move(rows)), count_(count) {}
        const QVector<ResultColumn>& columns() const override { return rows_->columns(); }
        QString table() const override { return rows_->table(); }
        bool atEnd() const override { return rows_->atEnd(); }
        int fetch(int count, ResultSet& into) override
        {
            // The count grows by the rows the cursor reports read, not by the number asked for.
            const int read = rows_->fetch(count, into);
            count_ += read;
            return read;
        }

    private:
        std::unique_ptr<RowCursor> rows_;
        qint64& count_;
    };
    std::unique_ptr<EmbeddedBackend> db_;
};

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void numberFormats_data();
    void numberFormats();
    void selectionAndCursorFollowEachOther();
    void cellsFooterAndDefaultColumns();
    void rowColourAndDoubleClick();
    void stretchedColumnsFillTheWidthInProportion();
    void editableColumnWritesToTheTable();
    void largeResultReadsAScreenfulThenAsTheGridScrolls();

private:
    QPoint cellCentre(DataGrid& grid, int row, int column);
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Dataset> ds_;
};

void DataGridTest::init()
{
    // The rows serve the tests below: 1.005 and 0.125 sit on rounding halves, and the NULL price
    // checks empty cells, footer sums and row colours.
    db_ = std::make_unique<TestDatabase>();
    Connection& c = db_->connection();
    c.execute("create table line (medication nvarchar(50), amount int, unitprice float, price float)");
    c.execute("insert into line values ('阿莫西林胶囊', 2, 1.005, 2.01)");
    c.execute("insert into line values ('维生素C片', 10, 0.125, 1.25)");
    c.execute("insert into line values ('葡萄糖注射液', 1, 3.5, NULL)");
    ds_ = std::make_unique<Dataset>(c);
    ds_->setSql("select * from line");
    ds_->open();
}

void DataGridTest::cleanup()
{
    // The dataset was built on the database's connection, so it goes first.
    ds_.reset();
    db_.reset();
}

QPoint DataGridTest::cellCentre(DataGrid& grid, int row, int column)
{
    // The cell's centre in viewport coordinates, where the mouse clicks are sent.
    return grid.view()->visualRect(grid.view()->model()->index(row, column)).center();
}

void DataGridTest::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // 1.005 is held as a double a hair below 1.005, so 1.01 requires rounding the number as
    // written, half up.
    QTest::newRow("money rounds half up") << 1.005 << "0.00" << "1.01";
    QTest::newRow("exact half") << 0.125 << "0.00" << "0.13";
    QTest::newRow("negative half away from zero") << -2.5 << "0" << "-3";
    // -0.001 rounds to zero and must not read -0.00.
    QTest::newRow("no negative zero") << -0.001 << "0.00" << "0.00";
    QTest::newRow("three decimals") << 12.3456 << "0.000" << "12.346";
    QTest::newRow("grouped") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("optional decimals") << 0.5 << "0.##" << "0.5";
    QTest::newRow("optional decimals whole") << 3.0 << "0.##" << "3";
    // A # place prints nothing for a zero digit, so 0.5 reads .5.
    QTest::newRow("no leading zero") << 0.5 << "#.##" << ".5";
    // An empty format gives the shortest text of the number.
    QTest::newRow("no format") << 2.5 << "" << "2.5";
}

void DataGridTest::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(DisplayFormat::number(value, format), text);
}

void DataGridTest::selectionAndCursorFollowEachOther()
{
    DataGrid grid;
    grid.resize(500, 300);
    grid.setDataset(ds_.get());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& i : grid.view()->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    };
    // On show the grid selects the dataset's current row, the first after opening.
    QCOMPARE(selectedRows(), QList<int>{0});

    // From dataset to grid: moving the record moves both the selection and the current index.
    ds_->setRecNo(2);
    QCOMPARE(selectedRows(), QList<int>{2});
    QCOMPARE(grid.view()->currentIndex().row(), 2);

    // From grid to dataset: a click on row 1 makes it the current record.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 2));
    QCOMPARE(ds_->recNo(), 1);
    QCOMPARE(ds_->text("medication"), QString("维生素C片"));
    QCOMPARE(selectedRows(), QList<int>{1});

    QTest::keyClick(grid.view(), Qt::Key_Down);
    QCOMPARE(ds_->recNo(), 2);

    // Reopening puts the dataset on its first row, and the selection with it.
    ds_->requery();
    QCOMPARE(selectedRows(), QList<int>{0});
    ds_->setSql("select * from line where amount > 100");
    ds_->open();
    QCOMPARE(grid.view()->model()->rowCount(), 0);
    QVERIFY(selectedRows().isEmpty());
}

void DataGridTest::cellsFooterAndDefaultColumns()
{
    DataGrid grid;
    grid.setDataset(ds_.get());
    // Without a column list every field shows, captioned by its name, no footer.
    QCOMPARE(grid.columns().size(), 4);
    QCOMPARE(grid.view()->model()->headerData(1, Qt::Horizontal).toString(), QString("amount"));
    // Without a display format the value shows as stored, with all its decimals.
    QCOMPARE(grid.cellText(0, 2), QString("1.005"));
    QVERIFY(!grid.hasFooter());

    // The fifth column shows unitprice a second time, hidden, so one field backs two columns.
    grid.setColumns({
        {.field = "medication", .caption = "药品名称", .width = 120, .footer = GridColumn::FixedText,
         .footerText = "合计"},
        {.field = "amount", .caption = "数量", .width = 30, .alignment = Qt::AlignHCenter, .footer = GridColumn::Sum},
        {.field = "unitprice", .caption = "单价", .width = 46, .displayFormat = "0.000"},
        {.field = "price", .caption = "金额", .width = 45, .displayFormat = "0.00", .footer = GridColumn::Sum},
        {.field = "unitprice", .caption = "隐藏", .visible = false},
    });
    QCOMPARE(grid.cellText(0, 2), QString("1.005"));
    QCOMPARE(grid.cellText(1, 2), QString("0.125"));
    QCOMPARE(grid.cellText(0, 3), QString("2.01"));
    QCOMPARE(grid.cellText(2, 3), QString()); // NULL shows empty
    QCOMPARE(grid.view()->model()->data(grid.view()->model()->index(1, 3)).toString(), QString("1.25"));
    QVERIFY(grid.view()->isColumnHidden(4));
    QCOMPARE(grid.columnWidth(0), 120);
    QVERIFY(grid.hasFooter());
    QCOMPARE(grid.footerText(0), QString("合计"));
    // Sum of amount: 2 + 10 + 1 = 13; of price, 2.01 + 1.25 = 3.26.
    QCOMPARE(grid.footerText(1), QString("13"));
    QCOMPARE(grid.footerText(3), QString("3.26")); // the NULL amount adds nothing
    // The unit price has no footer, so its footer text is empty.
    QCOMPARE(grid.footerText(2), QString());

    // Sums follow the rows on every reopen.
    db_->connection().execute("insert into line values ('甘草片', 5, 0.1, 0.5)");
    ds_->requery();
    // The new row adds 5 and 0.5, giving 18 and 3.76.
    QCOMPARE(grid.footerText(1), QString("18"));
    QCOMPARE(grid.footerText(3), QString("3.76"));
}

void DataGridTest::rowColourAndDoubleClick()
{
    DataGrid grid;
    grid.resize(500, 300);
    grid.setDataset(ds_.get());
    grid.setBackgroundColor(QColor(154, 228, 204));
    // An invalid QColor stands for no colour of its own, so the model gives no background for that
    // row.
    grid.setRowColor([this](int row) { return ds_->valueAt(row, "price").isNull() ? QColor(Qt::red) : QColor(); });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModel* model = grid.view()->model();
    QCOMPARE(model->data(model->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
    QCOMPARE(grid.view()->palette().color(QPalette::Base), QColor(154, 228, 204));

    QSignalSpy spy(&grid, &DataGrid::rowDoubleClicked);
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 0));
    // The single click first makes row 2 current; the double-click then signals once, with that
    // row.
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 0));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), 2);
    QCOMPARE(ds_->recNo(), 2);
    QVERIFY(!grid.view()->findChild<QLineEdit*>()); // read-only grid: no editor opened

    // The screen drops its dataset first: the grid must forget the rows.
    ds_.reset();
    // The row-colour callback reads ds_, now null, so the grid must have no rows left to colour
    // when it repaints.
    QCOMPARE(grid.view()->verticalHeader()->count(), 0);
    grid.repaint();
}

void DataGridTest::stretchedColumnsFillTheWidthInProportion()
{
    DataGrid grid;
    grid.setDataset(ds_.get());
    // Only the visible columns share the width, 30 to 90, so the first takes a quarter and the
    // price three quarters.
    grid.setColumns({{.field = "medication", .width = 30}, {.field = "amount", .width = 90, .visible = false},
                     {.field = "price", .width = 90}});
    grid.setStretchColumns(true);
    // The proportions survive shrinking and growing; at 100 the first column is
    // narrower than the style's usual minimum and must still keep its share.
    const int longestName = grid.view()->fontMetrics().horizontalAdvance("葡萄糖注射液");
    for (int width : {400, 250, 700, 100}) {
        grid.resize(width, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const int available = grid.view()->viewport()->width();
        // The two visible columns together take the viewport's whole width.
        QCOMPARE(grid.columnWidth(0) + grid.columnWidth(2), available);
        if (width == 250) // a quarter would cut the longest name: it reads whole, the price takes the rest
            QVERIFY2(grid.columnWidth(0) > longestName && grid.columnWidth(0) * 3 > grid.columnWidth(2) + 3,
                     qPrintable(QString::number(grid.columnWidth(0))));
        else
            QVERIFY(qAbs(grid.columnWidth(0) * 3 - grid.columnWidth(2)) <= 3);
    }
}

void DataGridTest::editableColumnWritesToTheTable()
{
    // Messages the grid shows are recorded, so the failing write below can be counted.
    MessageRecorder messages;
    DataGrid grid;
    grid.resize(500, 300);
    grid.setDataset(ds_.get());
    grid.setColumns({{.field = "medication"}, {.field = "amount", .editable = true}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModel* model = grid.view()->model();
    // Column 0 has no editable flag, so its cells open no editor.
    QVERIFY(!(model->flags(model->index(1, 0)) & Qt::ItemIsEditable));

    // Typed into the cell as a user would: the row is written at once.
    QTableView* view = grid.view();
    view->setCurrentIndex(model->index(1, 1));
    // edit() opens the delegate's line editor, found below as a QLineEdit child of the view.
    view->edit(model->index(1, 1));
    auto* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Selecting all first makes the typed 12 replace the old 10 instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QTRY_COMPARE(db_->connection().scalar("select amount from line where medication='维生素C片'").toInt(), 12);
    QCOMPARE(grid.cellText(1, 1), QString("12"));
    // Writing the row leaves the dataset on the edited record.
    QCOMPARE(ds_->recNo(), 1);

    // Text that is no number leaves the number field as it was.
    QVERIFY(!model->setData(model->index(0, 1), "两盒"));
    QCOMPARE(db_->connection().scalar("select amount from line where medication='阿莫西林胶囊'").toInt(), 2);

    // A failing write shows the database's error and keeps the row.
    db_->connection().execute("drop table line");
    // With the table gone the update fails: setData reports false, one error is shown, the cell
    // keeps its old 2 and the dataset leaves editing.
    QVERIFY(!model->setData(model->index(0, 1), "3"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Messages::Kind::Error);
    QCOMPARE(grid.cellText(0, 1), QString("2"));
    QVERIFY(!ds_->isEditing());
}

QTEST_MAIN(DataGridTest)
#include "test_datagrid.moc"

// A hundred thousand rows: before the grid shows them the database has
// handed out no more than a screenful and a reserve; scrolling to the end
// reads the rest, a block at a time, from the one statement.
void DataGridTest::largeResultReadsAScreenfulThenAsTheGridScrolls()
{
    constexpr int kRows = 100000;
    // The rows are made inside the database by a recursive query through the embedded backend
    // itself, so none of them pass through the counting backend built next.
    static_cast<EmbeddedBackend&>(db_->connection().backend())
        .run(QStringLiteral("create table big (n int, name text); with recursive k(i) as (select 1 union all "
                            "select i + 1 from k where i < %1) insert into big select i, 'D' || i from k").arg(kRows));
    // A second backend on the same file, wrapped for counting, with its own connection; only this
    // connection's statements are recorded in sent.
    auto counting = std::make_unique<CountingBackend>(EmbeddedBackend::open(db_->path()));
    CountingBackend& backend = *counting;
    Connection c(std::move(counting));
    QStringList sent;
    connect(&c, &Connection::statementSent, [&](const QString& sql) { sent << sql; });
    Dataset rows(c);
    rows.setSql("select n, name from big order by n");
    DataGrid grid;
    grid.setDataset(&rows);
    grid.setColumns({{.field = "n"}, {.field = "name"}});
    grid.resize(300, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The grid is shown before the dataset opens, so the first read is made for a visible grid of
    // known height.
    rows.open();
    QCoreApplication::processEvents();
    QTableView* view = grid.view();
    // Whole rows that fit, plus one for a partly visible row: a 370-pixel viewport with 30-pixel
    // rows gives 12 + 1 = 13.
    const int screenful = view->viewport()->height() / view->verticalHeader()->defaultSectionSize() + 1;
    QVERIFY2(backend.rowsHandedOut >= screenful && backend.rowsHandedOut <= screenful + Dataset::kBlockRows,
             qPrintable(QStringLiteral("%1 rows read, a screenful is %2").arg(backend.rowsHandedOut).arg(screenful)));
    // The grid's model holds just the rows read so far.
    QCOMPARE(grid.model()->rowCount(), int(backend.rowsHandedOut));

    for (int scrolls = 0; rows.canFetchMore(); ++scrolls) {
        // Each pass must read at least one row, so kRows passes bound the loop.
        QVERIFY(scrolls < kRows);
        const qint64 before = backend.rowsHandedOut;
        // Reaching the bottom asks for more rows; each scroll may read one block at most.
        view->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(backend.rowsHandedOut > before);
        QVERIFY(backend.rowsHandedOut - before <= Dataset::kBlockRows);
    }
    QCOMPARE(backend.rowsHandedOut, qint64(kRows));
    QCOMPARE(grid.model()->rowCount(), kRows);
    QCOMPARE(grid.model()->cellText(kRows - 1, 1), QStringLiteral("D%1").arg(kRows));
    // Every block came from the one select; no second statement was sent.
    QCOMPARE(sent, QStringList{"select n, name from big order by n"});
}
