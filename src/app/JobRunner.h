#pragma once

#include "Renderer.h"

#include <memory>

namespace prismatica {
class Filter;
}

// Runs render jobs one at a time in the calling thread's OpenGL context: what a render thread or the render
// process does with each job. It keeps a filter object for previews and one for full-resolution jobs between
// jobs, and the shrunk copies of the pictures previews render on.
class JobRunner {
public:
    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Filter objects that job runners hold now (the filters of the jobs, not the window's).
    static int filtersHeld();

    RenderOutcome render(RenderJob& job);
    // Frees the filters, while the context that made them is still current.
    void releaseFilters();

private:
    struct FreeHeld {
        void operator()(prismatica::Filter* filter) const;
    };
    using HeldFilter = std::unique_ptr<prismatica::Filter, FreeHeld>;
    static HeldFilter makeHeld(const prismatica::FilterClass& cls);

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

    prismatica::Filter* filterFor(Slot& slot, const RenderJob& job);
    const QImage& shrunk(ShrunkPicture& cache, const QImage& picture, double scale);

    Slot previewSlot_;
    Slot fullSlot_;
    ShrunkPicture shrunkInput_;
    ShrunkPicture shrunkTarget_;
    ShrunkPicture warmUpInput_;
};
