#pragma once

#include "FilterClass.h"
#include "PictureDepth.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace prismatica {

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

    bool upload(Texture& texture, const QImage& picture, bool transparentBorder);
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
