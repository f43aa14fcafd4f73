#pragma once

#include <QString>
#include <QVariant>

// What the workstation remembers between starts on this computer: column
// widths of the grids and the choices each pharmacist made on the counters.
// Nothing is remembered until a file is set (the program sets the user's
// settings file at start; tests set a file of their own or none).
namespace Preferences {

void setFile(const QString& path); // empty: remember nothing
bool enabled();

QVariant value(const QString& key, const QVariant& fallback = {});
void setValue(const QString& key, const QVariant& value);

// The group of the pharmacist at work: the logged-in user, or the
// workstation's own choices without login.
QString userGroup(const QString& userName);

}
