#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace prismatica {

// Why `path` is not a file whose contents can be read, as a clause ("it is not a regular file"), or an empty
// string for a regular file (or a symbolic link to one, or a resource). A named pipe, a device or a socket is
// refused without being opened: opening a pipe for reading waits for a writer, and a device such as /dev/zero
// never ends.
QString notARegularFile(const QString& path);

// The contents of a regular file of at most `maxBytes` bytes (a shader file: a longer one is "too long for a
// shader"); otherwise nothing, with `problem` saying why as a clause. Never reads more than `maxBytes` + 1
// bytes, whatever the file turns out to be.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString& problem);

} // namespace prismatica
