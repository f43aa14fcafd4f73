#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The two signatures of a counter: "核对：" (the pharmacist who checks and
// dispenses, written as fayao) and "取药：" (the one who fetches or hands out
// the drugs, written as quyao). The lists stay the screen's.
class SignaturePair {
public:
    SignaturePair(QComboBox* checker, QComboBox* fetcher);

    // After a login the user alone, selected in both; without one the
    // pharmacy's staff with nobody selected, so that each action asks who
    // signs.
    void fill(const QStringList& staff, bool loggedIn);
    // The same for the one signature list of a stock tab.
    static void fillList(QComboBox* list, const QStringList& staff, bool loggedIn);

    QString checker() const;
    QString fetcher() const;
    // Either signature is empty (blanks are no signature).
    bool missing() const;
    // False, after telling the pharmacist "请签字！", while a signature is
    // missing.
    bool confirmSigned() const;

private:
    QComboBox* checker_;
    QComboBox* fetcher_;
};
