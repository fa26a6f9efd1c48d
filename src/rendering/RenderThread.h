#pragma once

#include "JobRunner.h"
#include "RenderQueue.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// A renderer on a thread of its own with its own OpenGL context: the window's event loop goes on while a
// filter renders. Jobs run one at a time in the order of a RenderQueue.
class RenderThread : public Renderer {
    Q_OBJECT

public:
    explicit RenderThread(QObject* parent = nullptr);
    // Waits for the job that runs now, drops the rest and frees the thread's filters and context.
    ~RenderThread() override;

    void submit(const RenderJob& job) override;
    void dropPreview() override;
    std::unique_ptr<Renderer> another() const override;

private:
    void run();
    std::optional<RenderJob> takeNext();

    std::mutex lock_;
    std::condition_variable wake_;
    bool ending_ = false;
    RenderQueue queue_;

    JobRunner runner_; // used on the render thread only
    std::thread thread_;
};
