#include "FilterRenderer.h"

#include "GpuContext.h"
#include "ParameterKind.h"
#include "PictureDepth.h"
#include "ShaderProgram.h"
#include "UniformContract.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace prismatica {

namespace {

void configureSampling(bool transparentBorder) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Pictures are transparent outside their bounds, so that distortions never smear the edge pixels.
    const GLint wrap = transparentBorder ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const GLfloat transparent[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent);
}

// How pixels of a depth go to the GPU and come back. Textures hold the channels in the stored order of Qt's
// ARGB32 whatever the depth, since the shaders write that order and sampling turns it back. On a
// little-endian machine that order is BGRA, and RGBA64 is red first in memory, so it moves as BGRA, which
// swaps red and blue. (A big-endian machine's ARGB has no such OpenGL format: 16-bit pictures would come out
// with their channels turned there.)
struct PixelTransfer {
    GLint textureFormat;
    GLenum format;
    GLenum type;
};

PixelTransfer transferAt(ChannelDepth depth) {
    return depth == ChannelDepth::Sixteen ? PixelTransfer{GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT}
                                          : PixelTransfer{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// 8 bits carry most colours between passes as well as the output does, at half the cost of 16 to read and
// write on a software rasterizer; a 16-bit picture keeps 16 bits through every pass. Colours stay within
// 0..1, where 16-bit fixed point is finer than 16-bit floats and, on llvmpipe, cheaper.
GLint targetFormat(PassOutput content, ChannelDepth depth) {
    if (content == PassOutput::Statistics)
        return GL_RGBA32F;
    if (content == PassOutput::PreciseColour)
        return GL_RGBA16;
    return transferAt(depth).textureFormat;
}

bool fitsTexture(QSize size) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSize && size.height() <= maxSize;
}

bool runs(const RenderPass& pass, const ParamValues& params, QSize inputSize) {
    return !pass.runs || pass.runs(params, inputSize);
}

void uploadDeclaredValues(ShaderProgram& program, const QList<ParameterDeclaration>& declared,
                          const QList<QVariant>& values, double pixelScale) {
    for (qsizetype i = 0; i < declared.size(); ++i)
        kindOf(declared[i].ValueType)
            .upload(program, declared[i].Name.toUtf8().constData(),
                    scaledValue(declared[i], values[i], pixelScale));
}

} // namespace

FilterRenderer::~FilterRenderer() {
    GpuContext* context = GpuContext::existing();
    if (!context || !context->makeCurrent())
        return; // never rendered, or the context has gone, and every object in it with it
    for (RenderTarget& target : passTargets_)
        release(target);
    context->deleteTexture(input_.id);
    context->deleteTexture(target_.id);
}

void FilterRenderer::release(RenderTarget& target) {
    GpuContext* context = GpuContext::existing();
    context->deleteFramebuffer(target.framebuffer);
    for (Texture& texture : target.textures)
        context->deleteTexture(texture.id);
    target = {};
}

bool FilterRenderer::upload(Texture& texture, const QImage& picture, bool transparentBorder) {
    if (texture.id && texture.sourceKey == picture.cacheKey() && texture.size == picture.size())
        return true;
    if (!fitsTexture(picture.size()))
        return false;
    // Qt's own premultiplied ARGB32 is the textures' stored order, so the usual picture uploads as a copy.
    const ChannelDepth depth = depthOf(picture);
    const QImage pixels = atDepth(picture, depth);
    const PixelTransfer transfer = transferAt(depth);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, int(pixels.bytesPerLine() / bytesPerPixel(depth)));
    // A picture of the size and depth of the last one (or of prepare()'s) goes into the texture's storage as
    // it is: a batch of photos neither allocates nor zeroes the driver's memory for each one.
    if (texture.id && texture.size == picture.size() && texture.depth == depth) {
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.width(), pixels.height(), transfer.format,
                        transfer.type, pixels.constBits());
    } else {
        store(texture, picture.size(), depth, transparentBorder, pixels.constBits());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    texture.sourceKey = picture.cacheKey();
    return true;
}

