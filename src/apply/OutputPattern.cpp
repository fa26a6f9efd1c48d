/*
 * Tells output patterns from plain names, and builds the output name of one input by replacing the
 * placeholders as text.
 */
#include "OutputPattern.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace prismatica {

namespace {

constexpr std::array placeholders{"{name}", "{stem}", "{ext}", "{dir}"};

} // namespace

bool isOutputPattern(const QString& text) {
    for (const char* placeholder : placeholders)
        if (text.contains(QLatin1StringView(placeholder)))
            return true;
    return false;
}

QString expandOutputPattern(const QString& pattern, const BatchInput& input) {
    const QFileInfo file(input.path);
    QString expanded = pattern;
    // For "a.tar.gz", {stem} is "a.tar" and {ext} is "gz".
    expanded.replace(QLatin1StringView("{name}"), file.fileName())
        .replace(QLatin1StringView("{stem}"), file.completeBaseName())
        .replace(QLatin1StringView("{ext}"), file.suffix())
        .replace(QLatin1StringView("{dir}"),
                 input.relativeFolder.isEmpty() ? QStringLiteral(".") : input.relativeFolder);
    // Removes the "." put in for an empty folder: "out/./a.jpg" becomes "out/a.jpg".
    return QDir::cleanPath(expanded);
}

} // namespace prismatica
