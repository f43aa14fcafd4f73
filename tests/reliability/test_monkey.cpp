// Random use of the whole workstation on the demo hospital: on every tab, in
// the stocktaking window and in the charging window, random clicks on the
// enabled controls, random keys and texts into edits, lists, date pickers
// and grid cells, every message box answered at random. Afterwards the
// workstation is still running, the database passes its integrity check and
// every drug's stock moved as its ledger says.
//
// QINGLAN_MONKEY_SEED replays a run (each run prints its seed);
// QINGLAN_MONKEY_STEPS sets the actions per screen; QINGLAN_MONKEY_VERBOSE=1
// prints every action.

#include "MessageRecorder.h"
#include "PrintCapture.h"
#include "StockLedger.h"
#include "TestDatabase.h"
#include "app/TForm2.h"
#include "app/Workstation.h"
#include "db/Connection.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("QINGLAN_MONKEY_SEED").toUInt(&ok);
    return ok ? seed : static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
}

int stepsPerScreen()
{
    const int steps = qEnvironmentVariableIntValue("QINGLAN_MONKEY_STEPS");
    return steps > 0 ? steps : 120;
}

const QStringList kTexts = {
    QStringLiteral("1"),     QStringLiteral("0"),       QStringLiteral("-1"),       QStringLiteral("12"),
    QStringLiteral("2.5"),   QStringLiteral("abc"),     QStringLiteral("a"),        QStringLiteral("'"),
    QStringLiteral("O'Brien"), QStringLiteral("'; drop table caozuo--"), QStringLiteral("99999999999999999999"),
    QStringLiteral("1e19"),  QStringLiteral("1e308"),   QStringLiteral("NaN"),      QStringLiteral("   "),
    QStringLiteral("阿莫"),  QStringLiteral("amx"),     QStringLiteral("2147483648"), QStringLiteral("x\ty"),
    QStringLiteral("2026-13-45"),
};

const Qt::Key kKeys[] = {Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Escape,   Qt::Key_Tab,    Qt::Key_Backtab,
                         Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Delete,   Qt::Key_Backspace, Qt::Key_Space,
                         Qt::Key_PageDown, Qt::Key_Home, Qt::Key_F2};

