// The `//!` header reader, given any bytes as a filter file of the filters folder.

#include "FuzzChecks.h"

#include "FilterHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    hasFilterHeader(source);
    const FilterFileRead read = readFilterHeader(QStringLiteral("fuzz.frag"), source);
    checkFilterFileRead(read, source.count('\n') + 1);
    return 0;
}
