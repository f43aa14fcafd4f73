/*
 * Tests SignaturePair over two editable combo boxes. fill replaces their items with the staff
 * list. When the user is logged in, that name is already current in both boxes. checker and
 * fetcher return the current texts. missing holds when either text is empty or blank, and in that
 * case confirmSigned returns false and shows "请签字！".
 */
#include "MessageRecorder.h"
#include "ui/SignaturePair.h"

#include <QComboBox>
#include <QtTest>

class SignaturePairTest : public QObject {
    Q_OBJECT
private slots:
    void signatures_data();
    void signatures();
};

void SignaturePairTest::signatures_data()
{
    QTest::addColumn<QStringList>("staff");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("checkerChosen"); // empty: as filled
    QTest::addColumn<QString>("fetcherChosen");
    QTest::addColumn<QString>("checker");
    QTest::addColumn<QString>("fetcher");
    QTest::addColumn<bool>("missing");

    const QStringList staff{"张药师", "李药师"};
    QTest::newRow("login: the user signs both") << QStringList{"王药师"} << true << "" << "" << "王药师" << "王药师" << false;
    QTest::newRow("no login: nobody chosen") << staff << false << "" << "" << "" << "" << true;
    QTest::newRow("no login: the checker alone") << staff << false << "李药师" << "" << "李药师" << "" << true;
    QTest::newRow("no login: both chosen") << staff << false << "张药师" << "李药师" << "张药师" << "李药师" << false;
    // A single space is returned as typed but still counts as missing.
    QTest::newRow("a blank is no signature") << staff << false << "张药师" << " " << "张药师" << " " << true;
    // Logged in with no staff name, both texts stay empty and the signatures are missing.
    QTest::newRow("login without a name") << QStringList{} << true << "" << "" << "" << "" << true;
}

void SignaturePairTest::signatures()
{
    QFETCH(QStringList, staff);
    QFETCH(bool, loggedIn);
    QFETCH(QString, checkerChosen);
    QFETCH(QString, fetcherChosen);
    QFETCH(QString, checker);
    QFETCH(QString, fetcher);
    QFETCH(bool, missing);
    QComboBox checkerList;
    QComboBox fetcherList;
    for (QComboBox* list : {&checkerList, &fetcherList}) {
        list->setEditable(true);
        // A leftover item, so the count checks prove that fill clears what the lists held before.
        list->addItem("前一位");
    }
    SignaturePair pair(&checkerList, &fetcherList);

    pair.fill(staff, loggedIn);
    QCOMPARE(checkerList.count(), staff.size());
    QCOMPARE(fetcherList.count(), staff.size());
    // An empty choice leaves the lists as fill set them.
    if (!checkerChosen.isEmpty())
        checkerList.setCurrentText(checkerChosen);
    if (!fetcherChosen.isEmpty())
        fetcherList.setCurrentText(fetcherChosen);

    QCOMPARE(pair.checker(), checker);
    QCOMPARE(pair.fetcher(), fetcher);
    QCOMPARE(pair.missing(), missing);
    MessageRecorder messages;
    QCOMPARE(pair.confirmSigned(), !missing);
    QCOMPARE(messages.texts(), missing ? QStringList{"请签字！"} : QStringList{});
}

QTEST_MAIN(SignaturePairTest)
#include "test_signature_pair.moc"
