#pragma once

// What the readers promise whatever they are given, checked on every fuzz input. A broken promise aborts,
// which libFuzzer reports as a crash and keeps the input that caused it.

#include "FilterFile.h"
#include "ParameterKind.h"

#include <QSet>

#include <cmath>
#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// A parameter that the editors and the renderer can take: a range that holds its default, labels to choose
// from, a point on the picture.
inline void checkParameter(const prismatica::ParameterDeclaration& param) {
    require(!param.Name.trimmed().isEmpty(), "a parameter has a name");
    const prismatica::ParameterKind& kind = prismatica::kindOf(param.ValueType);
    if (kind.ranged) {
        const double min = param.Min.toDouble(), max = param.Max.toDouble(), def = param.Default.toDouble();
        require(std::isfinite(min) && std::isfinite(max) && std::isfinite(def), "a number's range is finite");
        require(min < max, "a number's range is not empty");
        require(min <= def && def <= max, "a number's default lies in its range");
        require(!kind.whole ||
                    (param.Min.typeId() == QMetaType::Int && param.Default.typeId() == QMetaType::Int),
                "a whole number's range and default are whole");
    }
    if (kind.labelled) {
        require(param.Choices.size() >= 2, "a choice has two labels or more");
        require(param.Default.toInt() >= 0 && param.Default.toInt() < param.Choices.size(),
                "a choice's default is one of its labels");
    }
    if (kind.placed) {
        const prismatica::RelativePoint p = param.RelativeDefault;
        require(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1, "a point's default lies on the picture");
    }
    if (!kind.holdsValue)
        require(param.Name == QLatin1String("Target"), "the second picture is called Target");
}

// A filter file read gives a filter class that can be listed and edited, or problems that say why not, each
// on a line of the file (0: the file as a whole).
inline void checkFilterFileRead(const prismatica::FilterFileRead& read, qsizetype lineCount) {
    require(read.filter.has_value() == read.problems.isEmpty(), "a file gives a filter or its problems");
    for (const prismatica::FilterFileProblem& problem : read.problems) {
        require(!problem.message.isEmpty(), "a problem says what is wrong");
        require(problem.line >= 0 && problem.line <= lineCount, "a problem's line is in the file");
    }
    if (!read.filter)
        return;
    const prismatica::FilterClass& cls = *read.filter;
    require(!cls.Name.isEmpty() && !cls.Category.isEmpty(), "a filter has a name and a category");
    require(!cls.Passes.isEmpty(), "a filter file draws at least one pass");
    for (const prismatica::RenderPass& pass : cls.Passes)
        require(!pass.shader.isEmpty(), "every pass draws with a shader");
    QSet<QString> names; // in lower case, as sameName compares the ASCII names of parameters
    for (const prismatica::ParameterDeclaration& param : cls.Params) {
        checkParameter(param);
        require(!names.contains(param.Name.toLower()), "parameter names differ, ignoring case");
        names.insert(param.Name.toLower());
    }
}
