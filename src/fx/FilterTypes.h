#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>

// The kinds of value a filter parameter can hold.
enum FilterValueType { vtFloat, vtPoint, vtColor, vtBitmap };

// One declared parameter of a filter. For vtFloat the four variants hold doubles, for vtPoint QPointF
// (pixels of the Input picture), for vtColor a 32-bit ARGB number (uint); vtBitmap carries no value.
struct FilterValueRec {
    QString Name;
    QString Desc;
    FilterValueType ValueType = vtFloat;
    QVariant Value;
    QVariant Min;
    QVariant Max;
    QVariant Default;
};

// What a filter class says about itself: its display name, a one-line description and its parameters in
// declaration order.
struct FilterRec {
    QString Name;
    QString Desc;
    QList<FilterValueRec> Values;
};

// The point value that point parameters accept.
QVariant PointValue(double x, double y);

// Names of values and pictures compare equal ignoring the case of the letters A to Z (and only those).
bool SameName(const QString& a, const QString& b);
