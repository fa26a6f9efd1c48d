#include "CategoryWarmUp.h"

#include "Catalogue.h"

namespace {
constexpr int busyRetryMs = 100;
// A category may hold a whole collection of shader files; warming more than a screenful of its list in one
// go would keep the event loop busy for seconds.
constexpr int mostWarmedPerChoice = 24;
} // namespace

CategoryWarmUp::CategoryWarmUp(std::function<QImage()> picture, std::function<bool()> busy)
    : picture_(std::move(picture)), busy_(std::move(busy)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { next(); });
}

void CategoryWarmUp::warm(const QStringList& filters) {
    queue_.clear();
    for (const QString& name : filters)
        if (!warm_.contains(name) && queue_.size() < mostWarmedPerChoice)
            queue_.append(name);
    if (!queue_.isEmpty())
        timer_.start(0);
}

void CategoryWarmUp::markWarm(const QString& filter) {
    warm_.insert(filter);
    queue_.removeAll(filter);
}

void CategoryWarmUp::stop() {
    timer_.stop();
    queue_.clear();
}

void CategoryWarmUp::next() {
    if (queue_.isEmpty())
        return;
    if (busy_()) {
        timer_.start(busyRetryMs);
        return;
    }
    const QString name = queue_.takeFirst();
    warm_.insert(name);
    WarmUpFilter(name, picture_());
    if (!queue_.isEmpty())
        timer_.start(0);
}
