#pragma once

#include <QString>

#include <cstdio>

// One line on stderr (or `stream`), as every message of prismatica-apply is but a compiler's, which keeps its
// lines.
inline void say(const QString& message, std::FILE* stream = stderr) {
    std::fprintf(stream, "prismatica-apply: %s\n", qPrintable(message));
}
