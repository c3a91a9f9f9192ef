#pragma once

// What a page of the printed documents says, for tests of their layout.

#include "core/print/pagelayout.h"

#include <QLatin1Char>
#include <QList>
#include <QStringList>

// The texts of a page's lines, each line's items joined by '|'.
inline QStringList linesOf(const QList<PageLine> &lines)
{
    QStringList out;
    for (const PageLine &l : lines) {
        QStringList items;
        for (const PageItem &i : l.items) {
            if (i.kind == PageItem::Text)
                items << i.text;
        }
        out << items.join(QLatin1Char('|'));
    }
    return out;
}
