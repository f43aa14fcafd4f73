#pragma once

#include <QString>

class Connection;

// What the main window holds for the whole run and hands down to every tab
// and dialog: the connection, the logged-in user and the settings flags.
struct Session {
    Connection* connection = nullptr;
    QString CurrentUserName;   // empty without login
    QString CurrentUserCode;   // login code, trimmed
    bool AdminRestriction = false; // pharmacy-administration mode

    Connection& db() const { return *connection; }
    // The extra line of every xiyaofang/zhongyaofang lookup in
    // pharmacy-administration mode, else empty.
    QString adminLine() const;

    // While a handler acts on the row the pharmacist chose (its questions and
    // notices included) the session is busy: every timer tick then skips its
    // refresh, so nothing moves that row between the choice and the action.
    class Busy {
    public:
        explicit Busy(Session& session) : session_(session) { ++session_.busyDepth_; }
        ~Busy() { --session_.busyDepth_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Session& session_;
    };
    bool busy() const { return busyDepth_ > 0; }

private:
    int busyDepth_ = 0;
};
