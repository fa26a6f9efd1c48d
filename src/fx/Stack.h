#pragma once

#include "FilterSettings.h"

#include <QJsonObject>
#include <QStringList>

namespace prismatica {

// One filter of a stack, which can be switched off. A layer whose filter came from a user's filter file that
// is gone keeps what its preset said of it, so that nothing is lost when the stack is saved again; it is
// skipped when the stack renders.
struct Layer {
    Settings settings; // empty for a missing filter
    bool on = true;
    QJsonObject missing; // a missing filter's layer as its preset wrote it

    bool isMissing() const { return settings.isEmpty(); }
    // Whether the stack renders the layer: it is on and its filter is there.
    bool renders() const { return on && !isMissing(); }
    QString filterName() const;
};

// Filters applied one on the result of the one before, from the first to the last: the same thing as a
// prismatica-apply chain. As text, it is that chain: the layers that render, each as the command line writes
// its settings. As a file (a preset, .prismatica), it is JSON:
//
//   {
//     "format": "prismatica-preset",
//     "version": 1,
//     "layers": [
//       {"filter": "Brightness Contrast", "values": {"Brightness": 10}},
//       {"filter": "Vignette", "on": false},
//       {"filter": "Red", "file": "/home/me/.local/share/prismatica/filters/red.frag"}
//     ]
//   }
//
// with each layer's settings as settingsJson writes them, "on": false for a layer switched off, and the file
// of a filter read from a user's filter file.
using Stack = QList<Layer>;

inline constexpr int presetVersion = 1;
inline constexpr QLatin1StringView presetSuffix("prismatica");

// The chain that renders the stack: one command-line argument for each layer that renders.
QStringList stackText(const Stack& stack);
// The layers' settings that render, in order.
QList<Settings> renderedSettings(const Stack& stack);

QByteArray presetJson(const Stack& stack);

// A preset read, or why it could not be: the message names the file. Values out of range are taken at the
// nearer end, each with a note; the missing filters' layers are kept, each with a note.
struct ReadPreset {
    Stack stack;
    SettingsError error = SettingsError::None; // UnknownFilter and UnknownParameter as for a command line;
    bool unreadable = false;                   // the file is missing, not JSON or of an unknown version
    QString message;
    QStringList notes;

    bool ok() const { return !unreadable && error == SettingsError::None; }
};
ReadPreset readPreset(const QString& path);
ReadPreset presetFromJson(const QByteArray& json, const QString& path);

// The folder of the user's presets, which the window lists: prismatica/presets in the user's data folder.
QString presetFolder();
// The presets of the folder, by name (the file's name without .prismatica), in order.
QStringList presetNames();

// Writes the preset whole or not at all: a file that cannot be written leaves nothing behind. False, with the
// reason in `problem`, when it cannot be written.
bool writePreset(const Stack& stack, const QString& path, QString& problem);

} // namespace prismatica
