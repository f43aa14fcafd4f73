/*
 * Shows the finished counts of one pharmacy beside its stock on hand. BitBtn8 finds the table of
 * the pharmacy's entry, opens ADOQuery3 with the chosen filter and marks it sorted by code; the
 * sortable titles then re-sort it, and BitBtn9 prints it. tabChange(), asked for through
 * PageControl1Change() after every load or pharmacy change, reads the shared state to decide
 * whether the grid, titles and buttons are active. It closes the view whenever the chosen pharmacy
 * is no longer Entered. viewLoaded_ is true only between a successful load and the next reset or
 * pharmacy change.
 */
#include "StocktakeViewPage.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

StocktakeViewPage::StocktakeViewPage(StocktakeState& state, Tpandianviewreport* report)
    : StocktakePage(state, "TabSheet3"), report_(report)
{
    ADOQuery3 = named(new Dataset(session().db(), this), "ADOQuery3");
    // no numbers rows from 1 (row index 0 shows 1). totalprice is the difference in small units
    // times the cost of one small unit, e.g. cazhi -3 with a cost of 1.2 per small unit gives
    // -3.6.
    ADOQuery3->setCalculatedFields({QStringLiteral("no"), QStringLiteral("totalprice")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
        row.setValue(QStringLiteral("totalprice"),
                     row.value(QStringLiteral("cazhi")).toDouble()
                         * Stocktake::smallUnitCost(row.value(QStringLiteral("costprice")).toDouble(),
                                                    row.value(QStringLiteral("standard")).toDouble()));
    });

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    ComboBox9 = pharmacyList(this, "ComboBox9");
    ComboBox10 = named(new QComboBox(this), "ComboBox10");
    ComboBox10->addItems({QStringLiteral("全部盘点药品"), QStringLiteral("盘点量大于库存量药品"),
                          QStringLiteral("盘点量小于库存量药品"), QStringLiteral("盘点量等于库存量药品")});
    BitBtn8 = named(new QPushButton(QStringLiteral("盘点查看"), this), "BitBtn8");
    BitBtn9 = named(new QPushButton(QStringLiteral("打印当前查看结果"), this), "BitBtn9");
    row->addWidget(new QLabel(QStringLiteral("药房名:"), this));
    row->addWidget(ComboBox9);
    row->addWidget(new QLabel(QStringLiteral("查看方式:"), this));
    row->addWidget(ComboBox10);
    row->addStretch();
    row->addWidget(BitBtn8);
    row->addWidget(BitBtn9);
    layout->addLayout(row);
    DBGridEh2 = named(new DataGrid(this), "DBGridEh2");
    DBGridEh2->setDataset(ADOQuery3);
    DBGridEh2->setColumns({
        {.field = QStringLiteral("code"), .caption = QStringLiteral("药品代码"), .width = 70},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 130},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 60},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 90},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50},
        {.field = QStringLiteral("costprice"), .caption = QStringLiteral("成本价(大)"), .width = 66,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("alarm"), .caption = QStringLiteral("预警值"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("kucunnum"), .caption = QStringLiteral("库存量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("cazhi"), .caption = QStringLiteral("差值"), .width = 56, .alignment = Qt::AlignRight},
    });
    connect(DBGridEh2->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &StocktakeViewPage::DBGridEh2TitleBtnClick);
    layout->addWidget(DBGridEh2, 1);
    // activated fires only on the pharmacist's choice, so the setCurrentIndex() calls in reset()
    // do not run ComboBox9Change().
    connect(ComboBox9, &QComboBox::activated, this, [this] { ComboBox9Change(); });
    connect(BitBtn8, &QPushButton::clicked, this, &StocktakeViewPage::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &StocktakeViewPage::BitBtn9Click);
}

void StocktakeViewPage::reset()
{
    // Both lists go back to their first item: the western pharmacy and all counted drugs.
    for (QComboBox* list : {ComboBox9, ComboBox10}) {
        paint(list, true);
        list->setCurrentIndex(0);
    }
    BitBtn9->setEnabled(false);
    viewLoaded_ = false;
    ADOQuery3->close();
}

