#include "ColumnWidths.h"

#include <algorithm>

void ColumnWidths::drag(const QString& field, int width)
{
    if (width > 0)
        dragged_.insert(field.toLower(), width);
}

QVariantMap ColumnWidths::dragged() const
{
    QVariantMap widths;
    for (auto it = dragged_.cbegin(); it != dragged_.cend(); ++it)
        widths.insert(it.key(), it.value());
    return widths;
}

void ColumnWidths::restore(const QVariantMap& widths)
{
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (it.value().toInt() > 0)
            dragged_.insert(it.key().toLower(), it.value().toInt());
}

QVector<int> ColumnWidths::layout(const QVector<Column>& columns, int available, bool stretch, int floor) const
{
    const int count = static_cast<int>(columns.size());
    QVector<int> widths(count, 0);
    QVector<bool> free(count, false);
    QVector<int> needs(count, 0); // what a free column needs to be read whole: its widest value and its heading
    int pinnedTotal = 0;
    int freeTotal = 0;
    int needTotal = 0;
    for (int c = 0; c < count; ++c) {
        if (!columns[c].visible)
            continue;
        const auto dragged = dragged_.constFind(columns[c].field.toLower());
        free[c] = dragged == dragged_.cend();
        widths[c] = free[c] ? columns[c].width : *dragged;
        (free[c] ? freeTotal : pinnedTotal) += widths[c];
        if (free[c]) {
            needs[c] = std::max(columns[c].widest, columns[c].heading);
            needTotal += needs[c];
        }
    }
    const int room = std::max(0, available - pinnedTotal);
    // Whether a share in proportion would cut a text or a heading (a
    // figure's value is kept whole below in any case).
    bool cut = false;
    for (int c = 0; c < count && stretch && freeTotal > 0; ++c)
        if (free[c])
            cut = cut
                  || qint64(widths[c]) * room / freeTotal
                         < (columns[c].whole ? columns[c].heading : needs[c]);
    if (stretch && available > 0 && cut && needTotal <= room) {
        // Every free column can be read whole: those whose share of the room
        // would cut them take what they need, the others share the rest in
        // proportion to the list's widths.
        QVector<bool> atNeed(count, false);
        for (bool settled = false; !settled;) {
            settled = true;
            int share = room;
            qint64 weight = 0;
            for (int c = 0; c < count; ++c) {
                if (free[c] && atNeed[c])
                    share -= needs[c];
                else if (free[c])
                    weight += widths[c];
            }
            for (int c = 0; c < count && weight > 0; ++c)
                if (free[c] && !atNeed[c] && widths[c] * share / weight < needs[c]) {
                    atNeed[c] = true;
                    settled = false;
                }
            if (settled)
                for (int c = 0; c < count; ++c)
                    if (free[c])
                        widths[c] = atNeed[c] || weight == 0 ? needs[c]
                                                             : static_cast<int>(qint64(widths[c]) * share / weight);
        }
    } else if (stretch && available > 0 && freeTotal > 0) {
        for (int c = 0; c < count; ++c)
            if (free[c])
                widths[c] = static_cast<int>(qint64(widths[c]) * room / freeTotal);
    }
    for (int c = 0; c < count; ++c)
        if (columns[c].visible && columns[c].whole)
            widths[c] = std::max(widths[c], columns[c].widest);
    int total = 0;
    for (int w : std::as_const(widths))
        total += w;
    // Room to spare: the free columns grow towards their widest value and
    // their heading, in proportion to what each lacks.
    if (!stretch && available > total) {
        QVector<int> lacks(count, 0);
        int lacking = 0;
        for (int c = 0; c < count; ++c)
            if (free[c]) {
                lacks[c] = std::max(0, needs[c] - widths[c]);
                lacking += lacks[c];
            }
        const int grow = std::min(available - total, lacking);
        for (int c = 0; c < count && lacking > 0; ++c) {
            const int g = static_cast<int>(qint64(lacks[c]) * grow / lacking);
            widths[c] += g;
            total += g;
        }
    }
    if (available > 0 && total > available) {
        QVector<int> slack(count, 0);
        int slackTotal = 0;
        for (int c = 0; c < count; ++c)
            if (free[c] && !columns[c].whole) {
                slack[c] = std::max(0, widths[c] - floor);
                slackTotal += slack[c];
            }
        const int give = std::min(total - available, slackTotal);
        int given = 0;
        for (int c = 0; c < count && slackTotal > 0; ++c) {
            const int g = static_cast<int>(qint64(slack[c]) * give / slackTotal);
            widths[c] -= g;
            given += g;
        }
        for (int c = count - 1; c >= 0 && given < give; --c) // the rounding remainder
            if (slack[c] > 0 && widths[c] > floor) {
                const int g = std::min(give - given, widths[c] - floor);
                widths[c] -= g;
                given += g;
            }
        total -= given;
    }
    if (stretch && available > total) { // the rounding remainder goes to the last column
        for (int c = count - 1; c >= 0; --c)
            if (columns[c].visible) {
                widths[c] += available - total;
                break;
            }
    }
    return widths;
}
