#pragma once

#include "Settings.h"

#include <QJsonObject>
#include <QStringList>

namespace prismatica {

// Filters and their settings as written on a command line (prismatica-apply, prismatica-bench):
//
//   Name                        the filter at its defaults, e.g. Vignette
//   Name:Param=value,...        e.g. "Swirl:Angle=90,Center=(120,80)"
//
// Numbers are written as 12.5 or -3e2 and must be finite and inside the parameter's range; whole numbers
// likewise, with no fraction; a choice as its label (ignoring case) or its index; on/off as on, off, true,
// false, 1 or 0; points as (x,y), in pixels of the picture the filter receives; colours as #RRGGBB (opaque)
// or #AARRGGBB. Filter and parameter names ignore the case of A to Z; spaces around names and values are
// ignored. The Target picture is not a setting: the tools take it as a file of its own.
//
// The same settings as JSON, as a preset file holds them:
//
//   {"filter": "Swirl", "values": {"Angle": 90, "Center": [120, 80]}}
//
// with numbers, whole numbers and on/off as JSON numbers and booleans, points as [x, y], choices as their
// label (or index) and colours as "#AARRGGBB".

enum class SettingsError { None, UnknownFilter, UnknownParameter, BadValue, NotANumber };

struct ParsedSettings {
    Settings settings; // empty when refused
    SettingsError error = SettingsError::None;
    QString message;   // the error in one line, when there is one
    QStringList notes; // one line per value clamped into its range

    bool ok() const { return error == SettingsError::None; }
};

ParsedSettings parseSettings(const QString& text, OutOfRange outOfRange = OutOfRange::Refuse);
// The text that parses to these settings: the values that differ from their defaults, written as above
// (a choice by its label, or by its index where the label holds a character of the syntax).
QString settingsText(const Settings& settings);

ParsedSettings settingsFromJson(const QJsonObject& json, OutOfRange outOfRange = OutOfRange::Refuse);
// The JSON that reads back as these settings: the values that differ from their defaults.
QJsonObject settingsJson(const Settings& settings);

// A number (or whole-number) parameter moving from one value to another, written "Name=FROM:TO" with both
// ends as a setting of the parameter is written, e.g. "Progress=0:100" or "Angle=-90:90".
struct ParameterSweep {
    QString parameter; // the declared name
    double from = 0, to = 0;

    double at(double progress) const { return from + (to - from) * progress; }
};

struct ParsedParameterSweep {
    ParameterSweep sweep;
    SettingsError error = SettingsError::None; // NotANumber: the parameter is of another kind
    QString message;
    QStringList notes;

    bool ok() const { return error == SettingsError::None; }
};

ParsedParameterSweep parseParameterSweep(const FilterClass& cls, const QString& text,
                                         OutOfRange outOfRange = OutOfRange::Refuse);

// A value in the syntax above ("5", "(300,223)", "#FFB0906A", "on"); a choice as its index; empty for a
// picture.
QString formatSettingValue(FilterValueType type, const QVariant& value);
// The same, with a choice as its label ("Screen").
QString formatSettingValue(const ParameterDeclaration& param, const QVariant& value);

// Up to `count` names of the catalogue that look like a mistyped one, the closest first.
QStringList closestFilterNames(const QString& name, int count = 3);

} // namespace prismatica
