// The two helpers of the report windows: a drop-down list filled with the
// items read for it, and the page texts of a grid printout.

#include "ui/GridPrinter.h"
#include "ui/PickList.h"

#include <QComboBox>
#include <QtTest>

class ReportHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void fillPickList_data();
    void fillPickList();
    void setPageTexts();
};

void ReportHelpersTest::fillPickList_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("select");
    QTest::addColumn<int>("current");

    QTest::newRow("first item") << QStringList{"全部", "内科"} << 0 << 0;
    QTest::newRow("last item") << QStringList{"全部", "内科"} << 1 << 1;
    QTest::newRow("past the end selects nothing") << QStringList{"全部", "内科"} << 2 << -1;
    QTest::newRow("minus one selects nothing") << QStringList{"内科", "外科"} << -1 << -1;
    QTest::newRow("no items") << QStringList{} << 0 << -1;
}

void ReportHelpersTest::fillPickList()
{
    QFETCH(QStringList, items);
    QFETCH(int, select);
    QFETCH(int, current);

    // What the list held and had selected goes.
    QComboBox list;
    list.addItems({"旧一", "旧二", "旧三"});
    list.setCurrentIndex(2);
    ::fillPickList(&list, items, select);
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(list.currentIndex(), current);
}

void ReportHelpersTest::setPageTexts()
{
    GridPrinter printer;
    printer.title = {"库存"};
    printer.fitToPageWidth = true;
    printer.pageFooter.centerText = {"第一联"};

    printer.setPageTexts("科室对帐表", {"科室：内科", "日期：2026-01-05"}, {"单位：元"}, {"制表："}, {"审核：", "负责人："});
    QCOMPARE(printer.pageHeader.centerText, QStringList{"科室对帐表"});
    QCOMPARE(printer.pageHeader.leftText, (QStringList{"", "科室：内科", "日期：2026-01-05"}));
    QCOMPARE(printer.pageHeader.rightText, (QStringList{"", "单位：元"}));
    QCOMPARE(printer.pageFooter.leftText, QStringList{"制表："});
    QCOMPARE(printer.pageFooter.rightText, (QStringList{"审核：", "负责人："}));

    // A second call leaves only its own lines. The footer centre and the
    // other settings stay.
    printer.setPageTexts("药品明细", {"甲"}, {}, {}, {"乙"});
    QCOMPARE(printer.pageHeader.centerText, QStringList{"药品明细"});
    QCOMPARE(printer.pageHeader.leftText, (QStringList{"", "甲"}));
    QCOMPARE(printer.pageHeader.rightText, QStringList{""});
    QCOMPARE(printer.pageFooter.leftText, QStringList{});
    QCOMPARE(printer.pageFooter.rightText, QStringList{"乙"});
    QCOMPARE(printer.pageFooter.centerText, QStringList{"第一联"});
    QCOMPARE(printer.title, QStringList{"库存"});
    QVERIFY(printer.fitToPageWidth);
}

QTEST_MAIN(ReportHelpersTest)
#include "test_report_helpers.moc"
