#include "CategoryWarmUp.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
constexpr int busyRetryMs = 100;
// How long the user must have left keys, mouse and wheel alone before a step runs.
constexpr int quietMs = 250;
// A category may hold a whole collection of shader files; warming more than a screenful of its list in one
// go would keep the event loop busy for seconds.
constexpr int mostWarmedPerChoice = 24;

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

// Every event the application delivers passes the filter, which notes when input last came.
CategoryWarmUp::CategoryWarmUp(std::function<void(const QString&)> warmOne, std::function<bool()> busy)
    : warmOne_(std::move(warmOne)), busy_(std::move(busy)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, &CategoryWarmUp::next);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool CategoryWarmUp::eventFilter(QObject*, QEvent* event) {
    if (isInput(event->type()))
        sinceInput_.start();
    return false;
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

// Qt 6 cannot tell whether input waits in its queue, and the display connection cannot tell either: Qt reads
// it on a thread of its own, so what waits has mostly left the socket already. An event filter sees input
// only once it is delivered, so the loop first delivers whatever has come, and the filter tells whether that,
// or anything in the last moments, was input: a user who is typing or dragging is left alone until a quiet
// spell.
bool CategoryWarmUp::userActive() {
    QCoreApplication::processEvents();
    return sinceInput_.isValid() && sinceInput_.elapsed() < quietMs;
}

void CategoryWarmUp::next() {
    if (stepping_ || queue_.isEmpty()) // a step delivering events may meet this timer again
        return;
    stepping_ = true;
    const bool holdBack = userActive() || busy_();
    stepping_ = false;
    if (queue_.isEmpty())
        return;
    if (holdBack) {
        timer_.start(busyRetryMs);
        return;
    }
    const QString name = queue_.takeFirst();
    warm_.insert(name);
    warmOne_(name);
    if (!queue_.isEmpty())
        timer_.start(0);
}
