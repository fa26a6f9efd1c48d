#pragma once

#include "FilterTypes.h"

#include <QByteArray>
#include <QSize>

#include <functional>

class QOpenGLShaderProgram;

// Read access to a filter's current parameter values, by name, for the render hooks.
class ParamValues {
public:
    explicit ParamValues(const QList<FilterValueRec>& values) : values_(values) {}

    double number(const QString& name) const;
    QPointF point(const QString& name) const;
    quint32 color(const QString& name) const;

private:
    const FilterValueRec* find(const QString& name) const;
    const QList<FilterValueRec>& values_;
};

// Uniform uploads for one pass; names that the shader does not use are ignored.
class Uniforms {
public:
    explicit Uniforms(QOpenGLShaderProgram& program) : program_(program) {}

    void set(const char* name, float value);
    void set(const char* name, int value);
    void set(const char* name, QPointF value);
    void set(const char* name, float x, float y, float z, float w);
    void setArray(const char* name, const float* values, int count);

private:
    QOpenGLShaderProgram& program_;
};

// What a pass's output holds, which chooses its texture format. The last pass that runs always writes 8 bits
// a channel, the output's format.
enum class PassOutput {
    Colour,        // 8 bits a channel, the cheapest to write and to read
    PreciseColour, // 16-bit floats: colours that pass after pass resamples, where 8-bit steps would add up
    Statistics,    // 32-bit floats: means of squares, which 16 bits cannot hold finely enough
};

// One draw of a fragment shader over the whole output of the pass. The first pass reads the filter's
// Input as "Input"; every later pass reads the previous pass's output as "Input" and the filter's Input as
// "Original". The declared parameters are uploaded as uniforms of the same names before `uniforms` runs.
struct RenderPass {
    QString shader; // resource path of the .frag
    std::function<void(const ParamValues&, QSize inputSize, Uniforms&)> uniforms = {};
    // Size of the pass's output from the size of the pass's input; the filter Input's size when not given.
    std::function<QSize(const ParamValues&, QSize inputSize)> outputSize = {};
    // Compile-time settings put before the shader (e.g. "#define TAPS 8\n"), so that loop bounds are
    // constants; every distinct text is one program, shared by all the filters that ask for it.
    std::function<QByteArray(const ParamValues&, QSize inputSize)> defines = {};
    // Whether the pass runs with these values; a pass that does not hands its input on unchanged.
    std::function<bool(const ParamValues&, QSize inputSize)> runs = {};
    PassOutput output = PassOutput::Colour;
};

// A filter class: its catalogue entry, its declared parameters and how it renders.
struct FilterClass {
    QString Category;
    QString Name;
    QString Desc;
    QList<FilterValueRec> Params;
    QList<RenderPass> Passes;

    // A fresh description of the class with every value at its default.
    FilterRec Attributes() const;
    bool declaresTarget() const;
};

// Parameter declarations, in the units of the catalogue (pixels, degrees, plain factors).
FilterValueRec number(const QString& name, const QString& desc, double min, double max, double def);
FilterValueRec point(const QString& name, const QString& desc, QPointF def);
FilterValueRec color(const QString& name, const QString& desc, quint32 argb);
FilterValueRec
target(const QString& desc = QStringLiteral("The second picture, stretched to the Input's size"));

// The single pass of a one-shader filter: ":/shaders/<path>.frag".
RenderPass shaderPass(const QString& path);
