/*
 * Copies each statement a Connection emits through statementSent into a text file, with quoted
 * password values replaced by the bare word password and a line GO after each statement.
 */
#include "StatementTrace.h"

#include "db/Connection.h"

#include <QRegularExpression>

StatementTrace::StatementTrace(Connection& connection, const QString& path, QObject* parent)
    : QObject(parent), file_(path)
{
    // Truncate starts each run with an empty trace. If the open fails, no slot is connected, and
    // main learns of it through isOpen.
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        connect(&connection, &Connection::statementSent, this, &StatementTrace::write);
}

QString StatementTrace::withoutPasswords(const QString& statement)
{
    // Example: set Password = 'a''b' becomes set password = password. The doubled quote stays
    // inside the match, and the spaces around the equals sign are kept by the two groups.
    static const QRegularExpression password(QStringLiteral("\\bpassword(\\s*)=(\\s*)'(?:[^']|'')*'"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    return out.replace(password, QStringLiteral("password\\1=\\2password"));
}

void StatementTrace::write(const QString& statement)
{
    file_.write(withoutPasswords(statement).toUtf8());
    file_.write("\nGO\n");
    file_.flush(); // a trace is read most when the workstation has stopped on an error
}