// Typed as at the keyboard, one key after the other; a character no key of
// QTest's table gives (Chinese) comes as the text of a key press, as an input
// method sends it. Stops when a key closed the widget.
void typeText(QWidget* widget, const QString& text)
{
    const QPointer<QWidget> alive(widget);
    for (const QChar c : text) {
        if (!alive)
            return;
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(widget, c.toLatin1());
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(widget, Qt::Key_Tab);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What the monkey does, driven by a zero-time timer so that it goes on inside
// every modal dialog's own event loop: the next step is queued before an
// action runs, and an action that opens a dialog is then continued in it.
class Monkey : public QObject {
public:
    Monkey(TForm2& form, quint32 seed) : form_(form), rng_(seed) {}

    // Runs `steps` actions on the tab `tab` (and whatever it opens), the
    // first action being `entry` when given; returns when every dialog it
    // opened is closed again.
    void run(int tab, int steps, std::function<void()> entry = {})
    {
        form_.pageControl()->setCurrentIndex(tab);
        page_ = form_.pageControl()->widget(tab);
        left_ = steps;
        entry_ = std::move(entry);
        QEventLoop loop;
        done_ = [&loop] { loop.quit(); };
        QTimer::singleShot(0, this, [this] { step(); });
        loop.exec();
    }

    int actions() const { return actions_; }
    QStringList lastActions() const { return log_; }

private:
    void note(const QString& what)
    {
        ++actions_;
        log_ << what;
        if (log_.size() > 40)
            log_.removeFirst();
        if (qEnvironmentVariableIntValue("QINGLAN_MONKEY_VERBOSE"))
            qInfo("%d %s", actions_, qPrintable(what));
    }

    int pick(int n) { return n > 0 ? static_cast<int>(rng_.bounded(n)) : 0; }
    QString text() { return kTexts[pick(static_cast<int>(kTexts.size()))]; }

    static QString name(const QWidget* w)
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
    }

    void step()
    {
        // A popup (a list's drop-down, a menu) is closed, or its action taken.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            auto* menu = qobject_cast<QMenu*>(popup);
            QList<QAction*> actions;
            if (menu)
                for (QAction* a : menu->actions())
                    if (a->isEnabled() && !a->isSeparator() && !a->menu())
                        actions << a;
            popup->close();
            if (!actions.isEmpty() && pick(2)) {
                QAction* a = actions[pick(static_cast<int>(actions.size()))];
                note(QStringLiteral("menu %1").arg(a->text()));
                QTimer::singleShot(0, this, [this] { step(); });
                a->trigger();
                return;
            }
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (left_ <= 0) {
            // Closes what is still open, innermost first, then ends.
            if (modal) {
                QTimer::singleShot(0, this, [this] { step(); });
                close(modal);
            } else {
                done_();
            }
            return;
        }
        --left_;
        QTimer::singleShot(0, this, [this] { step(); });
        if (entry_) {
            auto entry = std::move(entry_);
            entry_ = {};
            note(QStringLiteral("open the screen"));
            entry();
            return;
        }
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            note(QStringLiteral("cancel the save dialog")); // nothing is written outside the test's folder
            files->reject();
            return;
        }
        if (!form_.isVisible()) {
            note(QStringLiteral("start again after the window was closed"));
            form_.show();
        }
        QWidget* scope = modal ? modal : page_;
        if (modal && pick(40) == 0) {
            note(QStringLiteral("close %1").arg(name(modal)));
            close(modal);
            return;
        }
        act(scope);
    }

    static void close(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
            if (d->isVisible())
                d->QDialog::done(QDialog::Rejected);
        } else {
            w->close();
        }
    }

    // The controls the pharmacist can reach in `scope`: visible, enabled and
    // in the same window (a dialog's controls belong to the dialog).
    QList<QWidget*> reachable(QWidget* scope) const
    {
        QList<QWidget*> out;
        for (QWidget* w : scope->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->window() != scope->window())
                continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)
                || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTableView*>(w) || qobject_cast<QTabBar*>(w)
                || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
                out << w;
        }
        return out;
    }

    void act(QWidget* scope)
    {
        const QList<QWidget*> controls = reachable(scope);
        if (controls.isEmpty()) {
            note(QStringLiteral("nothing to reach in %1: Escape").arg(name(scope)));
            QTest::keyClick(scope, Qt::Key_Escape);
            return;
        }
        QWidget* w = controls[pick(static_cast<int>(controls.size()))];
        if (pick(8) == 0) {
            const Qt::Key key = kKeys[pick(int(std::size(kKeys)))];
            note(QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), name(w)));
            w->setFocus();
            QTest::keyClick(w, key);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            note(QStringLiteral("click %1 %2").arg(name(w), button->text()));
            button->click();
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            if (list->isEditable() && pick(2)) {
                const QString t = text();
                note(QStringLiteral("type %1 into %2").arg(t, name(w)));
                list->setFocus();
                list->lineEdit()->selectAll();
                typeText(list->lineEdit(), t);
                if (pick(2))
                    QTest::keyClick(list->lineEdit(), pick(2) ? Qt::Key_Return : Qt::Key_Tab);
            } else if (list->count() > 0) {
                const int i = pick(list->count());
                note(QStringLiteral("choose %1 in %2").arg(list->itemText(i), name(w)));
                list->setCurrentIndex(i);
                emit list->activated(i);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString t = text();
            note(QStringLiteral("type %1 into %2").arg(t, name(w)));
            edit->setFocus();
            if (pick(2))
                edit->selectAll();
            typeText(edit, t);
            if (pick(2))
                QTest::keyClick(edit, pick(3) ? Qt::Key_Return : Qt::Key_Tab);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            const QString t = pick(2) ? text() : QString::number(pick(40));
            note(QStringLiteral("type %1 into %2").arg(t, name(w)));
            spin->setFocus();
            typeText(spin, t);
            QTest::keyClick(spin, pick(2) ? Qt::Key_Up : Qt::Key_Return);
        } else if (auto* view = qobject_cast<QTableView*>(w)) {
            actOnGrid(view);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            const int i = pick(bar->count());
            note(QStringLiteral("tab %1 of %2").arg(i).arg(name(w)));
            bar->setCurrentIndex(i);
        } else {
            const QString t = text();
            note(QStringLiteral("type %1 into %2").arg(t, name(w)));
            typeText(w, t);
        }
    }

    // A cell clicked, double-clicked, or typed into (through the editor the
    // grid opens), then perhaps Enter, Escape or Tab.
    void actOnGrid(QTableView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() == 0 || model->columnCount() == 0) {
            note(QStringLiteral("click the empty %1").arg(name(view)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            return;
        }
        const QModelIndex index = model->index(pick(model->rowCount()), pick(model->columnCount()));
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        switch (pick(4)) {
        case 0:
            note(QStringLiteral("click cell %1,%2 of %3").arg(index.row()).arg(index.column()).arg(name(view)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            break;
        case 1:
            note(QStringLiteral("double-click cell %1,%2 of %3").arg(index.row()).arg(index.column()).arg(name(view)));
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            break;
        default: {
            const QString t = text();
            note(QStringLiteral("type %1 into cell %2,%3 of %4").arg(t).arg(index.row()).arg(index.column()).arg(name(view)));
            view->setFocus();
            view->setCurrentIndex(index);
            view->edit(index);
            QWidget* editor = QApplication::focusWidget();
            if (editor && editor != view && view->isAncestorOf(editor)) {
                if (auto* line = qobject_cast<QLineEdit*>(editor))
                    line->selectAll();
                typeText(editor, t);
                const Qt::Key ends[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Down};
                QTest::keyClick(editor, ends[pick(4)]);
            } else {
                typeText(view, t);
                QTest::keyClick(view, Qt::Key_Return);
            }
        }
        }
    }

    TForm2& form_;
    QRandomGenerator rng_;
    QWidget* page_ = nullptr;
    int left_ = 0;
    int actions_ = 0;
    std::function<void()> entry_;
    std::function<void()> done_;
    QStringList log_;

public:
    // The answer to a message box: any button it offers. A ward return is
    // declined: it puts the drugs back on the shelf by editing the stock row,
    // without a ledger row, as the wards' procedure has it, so after one the
    // stock could no longer be compared with its ledger.
    int answer(const Messages::Message& m)
    {
        if (m.text.startsWith(QStringLiteral("确定要对该处方进行“退药”")) || m.text.startsWith(QStringLiteral("确定要对名称为:“"))) {
            note(QStringLiteral("ward return declined"));
            return Messages::No;
        }
        QList<int> buttons;
        for (int b : {Messages::Ok, Messages::Yes, Messages::No, Messages::Cancel})
            if (m.buttons & b)
                buttons << b;
        const int chosen = buttons.isEmpty() ? Messages::Ok : buttons[pick(static_cast<int>(buttons.size()))];
        note(QStringLiteral("message \"%1\" answered %2").arg(m.text.left(60)).arg(chosen));
        return chosen;
    }
};

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void randomUseKeepsTheDatabaseSound()
    {
        const quint32 seed = seedFromEnvironment();
        qInfo("monkey seed %u (replay with QINGLAN_MONKEY_SEED=%u)", seed, seed);
        qApp->setQuitOnLastWindowClosed(false); // a closed main window is opened again, the test goes on

        TestDatabase db(true);
        PrintCapture prints; // previews are recorded, not shown
        Workstation workstation(db.connection());
        std::unique_ptr<Monkey> monkey;
        Messages::setResponder([&monkey](const Messages::Message& m) { return monkey ? monkey->answer(m) : int(Messages::Ok); });
        const auto noResponder = qScopeGuard([] { Messages::setResponder({}); });
        const StockLedgerMark before = markStockAndLedger(db.connection());
        QCOMPARE(workstation.start(), Workstation::Start::Running);
        TForm2& form = *workstation.mainWindow();
        monkey = std::make_unique<Monkey>(form, seed);

        const QString failing = QStringLiteral("seed %1 (replay with QINGLAN_MONKEY_SEED=%1)").arg(seed);
        QTabWidget* tabs = form.pageControl();
        const int steps = stepsPerScreen();
        QElapsedTimer clock;
        clock.start();
        for (int tab = 0; tab < tabs->count(); ++tab)
            monkey->run(tab, steps);
        // The charging window, opened from the outpatient counter.
        const int outpatient = tabs->indexOf(form.findChild<QWidget*>(QStringLiteral("TabSheet2")));
        QVERIFY(outpatient >= 0);
        monkey->run(outpatient, steps, [&form] {
            if (auto* pricing = form.findChild<QAbstractButton*>(QStringLiteral("BtnHJSF")))
                pricing->click();
        });
        qInfo("%d actions in %lld ms", monkey->actions(), clock.elapsed());

        const QString last = QStringLiteral("\nlast actions:\n") + monkey->lastActions().join(QLatin1Char('\n'));
        QVERIFY(!QApplication::activeModalWidget()); // every window it opened was closed again
        const QString integrity = db.connection().scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        QVERIFY2(integrity == QLatin1String("ok"), qPrintable(failing + QLatin1String(": ") + integrity + last));
        const QStringList faults = stockMovedWithoutLedger(db.connection(), before);
        QVERIFY2(faults.isEmpty(), qPrintable(failing + QLatin1String(":\n") + faults.join(QLatin1Char('\n')) + last));
    }
};

QTEST_MAIN(MonkeyTest)
#include "test_monkey.moc"
