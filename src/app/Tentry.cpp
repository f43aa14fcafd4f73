/*
 * The login dialog, used by the main window's first show and by identifyAgain for the loss and
 * return tab. It has two layouts that applyMode switches between: plain login, and login with a
 * new password. The check box picks the layout, and each show resets it to plain. BitBtn1Click
 * checks the code and password through Login::userName, saves a new password when in change mode,
 * then fills the session and accepts. An event filter on the password edit makes Enter confirm,
 * but only during identifyAgain.
 */
#include "Tentry.h"

#include "app/core/Login.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The client width is the same in both modes; only the height changes.
constexpr int kClientWidth = 296;
// Group box heights and button tops of the normal and the password-change
// mode; the window's frame adds its title bar (206 / 294 high in all).
constexpr int kGroupHeight[2] = {169, 257};
// Index 0 is the plain login and index 1 the password-change mode; applyMode picks the values by
// that index.
constexpr int kButtonTop[2] = {126, 214};
constexpr int kMargin = 4;

} // namespace

Tentry::Tentry(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("Tentry"));
    setWindowTitle(QStringLiteral("身份验证"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    // Enter in an edit presses the default button, which only moves the focus
    // on; it lies under the group box, out of sight and out of the tab order.
    BitBtn3 = named(new QPushButton(this), "BitBtn3");
    // The button lies inside the area that GroupBox1 covers, and showEvent raises the group box so
    // the button stays beneath it.
    BitBtn3->setGeometry(kMargin + 8, kMargin + 8, 20, 20);
    BitBtn3->setFocusPolicy(Qt::NoFocus);
    BitBtn3->setDefault(true);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { focusNextChild(); });

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    GroupBox1->setAutoFillBackground(true); // it covers BitBtn3 for the eye, not only for the mouse
    CheckBox1 = named(new QCheckBox(QStringLiteral("修改密码"), GroupBox1), "CheckBox1");
    Label1 = named(new QLabel(QStringLiteral("用户代码:"), GroupBox1), "Label1");
    Label2 = named(new QLabel(QStringLiteral("密    码:"), GroupBox1), "Label2");
    Label3 = named(new QLabel(QStringLiteral("新 密 码:"), GroupBox1), "Label3");
    Label4 = named(new QLabel(QStringLiteral("确认密码:"), GroupBox1), "Label4");
    Edit1 = named(new QLineEdit(GroupBox1), "Edit1");
    Edit2 = named(new QLineEdit(GroupBox1), "Edit2");
    Edit3 = named(new QLineEdit(GroupBox1), "Edit3");
    Edit4 = named(new QLineEdit(GroupBox1), "Edit4");
    BitBtn1 = named(new QPushButton(QStringLiteral("确定"), GroupBox1), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("退出"), GroupBox1), "BitBtn2");
    // Only the three password fields are masked; the user code stays readable.
    for (QLineEdit* e : {Edit2, Edit3, Edit4})
        e->setEchoMode(QLineEdit::Password);
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(true); // Enter on a focused button presses it
    // The filter sees key presses in the password edit before the edit and the dialog's default
    // button handle them.
    Edit2->installEventFilter(this);

    const int labelX = 28, editX = 104, editW = 150, rowH = 24;
    QLabel* labels[] = {Label1, Label2, Label3, Label4};
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i) {
        // Rows start at y = 40 and step by 44: 40, 84, 128, 172. The last two rows are hidden in
        // plain mode.
        const int y = 40 + i * 44;
        labels[i]->setGeometry(labelX, y, editX - labelX, rowH);
        edits[i]->setGeometry(editX, y, editW, rowH);
        labels[i]->setBuddy(edits[i]);
    }
    CheckBox1->setGeometry(labelX, 12, 120, 22);
    BitBtn1->setGeometry(56, kButtonTop[0], 75, 28);
    BitBtn2->setGeometry(160, kButtonTop[0], 75, 28);

    // Focus runs through the four edits, then the two buttons, then the check box. BitBtn3 stays
    // out of the order through its NoFocus policy.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, CheckBox1);

    connect(CheckBox1, &QCheckBox::clicked, this, &Tentry::CheckBox1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tentry::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Starts in plain mode, which also gives the dialog its fixed size.
    applyMode(false);
}

