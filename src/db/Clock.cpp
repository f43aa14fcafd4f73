/*
 * Returns the pinned time while one is set, else the system clock; setNow with an empty value
 * unpins it.
 */
#include "Clock.h"

namespace {
std::optional<QDateTime>& fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
}

QDateTime Clock::now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

void Clock::setNow(std::optional<QDateTime> fixed)
{
    fixedNow() = std::move(fixed);
}
