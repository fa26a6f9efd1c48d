#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs the filters of a chosen category once each, one per turn of the event loop, so that choosing one of
// them later does not wait for its shaders to compile. It holds back while `busy` says that the user or a
// measurement needs the machine, and while the user is typing or clicking; it runs each filter once for the
// life of the window, and warms the first two dozen filters of a category not yet warm. Compiling the
// programs is what it is for, so it runs the filters on a small copy of the picture.
class CategoryWarmUp : public QObject {
public:
    CategoryWarmUp(std::function<QImage()> picture, std::function<bool()> busy);

    // Queues the filters not yet warm, in place of what was queued before.
    void warm(const QStringList& filters);
    // A filter that has run (chosen by the user) needs no warming.
    void markWarm(const QString& filter);
    void stop();
    bool pending() const { return !queue_.isEmpty(); }

    // The picture a step runs the filters on: the picture itself up to this side, else a copy shrunk to it.
    static constexpr int longestSide = 640;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    bool userActive();
    const QImage& smallPicture();

    std::function<QImage()> picture_;
    std::function<bool()> busy_;
    QStringList queue_;
    QSet<QString> warm_;
    QTimer timer_;
    QElapsedTimer sinceInput_; // invalid until the first input event
    bool stepping_ = false;
    QImage small_;
    qint64 smallOf_ = 0; // the cache key of the picture small_ was made from
};
