#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

// Has the filters of a chosen category run once each, one at a time, so that choosing one of them later does
// not wait for its shaders to compile: `warmOne` hands a filter to the renderer. It holds back while `busy`
// says that the user, the renderer or a measurement needs the machine, and while the user is typing or
// clicking; it warms each filter once for the life of the window, and the first two dozen filters of a
// category not yet warm.
class CategoryWarmUp : public QObject {
public:
    CategoryWarmUp(std::function<void(const QString&)> warmOne, std::function<bool()> busy);

    // Queues the filters not yet warm, in place of what was queued before.
    void warm(const QStringList& filters);
    // A filter that has run (chosen by the user) needs no warming.
    void markWarm(const QString& filter);
    void stop();
    bool pending() const { return !queue_.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    bool userActive();

    std::function<void(const QString&)> warmOne_;
    std::function<bool()> busy_;
    QStringList queue_;
    QSet<QString> warm_;
    QTimer timer_;
    QElapsedTimer sinceInput_; // invalid until the first input event
    bool stepping_ = false;
};
