/*
 * One mutex and condition variable guard a bounded queue that add() fills and run() drains into
 * the writer, until stop() joins the thread.
 */
#include "EncoderThread.h"

bool EncoderThread::add(const QImage& frame, Use use, FrameTime time) {
    std::unique_lock lock(mutex_);
    // Failure must end the wait too, as run() takes no more frames after it.
    changed_.wait(lock, [&] { return failed_ || waiting_.size() < depth; });
    if (failed_)
        return false;
    waiting_.push_back({frame, use, time});
    changed_.notify_all();
    return true;
}

bool EncoderThread::stop(Ending ending) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (ending == Drop)
            waiting_.clear();
        changed_.notify_all();
    }
    // Joined with the mutex released, since run() needs it to finish; a repeated stop(), as from
    // the destructor, skips this.
    if (thread_.joinable())
        thread_.join();
    return !failed_;
}

void EncoderThread::run() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // Empty here means stopping, so Finish still writes what was queued.
            if (waiting_.empty())
                return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        const bool written =
            next.use == Sample ? writer_.addSample(next.frame) : writer_.addFrame(next.frame, next.time);
        std::lock_guard lock(mutex_);
        if (!written) {
            failed_ = true;
            waiting_.clear();
        }
        changed_.notify_all();
        if (failed_)
            return;
    }
}
