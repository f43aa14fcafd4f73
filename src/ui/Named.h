#pragma once

#include <QObject>

// A control made and named at once: screens, tests and printouts find their
// controls by the object names the pharmacy's windows give them.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
