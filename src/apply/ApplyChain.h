#pragma once

#include "PictureDepth.h"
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

    // Readies the GPU for a first apply() of the chain to a picture of `size` at `depth` (Filter::prepare),
    // while that picture is still being read, so that apply() pays only for rendering; its result is the same
    // as without. Stops at a filter that would not run on its input, which apply() then reports.
    void prepare(const QList<Settings>& chain, QSize size, ChannelDepth depth);
    // `cancelled` is asked after each filter.
    AppliedChain apply(const QList<Settings>& chain, QImage picture, const QImage& target,
                       const std::function<bool()>& cancelled);

private:
    Filter& filterFor(std::size_t index, const Settings& settings);

    std::vector<std::unique_ptr<Filter>> filters_;
};

} // namespace prismatica
