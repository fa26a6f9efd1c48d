#include "FilterFileReader.h"

#include "FilterHeader.h"
#include "RegularFile.h"
#include "TransitionFile.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace prismatica {

namespace {

// Far beyond any shader; a larger file is no shader and is not read whole.
constexpr qint64 maxFilterFileSize = 1 << 20;

FilterFileRead problem(const QString& path, const QString& message) {
    FilterFileRead read;
    read.problems.append({path, 0, message});
    return read;
}

} // namespace

FilterFileRead readFilterFile(const QString& path) {
    QString unread;
    const std::optional<QByteArray> contents = readRegularFile(path, maxFilterFileSize, unread);
    if (!contents)
        return problem(path, QStringLiteral("cannot be read: %1").arg(unread));
    const QByteArray& source = *contents;
    // An empty file and one with a NUL byte go to the header reader although they carry no header,
    // as it has the problem texts for both.
    if (hasFilterHeader(source) || source.trimmed().isEmpty() || source.contains('\0'))
        return readFilterHeader(path, source);
    static const QRegularExpression transitionCall(QStringLiteral(R"(\btransition\s*\()"));
    if (transitionCall.match(QString::fromUtf8(source)).hasMatch())
        return readTransitionFile(path, source);
    return problem(path,
                   QStringLiteral("has no filter header (a first line \"//! name: ...\") and defines no "
                                  "transition() of the gl-transitions dialect"));
}

QList<FilterFileRead> readBuiltInFilterFiles() {
    QStringList paths;
    QDirIterator files(QStringLiteral(":/shaders"), {QStringLiteral("*.frag")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    // The directory iterator promises no order; sorting keeps the list the same from run to run.
    paths.sort();
    QList<FilterFileRead> reads;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray source = file.readAll();
        if (hasFilterHeader(source))
            reads.append(readFilterHeader(path, source));
    }
    return reads;
}

} // namespace prismatica
