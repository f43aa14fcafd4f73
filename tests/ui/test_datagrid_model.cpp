// What a grid shows of its dataset, read from the model without a grid:
// cell texts, footers that follow the rows, what each column holds and the
// texts that stand for its widest value.
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "ui/GridModel.h"

#include <QSignalSpy>
#include <QtTest>

class TestDatagridModel : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        db_ = std::make_unique<TestDatabase>();
        Connection& c = db_->connection();
        c.execute("create table line (medication nvarchar(50), serialnumber nvarchar(20), num int, price float, "
                  "made datetime, remark nvarchar(20))");
        c.execute("insert into line values ('复方甘草口服溶液', 'Z2612130001', 1, 15.2, '2026-12-13 08:00:00', NULL)");
        c.execute("insert into line values ('葡萄糖注射液', 'Z2612130002', 120, 11820, NULL, NULL)");
        c.execute("insert into line values ('维生素C片', NULL, -3, 0.13, '2026-12-14', NULL)");
        rows_ = std::make_unique<Dataset>(c);
        rows_->setSql("select * from line");
        rows_->open();
    }
    void cleanup()
    {
        rows_.reset();
        db_.reset();
    }

    void cellsAndFooterFollowTheRows()
    {
        GridModel model;
        model.setDataset(rows_.get());
        // Without a column list every field, captioned by its name.
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("price"));
        QCOMPARE(model.cellText(0, 3), QString("15.2"));

        model.setColumns({
            {.field = "medication", .footer = GridColumn::FixedText, .footerText = "合计"},
            {.field = "num", .footer = GridColumn::Sum},
            {.field = "price", .displayFormat = "0.00", .footer = GridColumn::Sum},
            {.field = "batch", .caption = "批号"},
        });
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.cellText(0, 2), QString("15.20"));
        QCOMPARE(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QString("11820.00"));
        QCOMPARE(model.cellText(0, 3), QString()); // a field the statement lacks shows empty
        QCOMPARE(model.footerText(0), QString("合计"));
        QCOMPARE(model.footerText(1), QString("118"));
        QCOMPARE(model.footerText(2), QString("11835.33"));

        // A sum is of every row: with more rows than the first read, a
        // column list with a sum reads the rest before it counts them.
        {
            Connection::Transaction t(db_->connection());
            for (int i = 0; i < Dataset::kBlockRows; ++i)
                db_->connection().execute("insert into line values ('氯化钠注射液', 'Z2612130003', 1, 0.01, NULL, NULL)");
            t.commit();
        }
        rows_->open();
        QCOMPARE(model.rowCount(), Dataset::kBlockRows + 3);
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.footerText(1), QString("218"));
        QCOMPARE(model.footerText(2), QString("11836.33"));
        model.setColumns({{.field = "medication"}, {.field = "num"}}); // no sum: the rows read, the rest as asked
        rows_->open();
        QCOMPARE(model.rowCount(), Dataset::kBlockRows);
        QVERIFY(model.canFetchMore({}));

        // Rows read later join without a reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.fetchMore({});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.rowCount(), Dataset::kBlockRows + 3);
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.cellText(Dataset::kBlockRows + 2, 0), QString("氯化钠注射液"));

        // A reopen reads them all again.
        model.setColumns({
            {.field = "medication", .footer = GridColumn::FixedText, .footerText = "合计"},
            {.field = "num", .footer = GridColumn::Sum},
        });
        resets.clear();
        rows_->setSql("select * from line where num > 1");
        rows_->open();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.footerText(1), QString("120"));
        model.setFooterText("medication", "共 2 条");
        QCOMPARE(model.footerText(0), QString("共 2 条"));
    }

    void whatAColumnHolds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("alignment");
        const int text = int(GridModel::Content::Text), figure = int(GridModel::Content::Figure),
                  code = int(GridModel::Content::Code);
        QTest::newRow("names") << "medication" << text << int(Qt::AlignHCenter);
        QTest::newRow("serial numbers") << "serialnumber" << code << int(Qt::AlignHCenter);
        QTest::newRow("dates") << "made" << code << int(Qt::AlignHCenter);
        QTest::newRow("amounts") << "num" << figure << int(Qt::AlignRight);
        QTest::newRow("prices") << "price" << figure << int(Qt::AlignRight);
        QTest::newRow("nothing but nulls") << "remark" << text << int(Qt::AlignHCenter);
        QTest::newRow("no such field") << "batch" << text << int(Qt::AlignHCenter);
    }
    void whatAColumnHolds()
    {
        QFETCH(QString, field);
        QFETCH(int, content);
        QFETCH(int, alignment);
        GridModel model;
        model.setDataset(rows_.get());
        model.setColumns({{.field = field, .alignment = Qt::AlignHCenter | Qt::AlignBottom}});
        QCOMPARE(int(model.content(0)), content);
        QCOMPARE(int(model.alignment(0)), alignment);
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), alignment | Qt::AlignVCenter);
    }

    void widestTextsStandForTheColumn()
    {
        GridModel model;
        model.setDataset(rows_.get());
        model.setColumns({{.field = "medication"}, {.field = "price", .displayFormat = "0.00"}, {.field = "num"}});
        // The largest and the smallest figure, as shown.
        QCOMPARE(model.widestTexts(1), (QStringList{"11820.00", "0.13"}));
        QCOMPARE(model.widestTexts(2), (QStringList{"120", "-3"}));
        // The longest names; a name shorter by more than two characters cannot be the widest.
        const QStringList names = model.widestTexts(0);
        QVERIFY(names.contains("复方甘草口服溶液"));
        QVERIFY(!names.contains("维生素C片"));

        // A longer name read later leaves the shorter ones behind.
        {
            Connection::Transaction t(db_->connection());
            for (int i = 0; i < Dataset::kBlockRows; ++i)
                db_->connection().execute("insert into line values ('维生素C片', 'Z1', 1, 1, NULL, NULL)");
            db_->connection().execute("insert into line values ('复方氨基酸注射液（18AA-Ⅱ）', 'Z1', 1, 123456.5, NULL, NULL)");
            t.commit();
        }
        rows_->open();
        QVERIFY(!model.widestTexts(0).contains("复方氨基酸注射液（18AA-Ⅱ）"));
        model.fetchMore({});
        QCOMPARE(model.widestTexts(0), QStringList{"复方氨基酸注射液（18AA-Ⅱ）"});
        QCOMPARE(model.widestTexts(1), (QStringList{"123456.50", "0.13"}));
    }

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Dataset> rows_;
};

QTEST_GUILESS_MAIN(TestDatagridModel)
#include "test_datagrid_model.moc"
