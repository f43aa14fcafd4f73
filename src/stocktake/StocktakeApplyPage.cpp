/*
 * Runs the tab that applies or cancels a pharmacy's entered stocktake. Choosing the tab or a
 * pharmacy leads to showApplyChoice. It stores the pharmacy, its kind and its working table in
 * shown_, and enables both buttons only for an entered stocktake while no wait is running.
 * Applying copies shown_ into applying_ and starts Timer2, which counts state_.ticks once a second
 * but skips ticks while the session is busy. After kWaitTicks ticks, applyStocktake books
 * applying_. Cancelling acts on shown_ at once, with no wait.
 */
#include "StocktakeApplyPage.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

StocktakeApplyPage::StocktakeApplyPage(StocktakeState& state, Tpandianreport* report)
    : StocktakePage(state, "TabSheet5"), report_(report)
{
    // A one-second interval makes the wait before applying last at least kWaitTicks seconds, and
    // longer when busy ticks are skipped.
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &StocktakeApplyPage::Timer2Timer);

    auto* layout = new QVBoxLayout(this);
    auto* pharmacyBox = new QGroupBox(QStringLiteral("选择药库名"), this);
    auto* pharmacy = new QHBoxLayout(pharmacyBox);
    ComboBox13 = pharmacyList(pharmacyBox, "ComboBox13");
    pharmacy->addWidget(new QLabel(QStringLiteral("药房名:"), pharmacyBox));
    pharmacy->addWidget(ComboBox13);
    pharmacy->addStretch();
    layout->addWidget(pharmacyBox);
    auto* applyBox = new QGroupBox(QStringLiteral("启用新记录"), this);
    auto* apply = new QHBoxLayout(applyBox);
    BitBtn13 = named(new QPushButton(QStringLiteral("启用新记录"), applyBox), "BitBtn13");
    BitBtn14 = named(new QPushButton(QStringLiteral("取消本次盘点"), applyBox), "BitBtn14");
    apply->addWidget(BitBtn13);
    apply->addWidget(BitBtn14);
    apply->addStretch();
    layout->addWidget(applyBox);
    Animate2 = waitBar("Animate2");
    layout->addWidget(Animate2);
    layout->addStretch();
    connect(ComboBox13, &QComboBox::activated, this, [this] { PageControl1Change(); });
    connect(BitBtn13, &QPushButton::clicked, this, &StocktakeApplyPage::BitBtn13Click);
    connect(BitBtn14, &QPushButton::clicked, this, &StocktakeApplyPage::BitBtn14Click);
}

void StocktakeApplyPage::reset()
{
    paint(ComboBox13, true);
    ComboBox13->setCurrentIndex(0);
    Animate2->hide();
    // Stopping the timer ends any running wait before applyStocktake is reached.
    Timer2->stop();
}

void StocktakeApplyPage::ShowApplyStatus()
{
    // Both pharmacies' states are shown whichever one is chosen.
    setStatus(QStringLiteral("西药房：")
              + stateText(state_.western, "尚未开始录入，无法启用新记录", "录入尚未完成，无法启用新记录",
                          "录入已经结束，可以启用新记录")
              + QStringLiteral("\r草药房：")
              + stateText(state_.herbal, "尚未开始录入，无法启用新记录", "录入尚未完成，无法启用新记录",
                          "录入已经结束，可以启用新记录"));
    // showApplyChoice reads state_.current only after this call to choose with the chosen
    // pharmacy.
    state_.choose(ComboBox13->currentText());
}

void StocktakeApplyPage::tabChange()
{
    showApplyChoice(true);
}

// The pharmacy's state on the window and the buttons it allows; a stocktake
// not ready to apply is said once, when the tab is chosen.
void StocktakeApplyPage::showApplyChoice(bool sayNotReady)
{
    ShowApplyStatus();
    // Both buttons are disabled first, so every state other than Entered leaves them off.
    BitBtn13->setEnabled(false);
    BitBtn14->setEnabled(false);
    const QString p = ComboBox13->currentText();
    if (state_.current == Stocktake::Entered) {
        const PharmacyKind kind = Pharmacy::ofName(p);
        // shown_ changes only for an entered stocktake. Otherwise it keeps the last pharmacy
        // shown.
        shown_ = {p, kind, Stocktake::workingTable(session().db(), kind, Stocktake::Entered)};
        // The buttons stay off while a wait runs, so one apply cannot be started twice.
        BitBtn13->setEnabled(!Timer2->isActive());
        BitBtn14->setEnabled(!Timer2->isActive());
    } else if (!sayNotReady) {
        return;
    } else if (state_.current == Stocktake::NotStarted) {
        Messages::info(p + QStringLiteral("尚未开始录入，无法启用新记录！"));
    } else {
        Messages::info(p + QStringLiteral("录入尚未完成，无法启用新记录！"));
    }
}

