/*
 * Backs the render hooks and the class records of a filter. Hooks read parameters through
 * ParamValues and upload through Uniforms, and both note the names that pass through them so that
 * the renderer can compare them afterwards. FilterClass pairs its declarations with values by
 * position to build records. The free functions compute output size limits and build common pass
 * pieces.
 */
#include "FilterClass.h"

#include "GpuContext.h"
#include "ParameterKind.h"
#include "ShaderProgram.h"

#include <QImageReader>

#include <cmath>

namespace prismatica {

// The first declaration that matches wins. An undeclared name gives an invalid variant, which the
// typed getters turn into 0, false or the point (0, 0).
QVariant ParamValues::read(const QString& name) const {
    for (qsizetype i = 0; i < declared_.size(); ++i)
        if (sameName(declared_[i].Name, name)) {
            // Kept in the declared spelling, whatever spelling the hook used, so that it can be
            // matched against the declarations.
            namesRead_.insert(declared_[i].Name);
            return scaledValue(declared_[i], values_[i], pixelScale_);
        }
    namesRead_.insert(name);
    return {};
}

double ParamValues::number(const QString& name) const {
    return read(name).toDouble();
}

int ParamValues::integer(const QString& name) const {
    return read(name).toInt();
}

bool ParamValues::flag(const QString& name) const {
    return read(name).toBool();
}

QPointF ParamValues::point(const QString& name) const {
    return read(name).toPointF();
}

quint32 ParamValues::color(const QString& name) const {
    return read(name).toUInt();
}

void Uniforms::set(const char* name, float value) {
    namesSet_.insert(name);
    program_.setUniform(name, value);
}
void Uniforms::set(const char* name, int value) {
    namesSet_.insert(name);
    program_.setUniform(name, value);
}
void Uniforms::set(const char* name, QPointF value) {
    namesSet_.insert(name);
    program_.setUniform(name, float(value.x()), float(value.y()));
}
void Uniforms::set(const char* name, int x, int y) {
    namesSet_.insert(name);
    program_.setUniform(name, x, y);
}
void Uniforms::set(const char* name, float x, float y, float z) {
    namesSet_.insert(name);
    program_.setUniform(name, x, y, z);
}
void Uniforms::set(const char* name, float x, float y, float z, float w) {
    namesSet_.insert(name);
    program_.setUniform(name, x, y, z, w);
}
// Asking does not count as setting: the name stays out of namesSet_.
bool Uniforms::shaderReads(const char* name) const {
    return program_.uniformLocation(name) >= 0;
}
void Uniforms::setArray(const char* name, const float* values, int count) {
    namesSet_.insert(name);
    program_.setUniformArray(name, values, count);
}

FilterRec FilterClass::Attributes(QSize inputSize) const {
    return record(defaultValues(inputSize), inputSize);
}

FilterRec FilterClass::record(const QList<QVariant>& values, QSize inputSize) const {
    // Values pair with Params by index, and release builds drop this check, so callers must pass a
    // full list.
    Q_ASSERT(values.size() == Params.size());
    FilterRec rec{Name, Desc, {}};
    rec.Values.reserve(Params.size());
    for (qsizetype i = 0; i < Params.size(); ++i)
        rec.Values.append(valueRecord(Params[i], values[i], inputSize));
    return rec;
}

QList<QVariant> FilterClass::defaultValues(QSize inputSize) const {
    QList<QVariant> values;
    values.reserve(Params.size());
    for (const ParameterDeclaration& p : Params)
        values.append(placedDefault(p, inputSize));
    return values;
}

// A parameter that is named Target but holds a value does not count.
bool FilterClass::declaresTarget() const {
    for (const ParameterDeclaration& p : Params)
        if (!kindOf(p.ValueType).holdsValue && sameName(p.Name, QStringLiteral("Target")))
            return true;
    return false;
}

QStringList FilterClass::buildProblems() const {
    QStringList problems;
    // Passes may share one shader, so an identical message is listed once.
    for (const RenderPass& pass : Passes)
        if (const QString problem = GpuContext::buildProblem(pass.shader);
            !problem.isEmpty() && !problems.contains(problem))
            problems.append(problem);
    return problems;
}

double fitFactor(QSizeF size, const PassInput& input) {
    const double w = size.width(), h = size.height();
    double factor = input.maxTextureSide > 0 ? std::min(1.0, input.maxTextureSide / std::max(w, h)) : 1.0;
    if (input.maxPixels > 0) {
        const double excess = double(input.maxPixels) - 1;
        // The positive root of w h f^2 + (w + h) f = maxPixels - 1. For 100 x 100 and maxPixels
        // 2601 it is (10200 - 200) / 20000 = 0.5, and 51 x 51 is exactly 2601.
        factor =
            std::min(factor, (std::sqrt((w + h) * (w + h) + 4 * w * h * excess) - (w + h)) / (2 * w * h));
    }
    return factor;
}

qint64 maxPicturePixels() {
    constexpr qint64 bytesPerPixel = 4;
    // The limit is in megabytes, widened before multiplying because 2048 MB would overflow an int.
    // 256 MB gives 67108864 pixels.
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024 / bytesPerPixel;
}

RenderPass shaderPass(const QString& path) {
    return RenderPass{QStringLiteral(":/shaders/%1.frag").arg(path)};
}

std::function<QRect(const ParamValues&, QSize, const QRect&)>
readsWithin(std::function<int(const ParamValues&, QSize inputSize)> reach) {
    // Captures `reach` by copy, so the result may outlive this call. The grown rectangle is not
    // clipped and can pass the picture's edges: a reach of 3 at x = 0 starts at -3.
    return [reach](const ParamValues& params, QSize inputSize, const QRect& drawn) {
        const int r = reach(params, inputSize);
        return drawn.adjusted(-r, -r, r, r);
    };
}

} // namespace prismatica
