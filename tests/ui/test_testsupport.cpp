#include "MessageRecorder.h"
#include "ModalDriver.h"

#include <QDialog>
#include <QLineEdit>
#include <QtTest>

// The helpers every screen test leans on: scripted answers must come back in
// order, and a modal dialog must be reachable from inside its own loop.
class TestSupportTest : public QObject {
    Q_OBJECT
private slots:
    void recorderAnswersQuestionsFromTheScriptThenTheDefault();
    void modalDriverFillsAndClosesTheDialog();
};

void TestSupportTest::recorderAnswersQuestionsFromTheScriptThenTheDefault()
{
    MessageRecorder messages;
    messages.answer(Messages::No);
    QCOMPARE(Messages::ask("第一问"), false);
    Messages::info("通知"); // a notice must not use up the script
    messages.answer(Messages::Cancel);
    QCOMPARE(Messages::show(Messages::Kind::Question, "提示", "第二问", Messages::Yes | Messages::Cancel),
             int(Messages::Cancel));
    QCOMPARE(Messages::ask("第三问"), true);
    messages.setDefaultAnswer(Messages::No);
    QCOMPARE(Messages::ask("第四问"), false);

    QCOMPARE(messages.texts(), (QStringList{"第一问", "通知", "第二问", "第三问", "第四问"}));
    QCOMPARE(messages.messages()[1].kind, Messages::Kind::Information);
    QCOMPARE(messages.messages()[1].caption, QString("提示"));
    QVERIFY(messages.contains("第三问"));
    QVERIFY(!messages.contains("第三"));
    QCOMPARE(messages.pendingAnswers(), 0);
}

void TestSupportTest::modalDriverFillsAndClosesTheDialog()
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("Edit1");
    bool reached = false;
    ModalDriver::whenModal([&](QWidget* w) {
        reached = w == &dialog;
        ModalDriver::find<QLineEdit>(w, "Edit1")->setText("01");
        static_cast<QDialog*>(w)->accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(reached);
    QCOMPARE(edit->text(), QString("01"));
}

QTEST_MAIN(TestSupportTest)
#include "test_testsupport.moc"
