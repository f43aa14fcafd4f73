#pragma once

#include "db/Session.h"

#include <memory>

class Connection;
class TForm2;

// The start of the workstation on an open connection: application title,
// main window, the windows built once at start, the first show.
class Workstation {
public:
    enum class Start {
        Running,        // the main window is shown; the event loop may run
        LoginCancelled, // the login was left without OK: the workstation ends
        Failed,         // a database error was shown: the workstation ends
    };

    explicit Workstation(Connection& connection);
    ~Workstation();

    Start start();

    Session& session() { return session_; }
    TForm2* mainWindow() const { return form_.get(); }

private:
    Session session_;
    std::unique_ptr<TForm2> form_;
};
