#include "Session.h"

#include "Sql.h"

// The name goes through Sql::quoted, so a quote in it is doubled.
QString Session::adminLine() const
{
    return AdminRestriction ? QStringLiteral("and admin=") + Sql::quoted(CurrentUserName)
                            : QString();
}
