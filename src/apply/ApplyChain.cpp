#include "ApplyChain.h"

#include "Filter.h"

namespace prismatica {

ChainRunner::ChainRunner() = default;
ChainRunner::~ChainRunner() = default;

// The filter object for the chain's filter at `index`: the one kept from before when it is of the settings'
// class, given the settings, or else a new one.
Filter& ChainRunner::filterFor(std::size_t index, const Settings& settings) {
    std::unique_ptr<Filter>& filter = filters_[index];
    if (filter && filter->filterClass().Name == settings.filterClass().Name)
        filter->setSettings(settings);
    else
        filter = std::make_unique<Filter>(settings);
    return *filter;
}

void ChainRunner::prepare(const QList<Settings>& chain, QSize size, ChannelDepth depth) {
    filters_.resize(std::size_t(chain.size()));
    for (std::size_t i = 0; i < filters_.size() && !size.isEmpty(); ++i)
        size = filterFor(i, chain[qsizetype(i)]).prepare(size, depth);
}

AppliedChain ChainRunner::apply(const QList<Settings>& chain, QImage picture, const QImage& target,
                                const std::function<bool()>& cancelled) {
    filters_.resize(std::size_t(chain.size()));
    AppliedChain applied;
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        const Settings& settings = chain[qsizetype(i)];
        Filter& filter = filterFor(i, settings);
        const QSize inputSize = picture.size();
        filter.takeInput(std::move(picture));
        filter.setTarget(target);
        picture = filter.takeOutput();
        if (picture.isNull()) {
            filters_[i].reset(); // and the picture it kept
            applied.failedFilter = settings.filterClass().Name;
            applied.failedInputSize = inputSize;
            return applied;
        }
        if (cancelled && cancelled()) {
            applied.cancelled = true;
            return applied;
        }
    }
    applied.picture = std::move(picture);
    return applied;
}

} // namespace prismatica
