/*
 * Replaces include lines in shader text with the text of files from the same folder. One pattern
 * recognises an include line throughout: when listing the files, when expanding a shader, and when
 * refusing an included file that has includes of its own. Expansion therefore goes one level deep
 * and cannot loop.
 */
#include "ShaderIncludes.h"

#include "RegularFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

namespace prismatica {

namespace {

// Far beyond any shader body.
constexpr qint64 largestIncluded = 1 << 20;

// A name an include line may give: a file in the including file's folder, not a path to another.
bool namesAFileBeside(const QString& name) {
    // The leading dot rules out "." and "..", and hidden files with them.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.startsWith(QLatin1Char('.'));
}

QString besideFile(const QString& path, const QString& name) {
    return QFileInfo(path).path() + QLatin1Char('/') + name;
}

} // namespace

std::optional<QString> includedName(const QString& line) {
    // An empty name still matches, so that readIncluded can refuse it with a message. The closing
    // \s* lets a carriage return through, as in files with CRLF line ends. A line with anything
    // else after the closing quote is not an include line.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]*)\"\\s*$"));
    const QRegularExpressionMatch match = include.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QStringList includedFiles(const QString& path) {
    QString unread;
    const std::optional<QByteArray> contents = readRegularFile(path, largestIncluded, unread);
    if (!contents) // the reader says why
        return {};
    QStringList paths;
    // A file named twice is listed twice.
    for (const QString& line : QString::fromUtf8(*contents).split(QLatin1Char('\n')))
        if (const std::optional<QString> name = includedName(line); name && namesAFileBeside(*name))
            paths.append(besideFile(path, *name));
    return paths;
}

std::optional<QString> readIncluded(const QString& includingPath, const QString& name, QString& problem) {
    if (!namesAFileBeside(name)) {
        problem =
            QStringLiteral("\"%1\" is not a file name: an include names a file in the same folder").arg(name);
        return std::nullopt;
    }
    QString unread;
    const std::optional<QByteArray> contents =
        readRegularFile(besideFile(includingPath, name), largestIncluded, unread);
    if (!contents) {
        problem = QStringLiteral("cannot include \"%1\": %2").arg(name, unread);
        return std::nullopt;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QByteArray& bytes = *contents;
    QString text = decode(bytes);
    // The decoder does its work when its result is turned into the QString above, so its error
    // state means something only from here on. A zero byte is valid UTF-8 and needs its own test.
    if (decode.hasError() || bytes.contains('\0')) {
        problem = QStringLiteral("cannot include \"%1\": it is not UTF-8 text").arg(name);
        return std::nullopt;
    }
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (includedName(line)) {
            problem = QStringLiteral("\"%1\" includes another file, which an included file cannot").arg(name);
            return std::nullopt;
        }
    return text;
}

ExpandedShader expandIncludes(const QString& path, const QString& text) {
    // The shader itself is files[0], so the first file taken in gets string number 1.
    ExpandedShader expanded{{}, {path}, {}, 0};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = includedName(lines[i]);
        if (!name) {
            expanded.text += lines[i] + QLatin1Char('\n');
            continue;
        }
        const std::optional<QString> body = readIncluded(path, *name, expanded.problem);
        if (!body) {
            expanded.problemLine = int(i + 1);
            // Drops what was expanded so far, so that a failure never leaves half a shader.
            expanded.text.clear();
            return expanded;
        }
        expanded.files.append(besideFile(path, *name));
        expanded.text += QStringLiteral("#line 1 %1\n").arg(expanded.files.size() - 1) + *body +
                         QStringLiteral("\n#line %1 0\n").arg(i + 2);
    }
    return expanded;
}

} // namespace prismatica
