#include "ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

void ModalDriver::whenModal(std::function<void(QWidget*)> callback, int timeoutMs)
{
    // A modal widget that is already open when the driver is armed is not the
    // one the test waits for.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before.data() && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            callback(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("ModalDriver: no modal dialog appeared within %d ms", timeoutMs);
        }
    });
    timer->start();
}
