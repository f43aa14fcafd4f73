#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QWidget;
class QSize;

// The one look of the workstation: its font, the captions of the group boxes
// on every tab, and Chinese in Qt's own dialogs.
namespace Look {

// "宋体" where the workstation has it, else a Chinese font of the machine
// that also draws digits and Latin letters, so that every screen reads alike.
QFont windowFont();

// Group box captions and frames of the tabs.
QString pageStyleSheet();

// The window font for every window, Qt's own Chinese texts (standard
// buttons, print and calendar dialogs) and the Chinese locale for dates and
// numbers in widgets. False when Qt's Chinese translations are missing.
bool apply(QApplication& app);

// A window with lists opens at the size of its design, which is also its
// smallest, and can be maximised: its layouts give the room to its lists.
void growsFrom(QWidget& window, const QSize& size);

}
