/*
 * Hands jobs to one thread through a queue guarded by lock_; rendering happens outside the lock,
 * so submit() does not wait for a running job.
 */
#include "RenderThread.h"

#include "GpuContext.h"

using namespace prismatica;

RenderThread::RenderThread(QObject* parent) : Renderer(parent) {
    qRegisterMetaType<RenderOutcome>();
    // The thread makes its context on its first job and frees it when it ends.
    thread_ = std::thread([this] {
        run();
        // Filters are released here, on the thread that uses runner_, and before its context goes.
        runner_.releaseFilters();
        GpuContext::releaseForThisThread();
    });
}

RenderThread::~RenderThread() {
    {
        const std::lock_guard guard(lock_);
        // Set under the lock, so that the thread cannot miss it between testing the condition and
        // falling asleep.
        ending_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void RenderThread::submit(const RenderJob& job) {
    {
        const std::lock_guard guard(lock_);
        queue_.push(job);
    }
    wake_.notify_one();
}

void RenderThread::dropPreview() {
    const std::lock_guard guard(lock_);
    queue_.dropPreview();
}

std::unique_ptr<Renderer> RenderThread::another() const {
    return std::make_unique<RenderThread>();
}

std::optional<RenderJob> RenderThread::takeNext() {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [this] { return ending_ || !queue_.empty(); });
    if (ending_)
        return std::nullopt;
    return queue_.take();
}

void RenderThread::run() {
    while (std::optional<RenderJob> job = takeNext()) {
        const RenderOutcome outcome = runner_.render(*job);
        // Posted to this object's thread; emitted directly, finished would run directly connected
        // slots on the render thread.
        QMetaObject::invokeMethod(
            this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
    }
}