void StocktakeViewPage::tabChange()
{
    // The chosen state follows this tab's list, so the checks below concern the pharmacy shown
    // here.
    state_.choose(ComboBox9->currentText());
    QString status = QStringLiteral("西药房：")
        + stateText(state_.western, "尚未开始录入，无法查看", "录入尚未完成，无法查看", "录入已经结束，可以查看")
        + QStringLiteral("\r中(草)药房：")
        + stateText(state_.herbal, "尚未开始录入，无法查看", "录入尚未完成，无法查看", "录入已经结束，可以查看");
    // Everything starts inactive; only a loaded view of an Entered pharmacy turns the titles and
    // colour back on below.
    BitBtn8->setEnabled(false);
    QHeaderView* header = DBGridEh2->view()->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(false);
    paint(DBGridEh2, false);
    // If the pharmacy is not Entered (for example, after a re-read shows another workstation
    // applied it), the branch below closes the view and disables printing.
    if (viewLoaded_ && state_.current == Stocktake::Entered) {
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        paint(DBGridEh2, true);
        // While a view is shown, the sorting hint replaces the two state lines.
        status = QStringLiteral("提示：点击药品代码、成本价、预警值、库存量、盘点\r     量、差值标题可进行正向和反向排序");
    } else {
        BitBtn9->setEnabled(false);
        ADOQuery3->close();
    }
    setStatus(status);
    const QString p = ComboBox9->currentText();
    // The message appears on every tabChange() with such a pharmacy, including right after a
    // change of pharmacy.
    if (state_.current == Stocktake::NotStarted)
        Messages::info(p + QStringLiteral("尚未开始录入，无法查看！"));
    else if (state_.current == Stocktake::Entering)
        Messages::info(p + QStringLiteral("录入尚未完成，无法查看！"));
    else
        BitBtn8->setEnabled(true);
}

// A view loaded before is read again when its tab is shown: corrections
// may have changed it since.
void StocktakeViewPage::TabSheet3Show()
{
    // Nothing is re-read if no view was loaded or the dataset was closed by a pharmacy change or a
    // state check.
    if (!viewLoaded_ || !ADOQuery3->isOpen())
        return;
    try {
        ADOQuery3->requery();
        // After the requery the sort marks go back to code ascending, and viewRows_ takes the new
        // row count.
        viewSortedByCode();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// The view list as read: ordered by code, the code title marked.
void StocktakeViewPage::viewSortedByCode()
{
    viewSortField_ = QStringLiteral("code");
    viewSortAscending_ = true;
    DBGridEh2->view()->horizontalHeader()->setSortIndicator(DBGridEh2->columnIndex(viewSortField_), Qt::AscendingOrder);
    // viewRows_ is what BitBtn8Click() uses to enable printing and to report an empty result.
    viewRows_ = ADOQuery3->recordCount();
}

void StocktakeViewPage::ComboBox9Change()
{
    // The loaded view belongs to the old pharmacy, so it is dropped before tabChange() judges the
    // new one.
    ADOQuery3->close();
    viewLoaded_ = false;
    BitBtn9->setEnabled(false);
    PageControl1Change();
}

void StocktakeViewPage::BitBtn8Click()
{
    const PharmacyKind kind = Pharmacy::ofName(ComboBox9->currentText());
    try {
        const QString table = Stocktake::viewedTable(session().db(), kind);
        if (table.isEmpty()) { // applied or cancelled on another workstation
            // The state is read again so that tabChange() shows and acts on what the other
            // workstation left.
            state_.reread(kind);
            PageControl1Change();
            return;
        }
        viewLoaded_ = true;
        // The filter is kept so the print names the filter of the loaded rows, even if ComboBox10
        // is changed later.
        viewChoice_ = ComboBox10->currentText();
        ADOQuery3->setSql(Stocktake::viewStatement(table, viewChoice_));
        ADOQuery3->open();
        viewSortedByCode();
        // Printing is possible only when the filter found rows.
        BitBtn9->setEnabled(viewRows_ > 0);
        if (viewRows_ == 0)
            Messages::info(QStringLiteral("当前条件无记录！"));
        // viewLoaded_ is now true, so tabChange() makes the titles clickable and the grid
        // coloured.
        PageControl1Change();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void StocktakeViewPage::DBGridEh2TitleBtnClick(int column)
{
    static const QStringList sortable{QStringLiteral("code"), QStringLiteral("costprice"), QStringLiteral("alarm"),
                                      QStringLiteral("kucunnum"), QStringLiteral("pandainvalue"), QStringLiteral("cazhi")};
    // A column outside the list yields an empty field, which is not sortable, so the click is
    // ignored.
    const QString field = DBGridEh2->columns().value(column).field;
    if (!ADOQuery3->isOpen() || !sortable.contains(field))
        return;
    // A new title sorts downwards first; the same title turns the order round.
    viewSortAscending_ = field == viewSortField_ && !viewSortAscending_;
    viewSortField_ = field;
    ADOQuery3->sortBy(field, viewSortAscending_);
    // The indicator is set by hand to match the dataset's own sort.
    DBGridEh2->view()->horizontalHeader()->setSortIndicator(column, viewSortAscending_ ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
}

void StocktakeViewPage::BitBtn9Click()
{
    if (!ADOQuery3->isOpen())
        return;
    // The report is built from ADOQuery3 as it stands, with viewChoice_ from the time of loading.
    ADOQuery3->first();
    report_->print(*ADOQuery3, viewChoice_, ComboBox9->currentText(), state_.footer());
}
