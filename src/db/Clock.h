#pragma once

#include <QDateTime>
#include <optional>

// The one source of "now" for the whole workstation. Tests pin it.
namespace Clock {
QDateTime now();
void setNow(std::optional<QDateTime> fixed);
}
