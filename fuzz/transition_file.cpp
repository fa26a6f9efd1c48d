// The reader of transitions in the gl-transitions dialect, given any bytes as a file of the filters folder.

#include "FuzzChecks.h"

#include "TransitionFile.h"

using namespace prismatica;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    const FilterFileRead read = readTransitionFile(QStringLiteral("fuzz.glsl"), source);
    checkFilterFileRead(read, source.count('\n') + 1);
    if (read.filter) {
        const QList<ParameterDeclaration>& params = read.filter->Params;
        require(params.first().Name == QLatin1String("Progress") &&
                    params.last().Name == QLatin1String("Target"),
                "a transition's parameters run from Progress to Target");
    }
    return 0;
}
