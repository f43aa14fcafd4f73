/*
 * Holds at most one INI-format settings store in a function-local static. Every read and write
 * goes through it; while no file is set, reads return the fallback and writes are dropped.
 */
#include "Preferences.h"

#include <QSettings>
#include <memory>

namespace {
std::unique_ptr<QSettings>& store()
{
    static std::unique_ptr<QSettings> s;
    return s;
}
}

void Preferences::setFile(const QString& path)
{
    // The old file is synced before it is replaced or dropped.
    if (store())
        store()->sync();
    store().reset(path.isEmpty() ? nullptr : new QSettings(path, QSettings::IniFormat));
}

bool Preferences::enabled()
{
    return store() != nullptr;
}

QVariant Preferences::value(const QString& key, const QVariant& fallback)
{
    return store() ? store()->value(key, fallback) : fallback;
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    if (store())
        store()->setValue(key, value);
}

QString Preferences::userGroup(const QString& userName)
{
    return userName.isEmpty() ? QStringLiteral("users/-") : QStringLiteral("users/") + userName;
}
