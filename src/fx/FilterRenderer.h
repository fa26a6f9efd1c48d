#pragma once

#include "FilterClass.h"
#include "PictureDepth.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace prismatica {

struct PassUniformUse;

// The GPU side of one filter object: its textures and framebuffers, kept while their sizes hold.
class FilterRenderer {
public:
    FilterRenderer() = default;
    ~FilterRenderer();
    FilterRenderer(const FilterRenderer&) = delete;
    FilterRenderer& operator=(const FilterRenderer&) = delete;

    // Runs the passes and reads the result back into `output`, reusing its buffer when it has the size and no
    // other picture shares it. The result is at the depth of `input` (PictureDepth.h): premultiplied ARGB32,
    // or premultiplied RGBA64 for a picture of more than 8 bits a channel, which every pass then renders at
    // 16 bits. `output` may be `input` itself: it is written only once the input is on the GPU, and the
    // input is not read after that. `values` holds one value for each of the `declared` parameters, in their
    // order. `input` is the picture the values are meant for shrunk by `pixelScale` (1: the picture itself);
    // the passes see the values scaled to it (scaledValue).
    // A non-empty `region` (in pixels of the last pass's output) has the last pass draw that part alone, and
    // `output` is that part; false when it lies wholly outside the output. Earlier passes that say what they
    // read (RenderPass::readsFrom) draw only what the passes after them read.
    // Leaves `output` as it was and returns false when any pass cannot run. The first run that gets through
    // every pass also checks the shaders against the declaration (UniformContract.h) and says what breaks it.
    bool render(const QList<RenderPass>& passes, const QList<ParameterDeclaration>& declared,
                const QList<QVariant>& values, double pixelScale, const QImage& input, const QImage* target,
                const QRect& region, QImage& output);
    // Readies a first render() of a picture of `inputSize` at `depth`, with these values and region, before
    // the picture is at hand: allocates the input texture and the passes' render targets at their sizes
    // (which the driver zeroes) and draws one pixel of each pass, so that the driver builds its code for
    // the pass. A render() after it pays only for rendering; its result is the same as without. Returns the
    // size of the output such a run makes, or an empty size when it would not run (nothing else is said:
    // the run says why).
    QSize prepare(const QList<RenderPass>& passes, const QList<ParameterDeclaration>& declared,
                  const QList<QVariant>& values, double pixelScale, QSize inputSize, ChannelDepth depth,
                  const QRect& region);

private:
    struct Texture {
        unsigned id = 0;
        QSize size;
        qint64 sourceKey = 0; // cacheKey of the picture uploaded into it
        ChannelDepth depth = ChannelDepth::Eight;
    };
    struct PassPlan {
        bool runs = false;
        bool last = false; // the last pass that runs, which writes the output
        QSize inputSize;
        QSize size;
        QRect area; // the part of its output it draws
    };
    struct RenderTarget {
        std::vector<Texture> textures; // the pass's outputs, all of one size; [0] is the next pass's Input
        unsigned framebuffer = 0;
        int format = 0; // of the textures, as OpenGL names it
    };

    // What drawPasses() last drew into: the last pass's target and the area of it.
    struct Drawn {
        RenderTarget* target = nullptr;
        QRect area;
    };
    enum class DrawArea { Planned, OnePixel };

    bool upload(Texture& texture, const QImage& picture, bool transparentBorder);
    void store(Texture& texture, QSize size, ChannelDepth depth, bool transparentBorder, const void* pixels);
    bool uploadTarget(const QImage* target);
    Drawn drawPasses(const QList<RenderPass>& passes, const QList<ParameterDeclaration>& declared,
                     const QList<QVariant>& values, const ParamValues& params, double pixelScale,
                     const QRect& region, DrawArea drawArea, QList<PassUniformUse>* uniformUses);
    RenderTarget* renderTarget(std::size_t index, QSize size, int format, int outputs);
    std::vector<PassPlan> plan(const QList<RenderPass>& passes, const ParamValues& params,
                               const QRect& region, int maxTextureSide) const;
    void release(RenderTarget& target);

    Texture input_;
    Texture target_;
    std::vector<RenderTarget> passTargets_;
    bool contractChecked_ = false;
};

} // namespace prismatica
