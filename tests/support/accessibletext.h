#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

// What a screen reader reads of a widget: the name its accessibility
// interface gives. (The change events themselves reach only a platform's
// accessibility bridge once a screen reader has asked for one, which an
// offscreen test has no public way to start.)
inline QString accessibleText(QObject *object)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(object);
    return i ? i->text(QAccessible::Name) : QString();
}
