/*
 * Reads and writes caozuo for the login. userName selects a user by code and password under a
 * rights filter, and changePassword rewrites the password stored for a code. Each value passes
 * through Sql::text before it enters the statement text.
 */
#include "Login.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Sql.h"

std::optional<QString> Login::userName(Connection& db, const QString& code, const QString& password)
{
    Dataset user(db);
    user.setSql(QStringLiteral("select * from caozuo"));
    user.addLine(QStringLiteral("where code='") + Sql::text(code) + QStringLiteral("' and password='")
                 + Sql::text(password) + QStringLiteral("' and (xyf=1 or zyf=1 or degree='管理员')"));
    user.open();
    if (user.isEmpty())
        return std::nullopt;
    return user.text(QStringLiteral("name"));
}

void Login::changePassword(Connection& db, const QString& code, const QString& newPassword)
{
    db.execute(QStringLiteral("Update caozuo set password='") + Sql::text(newPassword) + QStringLiteral("' where code ='")
               + Sql::text(code) + QLatin1Char('\''));
}