// New storage for a picture of `size`, with its pixels, or zeroed by the driver when they are not given.
void FilterRenderer::store(Texture& texture, QSize size, ChannelDepth depth, bool transparentBorder,
                           const void* pixels) {
    GpuContext* context = GpuContext::existing();
    if (!texture.id)
        texture.id = context->makeTexture();
    glBindTexture(GL_TEXTURE_2D, texture.id);
    configureSampling(transparentBorder);
    context->sampleStoredOrder();
    const PixelTransfer transfer = transferAt(depth);
    glTexImage2D(GL_TEXTURE_2D, 0, transfer.textureFormat, size.width(), size.height(), 0, transfer.format,
                 transfer.type, pixels);
    texture.size = size;
    texture.sourceKey = 0;
    texture.depth = depth;
}

FilterRenderer::RenderTarget* FilterRenderer::renderTarget(std::size_t index, QSize size, GLint format,
                                                           int outputs) {
    GpuContext* context = GpuContext::existing();
    if (passTargets_.size() <= index)
        passTargets_.resize(index + 1);
    RenderTarget& target = passTargets_[index];
    if (target.framebuffer && target.textures.front().size == size && target.format == format &&
        int(target.textures.size()) == outputs)
        return &target;
    if (target.framebuffer)
        release(target);
    if (!fitsTexture(size) || outputs < 1 || outputs > maxPassOutputs)
        return nullptr;
    target.framebuffer = context->makeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    std::vector<GLenum> attachments;
    for (int i = 0; i < outputs; ++i) {
        Texture& texture = target.textures.emplace_back(Texture{context->makeTexture(), size, 0});
        glBindTexture(GL_TEXTURE_2D, texture.id);
        configureSampling(true);
        context->sampleStoredOrder();
        glTexImage2D(GL_TEXTURE_2D, 0, format, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        attachments.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachments.back(), GL_TEXTURE_2D, texture.id, 0);
    }
    glDrawBuffers(outputs, attachments.data());
    target.format = format;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release(target);
        return nullptr;
    }
    return &target;
}

// Whether each pass runs and at what size, as the draw will find them; then, from the last pass back, the
// part of its output each one draws: the region for the last, for an earlier one what the next that runs
// reads of it. A pass that does not say what it reads needs all of the passes before it.
std::vector<FilterRenderer::PassPlan> FilterRenderer::plan(const QList<RenderPass>& passes,
                                                           const ParamValues& params, const QRect& region,
                                                           int maxTextureSide) const {
    std::vector<PassPlan> plans(std::size_t(passes.size()));
    std::vector<QSize> leftSizes; // per pass: its output's size, or its input's when it does not run
    QSize inputSize = input_.size;
    for (qsizetype i = 0; i < passes.size(); ++i) {
        const RenderPass& pass = passes[i];
        PassPlan& planned = plans[std::size_t(i)];
        if (!pass.reads.isEmpty())
            inputSize = pass.reads.front() == readFilterInput ? input_.size
                                                              : leftSizes.at(std::size_t(pass.reads.front()));
        planned.inputSize = inputSize;
        planned.runs = runs(pass, params, inputSize);
        if (planned.runs) {
            const PassInput hookInput{inputSize, maxTextureSide, maxPicturePixels(), input_.size};
            planned.size = pass.outputSize ? pass.outputSize(params, hookInput) : input_.size;
            inputSize = planned.size;
        }
        leftSizes.push_back(inputSize);
    }
    const auto lastRun = std::find_if(plans.rbegin(), plans.rend(), [](const PassPlan& p) { return p.runs; });
    if (lastRun == plans.rend())
        return plans;
    lastRun->last = true;
    QRect needed = region.isEmpty() ? QRect(QPoint(0, 0), lastRun->size) : region;
    bool knownPart = true;
    for (qsizetype i = passes.size() - 1; i >= 0; --i) {
        PassPlan& planned = plans[std::size_t(i)];
        if (!planned.runs)
            continue;
        const QRect whole(QPoint(0, 0), planned.size);
        planned.area = knownPart ? needed.intersected(whole) : whole;
        const RenderPass& pass = passes[i];
        knownPart = knownPart && pass.readsFrom && pass.reads.isEmpty();
        if (knownPart)
            needed = pass.readsFrom(params, planned.inputSize, planned.area);
    }
    return plans;
}

