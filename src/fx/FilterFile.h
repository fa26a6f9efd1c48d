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

// Reads one filter file in either dialect: ours, or the gl-transitions one (a file with no header of ours
// that calls or defines `transition`). The filter keeps the name the file gives it; CatalogueFiles.h reads a
// file as the catalogue lists it.
FilterFileRead readFilterFile(const QString& path);

// The built-in filter files: every .frag under ":/shaders" that carries a header, by path.
QList<FilterFileRead> readBuiltInFilterFiles();

} // namespace prismatica
