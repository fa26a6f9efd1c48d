#include "ApplyChain.h"

#include "Filter.h"

namespace prismatica {

ChainRunner::ChainRunner() = default;
ChainRunner::~ChainRunner() = default;

AppliedChain ChainRunner::apply(const QList<Settings>& chain, QImage picture, const QImage& target,
                                const std::function<bool()>& cancelled) {
    filters_.resize(std::size_t(chain.size()));
    AppliedChain applied;
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        const Settings& settings = chain[qsizetype(i)];
        std::unique_ptr<Filter>& filter = filters_[i];
        if (filter && filter->filterClass().Name == settings.filterClass().Name)
            filter->setSettings(settings);
        else
            filter = std::make_unique<Filter>(settings);
        const QSize inputSize = picture.size();
        filter->takeInput(std::move(picture));
        filter->setTarget(target);
        picture = filter->takeOutput();
        if (picture.isNull()) {
            filter.reset(); // and the picture it kept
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

AppliedChain applyChain(const QList<Settings>& chain, QImage picture, const QImage& target,
                        const std::function<bool()>& cancelled) {
    return ChainRunner().apply(chain, std::move(picture), target, cancelled);
}

} // namespace prismatica
