#pragma once

#include <QString>
#include <optional>

class Connection;

// The login's check against caozuo: only pharmacy staff (xyf or zyf) and
// administrators get in. Passwords are stored as plain text: the hospital's
// other workstations check the same column.
namespace Login {

// The name of the user with this code and password who may work in a
// pharmacy; none when the code, the password or the rights do not match.
// The code is looked up as typed.
std::optional<QString> userName(Connection& db, const QString& code, const QString& password);

void changePassword(Connection& db, const QString& code, const QString& newPassword);

}
