#pragma once

// The stocktaking window driven as the pharmacist drives it: controls found
// by their names, a list's choice running its handler, the correction search
// box entered, typed into and left.

#include "stocktake/StocktakeTab.h"
#include "stocktake/Tyaofangpandian.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QtGlobal>

template <typename T>
T* control(QObject* window, const char* name)
{
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

inline Tyaofangpandian& stocktakeWindow(StocktakeTab& tab)
{
    return *control<Tyaofangpandian>(&tab, "Tyaofangpandian");
}

// The pharmacist picks an item of a list (picking the item shown runs its
// handler too).
inline void choose(QComboBox* list, const QString& text)
{
    list->setCurrentText(text);
    emit list->activated(list->currentIndex());
}

// The pharmacist clicks into the correction search box, and later leaves it
// for the pharmacy list beside it (the window is the active one).
inline void enterSearch(QComboBox* box)
{
    box->setFocus(Qt::MouseFocusReason);
}

inline void leaveSearch(QComboBox* box)
{
    control<QComboBox>(box->window(), "ComboBox11")->setFocus(Qt::MouseFocusReason);
}

// A text typed into the search box as one edit.
inline void typeSearch(QComboBox* box, const QString& text)
{
    box->lineEdit()->setText(text);
    emit box->lineEdit()->textEdited(text);
}
