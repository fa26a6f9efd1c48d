#pragma once

#include "Settings.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace prismatica {

class Filter;

// What came of running a chain of filters on one picture.
struct AppliedChain {
    QImage picture;       // the last filter's result
    QString failedFilter; // the filter that did not run, if one did not
    QSize failedInputSize;
    bool cancelled = false;

    bool ok() const { return failedFilter.isEmpty() && !cancelled; }
};

// Runs chains of filters on the calling thread's GPU context, each filter on the result of the one before.
// Each filter takes the picture and reads its result back into the same buffer: the picture is in memory
// once, beside the driver's textures and framebuffers. The filter objects stay from one picture to the next
// (one of another class replaces one), so that pictures of one size reuse the GPU's textures and framebuffers
// rather than allocating them afresh; between pictures they hold no picture.
class ChainRunner {
public:
    ChainRunner();
    ~ChainRunner();
    ChainRunner(const ChainRunner&) = delete;
    ChainRunner& operator=(const ChainRunner&) = delete;

    // `cancelled` is asked after each filter.
    AppliedChain apply(const QList<Settings>& chain, QImage picture, const QImage& target,
                       const std::function<bool()>& cancelled);

private:
    std::vector<std::unique_ptr<Filter>> filters_;
};

// One chain on one picture, with filter objects of its own.
AppliedChain applyChain(const QList<Settings>& chain, QImage picture, const QImage& target,
                        const std::function<bool()>& cancelled);

} // namespace prismatica
