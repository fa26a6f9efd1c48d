// The `//!` header reader, given any bytes as a filter file of the filters folder.

#include "FuzzChecks.h"

#include "FilterHeader.h"

using namespace prismatica;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    const FilterFileRead read = readFilterHeader(QStringLiteral("fuzz.frag"), source);
    checkFilterFileRead(read, source.count('\n') + 1);
    // The folders give a file to this reader when it has a header; one that reads as a filter has one.
    require(!read.filter || hasFilterHeader(source), "a file read as a filter is found to have a header");
    return 0;
}
