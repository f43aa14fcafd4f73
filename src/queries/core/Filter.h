#pragma once

#include <QString>

// A filter of the query tabs is in force when its text is neither empty nor
// "全部".
inline bool filterInForce(const QString& text)
{
    return !text.isEmpty() && text != QStringLiteral("全部");
}
