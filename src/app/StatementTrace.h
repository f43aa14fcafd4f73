#pragma once

#include <QFile>
#include <QObject>

class Connection;

// Writes every statement the connection sends to a file, each followed by a
// line "GO", so that a trace can be run again with qinglan-sql. A user's
// password typed at login or set by a password change is not written: the
// trace shows "password=password" in its place, which also keeps a replayed
// password change from changing anything.
class StatementTrace : public QObject {
    Q_OBJECT
public:
    StatementTrace(Connection& connection, const QString& path, QObject* parent = nullptr);

    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }

    static QString withoutPasswords(const QString& statement);

private:
    void write(const QString& statement);

    QFile file_;
};
