#include "ApplyChain.h"

#include "Filter.h"

namespace prismatica {

AppliedChain applyChain(const QList<Settings>& chain, QImage picture, const QImage& target,
                        const std::function<bool()>& cancelled) {
    AppliedChain applied;
    for (const Settings& settings : chain) {
        Filter filter(settings);
        const QSize inputSize = picture.size();
        filter.takeInput(std::move(picture));
        filter.setTarget(target);
        picture = filter.render();
        if (picture.isNull()) {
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
