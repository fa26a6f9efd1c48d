#pragma once

#include "FilterClass.h"
#include "FilterFileProblem.h"

#include <optional>

namespace prismatica {

// The two dialects of filter files: ours, with a header of `//!` lines (FilterHeader.h), and that of the
// gl-transitions collection (TransitionFile.h).
enum class FilterDialect { Header, GlTransitions };

// What reading one filter file gives: the filter class it declares, or the problems that keep it out.
struct FilterFileRead {
    std::optional<FilterClass> filter;
    QList<FilterFileProblem> problems;
    // Where the file asks to be listed in its category: first, right after a filter it names, or (neither)
    // after every filter listed before it.
    bool listedFirst = false;
    QString listedAfter = {};
    FilterDialect dialect = FilterDialect::Header;
};

} // namespace prismatica