// Draws every pass that runs, each into its render target: its planned area, or for a warm-up one pixel of
// it.
FilterRenderer::Drawn FilterRenderer::drawPasses(const QList<RenderPass>& passes,
                                                 const QList<ParameterDeclaration>& declared,
                                                 const QList<QVariant>& values, const ParamValues& params,
                                                 double pixelScale, const QRect& region, DrawArea drawArea,
                                                 QList<PassUniformUse>* uniformUses) {
    GpuContext* context = GpuContext::existing();
    glBindSampler(3, context->edgeRepeatingSampler());
    const std::vector<PassPlan> plans = plan(passes, params, region, context->maxTextureSide());
    std::vector<Texture> passInputs{input_};
    // What each pass left for the passes after it: its outputs, or its input when it did not run.
    std::vector<std::vector<Texture>> passOutputs;
    Drawn drawn;
    for (qsizetype i = 0; i < passes.size(); ++i) {
        const RenderPass& pass = passes[i];
        const PassPlan& planned = plans[std::size_t(i)];
        if (!pass.reads.isEmpty()) {
            passInputs.clear();
            for (const int read : pass.reads) {
                const auto& pictures = read == readFilterInput ? std::vector<Texture>{input_}
                                                               : passOutputs.at(std::size_t(read));
                passInputs.insert(passInputs.end(), pictures.begin(), pictures.end());
            }
            passInputs.resize(std::min(passInputs.size(), std::size_t(maxPassOutputs)));
        }
        const Texture& passInput = passInputs.front();
        if (!planned.runs) {
            passOutputs.push_back(passInputs);
            continue;
        }
        const PassInput hookInput{passInput.size, context->maxTextureSide(), maxPicturePixels(), input_.size};
        const QSize size = planned.size;
        const int outputs = planned.last ? 1 : pass.outputs;
        const PassOutput content = planned.last ? PassOutput::Colour : pass.output;
        drawn.target = renderTarget(std::size_t(i), size, targetFormat(content, input_.depth), outputs);
        QByteArray defines = pass.defines ? pass.defines(params, passInput.size) : QByteArray();
        if (outputs > 1)
            defines += QByteArrayLiteral("#define OUTPUTS ") + QByteArray::number(outputs) + '\n';
        ShaderProgram* program = context->program(pass.shader, defines + pass.declarations);
        if (!drawn.target || !program || planned.area.isEmpty())
            return {};

        // An area moves the viewport, not the picture: gl_FragCoord, and so every position a shader
        // computes and samples at, stays in the whole output's pixels.
        drawn.area =
            drawArea == DrawArea::Planned ? planned.area : QRect(planned.area.topLeft(), QSize(1, 1));
        glBindFramebuffer(GL_FRAMEBUFFER, drawn.target->framebuffer);
        glViewport(drawn.area.x(), drawn.area.y(), drawn.area.width(), drawn.area.height());
        program->bind();
        program->setUniform("InputSize", float(passInput.size.width()), float(passInput.size.height()));
        program->setUniform("OriginalSize", float(input_.size.width()), float(input_.size.height()));
        program->setUniform("TargetSize", float(target_.size.width()), float(target_.size.height()));
        program->setUniform("OutputSize", float(size.width()), float(size.height()));
        program->setUniform("PixelScale", float(pixelScale));
        uploadDeclaredValues(*program, declared, values, pixelScale);
        Uniforms uniforms(*program);
        if (pass.uniforms)
            pass.uniforms(params, hookInput, uniforms);
        if (uniformUses)
            uniformUses->append({pass.shader, activeUniforms(*program), uniforms.namesSet()});
        // Unit 3 shows the pass's input again through a sampler that repeats its edges.
        const unsigned textures[4] = {passInput.id, input_.id, target_.id, passInput.id};
        for (unsigned unit = 0; unit < 4; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures[unit]);
        }
        for (std::size_t k = 0; k < passInputs.size(); ++k) {
            glActiveTexture(GLenum(GL_TEXTURE0 + GpuContext::firstInputsUnit + k));
            glBindTexture(GL_TEXTURE_2D, passInputs[k].id);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        passInputs = drawn.target->textures;
        passOutputs.push_back(passInputs);
    }
    return drawn;
}

