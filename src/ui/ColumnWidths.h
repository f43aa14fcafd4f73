#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <QVector>

// The widths of a grid's columns. Each starts at the width of the screen's
// column list, or at the width the pharmacist dragged it to: that one stays
// for the field through every reopen and, stored, between starts. Figures
// and codes are never narrower than their widest value. Where the room
// allows, every column reads whole, its values and its heading: a stretched
// grid gives each column what it needs and spreads the rest in proportion
// to the list's widths; the free columns of a grid that is not stretched
// grow towards what they need. Short of room a stretched grid spreads the
// list's widths in proportion, and the free text columns give way, each down
// to a floor; what still does not fit scrolls.
class ColumnWidths {
public:
    struct Column {
        QString field;
        int width = 64; // as the column list gives it
        bool visible = true;
        bool whole = false; // a figure or a code: never drawn cut
        int widest = 0;     // the widest value as drawn, the footer's included
        int heading = 0;    // the heading as drawn
    };

    // A width the pharmacist dragged the field's column to.
    void drag(const QString& field, int width);
    // The dragged widths by field, to be stored between starts, and back.
    QVariantMap dragged() const;
    void restore(const QVariantMap& widths);

    // The widths of the columns in a rows' area `available` wide (0 while
    // the grid is not shown); `floor` is the narrowest a text column gives
    // way to. A hidden column gets 0.
    QVector<int> layout(const QVector<Column>& columns, int available, bool stretch, int floor) const;

private:
    QHash<QString, int> dragged_; // by field in lower case
};
