#include "ui/DrugSearchBox.h"

#include "MessageRecorder.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A pharmacy's drugs as a core's look-up finds them: codes containing the
// typed text, letter case aside. Two batches of one drug share a code.
QList<DrugMatch> drugs()
{
    const auto drug = [](const QString& code, const QString& name) {
        return DrugMatch{code, name, code.toLower().leftJustified(11, QLatin1Char(' ')) + name, code + name};
    };
    return {drug("250114", "阿莫西林胶囊"), drug("2501149", "阿奇霉素片"), drug("2501150", "布洛芬片"),
            drug("AMX", "阿莫西林"),        drug("AMX2", "阿莫西林分散片"), drug("3300001", "维生素C片[B1]"),
            drug("3300001", "维生素C片[B2]")};
}

QList<DrugMatch> lookUp(const QString& typed)
{
    QList<DrugMatch> found;
    for (const DrugMatch& d : drugs())
        if (d.code.contains(typed, Qt::CaseInsensitive))
            found << d;
    return found;
}

// A window with the box and a field to leave it for.
struct Screen {
    QWidget window;
    DrugSearchBox* box = new DrugSearchBox(&window);
    QLineEdit* other = new QLineEdit(&window);
    QSignalSpy notFound{box, &DrugSearchBox::notFound};
    QSignalSpy entered{box, &DrugSearchBox::entered};
    QSignalSpy left{box, &DrugSearchBox::left};

    Screen()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setLookUp(lookUp);
        window.show();
        window.activateWindow();
    }
    // Into the box from the other field.
    bool enter()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        other->setFocus(); // the box, focused as the window came up, is left
        box->setFocus();
        left.clear();
        return box->hasFocus();
    }
    QString shown() const { return box->lineEdit()->text(); }
    QString found() const { return box->match() ? box->match()->name : QString(); }
};

} // namespace

class DrugSearchBoxTest : public QObject {
    Q_OBJECT
private slots:
    void typingAndLeaving_data();
    void typingAndLeaving();
    void listEntryChosenWithArrowsAndEnter();
    void enterSaysOnceThatNoDrugMatches();
    void clearEntryEmptiesTheBox();
    void noticeNamesTheTextThatIsNoDrug();
};

void DrugSearchBoxTest::typingAndLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");    // the box's text once typed
    QTest::addColumn<QString>("found");    // the drug found, empty when none
    QTest::addColumn<int>("listed");       // entries in the list
    QTest::addColumn<bool>("notFound");    // reported on leaving

    QTest::newRow("whole code, also part of a longer one") << "250114" << "阿莫西林胶囊" << "阿莫西林胶囊" << 2 << false;
    QTest::newRow("typing on after a whole code") << "2501149" << "阿奇霉素片" << "阿奇霉素片" << 1 << false;
    QTest::newRow("typing past a drug's code") << "2501149M" << "2501149M" << "" << 0 << true;
    QTest::newRow("whole code in other letter case") << "amx" << "阿莫西林" << "阿莫西林" << 2 << false;
    QTest::newRow("fragment of several codes") << "2501" << "2501" << "" << 3 << false;
    QTest::newRow("fragment of one code") << "1150" << "布洛芬片" << "布洛芬片" << 1 << false;
    QTest::newRow("code matched by no drug") << "9999" << "9999" << "" << 0 << true;
    QTest::newRow("code matched by several") << "3300001" << "3300001" << "" << 2 << false;
    QTest::newRow("blank takes the first listed") << "3300001 " << "维生素C片[B1]" << "维生素C片[B1]" << 2 << false;
    QTest::newRow("backspace edits the typed code") << "250114\b" << "25011" << "" << 3 << false;
}

void DrugSearchBoxTest::typingAndLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, found);
    QFETCH(int, listed);
    QFETCH(bool, notFound);
    Screen s;
    QVERIFY(s.enter());

    QTest::keyClicks(s.box, typed);
    QCOMPARE(s.shown(), shown);
    QCOMPARE(s.found(), found);
    QCOMPARE(s.box->count(), listed);
    if (found.isEmpty()) // the text stays as typed, the cursor after it
        QCOMPARE(s.box->lineEdit()->cursorPosition(), shown.size());

    QCOMPARE(s.left.size(), 0);
    s.other->setFocus();
    QCOMPARE(s.shown(), shown); // leaving takes no entry
    QCOMPARE(s.found(), found);
    QCOMPARE(s.notFound.size(), notFound ? 1 : 0);
    if (notFound)
        QCOMPARE(s.notFound.first().first().toString(), typed);
    QCOMPARE(s.left.size(), 1);
}

