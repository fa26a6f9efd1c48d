#pragma once

#include "Renderer.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class Filter;

// A renderer on a thread of its own with its own OpenGL context: the window's event loop goes on while a
// filter renders. Jobs run one at a time: a full-resolution or timed job first, then the newest preview, then
// warm-ups.
class RenderThread : public Renderer {
    Q_OBJECT

public:
    explicit RenderThread(QObject* parent = nullptr);
    // Waits for the job that runs now, drops the rest and frees the thread's filters and context.
    ~RenderThread() override;

    // Filter objects that render threads hold now (the filters of the jobs, not the window's).
    static int filtersHeld();

    void submit(const RenderJob& job) override;
    void dropPreview() override;

private:
    struct FreeHeld {
        void operator()(Filter* filter) const;
    };
    using HeldFilter = std::unique_ptr<Filter, FreeHeld>;
    static HeldFilter makeHeld(const FilterClass& cls);

    // A filter object kept between jobs, with the pictures it holds by reference.
    struct Slot {
        HeldFilter filter;
        quint64 generation = 0;
        QImage input;
        QImage target;
    };
    // A shrunk copy of a picture, made once for each picture and scale.
    struct ShrunkPicture {
        qint64 sourceKey = 0;
        QSize size;
        QImage picture;
    };

    void run();
    std::optional<RenderJob> takeNext();
    RenderOutcome render(RenderJob& job);
    Filter* filterFor(Slot& slot, const RenderJob& job);
    const QImage& shrunk(ShrunkPicture& cache, const QImage& picture, double scale);

    std::mutex lock_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::deque<RenderJob> urgent_; // full and timed jobs, in order
    std::optional<RenderJob> preview_;
    std::deque<RenderJob> warmUps_;

    // Used on the render thread only.
    Slot previewSlot_;
    Slot fullSlot_;
    ShrunkPicture shrunkInput_;
    ShrunkPicture shrunkTarget_;
    ShrunkPicture warmUpInput_;

    std::thread thread_;
};
