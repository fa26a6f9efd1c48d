/*
 * Converts a picture's colours in one draw on the GPU, with two curve tables and a 3x3 matrix
 * sampled from Qt's colour transforms. convert leads: it makes the context current, which
 * takeSpaces and prepare both rely on, then has the first make the tables and matrix and the
 * second the picture textures and framebuffer. Both keep their work in Objects and do it again
 * only when the spaces or the size change, so a repeated conversion costs an upload, a draw and a
 * read-back.
 */
#include "GpuColourConversion.h"

#include "GpuContext.h"
#include "ShaderProgram.h"

#include <epoxy/gl.h>

#include <QColor>

#include <array>
#include <vector>

namespace prismatica {

namespace {

const QString conversionShader = QStringLiteral(":/bench/shaders/screen_colours.frag");
// Texture units past those the filters' pictures take.
constexpr unsigned decodeUnit = GpuContext::firstInputsUnit + maxPassOutputs;
constexpr unsigned encodeUnit = decodeUnit + 1;
// Entries of the screen curve's table: spaced by the square root of the light, linear interpolation between
// them stays well within a level of 8 bits even for a pure power curve.
constexpr int encodeEntries = 1024;
// The matrix is measured around mid grey, with steps small enough that even a very wide space's columns stay
// within 0..1, where Qt does not clip.
constexpr float matrixBase = 0.5f;
// Where mid grey maps to itself, a coefficient k moves a channel to 0.5 + 0.2 * k, so coefficients
// from -2.5 to 2.5 can be measured unclipped.
constexpr float matrixStep = 0.2f;

QColor grey(float level) {
    return QColor::fromRgbF(level, level, level);
}

// The three channels of `transform` applied to grey levels: a curve for each channel, `count` entries of
// (r, g, b), entry i for grey level(i).
template <class Level> std::vector<float> curves(const QColorTransform& transform, int count, Level level) {
    std::vector<float> table;
    table.reserve(std::size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        // One grey measures three curves at once. That holds only for transforms that leave the
        // channels independent, as between a space and its own linear version.
        const QColor mapped = transform.map(grey(level(i)));
        table.insert(table.end(), {mapped.redF(), mapped.greenF(), mapped.blueF()});
    }
    return table;
}

// Column-major, as OpenGL takes it: column i is what a unit of channel i becomes.
std::array<float, 9> matrixOf(const QColorTransform& linearToLinear) {
    const QColor base = linearToLinear.map(grey(matrixBase));
    std::array<float, 9> matrix{};
    for (int channel = 0; channel < 3; ++channel) {
        float levels[3] = {matrixBase, matrixBase, matrixBase};
        levels[channel] += matrixStep;
        const QColor moved = linearToLinear.map(QColor::fromRgbF(levels[0], levels[1], levels[2]));
        // The difference from the base isolates the effect of one channel: if red rises from 0.5
        // to 0.82 for a step of 0.2, the coefficient is 0.32 / 0.2 = 1.6.
        matrix[std::size_t(channel * 3 + 0)] = (moved.redF() - base.redF()) / matrixStep;
        matrix[std::size_t(channel * 3 + 1)] = (moved.greenF() - base.greenF()) / matrixStep;
        matrix[std::size_t(channel * 3 + 2)] = (moved.blueF() - base.blueF()) / matrixStep;
    }
    return matrix;
}

// Stores the table as a texture one row high, three floats to a texel: 768 floats make it 256
// wide. The texture stays bound to the active unit.
void uploadTable(unsigned texture, const std::vector<float>& table, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // There is a single mipmap level, so the filter must be one that needs no others; OpenGL's
    // default would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F, GLsizei(table.size() / 3), 1, 0, GL_RGB, GL_FLOAT,
                 table.data());
}

} // namespace

// A name of 0 means not made yet. decode answers for both tables, and framebuffer for itself and
// the two picture textures, since each group is made together.
struct GpuColourConversion::Objects {
    unsigned input = 0;
    unsigned output = 0;
    unsigned framebuffer = 0;
    unsigned decode = 0;
    unsigned encode = 0;
    QSize size;
    std::array<float, 9> matrix{};
};

GpuColourConversion::GpuColourConversion() = default;

// Defined here, where Objects is complete, as the unique_ptr needs to delete it.
GpuColourConversion::~GpuColourConversion() {
    GpuContext* context = GpuContext::existing();
    if (!gl_ || !context || !context->makeCurrent())
        return; // never converted, or the context has gone, and every object in it with it
    context->deleteFramebuffer(gl_->framebuffer);
    for (unsigned* texture : {&gl_->input, &gl_->output, &gl_->decode, &gl_->encode})
        context->deleteTexture(*texture);
}

