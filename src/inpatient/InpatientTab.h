#pragma once

#include <QWidget>

struct Session;

// The tab "住院发药": the ward counter (queue, dispensing, returns, ward bulk draw).
class InpatientTab : public QWidget {
    Q_OBJECT
public:
    InpatientTab(Session& session, QWidget* parent = nullptr);

    // Rebuilds the queue of waiting or dispensed ward prescriptions.
    void RefreshInpatientQueue();

signals:
    // BitBtn5 "退出(&C)": the main window closes.
    void exitRequested();

private:
    Session& session_;
};
