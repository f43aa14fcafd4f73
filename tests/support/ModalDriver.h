#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

// Drives a modal dialog from inside its own event loop. Arm it before the
// action that opens the dialog; once a new modal widget appears, the callback
// runs with it (fill the fields, click a button, accept or reject it).
//
//   ModalDriver::whenModal([](QWidget* w) {
//       w->findChild<QLineEdit*>("Edit1")->setText("01");
//       static_cast<QDialog*>(w)->accept();
//   });
//   QTest::mouseClick(button, Qt::LeftButton); // opens the dialog
//
// A dialog that never appears within the time-out is reported as a test
// warning and the driver stops; the test's own checks then fail.
namespace ModalDriver {

void whenModal(std::function<void(QWidget*)> callback, int timeoutMs = 5000);

// The widget of the given class and name inside the modal dialog, or nullptr.
template <typename T>
T* find(QWidget* dialog, const QString& name)
{
    return dialog ? dialog->findChild<T*>(name) : nullptr;
}

}
