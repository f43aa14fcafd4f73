#pragma once

// Building blocks of the stock tabs' screens: controls placed at fixed
// positions and named as the pharmacy's screens name them.

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>

#include "ui/Named.h"

namespace StockControls {

using ::named;

inline QGroupBox* group(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* g = named(new QGroupBox(caption, parent), name);
    g->setGeometry(geometry);
    return g;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setGeometry(geometry);
    return b;
}

inline QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                           bool checked = false)
{
    auto* r = named(new QRadioButton(caption, parent), name);
    r->setGeometry(geometry);
    r->setChecked(checked);
    return r;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->setGeometry(geometry);
    return l;
}

// A date picker with its calendar; the main window gives its start value.
inline QDateTimeEdit* datePicker(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* d = named(new QDateTimeEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setGeometry(geometry);
    return d;
}

// Calls `picked` when a date was chosen in the calendar or typed and left.
template <typename F>
void whenPicked(QDateTimeEdit* picker, QObject* context, F picked)
{
    QObject::connect(picker, &QDateTimeEdit::editingFinished, context, picked);
    // Queued: the picker takes the clicked date first.
    QObject::connect(picker->calendarWidget(), &QCalendarWidget::clicked, context, picked, Qt::QueuedConnection);
}

}
