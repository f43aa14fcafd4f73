#pragma once

#include <QObject>
#include <QString>

#include <functional>

struct Session;
class QAbstractButton;
class QLineEdit;
class QTimer;

// The automatic refresh of a queue: the "自动刷新" button, the edit with the
// seconds between two refreshes and the timer. The controls stay the
// screen's.
//
// The timer runs from the first apply() (the screen's first refresh: until
// then there is no queue) while "自动刷新" is chosen and the seconds are
// above 0. A tick refreshes the queue unless the session is busy (a handler
// acts on the chosen row, or asks about it): that tick is skipped. The
// refresh runs busy itself; a database error shows in the standard box.
class RefreshInterval : public QObject {
    Q_OBJECT
public:
    RefreshInterval(Session& session, QAbstractButton* automatic, QLineEdit* seconds, QTimer* timer,
                    std::function<void()> refresh, QObject* parent = nullptr);

    // The seconds a text gives: its leading whole number, blanks before it
    // allowed; anything else, a negative number included, gives 0.
    static int seconds(const QString& text);

    // Reads the seconds into the timer's interval (0 when the edit gives
    // none), running or not, and (re)starts the timer, or stops it.
    void apply();
    // "每 60 秒自动刷新", "自动刷新已停止（间隔为 0 秒）" or "手动刷新".
    QString status() const;

signals:
    void statusChanged(const QString& text);
    // The pharmacist left the seconds edit or pressed Enter in it: the new
    // seconds are applied, and the screen refreshes at once.
    void secondsEntered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void run();

    Session& session_;
    QAbstractButton* automatic_;
    QLineEdit* seconds_;
    QTimer* timer_;
    std::function<void()> refresh_;
    bool applied_ = false;
};
