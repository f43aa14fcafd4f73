#pragma once

// Building blocks of the stock tabs' screens: controls named as the
// pharmacy's screens name them, placed by the tab's layouts.

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/Named.h"

namespace StockControls {

using ::named;

inline QGroupBox* group(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QGroupBox(caption, parent), name);
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QPushButton(caption, parent), name);
}

inline QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, bool checked = false)
{
    auto* r = named(new QRadioButton(caption, parent), name);
    r->setChecked(checked);
    return r;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QLabel(caption, parent), name);
}

// A date picker with its calendar; the main window gives its start value.
inline QDateTimeEdit* datePicker(QWidget* parent, const char* name)
{
    auto* d = named(new QDateTimeEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// A row of controls (nullptr: a stretch), left to right.
inline QHBoxLayout* row(std::initializer_list<QWidget*> controls)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : controls)
        w ? layout->addWidget(w) : layout->addStretch(1);
    return layout;
}

// The buttons along the foot of a tab, at the right: each as wide as
// their design, and as high.
inline QHBoxLayout* footButtons(std::initializer_list<QPushButton*> buttons)
{
    auto* layout = new QHBoxLayout;
    layout->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setMinimumSize(120, 38);
        layout->addWidget(b);
    }
    return layout;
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
