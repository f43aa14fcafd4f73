#pragma once

#include "queries/core/Filter.h"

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
