// The column width rules of the data grids, without a grid: the list's
// widths, figures and codes whole, the room shared out, and the widths the
// pharmacist dragged kept.
#include "ui/ColumnWidths.h"

#include <QtTest>

using Columns = QVector<ColumnWidths::Column>;
Q_DECLARE_METATYPE(Columns)

namespace {

// A medication name, a figure and a unit as the counters list them.
Columns lineColumns()
{
    return {
        {.field = "medication", .width = 40, .widest = 90, .heading = 30},
        {.field = "total", .width = 30, .whole = true, .widest = 45, .heading = 40},
        {.field = "unit", .width = 30, .widest = 20, .heading = 36},
    };
}

constexpr int kFloor = 30;

} // namespace

class TestDatagridWidths : public QObject {
    Q_OBJECT
private slots:
    void layout_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QVector<int>>("widths");
        QTest::newRow("not shown yet: the list's widths, the figure whole")
            << lineColumns() << 0 << true << QVector<int>{40, 45, 30};
        QTest::newRow("room to spare: each grows to its widest value or its heading")
            << lineColumns() << 300 << false << QVector<int>{90, 45, 36};
        QTest::newRow("short of room: the name gives way to the floor, then the grid scrolls")
            << lineColumns() << 100 << false << QVector<int>{kFloor, 45, 30};
        QTest::newRow("stretched: shares in proportion, the figure whole, the names give way")
            << Columns{{.field = "medication", .width = 100},
                       {.field = "price", .width = 50, .whole = true, .widest = 80},
                       {.field = "unit", .width = 50}}
            << 210 << true << QVector<int>{85, 80, 45};
        // The name's share (150) would cut it: it takes its widest value;
        // the figure's share of the rest (70) would then cut its heading: it
        // takes the heading's width; the unit takes what is left.
        QTest::newRow("stretched with room: every column whole, the rest in proportion")
            << Columns{{.field = "medication", .width = 100, .widest = 160, .heading = 30},
                       {.field = "price", .width = 50, .whole = true, .widest = 40, .heading = 80},
                       {.field = "unit", .width = 50, .widest = 20, .heading = 30}}
            << 300 << true << QVector<int>{160, 80, 60};
        QTest::newRow("stretched with room to spare: those that fit their share keep the proportion")
            << Columns{{.field = "medication", .width = 100, .widest = 200, .heading = 30},
                       {.field = "price", .width = 50, .whole = true, .widest = 40, .heading = 40},
                       {.field = "unit", .width = 50, .widest = 20, .heading = 30}}
            << 600 << true << QVector<int>{300, 150, 150};
        QTest::newRow("stretched, short of room to read all whole: proportions, the name gives way")
            << Columns{{.field = "medication", .width = 100, .widest = 200, .heading = 30},
                       {.field = "price", .width = 50, .whole = true, .widest = 80},
                       {.field = "unit", .width = 50, .widest = 20}}
            << 210 << true << QVector<int>{85, 80, 45};
        QTest::newRow("a hidden column takes no room")
            << Columns{{.field = "medication", .width = 50},
                       {.field = "admin", .width = 100, .visible = false},
                       {.field = "num", .width = 50}}
            << 200 << true << QVector<int>{100, 0, 100};
    }
    void layout()
    {
        QFETCH(Columns, columns);
        QFETCH(int, available);
        QFETCH(bool, stretch);
        QFETCH(QVector<int>, widths);
        QCOMPARE(ColumnWidths().layout(columns, available, stretch, kFloor), widths);
    }

    void draggedWidthIsKeptAndStored()
    {
        const Columns columns = {
            {.field = "medication", .width = 100},
            {.field = "price", .width = 50, .whole = true, .widest = 40},
            {.field = "unit", .width = 50},
        };
        ColumnWidths widths;
        widths.drag("Medication", 120);
        // The stretched grid spreads the other columns around the dragged one,
        // whatever its width.
        QCOMPARE(widths.layout(columns, 400, true, kFloor), (QVector<int>{120, 140, 140}));
        QCOMPARE(widths.layout(columns, 300, true, kFloor), (QVector<int>{120, 90, 90}));
        // Short of room the dragged column does not give way either.
        QCOMPARE(widths.layout(columns, 150, false, kFloor), (QVector<int>{120, 50, kFloor}));

        // Stored and read back at the next start; a width that is none is ignored.
        QVariantMap stored = widths.dragged();
        QCOMPARE(stored, (QVariantMap{{"medication", 120}}));
        stored.insert("unit", 0);
        ColumnWidths next;
        next.restore(stored);
        QCOMPARE(next.layout(columns, 400, true, kFloor), (QVector<int>{120, 140, 140}));
    }
};

QTEST_GUILESS_MAIN(TestDatagridWidths)
#include "test_datagrid_widths.moc"
