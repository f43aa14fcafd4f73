/*
 * Runs a pharmacy's stocktake count entry: starting it after a timed wait, continuing, finishing
 * or cancelling it, and typing counts into a grid over the working table. Starting asks for
 * confirmation, keeps the pharmacy in starting_ and lets Timer1 fill the wait bar once a second.
 * After kWaitTicks ticks, makeWorkingTable creates the table and opens the grid on it. tabChange
 * sets the buttons from the shared StocktakeState, and CountDelegate with entryGridKey handles
 * typing and moving through the count column.
 */
#include "StocktakeEntryPage.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Text left in a count cell that is no count (an empty cell clears the
// count: the drug keeps its stock when the stocktake is applied).
bool refusedCount(const QString& typed)
{
    // A blank or all-space text is not refused, since it clears the count; any other text is
    // refused when countOf cannot read it.
    return !typed.trimmed().isEmpty() && !Stocktake::countOf(typed);
}

// The count cell's editor: a count goes to the working table as whole small
// units; other text is handed to `refused` and the cell keeps its count.
class CountDelegate : public QStyledItemDelegate {
public:
    CountDelegate(QObject* parent, std::function<void(const QString&)> refused)
        : QStyledItemDelegate(parent), refused_(std::move(refused))
    {
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The text is read through the editor's "text" property, so any editor that has that
        // property works.
        const QString typed = editor->property("text").toString();
        // A refused text never reaches the model, so the old count stays. A readable one is stored
        // as the number countOf returned, and the remaining case, blank text, is stored as an
        // empty value.
        if (refusedCount(typed))
            refused_(typed);
        else if (const auto count = Stocktake::countOf(typed))
            model->setData(index, *count, Qt::EditRole);
        else
            model->setData(index, QString(), Qt::EditRole);
    }

private:
    std::function<void(const QString&)> refused_;
};

} // namespace

StocktakeEntryPage::StocktakeEntryPage(StocktakeState& state, QPushButton* finishButton)
    : StocktakePage(state, "TabSheet2"), BitBtn6(finishButton)
{
    ADOQuery1 = named(new Dataset(session().db(), this), "ADOQuery1");
    // "no" numbers the rows from 1 for the ID column.
    ADOQuery1->setCalculatedFields({QStringLiteral("no")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
    });
    Timer1 = named(new QTimer(this), "Timer1");
    // One tick a second drives the wait bar that comes before the working table is built.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &StocktakeEntryPage::Timer1Timer);

    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("选择录入方式"), this);
    auto* row = new QHBoxLayout(box);
    ComboBox6 = pharmacyList(box, "ComboBox6");
    ComboBox7 = orderList(box, "ComboBox7");
    ComboBox8 = named(new QComboBox(box), "ComboBox8");
    // The second choice limits the list to drugs with no count yet when openEntryList runs.
    ComboBox8->addItems({QStringLiteral("所有药品"), QStringLiteral("未录药品")});
    BitBtn5 = named(new QPushButton(QStringLiteral("开始录入"), box), "BitBtn5");
    BitBtn7 = named(new QPushButton(QStringLiteral("取消录入"), box), "BitBtn7");
    row->addWidget(new QLabel(QStringLiteral("药房名:"), box));
    row->addWidget(ComboBox6);
    row->addWidget(new QLabel(QStringLiteral("排序方式:"), box));
    row->addWidget(ComboBox7);
    row->addWidget(ComboBox8);
    row->addStretch();
    row->addWidget(BitBtn5);
    row->addWidget(BitBtn7);
    layout->addWidget(box);

    Animate1 = waitBar("Animate1");
    layout->addWidget(Animate1);
    DBGridEh1 = named(new DataGrid(this), "DBGridEh1");
    DBGridEh1->setDataset(ADOQuery1);
    DBGridEh1->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("ID"), .width = 40, .alignment = Qt::AlignHCenter},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 150},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 70},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 100},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 56},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("盘点结果（小零数量）"), .width = 130,
         .alignment = Qt::AlignRight, .editable = true},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 56},
    });
    // Keys pressed on the grid view reach eventFilter, which takes over Enter, Return and Down.
    DBGridEh1->view()->installEventFilter(this);
    layout->addWidget(DBGridEh1, 1);
    // The notice of a refused count waits until the grid is done with the
    // cell's editor: a modal box inside the grid's commit let the grid
    // delete the editor it was still committing.
    DBGridEh1->view()->setItemDelegateForColumn(
        DBGridEh1->columnIndex(QStringLiteral("pandainvalue")), new CountDelegate(this, [this](const QString& typed) {
            QMetaObject::invokeMethod(this, [typed] { Messages::info(Stocktake::countRefused(typed)); },
                                      Qt::QueuedConnection);
        }));
    // Choosing another pharmacy redraws the page for it through PageControl1Change.
    connect(ComboBox6, &QComboBox::activated, this, [this] { PageControl1Change(); });
    connect(BitBtn5, &QPushButton::clicked, this, &StocktakeEntryPage::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &StocktakeEntryPage::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &StocktakeEntryPage::BitBtn7Click);
}

