#pragma once

#include <QString>

namespace prismatica {

// A picture a batch reads: its path, and the folder it is in relative to the folder it was found in ("" for a
// file named by itself or found at the top of its folder).
struct BatchInput {
    QString path;
    QString relativeFolder;
};

// Whether an output name is a pattern: it holds {name}, {stem}, {ext} or {dir}.
bool isOutputPattern(const QString& text);

// The output name for an input: {name} is the input's file name, {stem} that name without its last
// extension, {ext} the extension without its dot and {dir} the input's relative folder. An empty {dir}
// drops out with the slash after it, so that "out/{dir}/{stem}.jpg" is "out/a.jpg" for a file at the top.
QString expandOutputPattern(const QString& pattern, const BatchInput& input);

} // namespace prismatica
