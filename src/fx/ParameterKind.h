#pragma once

#include "FilterTypes.h"

#include <QJsonValue>

#include <optional>
#include <span>

namespace prismatica {

class ShaderProgram;

// The editor the window gives a parameter: a slider (stopping on whole numbers for a whole number), a list
// of labels, a check box, a colour box, a handle dragged on the picture, or nothing (the second picture).
enum class EditorKind { Slider, Choice, Toggle, Colour, PointHandle, None };

// A value written to a filter, as the parameter stores it, and whether it was pulled into the declared range
// to get there. The value is invalid when the written one is not of the parameter's kind.
struct AcceptedValue {
    QVariant value;
    bool clamped = false;
};

// A value written on a command line, as the parameter takes it, or why it is refused.
struct SettingValue {
    QVariant value;  // invalid when refused
    QString problem; // the refusal
    QString note;    // a number clamped into its range
};

// A "//! param NAME: KIND RANGE = DEFAULT" line of a filter file's header, taken apart.
struct HeaderDeclaration {
    QString name;
    QString keyword; // as written: "colour" or "color"
    QString text;    // all after the colon: "number 0..9 = 1 px"
    QString range;   // between the keyword and the "=": "0..9", "A | B", or nothing
    QString def;     // after the "=": "1 px", or nothing when there is no "="
};

// Everything that depends on a parameter's kind, one entry per kind: how a filter file names it, how the
// messages and the programs' listings call it, what it becomes in a shader, what a filter stores for a value
// written to it, and which editor the window builds for it.
struct ParameterKind {
    FilterValueType type;
    QLatin1StringView keyword;  // in a filter file's header: "param Levels: whole 2..32 = 6"
    QLatin1StringView name;     // in messages: "whole number"
    QLatin1StringView listName; // in prismatica-apply --list: "integer"
    QLatin1StringView glslType; // the uniform a parameter of the kind is uploaded to
    unsigned glType;            // the same, as OpenGL names the type of an active uniform
    EditorKind editor;
    bool holdsValue = true; // false for the second picture, handed over as a picture, not as a value
    bool ranged = false;    // a number clamped into Min..Max, which can be animated from one end to the other
    bool whole = false;     // stores whole numbers only
    bool labelled = false;  // stores the index of one of its Choices
    bool placed = false;    // a position on the Input: its default follows the Input's size

    // The parameter a filter file's header declares, or nothing with the problems in `problems`.
    std::optional<ParameterDeclaration> (*declare)(const HeaderDeclaration& declaration,
                                                   QStringList& problems);
    // The value a filter stores for a written one (see Filter::setValue).
    AcceptedValue (*accept)(const ParameterDeclaration& param, const QVariant& value);
    // The value as the shaders and hooks see it on a copy of the Input shrunk by `pixelScale` (scaledValue).
    QVariant (*scaled)(const ParameterDeclaration& param, const QVariant& value, double pixelScale);
    // Sets the shader's uniform of the parameter's name to the value.
    void (*upload)(ShaderProgram& program, const char* uniform, const QVariant& value);
    // A value written on a command line; `written` is "Name=text" as a message quotes it.
    SettingValue (*parse)(const ParameterDeclaration& param, const QString& written, const QString& text,
                          OutOfRange outOfRange);
    // A value as a command line writes it; a choice by label when `labels` are given, else by index.
    QString (*format)(const QVariant& value, const QStringList* labels);
    // A value in prismatica-apply's JSON listing.
    QJsonValue (*json)(const ParameterDeclaration& param, const QVariant& value);
};

const ParameterKind& kindOf(FilterValueType type);
std::span<const ParameterKind> allKinds();
// The kind a filter file's header names ("colour" and "color" are the same); null for an unknown keyword.
const ParameterKind* kindByKeyword(QStringView keyword);
// The header keywords, for a message that lists them: "number, whole, ..., target".
QString kindKeywords();

// How a message describes what a parameter takes: "number -90..90", "one of Normal, Screen", "on or off".
QString describeKind(const ParameterDeclaration& param);
// A number as the settings write it: the shortest text that reads back as the same number.
QString formatSettingNumber(double value);

} // namespace prismatica