void DrugSearchBoxTest::listEntryChosenWithArrowsAndEnter()
{
    Screen s;
    QVERIFY(s.enter());
    QCOMPARE(s.entered.size(), 1);
    QTest::keyClicks(s.box, "2501");
    QCOMPARE(s.found(), QString());

    // The wheel over the box takes nothing.
    QWheelEvent wheel(QPointF(5, 5), s.box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.box, &wheel);
    QCOMPARE(s.found(), QString());
    QCOMPARE(s.shown(), QString("2501"));

    // The arrow opens the list; the second entry is chosen with Enter.
    QTest::keyClick(s.box, Qt::Key_Down);
    QTRY_VERIFY(s.box->view()->isVisible());
    QCOMPARE(s.found(), QString());
    s.box->view()->setCurrentIndex(s.box->model()->index(0, 0));
    QTest::keyClick(s.box->view(), Qt::Key_Down);
    QTest::keyClick(s.box->view(), Qt::Key_Return);
    QTRY_VERIFY(!s.box->view()->isVisible());
    QCOMPARE(s.found(), QString("阿奇霉素片"));
    QCOMPARE(s.shown(), QString("阿奇霉素片"));
    QCOMPARE(s.entered.size(), 1); // back from the list is no new entering
    QCOMPARE(s.left.size(), 0);      // nor was going to it leaving

    // A further key goes on with what was typed, not with the name.
    QTest::keyClicks(s.box, "1");
    QCOMPARE(s.shown(), QString("25011"));
    QCOMPARE(s.found(), QString());
    QCOMPARE(s.box->count(), 3);
}

void DrugSearchBoxTest::enterSaysOnceThatNoDrugMatches()
{
    Screen s;
    QVERIFY(s.enter());
    QTest::keyClicks(s.box, "2501");
    QTest::keyClick(s.box, Qt::Key_Return);
    QCOMPARE(s.notFound.size(), 0);
    QCOMPARE(s.found(), QString()); // Enter takes no entry either

    QTest::keyClicks(s.box, "X");
    QTest::keyClick(s.box, Qt::Key_Return);
    QCOMPARE(s.notFound.size(), 1);
    QCOMPARE(s.notFound.first().first().toString(), QString("2501X"));
    s.other->setFocus();
    QCOMPARE(s.notFound.size(), 1);
}

void DrugSearchBoxTest::clearEntryEmptiesTheBox()
{
    Screen s;
    QSignalSpy cleared(s.box, &DrugSearchBox::cleared);
    QSignalSpy resolved(s.box, &DrugSearchBox::resolved);
    QVERIFY(s.enter());
    QTest::keyClicks(s.box, "AMX2");
    QCOMPARE(resolved.size(), 2); // AMX on the way to AMX2
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(s.box->match()->key, QVariant("AMX2阿莫西林分散片"));

    s.box->clearEntry();
    QCOMPARE(cleared.size(), 2);
    QVERIFY(!s.box->match());
    QCOMPARE(s.shown(), QString());
    QCOMPARE(s.box->count(), 0);
    s.other->setFocus();
    QCOMPARE(s.notFound.size(), 0);
}

// A screen that has the box say so names the text in a notice, once, before
// the box is left; a text that finds a drug is no notice.
void DrugSearchBoxTest::noticeNamesTheTextThatIsNoDrug()
{
    MessageRecorder messages;
    Screen s;
    s.box->sayNotFound(QStringLiteral("收费项目"));
    int noticesOnLeaving = -1;
    QObject::connect(s.box, &DrugSearchBox::left, s.box, [&] { noticesOnLeaving = messages.count(); });
    QVERIFY(s.enter());
    QTest::keyClicks(s.box, "99'9");
    QTest::keyClick(s.box, Qt::Key_Return);
    s.other->setFocus();
    QCOMPARE(messages.texts(), QStringList{"没有与“99'9”相符的收费项目！"});
    QCOMPARE(messages.last().kind, Messages::Kind::Information);
    QCOMPARE(noticesOnLeaving, 1);

    s.box->clearEntry();
    QVERIFY(s.enter());
    QTest::keyClicks(s.box, "AMX2");
    s.other->setFocus();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(s.left.size(), 1);
}

QTEST_MAIN(DrugSearchBoxTest)
#include "test_drug_search_box.moc"
