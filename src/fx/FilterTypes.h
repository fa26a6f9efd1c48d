#pragma once

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace prismatica {

// A position relative to a picture, as fractions of its width and height: {0.5, 0.5} is its middle.
struct RelativePoint {
    double x = 0;
    double y = 0;
};

// The pixel that a relative position falls on in a picture of the given size (whole pixels, rounded down, so
// the middle of a picture 447 pixels high is row 223).
QPointF resolvePoint(RelativePoint where, QSize pictureSize);

// The kinds of value a filter parameter can hold: a number, a point, a colour, a picture, a whole number,
// one of a few labelled choices, or on/off.
enum FilterValueType { vtFloat, vtPoint, vtColor, vtBitmap, vtInteger, vtChoice, vtBool };

// What to do with a number outside its parameter's range: refuse it, or let the filter clamp it as the
// window's sliders do, with a note.
enum class OutOfRange { Refuse, Clamp };

// What a number measures: a plain quantity (a factor, an angle, a count), or a length in pixels of the Input
// (a radius, a width, a spacing, an offset), which a filter rendering a shrunk copy of its Input shrinks
// with it. Points are always in pixels.
enum class ValueUnit { Plain, Pixels };

// One declared parameter of a filter: what it is called, what it takes and its default, without a value.
// A vtFloat declares doubles, a vtInteger ints, a vtChoice the int index of a label in Choices (Min 0, Max
// the last index), a vtBool a bool (Min false, Max true), a vtColor a 32-bit ARGB number (uint). A vtPoint
// has no range and declares its default by RelativeDefault alone (see placedDefault); a vtBitmap declares
// nothing.
struct ParameterDeclaration {
    QString Name;
    QString Desc;
    FilterValueType ValueType = vtFloat;
    QVariant Min;
    QVariant Max;
    QVariant Default;
    // vtPoint: where the default lies on the Input, whatever its size.
    RelativePoint RelativeDefault = {};
    // vtChoice: the labels of the choices, in index order; empty for the other kinds.
    QStringList Choices = {};
    // Pixels for points, and for the numbers and whole numbers declared as lengths in pixels of the Input.
    ValueUnit Unit = ValueUnit::Plain;
};

// Parameter declarations, in the units of the catalogue (pixels, degrees, plain factors).
ParameterDeclaration number(const QString& name, const QString& desc, double min, double max, double def);
// A number or whole number that measures a length in pixels of the Input: pixels(number("Radius", ...)).
ParameterDeclaration pixels(ParameterDeclaration value);
ParameterDeclaration integer(const QString& name, const QString& desc, int min, int max, int def);
// One of the labels, by index; `def` is the index of the default.
ParameterDeclaration choice(const QString& name, const QString& desc, const QStringList& labels, int def);
ParameterDeclaration toggle(const QString& name, const QString& desc, bool def);
ParameterDeclaration point(const QString& name, const QString& desc, RelativePoint def);
ParameterDeclaration color(const QString& name, const QString& desc, quint32 argb);
// A transition's Progress, 0..100: playback animates it.
ParameterDeclaration progress();
ParameterDeclaration
target(const QString& desc = QStringLiteral("The second picture, stretched to the Input's size"));

// The default of a parameter for an Input of the given size: a point's default lies where its
// RelativeDefault falls on that Input; other defaults do not depend on the Input.
QVariant placedDefault(const ParameterDeclaration& declared, QSize inputSize);

// The value as it reaches a filter's shaders and hooks when the filter renders a copy of its Input shrunk by
// `pixelScale`: numbers in pixels and points multiplied by it (a whole number in pixels rounded to the
// nearest after), everything else as it is.
QVariant scaledValue(const ParameterDeclaration& declared, const QVariant& value, double pixelScale);

// A parameter as a filter's attribute record shows it: its declaration with its current value, defaults
// placed on an Input (a point's Min and Max repeat its default, so that every field holds a point; vtBitmap
// carries no value).
struct FilterValueRec {
    QString Name;
    QString Desc;
    FilterValueType ValueType = vtFloat;
    QVariant Value;
    QVariant Min;
    QVariant Max;
    QVariant Default;
    // vtChoice: the labels of the choices, in index order; empty for the other kinds.
    QStringList Choices = {};
    // Pixels for points, and for the numbers and whole numbers declared as lengths in pixels of the Input.
    ValueUnit Unit = ValueUnit::Plain;
};

// The record of a parameter holding `value`, its default placed for an Input of the given size.
FilterValueRec valueRecord(const ParameterDeclaration& declared, const QVariant& value, QSize inputSize);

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
bool sameName(const QString& a, const QString& b);

} // namespace prismatica