void StocktakeApplyPage::BitBtn13Click()
{
    const Session::Busy busy(session());
    // The choice is copied before the question, so the pharmacy asked about is the one used.
    const Choice chosen = shown_;
    if (!Messages::ask(QStringLiteral("确定要启用新的") + chosen.pharmacy + QStringLiteral("记录吗？")))
        return;
    // applying_ holds the confirmed choice, because later tab or pharmacy changes rewrite shown_
    // during the wait.
    applying_ = chosen;
    BitBtn13->setEnabled(false);
    BitBtn14->setEnabled(false);
    startWait(Animate2, QStringLiteral("正在启用") + chosen.pharmacy + QStringLiteral("盘点记录，请稍候…"));
    // The tick count restarts at 0, so each apply waits the full kWaitTicks.
    state_.ticks = 0;
    Timer2->start();
}

void StocktakeApplyPage::Timer2Timer()
{
    // A busy session skips the tick without counting it, which delays the apply.
    if (session().busy())
        return;
    Animate2->setValue(++state_.ticks);
    if (state_.ticks < kWaitTicks)
        return;
    // The timer stops before the apply, so the apply cannot run a second time.
    Timer2->stop();
    state_.ticks = 0;
    applyStocktake();
}

void StocktakeApplyPage::applyStocktake()
{
    const Session::Busy busy(session());
    // The stocktake the pharmacist confirmed, whatever the tab shows now.
    const Choice c = applying_;
    try {
        if (!session().db().procedureExists(QStringLiteral("QYXinJiLu"))) {
            Animate2->hide();
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能启用新记录。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            // The buttons are enabled again so the pharmacist can retry once the procedure exists.
            BitBtn13->setEnabled(true);
            BitBtn14->setEnabled(true);
            return;
        }
        // A false result means the stocktake was no longer waiting to be applied. In that case the
        // state is still reread below.
        const bool applied = Stocktake::apply(session().db(), c.kind, c.table, session().AdminRestriction, Clock::now());
        Animate2->hide();
        state_.reread(c.kind);
        state_.lastText = Stocktake::lastStocktakeText(session().db());
        ShowApplyStatus();
        BitBtn13->setEnabled(false);
        BitBtn14->setEnabled(false);
        // Both buttons stay off, and the page is redrawn to the pharmacy's new state.
        if (!applied) { // applied or cancelled on another workstation meanwhile
            Messages::info(c.pharmacy + QStringLiteral("本次盘点已不在待启用状态，未启用！"));
            PageControl1Change();
            return;
        }
        if (Messages::ask(QStringLiteral("启用成功！是否要打印本次盘点报告？")))
            report_->print(session().db(), c.table, c.pharmacy, state_.footer());
    } catch (const DbError& e) {
        Animate2->hide();
        Messages::databaseError(e);
        // After a database error, both buttons are enabled again so the apply can be retried.
        BitBtn13->setEnabled(true);
        BitBtn14->setEnabled(true);
    }
}

void StocktakeApplyPage::BitBtn14Click()
{
    const Session::Busy busy(session());
    const Choice chosen = shown_;
    if (!Messages::ask(QStringLiteral("确定要取消本次") + chosen.pharmacy + QStringLiteral("盘点吗？")))
        return;
    try {
        // The cancel works on the table from shown_. After it, only that pharmacy's state is
        // reread.
        Stocktake::cancel(session().db(), chosen.table);
        state_.reread(chosen.kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        // After a failed cancel, the page keeps its buttons and its state as they were.
        return;
    }
    Messages::info(QStringLiteral("取消完成！"));
    showApplyChoice(false); // "取消完成！" is the one notice
}
