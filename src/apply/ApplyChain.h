#pragma once

#include "Settings.h"

#include <QImage>
#include <QList>

#include <functional>

namespace prismatica {

// What came of running a chain of filters on one picture.
struct AppliedChain {
    QImage picture;       // the last filter's result
    QString failedFilter; // the filter that did not run, if one did not
    QSize failedInputSize;
    bool cancelled = false;

    bool ok() const { return failedFilter.isEmpty() && !cancelled; }
};

// Runs the filters in order, each on the result of the one before, on the calling thread's GPU context.
// Each filter takes the picture and reads its result back into the same buffer, and its textures go with it
// before the next one uploads: the picture is in memory once, beside the driver's texture and framebuffer.
// `cancelled` is asked after each filter.
AppliedChain applyChain(const QList<Settings>& chain, QImage picture, const QImage& target,
                        const std::function<bool()>& cancelled);

} // namespace prismatica
