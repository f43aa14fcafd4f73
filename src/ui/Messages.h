#pragma once

#include <QStringList>
#include <functional>

class DbError;
class QWidget;

// Every message box of the workstation goes through here. Production shows a
// QMessageBox; a test installs a responder that records each message and
// answers it.
namespace Messages {

enum class Kind { Information, Question, Warning, Error, Plain };
enum Button { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8, DefaultNo = 0x10 }; // DefaultNo: with Yes | No, Enter answers No

struct Message {
    Kind kind;
    QString caption;
    QString text;
    int buttons; // or-ed Button values
};

// Returns the button pressed.
using Responder = std::function<int(const Message&)>;
void setResponder(Responder responder); // empty: back to real message boxes
Responder currentResponder();

int show(Kind kind, const QString& caption, const QString& text, int buttons = Ok);

// The system's name: the main window's title and the caption of the boxes
// that speak for the whole workstation.
QString title();

// Notice: caption "提示", information icon.
void info(const QString& text);
// One notice after the other, as found.
void infoEach(const QStringList& texts);
// The save dialog: Qt's own, in the workstation's Chinese whatever the
// desktop's language (the desktop's dialog would speak the machine's). The
// path chosen, or empty when cancelled.
QString savePath(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter);

// Confirmation: question icon, Yes and No; true on Yes.
bool ask(const QString& text, const QString& caption = QStringLiteral("提示"));
// Plain box with the application's title as caption and only OK.
void plain(const QString& text);
// Refusal: warning icon.
void warn(const QString& text, const QString& caption = QStringLiteral("提示"));
// The standard error box of a database error: the application's title as
// caption, error icon, the database's message.
void databaseError(const DbError& error);

}
