#pragma once

#include <QString>

namespace prismatica {

// Something wrong in a filter file: the file, the line it is on (1-based; 0 when the file as a whole is at
// fault) and what is wrong, in words for the shader's author.
struct FilterFileProblem {
    QString file;
    int line = 0;
    QString message;

    QString text() const {
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                        : QStringLiteral("%1: %2").arg(file, message);
    }
};

} // namespace prismatica
