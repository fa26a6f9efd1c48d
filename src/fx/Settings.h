#pragma once

#include "FilterClass.h"

#include <QPair>

#include <optional>

namespace prismatica {

// What a write of a value did.
enum class ValueWrite {
    Stored,      // stored as given
    Clamped,     // a number outside the declared range, stored at the nearer end (rounding is no clamp)
    WrongKind,   // not a value of the parameter's kind (or NaN): dropped
    UnknownName, // the filter declares no such parameter: nothing changed
};

// One filter's settings: its class and a value for each of its parameters, in declaration order (the Target
// picture holds none: it is handed over as a picture). A plain value: the window edits one, the render and
// export jobs and the command line carry one, a Filter renders one.
//
//   Settings swirl(*FindFilterClass("Swirl"));
//   swirl.set("Angle", 400.0);        // ValueWrite::Clamped: stored as 360
//   swirl.placeOn(picture.size());    // the Center, at its default, moves to the picture's middle
//
// Every write goes through the parameter's kind (ParameterKind::accept): a number is clamped to Min, then
// Max; a whole number is rounded to the nearest, then clamped; a choice takes its index (as a whole number)
// or its label (ignoring case); on/off takes a bool or the numbers 0 and 1; a point is stored as given until
// the settings are placed on a picture; a colour (ARGB number or QColor) unchanged.
class Settings {
public:
    // No filter: what the window shows before one is chosen.
    Settings() = default;
    // Every value at its default, points placed for the picture size the catalogue is designed for.
    explicit Settings(FilterClass cls);

    const FilterClass& filterClass() const { return class_; }
    bool isEmpty() const { return class_.Passes.isEmpty(); }

    // Writes a parameter by its index or by its name (ignoring the case of A to Z).
    ValueWrite set(qsizetype index, const QVariant& value);
    ValueWrite set(const QString& name, const QVariant& value);
    // The index of the declared parameter; -1 for none.
    qsizetype indexOf(const QString& name) const;
    // The value of a declared parameter (an invalid variant for the Target picture); nullopt for a name the
    // filter does not declare.
    std::optional<QVariant> value(const QString& name) const;
    const QList<QVariant>& values() const { return values_; }
    // The values that hold one, by declared name, in declaration order.
    QList<QPair<QString, QVariant>> namedValues() const;
    // Whether the parameter holds its default, a point's placed on the picture the settings are placed on.
    bool isDefault(qsizetype index) const;

    // Places the points on a picture of this size: those at their default move to the default for it, and,
    // once the settings have been placed on a picture, the others are pulled into its bounds, edges included.
    // An empty size changes nothing.
    void placeOn(QSize pictureSize);
    // The size the points are placed on; none before the first placement.
    std::optional<QSize> placedOn() const { return placedOn_; }

    // The attribute record with these values, point defaults placed where the points are.
    FilterRec record() const;
    // The same values in settings of another class (the same filter read again from its file): those of the
    // parameters it still declares, of the same kind; the others at their defaults. Placed on the same size.
    Settings withClass(const FilterClass& cls) const;

    // Whether the other settings are of the same class: of the same name, with the same shaders.
    bool sameClass(const Settings& other) const;
    // The same class with the same values, placed on the same size.
    bool operator==(const Settings& other) const;

private:
    FilterClass class_;
    QList<QVariant> values_;
    std::optional<QSize> placedOn_;
};

} // namespace prismatica