QSize FilterRenderer::prepare(const QList<RenderPass>& passes, const QList<ParameterDeclaration>& declared,
                              const QList<QVariant>& values, double pixelScale, QSize inputSize,
                              ChannelDepth depth, const QRect& region) {
    GpuContext* context = GpuContext::instance();
    if (!context || !context->makeCurrent() || passes.isEmpty() || !fitsTexture(inputSize))
        return {};
    if (input_.size != inputSize || input_.depth != depth)
        store(input_, inputSize, depth, true, nullptr);
    if (!target_.id && !uploadTarget(nullptr))
        return {};
    const ParamValues params(declared, values, pixelScale);
    const Drawn drawn =
        drawPasses(passes, declared, values, params, pixelScale, region, DrawArea::OnePixel, nullptr);
    // The driver carries the draws out now, while the picture is still being read, not at the run's start.
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // An error shows again in the run, which says what it was.
    context->takeError();
    return drawn.target ? drawn.target->textures.front().size : QSize();
}

bool FilterRenderer::uploadTarget(const QImage* target) {
    // Without a Target picture the shaders see a transparent one.
    static const QImage noTarget = [] {
        QImage transparent(1, 1, QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        return transparent;
    }();
    return upload(target_, target && !target->isNull() ? *target : noTarget, false);
}

bool FilterRenderer::render(const QList<RenderPass>& passes, const QList<ParameterDeclaration>& declared,
                            const QList<QVariant>& values, double pixelScale, const QImage& input,
                            const QImage* target, const QRect& region, QImage& output) {
    GpuContext* context = GpuContext::instance();
    if (!context || !context->makeCurrent() || passes.isEmpty())
        return false;
    context->takeError();
    if (!upload(input_, input, true) || !uploadTarget(target))
        return false;
    QList<PassUniformUse> uniformUses;
    const ParamValues params(declared, values, pixelScale);
    const Drawn drawn = drawPasses(passes, declared, values, params, pixelScale, region, DrawArea::Planned,
                                   contractChecked_ ? nullptr : &uniformUses);
    if (!drawn.target)
        return false;
    // Checked before the GL errors, which a uniform of the wrong kind raises, so that the cause is named.
    if (!contractChecked_) {
        reportUniformContractBreaches(declared, uniformUses, params.namesRead());
        contractChecked_ = true;
    }
    if (context->takeError())
        return false;
    // The framebuffer holds the output in the Input's format (Qt's premultiplied ARGB32 byte for byte, or
    // RGBA64 with red and blue swapped), so reading it back is a plain copy. It goes into the previous
    // output's buffer unless that is shared (a preview still showing it), which writing would first copy.
    // Reading back waits for the GPU, so the run has really finished when this returns.
    const QImage::Format format = filteredFormat(input_.depth);
    if (output.size() != drawn.area.size() || output.format() != format || !output.isDetached())
        output = QImage(drawn.area.size(), format);
    const PixelTransfer transfer = transferAt(input_.depth);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(drawn.area.x(), drawn.area.y(), output.width(), output.height(), transfer.format,
                 transfer.type, output.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return !context->takeError();
}

} // namespace prismatica
