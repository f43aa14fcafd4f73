#pragma once

#include <QString>

// The states of a prescription's header and lines, as every workstation of
// the hospital writes them into the charge and prescription tables.
namespace Status {
inline QString charged() { return QStringLiteral("已付"); }   // charged, waiting at the pharmacy
inline QString dispensed() { return QStringLiteral("已发"); } // dispensed
inline QString returned() { return QStringLiteral("已退"); }  // returned
}
