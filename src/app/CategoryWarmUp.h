#pragma once

#include <QImage>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs the filters of a chosen category once each, one per turn of the event loop, so that choosing one of
// them later does not wait for its shaders to compile. It holds back while `busy` says that the user or a
// measurement needs the machine, runs each filter once for the life of the window, and warms the first two
// dozen filters of a category not yet warm.
class CategoryWarmUp {
public:
    CategoryWarmUp(std::function<QImage()> picture, std::function<bool()> busy);

    // Queues the filters not yet warm, in place of what was queued before.
    void warm(const QStringList& filters);
    // A filter that has run (chosen by the user) needs no warming.
    void markWarm(const QString& filter);
    void stop();
    bool pending() const { return !queue_.isEmpty(); }

private:
    void next();

    std::function<QImage()> picture_;
    std::function<bool()> busy_;
    QStringList queue_;
    QSet<QString> warm_;
    QTimer timer_;
};
