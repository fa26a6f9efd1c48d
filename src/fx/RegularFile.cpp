/*
 * Reads whole files of bounded size. The path is checked before anything is opened, and each
 * failure comes back as a clause for a larger message.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace prismatica {

QString notARegularFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    return {};
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString& problem) {
    if (problem = notARegularFile(path); !problem.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return std::nullopt;
    }
    // The size said before reading may be stale: the read itself is bounded.
    QByteArray contents = file.read(maxBytes + 1);
    // The one extra byte tells too long from just fitting: with a limit of 10, 10 bytes pass and
    // 11 are refused.
    if (contents.size() > maxBytes) {
        problem = QStringLiteral("it is %1 bytes long, too long for a shader")
                      .arg(std::max(file.size(), qint64(contents.size())));
        return std::nullopt;
    }
    // A failed read can return no bytes, which would otherwise pass for an empty file.
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    return contents;
}

} // namespace prismatica