void Tentry::applyMode(bool changePassword)
{
    const int m = changePassword ? 1 : 0;
    // Hidden widgets drop out of the focus chain, so in plain mode Tab from Edit2 goes straight to
    // BitBtn1.
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Label4, Edit3, Edit4})
        w->setVisible(changePassword);
    GroupBox1->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, kGroupHeight[m]);
    // Only the y changes; x keeps the value set in the constructor.
    BitBtn1->move(BitBtn1->x(), kButtonTop[m]);
    BitBtn2->move(BitBtn2->x(), kButtonTop[m]);
    // BitBtn1Click tells the two modes apart by this caption, so the text also acts as the mode
    // flag.
    BitBtn1->setText(changePassword ? QStringLiteral("保存") : QStringLiteral("确定"));
    // Example: plain mode gives 296 x (169 + 8) = 296 x 177, and change mode 296 x (257 + 8) = 296
    // x 265.
    setFixedSize(kClientWidth, kGroupHeight[m] + 2 * kMargin);
}

void Tentry::showEvent(QShowEvent* event)
{
    // Raised on each show so the group box keeps BitBtn3 hidden behind it.
    GroupBox1->raise();
    // Code and password start empty on each show. Edit3 and Edit4 keep their text, but
    // applyMode(false) hides them.
    Edit1->clear();
    Edit2->clear();
    CheckBox1->setChecked(false);
    applyMode(false);
    // Moved after the base show. Half the frame geometry is taken off the centre, so the whole
    // window, title bar included, ends up centred.
    QDialog::showEvent(event);
    // Centred on the screen: at start the main window it belongs to is not
    // shown yet.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    Edit1->setFocus();
}

bool Tentry::identifyAgain()
{
    // The flag holds only for the length of this exec. Enter therefore confirms when identifying
    // again, but only moves the focus at start.
    confirmOnEnter_ = true;
    const bool identified = exec() == QDialog::Accepted;
    confirmOnEnter_ = false;
    return identified;
}

bool Tentry::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter in the password edit, in plain mode, during identifyAgain, is taken here.
    // Returning true stops the default button from also moving the focus.
    if (watched == Edit2 && confirmOnEnter_ && !CheckBox1->isChecked() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tentry::CheckBox1Click()
{
    applyMode(CheckBox1->isChecked());
}

void Tentry::BitBtn1Click()
{
    // An empty code or password stops before any query. Focus goes to the first empty field, code
    // before password.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Messages::info(QStringLiteral("输入项不可为空！"));
        (Edit1->text().isEmpty() ? Edit1 : Edit2)->setFocus();
        return;
    }
    try {
        const std::optional<QString> name = Login::userName(session_.db(), Edit1->text(), Edit2->text());
        // No row, a wrong password, or a user without pharmacy or administrator rights all come
        // back as none.
        if (!name) {
            Messages::warn(QStringLiteral("用户身份未通过验证！\r请检查“用户代码”与“密码”是否合法。"),
                           QStringLiteral("警告！"));
            Edit1->setFocus();
            return;
        }
        // The old password is checked first. Only after that are the two new entries compared and
        // saved.
        if (BitBtn1->text() == QStringLiteral("保存")) {
            if (Edit3->text().isEmpty() || Edit4->text().isEmpty()) {
                Messages::info(QStringLiteral("输入项不可为空！"));
                (Edit3->text().isEmpty() ? Edit3 : Edit4)->setFocus();
                return;
            }
            // A mismatch keeps the dialog open and leaves the focus where it is.
            if (Edit3->text() != Edit4->text()) {
                Messages::warn(QStringLiteral("两次输入新密码不一样,请确认!"));
                return;
            }
            Login::changePassword(session_.db(), Edit1->text(), Edit3->text());
        }
        // The session gets the trimmed code and the name read from caozuo. accept then ends exec
        // with Accepted.
        session_.CurrentUserCode = Edit1->text().trimmed();
        session_.CurrentUserName = *name;
        accept();
    } catch (const DbError& e) {
        // A database error keeps the dialog open, so the user can try again.
        Messages::databaseError(e);
    }
}