void StocktakeEntryPage::reset()
{
    for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8}) {
        paint(list, true);
        list->setCurrentIndex(0);
    }
    // The timer is stopped and starting_ cleared so that a wait under way ends here and no working
    // table is built after the reset.
    BitBtn6->hide();
    BitBtn6->setEnabled(false);
    Animate1->hide();
    paint(DBGridEh1, false);
    closeEntryList();
    Timer1->stop();
    starting_.clear();
}

void StocktakeEntryPage::tabChange()
{
    BitBtn6->show();
    for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8}) {
        list->setEnabled(true);
        paint(list, true);
    }
    const QString p = ComboBox6->currentText();
    state_.choose(p);
    // The order of the checks matters. A finished entry comes first; next, this page's own
    // entering flag locks the lists and enables finish. Only after that is an entry still open
    // from before offered for continuing.
    if (state_.current == Stocktake::Entered) {
        BitBtn5->setText(QStringLiteral("录入完成"));
        BitBtn5->setEnabled(false);
        BitBtn7->setEnabled(false);
        BitBtn6->setEnabled(false);
        const QString text = QStringLiteral("注意：") + p + QStringLiteral("录入已经结束！如需修改请进入盘点更正！");
        setStatus(text);
        Messages::info(text);
    } else if (state_.entering) {
        BitBtn5->setText(QStringLiteral("正在录入"));
        BitBtn5->setEnabled(false);
        BitBtn7->setEnabled(true);
        BitBtn6->setEnabled(true);
        setStatus(QStringLiteral("录入完成后，请单击“录入完成”按钮进行录入提交"));
        for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8}) {
            list->setEnabled(false);
            paint(list, false);
        }
    } else if (state_.current == Stocktake::Entering) {
        BitBtn5->setText(QStringLiteral("继续录入"));
        BitBtn5->setEnabled(true);
        BitBtn7->setEnabled(true);
        BitBtn6->setEnabled(false);
        setStatus(QStringLiteral("注意：") + p + QStringLiteral("盘点录入尚未结束或尚未提交！请继续盘点录入！"));
        Messages::info(QStringLiteral("注意：") + p + QStringLiteral("盘点录入尚未结束或尚未提交！请继续盘点录入！或单击“取消录入”按钮取消")
                       + p + QStringLiteral("录入！"));
    } else {
        BitBtn5->setText(QStringLiteral("开始录入"));
        BitBtn5->setEnabled(true);
        BitBtn7->setEnabled(false);
        BitBtn6->setEnabled(false);
        setStatus(QStringLiteral("如") + p + QStringLiteral("盘点表填写完毕，请单击“开始录入”按钮进行录入"));
    }
}

