#pragma once

#include "FilterClass.h"

#include <optional>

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

// What reading one filter file gives: the filter class it declares, or the problems that keep it out.
struct FilterFileRead {
    std::optional<FilterClass> filter;
    QList<FilterFileProblem> problems;
    // Where the file asks to be listed in its category: first, right after a filter it names, or (neither)
    // after every filter listed before it.
    bool listedFirst = false;
    QString listedAfter = {};
};
