/*
 * Drives the login dialog Tentry directly in the test process, against a fresh test database for
 * each test. init() seeds four operators with different pharmacy rights and opens the dialog on a
 * Session whose user fields the dialog fills when it accepts; cleanup() destroys the dialog, then
 * the database. Tests set the edits and press buttons found by object name, then check recorded
 * message boxes, dialog result, visibility, focus and the stored password. The last test records
 * the statements into a trace file and replays it through the SQL tool to show the trace carries
 * no password.
 */
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "app/StatementTrace.h"
#include "app/Tentry.h"
#include "db/Connection.h"
#include "db/Session.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text of the refusal warning for a bad or unauthorised code and password pair, and also the
// expected message for a wrong old password when changing it.
const QString kRefused = QStringLiteral("用户身份未通过验证！\r请检查“用户代码”与“密码”是否合法。");

} // namespace

class LoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    Session session_;
    std::unique_ptr<Tentry> entry_;

    // Looks up a child widget of the dialog by object name; a missing name stops the whole run
    // with qFatal instead of failing one test, since every later step would dereference null.
    template <typename T>
    T* w(const char* name) const
    {
        T* widget = entry_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("Tentry has no %s", name);
        return widget;
    }

    void type(const QString& code, const QString& password)
    {
        w<QLineEdit>("Edit1")->setText(code);
        w<QLineEdit>("Edit2")->setText(password);
    }

    // Reads the password column straight from the database, so the checks see what was stored, not
    // what the dialog shows.
    QString storedPassword(const QString& code)
    {
        return db_->connection().scalar("select password from caozuo where code='" + code + "'").toString();
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TestDatabase>();
        Connection& db = db_->connection();
        // yf01 and zy01 each have one pharmacy right, gl01 has none but the administrator degree,
        // and sf01 has neither; the look-up traced in traceHoldsNoPassword accepts xyf=1, zyf=1 or
        // that degree, which is why gl01 gets in and sf01 does not.
        db.execute("insert into caozuo (code, password, name, xyf, zyf, degree) values ('yf01', '123', '张药师', 1, 0, '药剂师')");
        db.execute("insert into caozuo (code, password, name, xyf, zyf, degree) values ('zy01', 'abc', '李药师', 0, 1, '药剂师')");
        db.execute("insert into caozuo (code, password, name, xyf, zyf, degree) values ('gl01', 'root', '王主任', 0, 0, '管理员')");
        db.execute("insert into caozuo (code, password, name, xyf, zyf, degree) values ('sf01', '111', '赵收费', 0, 0, '收费员')");
        // A fresh Session for each test; the dialog writes the logged-in user into session_, which
        // the tests read back.
        session_ = Session{};
        session_.connection = &db;
        entry_ = std::make_unique<Tentry>(session_);
        entry_->show();
    }

    void cleanup()
    {
        // Dialog first, database second, so the dialog is gone before its connection is.
        entry_.reset();
        db_.reset();
    }

    void login_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name"); // empty: refused

        QTest::newRow("Western pharmacist") << "yf01" << "123" << "张药师";
        QTest::newRow("herbal pharmacist") << "zy01" << "abc" << "李药师";
        QTest::newRow("administrator without pharmacy rights") << "gl01" << "root" << "王主任";
        // Right password, but neither a pharmacy right nor the administrator degree: refused with
        // the same message as a wrong password.
        QTest::newRow("cashier without pharmacy rights") << "sf01" << "111" << "";
        QTest::newRow("wrong password") << "yf01" << "1234" << "";
        QTest::newRow("unknown code") << "yf99" << "123" << "";
        // Quoted input must be refused like any other wrong pair, not match every row.
        QTest::newRow("quotes in the code") << "' or '1'='1" << "' or '1'='1" << "";
        QTest::newRow("quotes in the password") << "yf01" << "' or '1'='1" << "";
        QTest::newRow("comment in the code") << "yf01'--" << "x" << "";
    }

    void login()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, name);
        MessageRecorder messages;
        type(code, password);
        w<QPushButton>("BitBtn1")->click();

        // Refusal: exactly one warning, the dialog stays open with result 0, and the session's
        // user fields stay empty.
        if (name.isEmpty()) {
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.last().kind, Messages::Kind::Warning);
            QCOMPARE(messages.last().caption, QStringLiteral("警告！"));
            QCOMPARE(messages.last().text, kRefused);
            QVERIFY(entry_->isVisible()); // open for another try
            QCOMPARE(entry_->result(), 0);
            QVERIFY(session_.CurrentUserName.isEmpty());
            QVERIFY(session_.CurrentUserCode.isEmpty());
        } else {
            QVERIFY(messages.isEmpty());
            QCOMPARE(entry_->result(), int(QDialog::Accepted));
            QCOMPARE(session_.CurrentUserName, name);
            QCOMPARE(session_.CurrentUserCode, code);
        }
    }

    void emptyFieldsAreRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no code") << "" << "123" << "Edit1";
        QTest::newRow("no password") << "yf01" << "" << "Edit2";
        QTest::newRow("neither") << "" << "" << "Edit1";
    }

    void emptyFieldsAreRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, focus);
        // Waits for activation so focus changes take effect and the focus check below means
        // something.
        QVERIFY(QTest::qWaitForWindowActive(entry_.get()));
        MessageRecorder messages;
        QStringList sent;
        // Every statement the connection sends is collected; an empty list shows that empty fields
        // are caught before any query.
        connect(&db_->connection(), &Connection::statementSent, this, [&](const QString& s) { sent << s; });
        type(code, password);
        w<QPushButton>("BitBtn1")->click();
        QCOMPARE(messages.texts(), QStringList{"输入项不可为空！"});
        QCOMPARE(messages.last().kind, Messages::Kind::Information);
        QCOMPARE(messages.last().caption, QStringLiteral("提示"));
        // Focus lands on the first empty field, so with both empty it is Edit1.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(sent.isEmpty());
        QVERIFY(entry_->isVisible());
    }

    void codeWithBlanksIsKeptTrimmed()
    {
        // The look-up uses the code as typed; the user code kept for the run
        // has no blanks around it.
        db_->connection().execute("update caozuo set code=' yf01 ' where code='yf01'");
        MessageRecorder messages;
        type(" yf01 ", "123");
        w<QPushButton>("BitBtn1")->click();
        QVERIFY(messages.isEmpty());
        // The stored ' yf01 ' matched the typed ' yf01 ', yet the session holds the trimmed
        // 'yf01'.
        QCOMPARE(session_.CurrentUserCode, QStringLiteral("yf01"));
        QCOMPARE(session_.CurrentUserName, QStringLiteral("张药师"));
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("stored");

        // The new password holds a quote and a blank and must be stored exactly as typed.
        QTest::newRow("saved and logged in") << "123" << "n'ew 1" << "n'ew 1" << "" << "n'ew 1";
        QTest::newRow("wrong old password") << "999" << "456" << "456" << kRefused << "123";
        QTest::newRow("new passwords differ") << "123" << "456" << "457" << "两次输入新密码不一样,请确认!" << "123";
        // Either new-password box left empty gives the empty-field message and keeps the old
        // password.
        QTest::newRow("new password empty") << "123" << "" << "456" << "输入项不可为空！" << "123";
        QTest::newRow("confirmation empty") << "123" << "456" << "" << "输入项不可为空！" << "123";
    }

    void passwordChange()
    {
        QFETCH(QString, old);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        MessageRecorder messages;
        // Ticking CheckBox1 switches to change mode, where BitBtn1 reads as save.
        w<QCheckBox>("CheckBox1")->click();
        QCOMPARE(w<QPushButton>("BitBtn1")->text(), QStringLiteral("保存"));
        type("yf01", old);
        w<QLineEdit>("Edit3")->setText(new1);
        w<QLineEdit>("Edit4")->setText(new2);
        w<QPushButton>("BitBtn1")->click();

        // Checked before the branch: a refused change leaves '123' in place, an accepted one
        // stores new1.
        QCOMPARE(storedPassword("yf01"), stored);
        if (message.isEmpty()) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(entry_->result(), int(QDialog::Accepted));
            QCOMPARE(session_.CurrentUserName, QStringLiteral("张药师"));
        } else {
            // Exactly one message, the one the row expects; no user is logged in.
            QCOMPARE(messages.texts(), QStringList{message});
            QVERIFY(entry_->isVisible());
            QVERIFY(session_.CurrentUserName.isEmpty());
        }
        // Other users keep their passwords.
        QCOMPARE(storedPassword("zy01"), QStringLiteral("abc"));
    }

    void modesAndEveryShowStartInNormalMode()
    {
        auto* group = w<QGroupBox>("GroupBox1");
        auto* ok = w<QPushButton>("BitBtn1");
        // Normal mode: group box 169 high, both buttons at y 126.
        QCOMPARE(group->height(), 169);
        QCOMPARE(ok->y(), 126);
        QCOMPARE(w<QPushButton>("BitBtn2")->y(), 126);
        QVERIFY(!w<QLineEdit>("Edit3")->isVisible());
        QCOMPARE(entry_->width(), 296);

        w<QCheckBox>("CheckBox1")->click();
        // Change mode grows the group box by 88 to 257 and moves both buttons down by the same 88,
        // from 126 to 214.
        QCOMPARE(group->height(), 257);
        QCOMPARE(ok->y(), 214);
        QCOMPARE(w<QPushButton>("BitBtn2")->y(), 214);
        QCOMPARE(ok->text(), QStringLiteral("保存"));
        QVERIFY(w<QLineEdit>("Edit3")->isVisible());
        QVERIFY(w<QLineEdit>("Edit4")->isVisible());
        QCOMPARE(entry_->height() - group->height(), 8); // the window grows with the group box

        type("yf01", "123");
        w<QLineEdit>("Edit3")->setText("keep");
        // Hiding and showing again resets the mode and clears code and password, but the
        // new-password edit keeps its text.
        entry_->hide();
        entry_->show();
        QVERIFY(!w<QCheckBox>("CheckBox1")->isChecked());
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QCOMPARE(group->height(), 169);
        QVERIFY(w<QLineEdit>("Edit1")->text().isEmpty());
        QVERIFY(w<QLineEdit>("Edit2")->text().isEmpty());
        QCOMPARE(w<QLineEdit>("Edit3")->text(), QStringLiteral("keep"));
        // The password edit still masks its text after the reset.
        QCOMPARE(w<QLineEdit>("Edit2")->echoMode(), QLineEdit::Password);
    }

    void enterMovesOnAndEscapeLeaves()
    {
        QVERIFY(QTest::qWaitForWindowActive(entry_.get()));
        QCOMPARE(QApplication::focusWidget(), w<QLineEdit>("Edit1"));
        QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w<QLineEdit>("Edit2"));
        // The new-password fields are hidden in normal mode and skipped.
        QTest::keyClick(w<QLineEdit>("Edit2"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w<QPushButton>("BitBtn1"));

        // Enter on the focused button presses it.
        MessageRecorder messages;
        // The fields are still empty, so pressing the button by Enter yields the empty-field
        // message.
        QTest::keyClick(w<QPushButton>("BitBtn1"), Qt::Key_Return);
        QCOMPARE(messages.texts(), QStringList{"输入项不可为空！"});

        // Back in an edit, Enter moves on again.
        w<QLineEdit>("Edit1")->setFocus();
        QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w<QLineEdit>("Edit2"));

        // Escape rejects the dialog and hides it.
        QTest::keyClick(entry_.get(), Qt::Key_Escape);
        QCOMPARE(entry_->result(), int(QDialog::Rejected));
        QVERIFY(!entry_->isVisible());
    }

    // Identifying again for an operation, Enter in the password box
    // confirms: a wrong password is refused there, the right one accepted;
    // with the new-password boxes shown it moves on to them instead.
    void enterInThePasswordConfirmsWhenIdentifyingAgain()
    {
        // Hidden first, so the modal run starts from a closed dialog.
        entry_->hide();
        MessageRecorder messages;
        QWidget* focusAfterEnter = nullptr;
        // The callback drives the dialog while identifyAgain() waits on it: a wrong password by
        // Enter, then Enter with the change boxes shown, then the right password by Enter.
        ModalDriver::whenModal([&](QWidget*) {
            type("yf01", "999");
            QTest::keyClick(w<QLineEdit>("Edit2"), Qt::Key_Return);
            QVERIFY(entry_->isVisible());
            w<QCheckBox>("CheckBox1")->click();
            w<QLineEdit>("Edit2")->setFocus();
            QTest::keyClick(w<QLineEdit>("Edit2"), Qt::Key_Return);
            // Captured inside the callback, since the later steps move focus again.
            focusAfterEnter = QApplication::focusWidget();
            // Unticking returns to normal mode, so the last Enter confirms instead of moving on.
            w<QCheckBox>("CheckBox1")->click();
            type("yf01", "123");
            QTest::keyClick(w<QLineEdit>("Edit2"), Qt::Key_Return);
        });
        // True only after the third Enter; the first Enter added the single refusal checked next.
        QVERIFY(entry_->identifyAgain());
        QCOMPARE(messages.texts(), QStringList{kRefused});
        QCOMPARE(focusAfterEnter, w<QLineEdit>("Edit3"));
        QCOMPARE(session_.CurrentUserName, QStringLiteral("张药师"));
    }

    void traceHoldsNoPassword()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("trace.sql");
        {
            // Statements the connection sends while trace exists go to file; the inner scope ends
            // the trace before the file is read.
            StatementTrace trace(db_->connection(), file);
            QVERIFY(trace.isOpen());
            MessageRecorder messages;
            w<QCheckBox>("CheckBox1")->click();
            type("yf01", "123");
            w<QLineEdit>("Edit3")->setText("s3cr'et");
            w<QLineEdit>("Edit4")->setText("s3cr'et");
            w<QPushButton>("BitBtn1")->click();
            QVERIFY(messages.isEmpty());
        }
        QCOMPARE(storedPassword("yf01"), QStringLiteral("s3cr'et"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Two statements, each closed by GO, with the password value replaced by the bare column
        // name in both the look-up and the update.
        QCOMPARE(text,
                 QStringLiteral("select * from caozuo\nwhere code='yf01' and password=password and (xyf=1 or zyf=1 or "
                                "degree='管理员')\nGO\nUpdate caozuo set password=password where code ='yf01'\nGO\n"));

        // Run again, the trace changes no password.
        QString tool = qEnvironmentVariable("QINGLAN_SQL");
        if (tool.isEmpty())
            tool = QCoreApplication::applicationDirPath() + "/qinglan-sql";
        // Replaying sets password to itself, so the stored password must survive; the SQL tool is
        // found as in test_command_line.
        QProcess replay;
        replay.setStandardInputFile(file);
        replay.start(tool, {"--database", db_->path(), "-"});
        QVERIFY(replay.waitForFinished(30000));
        QCOMPARE(replay.exitCode(), 0);
        QCOMPARE(storedPassword("yf01"), QStringLiteral("s3cr'et"));
    }
};

QTEST_MAIN(LoginTest)
#include "test_login.moc"
