#pragma once

#include "Renderer.h"

#include <QColorTransform>

#include <memory>

namespace prismatica {
class Filter;
}

// Runs render jobs one at a time in the calling thread's OpenGL context: what a render thread or the render
// process does with each job. For previews it keeps a filter object for each filter of the chain between
// jobs, with its result, so that an edit of one filter renders from it up, the ones below it not again; and
// the shrunk copies of the pictures previews render on. A preview's last step converts it to the screen's
// colours (RenderJob::screenSpace), so that the window only draws it: with Qt on the CPU, which on llvmpipe
// takes several times less than a pass on the GPU (prismatica-window-bench weighs the two). Full-resolution
// jobs keep nothing: each filter's object is freed once the next has its result.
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
    static HeldFilter makeHeld(const prismatica::Settings& settings);

    // A filter object of a chain kept between jobs, with what it last rendered: its output is the next
    // layer's input.
    struct Layer {
        HeldFilter filter;
        prismatica::Settings settings;
        QRect region;
        bool ok = false;
    };
    // The layers of the chain previews render, with the pictures the first one reads, held by reference.
    struct Chain {
        std::vector<Layer> layers;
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

    void renderWhole(const RenderJob& job, RenderOutcome& outcome);
    void renderKept(const RenderJob& job, RenderOutcome& outcome);
    void showInput(const RenderJob& job, RenderOutcome& outcome);
    void convertForScreen(const RenderJob& job, RenderOutcome& outcome);
    const QImage& shrunk(ShrunkPicture& cache, const QImage& picture, double scale);

    Chain kept_;
    ShrunkPicture shrunkInput_;
    ShrunkPicture shrunkTarget_;
    ShrunkPicture warmUpInput_;
    // The conversion to the screen's colours, made again only for other spaces.
    QColorSpace convertedFrom_;
    QColorSpace convertedTo_;
    QColorTransform toScreen_;
};
