/*
 * A watchdog thread sleeps until the time is up and then ends the process, or until the destructor
 * sets a flag under the shared lock and wakes it.
 */
#include "ProcessDeadline.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace prismatica {

ProcessDeadline::ProcessDeadline(double seconds, int status, QByteArray line,
                                 std::function<void()> beforeExit) {
    if (seconds <= 0)
        return;
    watch_ = std::thread([this, seconds, status, line = std::move(line), beforeExit = std::move(beforeExit)] {
        std::unique_lock guard(lock_);
        // The predicate ignores spurious wake-ups and sees a flag set before the wait began.
        if (disarmed_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return done_; }))
            return;
        // The lock is still held, so a destructor starting now blocks until the process ends.
        if (beforeExit)
            beforeExit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        _exit(status); // the thread that renders may be inside the driver and cannot be stopped
    });
}

ProcessDeadline::~ProcessDeadline() {
    {
        const std::lock_guard guard(lock_);
        done_ = true;
    }
    disarmed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

} // namespace prismatica
