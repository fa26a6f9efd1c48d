#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace prismatica {

// Ends the process after a number of seconds, with one line on stderr and the given exit status, unless it is
// destroyed first. For the command-line programs: a shader that never ends cannot be interrupted on a GPU
// (or llvmpipe) without a watchdog of its own, so the process as a whole is ended.
class ProcessDeadline {
public:
    // No deadline for `seconds` <= 0.
    ProcessDeadline(double seconds, int status, QByteArray line);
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
