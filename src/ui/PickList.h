#pragma once

#include <QStringList>

class QComboBox;

// Puts `items` in place of the list's items and selects `itemToSelect` when
// the list has it; -1 or an item past the end selects nothing.
void fillPickList(QComboBox* list, const QStringList& items, int itemToSelect);
