#pragma once

#include <QComboBox>

// A filter pick list of the query tabs: "全部" or a value from the list,
// or a value typed in (which adds no item).
inline QComboBox* filterList(const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(30);
    list->setMinimumWidth(120);
    return list;
}

// A filter is in force when its text is neither empty nor "全部".
inline bool filterInForce(const QString& text)
{
    return !text.isEmpty() && text != QStringLiteral("全部");
}