// The tables are made again only for other spaces.
bool GpuColourConversion::takeSpaces(const QColorSpace& from, const QColorSpace& to) {
    if (!from.isValid() || !to.isValid())
        return false;
    if (gl_->decode && from == from_ && to == to_)
        return true;
    // Changing only the transfer function keeps the primaries, which splits the conversion into
    // three parts: from to linearFrom is pure curves, linearFrom to linearTo a pure matrix,
    // linearTo to the screen's space pure curves again.
    const QColorSpace linearFrom = from.withTransferFunction(QColorSpace::TransferFunction::Linear);
    const QColorSpace linearTo = to.withTransferFunction(QColorSpace::TransferFunction::Linear);
    GpuContext* context = GpuContext::existing();
    if (!gl_->decode) {
        gl_->decode = context->makeTexture();
        gl_->encode = context->makeTexture();
    }
    // An 8-bit channel has 256 values, each with an entry of its own, so the nearest one is exact
    // and nothing is interpolated.
    uploadTable(
        gl_->decode,
        curves(from.transformationToColorSpace(linearFrom), 256, [](int i) { return float(i) / 255; }),
        GL_NEAREST);
    uploadTable(gl_->encode,
                curves(linearTo.transformationToColorSpace(to), encodeEntries,
                       [](int i) {
                           // Entry i holds the curve at light t * t, so a lookup must use the
                           // square root of the light as its coordinate. This crowds entries into
                           // the darks, where curves are steepest: entry 1 stands for about
                           // 0.000001, against 0.001 with even spacing.
                           const float t = float(i) / (encodeEntries - 1);
                           return t * t;
                       }),
                GL_LINEAR);
    gl_->matrix = matrixOf(linearFrom.transformationToColorSpace(linearTo));
    from_ = from;
    to_ = to;
    return true;
}

bool GpuColourConversion::prepare(QSize size) {
    if (gl_->framebuffer && gl_->size == size)
        return true;
    GpuContext* context = GpuContext::existing();
    if (!gl_->framebuffer) {
        gl_->framebuffer = context->makeFramebuffer();
        gl_->input = context->makeTexture();
        gl_->output = context->makeTexture();
    }
    for (const unsigned texture : {gl_->input, gl_->output}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        context->sampleStoredOrder();
        // Only reserves storage; convert fills the input with glTexSubImage2D, and the draw fills
        // the output.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl_->output, 0);
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &attachment);
    gl_->size = size;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

QImage GpuColourConversion::convert(const QImage& picture, const QColorSpace& from, const QColorSpace& to) {
    GpuContext* context = GpuContext::instance();
    if (!context || !context->makeCurrent() || picture.isNull())
        return {};
    if (!gl_)
        gl_ = std::make_unique<Objects>();
    // Takes errors left by earlier work, so that the check after the read-back answers for this
    // conversion.
    context->takeError();
    ShaderProgram* program = context->program(conversionShader);
    if (!program || !takeSpaces(from, to) || !prepare(picture.size()))
        return {};
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    glBindTexture(GL_TEXTURE_2D, gl_->input);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, not bytes, hence the division by 4. It is reset after the upload
    // because it is context state and would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, int(pixels.bytesPerLine() / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.constBits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // Needed even after prepare, which returns early without binding when the size is unchanged.
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer);
    glViewport(0, 0, pixels.width(), pixels.height());
    program->bind();
    program->setUniform("Decode", int(decodeUnit));
    program->setUniform("Encode", int(encodeUnit));
    // Acts on the bound program, so it must follow bind. GL_FALSE because matrixOf already orders
    // the values by column.
    glUniformMatrix3fv(program->uniformLocation("ToScreen"), 1, GL_FALSE, gl_->matrix.data());
    const std::pair<unsigned, unsigned> bound[] = {
        {0, gl_->input}, {decodeUnit, gl_->decode}, {encodeUnit, gl_->encode}};
    for (const auto& [unit, texture] : bound) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    // Later glBindTexture calls here act on the active unit, so unit 0 is made active again.
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    QImage converted(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, converted.width(), converted.height(), GL_RGBA, GL_UNSIGNED_BYTE, converted.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (context->takeError())
        return {};
    // Only labels the picture; the pixels are already in that space.
    converted.setColorSpace(to);
    return converted;
}

} // namespace prismatica
