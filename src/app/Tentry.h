#pragma once

#include <QDialog>

struct Session;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login "身份验证": user code and password checked against caozuo; only
// pharmacy staff (xyf or zyf) and administrators get in. The user may change
// the password in the same step. Accepting sets the session's
// CurrentUserCode and CurrentUserName. At the start Enter moves from box to
// box; identifying again for an operation, Enter in the password box
// confirms.
class Tentry : public QDialog {
    Q_OBJECT
public:
    explicit Tentry(Session& session, QWidget* parent = nullptr);

    void CheckBox1Click();
    void BitBtn1Click();
    // Shown again for an operation that needs the user to identify (the
    // loss and return): true when the user was identified.
    bool identifyAgain();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMode(bool changePassword);

    Session& session_;
    bool confirmOnEnter_ = false;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
};
