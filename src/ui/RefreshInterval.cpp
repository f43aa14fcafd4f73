/*
 * Couples a check button, a seconds edit and a timer, so that the timer fires at the edit's
 * interval while the button is checked and each tick calls the refresh callback. apply() marks the
 * object applied and calls run(), which sets the interval and starts or stops the timer. Toggling
 * the button reruns run() only after the first apply(), but it always reports the new status. The
 * event filter on the edit calls apply() on Enter or on a real focus loss.
 */
#include "RefreshInterval.h"

#include "domain/TypedNumber.h"

#include "Messages.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <climits>

RefreshInterval::RefreshInterval(Session& session, QAbstractButton* automatic, QLineEdit* seconds, QTimer* timer,
                                 std::function<void()> refresh, QObject* parent)
    : QObject(parent), session_(session), automatic_(automatic), seconds_(seconds), timer_(timer),
      refresh_(std::move(refresh))
{
    connect(timer_, &QTimer::timeout, this, &RefreshInterval::tick);
    connect(automatic_, &QAbstractButton::toggled, this, [this] {
        if (applied_)
            run();
        emit statusChanged(status());
    });
    seconds_->installEventFilter(this);
}

int RefreshInterval::seconds(const QString& text)
{
    // As many seconds as the timer's milliseconds can hold.
    return std::clamp(TypedNumber::leadingInteger(text), 0, INT_MAX / 1000);
}

void RefreshInterval::apply()
{
    applied_ = true;
    run();
    emit statusChanged(status());
}

void RefreshInterval::run()
{
    const int s = seconds(seconds_->text());
    timer_->setInterval(s * 1000);
    if (automatic_->isChecked() && s > 0)
        timer_->start();
    else
        timer_->stop();
}

QString RefreshInterval::status() const
{
    const int s = seconds(seconds_->text());
    if (!automatic_->isChecked())
        return QStringLiteral("手动刷新");
    return s == 0 ? QStringLiteral("自动刷新已停止（间隔为 0 秒）") : QStringLiteral("每 %1 秒自动刷新").arg(s);
}

void RefreshInterval::tick()
{
    if (!automatic_->isChecked() || session_.busy())
        return;
    // The guard lives for the rest of the function, so both the refresh and any error box run
    // while it holds the session.
    const Session::Busy busy(session_);
    try {
        refresh_();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

bool RefreshInterval::eventFilter(QObject* watched, QEvent* event)
{
    bool entered = false;
    if (event->type() == QEvent::FocusOut) {
        // A message box or a menu taking the focus for a moment is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Any other focus loss, a click elsewhere or Tab included, counts as leaving the edit and
        // applies the seconds.
        entered = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        entered = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (entered) {
        apply();
        emit secondsEntered();
    }
    // The base filter does not stop the event, so the edit still gets its own Enter and focus-out
    // handling.
    return QObject::eventFilter(watched, event);
}
