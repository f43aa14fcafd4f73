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
};