void StocktakeEntryPage::BitBtn5Click()
{
    const Session::Busy busy(session());
    const QString p = ComboBox6->currentText();
    const PharmacyKind kind = Pharmacy::ofName(p);
    try {
        // The forbidden flag is read from the database before either case is tried.
        if (Stocktake::forbidden(session().db())) {
            Messages::info(QStringLiteral("盘点功能被禁止！"));
            return;
        }
        if (state_.current == Stocktake::NotStarted) {
            if (!Messages::ask(QStringLiteral("确认要开始") + p + QStringLiteral("盘点录入吗？")))
                return;
            // Entry starts only once the pharmacist said yes, and for the
            // pharmacy confirmed: its list stays put during the wait.
            state_.entering = true;
            starting_ = p;
            BitBtn5->setEnabled(false);
            for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8})
                list->setEnabled(false);
            startWait(Animate1, QStringLiteral("正在建立") + p + QStringLiteral("盘点表，请稍候…"));
            // The wait counts from zero, and Timer1Timer advances it.
            state_.ticks = 0;
            Timer1->start();
        } else if (state_.current == Stocktake::Entering) {
            if (!Messages::ask(QStringLiteral("确认要继续") + p + QStringLiteral("盘点录入吗？")))
                return;
            // The open entry's table is looked up again before continuing; an empty name means
            // that pharmacy is no longer being entered.
            const QString table = Stocktake::workingTable(session().db(), kind, Stocktake::Entering);
            if (table.isEmpty()) { // finished or cancelled on another workstation
                state_.reread(kind);
                PageControl1Change();
                return;
            }
            state_.entering = true;
            openEntryList(table);
            PageControl1Change();
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void StocktakeEntryPage::Timer1Timer()
{
    // A tick that lands while the session is busy is skipped, so the bar only advances while no
    // other operation runs. With the one-second interval the wait lasts at least kWaitTicks
    // seconds.
    if (session().busy())
        return;
    Animate1->setValue(++state_.ticks);
    if (state_.ticks < kWaitTicks)
        return;
    Timer1->stop();
    state_.ticks = 0;
    makeWorkingTable();
}

void StocktakeEntryPage::makeWorkingTable()
{
    // The pharmacy comes from starting_ and is cleared at once, so each wait builds one table, for
    // the confirmed pharmacy only.
    const QString p = starting_;
    const PharmacyKind kind = Pharmacy::ofName(p);
    starting_.clear();
    try {
        // With AdminRestriction set, the operator name is passed a second time as the restriction;
        // otherwise none is passed. An empty result means the stocktake had already begun on
        // another workstation.
        const auto table = Stocktake::start(session().db(), kind, state_.operatorName,
                                            session().AdminRestriction ? std::optional(state_.operatorName)
                                                                       : std::nullopt,
                                            Clock::now());
        Animate1->hide();
        if (!table) {
            state_.entering = false;
            state_.reread(kind);
            Messages::info(p + QStringLiteral("盘点已在其他工作站开始！"));
            PageControl1Change();
            return;
        }
        // Both the pharmacy's own state and the current state become Entering, which tabChange
        // reads.
        state_.of(kind) = state_.current = Stocktake::Entering;
        openEntryList(*table);
    } catch (const DbError& e) {
        // On a database error the wait bar goes and the entering flag is dropped, so the page no
        // longer treats entry as under way.
        Animate1->hide();
        state_.entering = false;
        Messages::databaseError(e);
    }
    PageControl1Change();
}

void StocktakeEntryPage::openEntryList(const QString& table)
{
    // Both lists are read each time the list opens: ComboBox8's second item keeps only drugs not
    // yet counted, and ComboBox7 gives the order column.
    ADOQuery1->setSql(Stocktake::entryStatement(table, ComboBox8->currentText() == QStringLiteral("未录药品"),
                                                Stocktake::orderColumn(ComboBox7->currentText())));
    ADOQuery1->open();
    paint(DBGridEh1, true);
}

void StocktakeEntryPage::closeEntryList()
{
    ADOQuery1->close();
    paint(DBGridEh1, false);
}

void StocktakeEntryPage::BitBtn6Click()
{
    const Session::Busy busy(session());
    const PharmacyKind kind = Pharmacy::ofName(ComboBox6->currentText());
    if (!Messages::ask(QStringLiteral("确定录入完成了吗？")))
        return;
    try {
        // The state is read again after the finish, so current follows what was stored. On an
        // error the method returns early and the list stays open in entry.
        Stocktake::finishEntry(session().db(), kind);
        state_.reread(kind);
        state_.current = state_.of(kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    state_.entering = false;
    closeEntryList();
    PageControl1Change();
}

void StocktakeEntryPage::BitBtn7Click()
{
    const Session::Busy busy(session());
    const QString p = ComboBox6->currentText();
    const PharmacyKind kind = Pharmacy::ofName(p);
    if (!Messages::ask(QStringLiteral("取消录入将删除所有已录入的") + p + QStringLiteral("盘点内容！确认要取消录入吗？")))
        return;
    try {
        // The grid is closed before the entry's rows are deleted, and stays closed even if the
        // delete fails.
        closeEntryList();
        Stocktake::cancelEntry(session().db(), kind);
        state_.reread(kind);
        state_.current = state_.of(kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    state_.entering = false;
    Messages::info(QStringLiteral("取消完成！"));
    PageControl1Change();
}

// Enter moves down the count column; below the last drug there is no row.
void StocktakeEntryPage::entryGridKey(int key)
{
    QTableView* view = DBGridEh1->view();
    // The cursor is only ever moved into this column, the count field.
    const int count = DBGridEh1->columnIndex(QStringLiteral("pandainvalue"));
    const int row = view->currentIndex().row();
    if (!ADOQuery1->isOpen() || row < 0)
        return;
    // A refused count keeps the pharmacist on its row.
    const auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A refused count holds back only Enter and Return. Down moves on anyway; the delegate then
    // refuses the text and the old count stays.
    if (key != Qt::Key_Down && editor && editor->parentWidget() == view->viewport() && refusedCount(editor->text()))
        return;
    // Row + 1 is compared with recordCount, so on the last row (row 9 of 10) the pharmacist is
    // told there is no next row.
    if (row + 1 >= ADOQuery1->recordCount()) {
        Messages::info(QStringLiteral("已经到达最后一行！"));
        return;
    }
    const QModelIndex next = view->model()->index(row + 1, count);
    view->setCurrentIndex(next);
    // Enter and Return open the next count for typing; Down only moves the cursor.
    if (key != Qt::Key_Down)
        view->edit(next);
}

bool StocktakeEntryPage::eventFilter(QObject* watched, QEvent* event)
{
    // While a count is typed the keys go to the cell's editor.
    if (watched == DBGridEh1->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            entryGridKey(key);
            return true;
        }
    }
    return StocktakePage::eventFilter(watched, event);
}
