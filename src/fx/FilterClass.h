#pragma once

#include "FilterTypes.h"

#include <QByteArray>
#include <QRect>
#include <QSet>
#include <QSize>

#include <functional>

namespace prismatica {

class ShaderProgram;

// Read access to a filter's current parameter values, by name, for the render hooks. It remembers which
// names were read, so that the renderer can tell which parameters the hooks use. When the filter renders a
// copy of its Input shrunk by a pixel scale, numbers in pixels and points read scaled (scaledValue).
class ParamValues {
public:
    // `values` holds one value for each declaration, in their order.
    ParamValues(const QList<ParameterDeclaration>& declared, const QList<QVariant>& values,
                double pixelScale = 1)
        : declared_(declared), values_(values), pixelScale_(pixelScale) {}

    double number(const QString& name) const;
    // A whole number, or the index of a choice.
    int integer(const QString& name) const;
    bool flag(const QString& name) const;
    QPointF point(const QString& name) const;
    quint32 color(const QString& name) const;
    // What the Input is shrunk by: 1 when it is the picture itself.
    double pixelScale() const { return pixelScale_; }

    // The declared names read so far, as declared, and any undeclared names asked for, as asked.
    const QSet<QString>& namesRead() const { return namesRead_; }

private:
    // The value of the declared parameter of that name as the hooks see it; invalid for an undeclared name.
    QVariant read(const QString& name) const;
    const QList<ParameterDeclaration>& declared_;
    const QList<QVariant>& values_;
    double pixelScale_;
    mutable QSet<QString> namesRead_;
};

// Uniform uploads for one pass. It remembers the names it set, so that the renderer can check them against
// the uniforms the shader uses.
class Uniforms {
public:
    explicit Uniforms(ShaderProgram& program) : program_(program) {}

    void set(const char* name, float value);
    void set(const char* name, int value);
    void set(const char* name, QPointF value);
    void set(const char* name, int x, int y);
    void set(const char* name, float x, float y, float z);
    void set(const char* name, float x, float y, float z, float w);
    void setArray(const char* name, const float* values, int count);
    // Whether the shader reads the uniform, for values that only some passes of a filter use.
    bool shaderReads(const char* name) const;

    const QSet<QByteArray>& namesSet() const { return namesSet_; }

private:
    ShaderProgram& program_;
    QSet<QByteArray> namesSet_;
};

// What a pass hook knows besides the parameter values: the size of the pass's input, the filter Input's
// size and the limits an output must keep within. Hooks that need only the size may take a QSize.
struct PassInput {
    QSize size;
    int maxTextureSide = 0; // the longest side a texture, and so a pass's output, may have
    qint64 maxPixels = 0;   // the most pixels an output may have and still be held and read back; 0: no limit
    QSize originalSize = size;

    operator QSize() const { return size; }
};

// The factor (at most 1) that brings a size within what an output may be: the GPU's longest side and the
// most pixels a picture may have. The sides are rounded up to whole pixels afterwards, so the pixel count
// allows for one more pixel on each side: (w f + 1)(h f + 1) <= maxPixels.
double fitFactor(QSizeF size, const PassInput& input);

// The most pixels a picture may have: what Qt's allocation limit for one picture holds at 4 bytes a pixel, so
// that every picture the library makes can also be read, copied and saved; 0 when Qt sets no limit.
qint64 maxPicturePixels();

// What a pass's output holds, which chooses its texture format. The last pass that runs always writes
// Colour, the output's format.
enum class PassOutput {
    Colour, // the Input's bits a channel: 8, the cheapest to write and to read, or 16 for a deep picture
    PreciseColour, // 16 bits a channel: colours that later passes sum again, where 8-bit steps would add up
    Statistics,    // 32-bit floats: means of squares, which 16 bits cannot hold finely enough
};

// One draw of a fragment shader over the whole output of the pass. The first pass reads the filter's
// Input as "Input"; every later pass reads the previous pass's output as "Input" (or the pictures `reads`
// names) and the filter's Input as "Original". The declared parameters are uploaded as uniforms of the same
// names before `uniforms` runs.
struct RenderPass {
    QString shader; // resource path of the .frag
    std::function<void(const ParamValues&, const PassInput&, Uniforms&)> uniforms = {};
    // Size of the pass's output from the pass's input; the filter Input's size when not given.
    std::function<QSize(const ParamValues&, const PassInput&)> outputSize = {};
    // Compile-time settings put before the shader (e.g. "#define TAPS 8\n"), so that loop bounds are
    // constants; every distinct text is one program, shared by all the filters that ask for it.
    std::function<QByteArray(const ParamValues&, QSize inputSize)> defines = {};
    // Whether the pass runs with these values; a pass that does not hands its input on unchanged.
    std::function<bool(const ParamValues&, QSize inputSize)> runs = {};
    PassOutput output = PassOutput::Colour;
    // How many pictures of the same size the pass writes at once (at most maxPassOutputs). A pass with more
    // than one is compiled with "#define OUTPUTS n" and defines `effects` instead of `effect` (common.glsl);
    // the next pass reads them as Inputs[0] (also its Input), Inputs[1], ... It cannot be the last pass.
    int outputs = 1;
    // The pictures the pass reads instead of the previous pass's: indices of earlier passes (readFilterInput
    // for the filter's Input), the first as "Input", all of them as Inputs[0], Inputs[1], ...
    QList<int> reads = {};
    // The part of its input the pass reads to draw `drawn` (in its output's pixels), bilinear neighbours
    // included, so that a render of part of the output draws only that much of the passes before. Not
    // given: any of it.
    std::function<QRect(const ParamValues&, QSize inputSize, const QRect& drawn)> readsFrom = {};
    // GLSL put before the shader with the defines: the uniforms that a filter file's header generates.
    QByteArray declarations = {};
};

inline constexpr int readFilterInput = -1;

// What a pass reads that takes its input's pixels within `reach` of the pixel it draws, at the same size.
std::function<QRect(const ParamValues&, QSize, const QRect&)>
readsWithin(std::function<int(const ParamValues&, QSize inputSize)> reach);

// The Input size the catalogue's pixel ranges are chosen for. Point defaults are resolved for it until a
// filter object is given an Input, so a record read without a picture shows the numbers of the built-in
// picture.
inline constexpr QSize DesignInputSize(600, 447);

// A filter class: its catalogue entry, its declared parameters and how it renders.
struct FilterClass {
    QString Category;
    QString Name;
    QString Desc;
    QList<ParameterDeclaration> Params;
    QList<RenderPass> Passes;

    // A fresh description of the class with every value at its default, points placed on an Input of the
    // given size.
    FilterRec Attributes(QSize inputSize = DesignInputSize) const;
    // The description with these values, one for each parameter in Params.
    FilterRec record(const QList<QVariant>& values, QSize inputSize) const;
    // Every parameter's default, points placed on an Input of the given size.
    QList<QVariant> defaultValues(QSize inputSize) const;
    bool declaresTarget() const;
    // Why its shaders did not build, one entry per shader: the compiler's messages with their lines in the
    // shader's file ("path:line:column: error: ..."). Empty when they built or have not been built yet.
    QStringList buildProblems() const;
};

// The single pass of a one-shader filter: ":/shaders/<path>.frag".
RenderPass shaderPass(const QString& path);

} // namespace prismatica
