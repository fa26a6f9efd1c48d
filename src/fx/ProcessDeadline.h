#pragma once

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace prismatica {

// Ends the process after a number of seconds, with one line on stderr and the given exit status, unless it is
// destroyed first. For the command-line programs: a shader that never ends cannot be interrupted on a GPU
// (or llvmpipe) without a watchdog of its own, so the process as a whole is ended.
class ProcessDeadline {
public:
    // No deadline for `seconds` <= 0. `beforeExit` runs on the deadline's own thread just before the process
    // ends (to remove unfinished files, say).
    ProcessDeadline(double seconds, int status, QByteArray line, std::function<void()> beforeExit = {});
    ~ProcessDeadline();
    ProcessDeadline(const ProcessDeadline&) = delete;
    ProcessDeadline& operator=(const ProcessDeadline&) = delete;

private:
    std::mutex lock_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread watch_;
};

} // namespace prismatica
