/*
 * Refills a combo box; the reset to -1 keeps an out-of-range index from leaving the first item
 * selected.
 */
#include "PickList.h"

#include <QComboBox>

void fillPickList(QComboBox* list, const QStringList& items, int itemToSelect)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
    if (itemToSelect != -1 && itemToSelect < list->count())
        list->setCurrentIndex(itemToSelect);
}
