#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace prismatica {

// A shader file may take in the text of another file beside it with a line `#include "NAME"`, so that filters
// that differ in a constant share one body. NAME is a plain file name in the including file's folder (a ":/"
// resource folder too); the file taken in cannot include another.

// The NAME of an include line, or nothing when the line is not one.
std::optional<QString> includedName(const QString& line);

// The files that a shader file's include lines name, as paths in its folder, in the order named. Names that
// are not plain file names are left out (readIncluded says why); so is everything when the file cannot be
// read.
QStringList includedFiles(const QString& path);

// The text of the file an include line names, or why it cannot be taken in.
std::optional<QString> readIncluded(const QString& includingPath, const QString& name, QString& problem);

// The shader's text with its include lines replaced by the files' texts, marked with #line directives: the
// text taken in is source string k (1, 2, ...) whose file is files[k], the shader's own lines keep their
// numbers in string 0 (files[0] is `path`). Empty, with the problem and its line, when an include fails.
struct ExpandedShader {
    QString text;
    QStringList files;
    QString problem;
    int problemLine = 0;
};
ExpandedShader expandIncludes(const QString& path, const QString& text);

} // namespace prismatica
