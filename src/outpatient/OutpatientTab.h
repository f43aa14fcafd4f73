#pragma once

#include <QWidget>

struct Session;

// The tab "门诊发药": the outpatient counter (queue, charge detail, dispensing, return).
class OutpatientTab : public QWidget {
    Q_OBJECT
public:
    OutpatientTab(Session& session, QWidget* parent = nullptr);

    // Rebuilds today's outpatient queue.
    void RefreshOutpatientQueue();

private:
    Session& session_;
};
