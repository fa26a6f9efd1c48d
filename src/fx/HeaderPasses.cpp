#include "HeaderPasses.h"

#include <QHash>

#include <climits>
#include <cmath>

namespace prismatica {

namespace {

// The values the names of an expression stand for while a pass is drawn: `in` the size of the picture the
// pass reads (the filter's Input for the output's size), `out` the output's, the parameters (a point's x
// and y as P.x and P.y), the pixel scale and the computed uniforms.
class Scope {
public:
    Scope(const HeaderPlan& plan, const ParamValues& params, QSize in, QSize out = {})
        : params_(params), in_(in), out_(out) {
        for (const NamedExpression& uniform : plan.uniforms)
            uniforms_.insert(uniform.name, uniform.expression.evaluate(valueOf()));
    }

    std::function<double(const QString&)> valueOf() const {
        return [this](const QString& name) { return value(name); };
    }
    double value(const QString& name) const {
        static const QHash<QString, double (*)(QSize, QSize)> sizes{
            {"in.w", [](QSize in, QSize) { return double(in.width()); }},
            {"in.h", [](QSize in, QSize) { return double(in.height()); }},
            {"out.w", [](QSize, QSize out) { return double(out.width()); }},
            {"out.h", [](QSize, QSize out) { return double(out.height()); }}};
        if (const auto size = sizes.find(name); size != sizes.end())
            return (*size)(in_, out_);
        if (name == QLatin1String("PixelScale"))
            return params_.pixelScale();
        if (const auto uniform = uniforms_.find(name); uniform != uniforms_.end())
            return *uniform;
        if (name.endsWith(QLatin1String(".x")))
            return params_.point(name.chopped(2)).x();
        if (name.endsWith(QLatin1String(".y")))
            return params_.point(name.chopped(2)).y();
        return params_.number(name);
    }
    double evaluate(const HeaderExpression& expression) const { return expression.evaluate(valueOf()); }

private:
    const ParamValues& params_;
    QSize in_, out_;
    QHash<QString, double> uniforms_;
};

// A size the header computes, in whole pixels of at least 1 (a side that is no finite number is 1), shrunk
// in its shape to what an output may be.
QSize sizeOf(const std::vector<HeaderExpression>& size, const Scope& scope, const PassInput& limits) {
    constexpr double largest = 1e9; // beyond any texture, and small enough for the fitting's arithmetic
    const auto side = [&](const HeaderExpression& expression) {
        const double value = scope.evaluate(expression);
        return std::isfinite(value) ? std::clamp(value, 1.0, largest) : 1.0;
    };
    const QSizeF wanted(side(size[0]), side(size[1]));
    const double factor = fitFactor(wanted, limits);
    const int longest = limits.maxTextureSide > 0 ? limits.maxTextureSide : INT_MAX;
    const auto fitted = [&](double length) {
        return std::clamp(int(std::round(length * factor)), 1, longest);
    };
    return {fitted(wanted.width()), fitted(wanted.height())};
}

QSize outputSizeOf(const HeaderPlan& plan, const ParamValues& params, const PassInput& input) {
    if (plan.size.empty())
        return input.originalSize;
    PassInput filterInput = input;
    filterInput.size = input.originalSize;
    return sizeOf(plan.size, Scope(plan, params, input.originalSize), filterInput);
}

// A reach in whole pixels: at least 0, and one that is no finite number reaches past any picture.
int reachOf(double value) {
    constexpr double farthest = 1e6;
    return std::isfinite(value) ? int(std::clamp(std::ceil(value), 0.0, farthest)) : int(farthest);
}

// A define's value as GLSL reads it: whole numbers as ints, so that #if can test them.
QByteArray defineValue(double value) {
    if (!std::isfinite(value))
        return "0";
    if (value == std::floor(value) && std::abs(value) < 1e9)
        return QByteArray::number(qint64(value));
    QByteArray text = QByteArray::number(value, 'g', 9);
    return text.contains('.') || text.contains('e') ? text : text + ".0";
}

} // namespace

RenderPass headerPass(const QString& shaderPath, const std::shared_ptr<const HeaderPlan>& plan,
                      const PassBlock* block) {
    RenderPass pass{shaderPath};
    if (block) {
        pass.output = block->format;
        pass.reads = block->reads;
        if (block->reach)
            pass.readsFrom = readsWithin([plan, reach = *block->reach](const ParamValues& params, QSize in) {
                return reachOf(Scope(*plan, params, in).evaluate(reach));
            });
    }
    const bool sized = block && !block->size.empty();
    if (sized || !plan->size.empty())
        pass.outputSize = [plan, sized, size = sized ? block->size : std::vector<HeaderExpression>{}](
                              const ParamValues& params, const PassInput& input) {
            const QSize out = outputSizeOf(*plan, params, input);
            return sized ? sizeOf(size, Scope(*plan, params, input.size, out), input) : out;
        };
    const QList<NamedExpression> passDefines = block ? block->defines : QList<NamedExpression>{};
    const QByteArray entry = block ? "#define PASS_ENTRY " + block->name.toUtf8() + '\n' : QByteArray();
    if (!entry.isEmpty() || !plan->defines.isEmpty() || !passDefines.isEmpty())
        pass.defines = [plan, passDefines, entry](const ParamValues& params, QSize inputSize) {
            const Scope scope(*plan, params, inputSize);
            QByteArray text = entry;
            for (const QList<NamedExpression>& defines : {plan->defines, passDefines})
                for (const NamedExpression& define : defines)
                    text += "#define " + define.name.toUtf8() + ' ' +
                            defineValue(scope.evaluate(define.expression)) + '\n';
            return text;
        };
    if (!plan->uniforms.isEmpty())
        pass.uniforms = [plan](const ParamValues& params, const PassInput& input, Uniforms& u) {
            const Scope scope(*plan, params, input.size);
            for (const NamedExpression& uniform : plan->uniforms) {
                const QByteArray name = uniform.name.toUtf8();
                if (u.shaderReads(name.constData()))
                    u.set(name.constData(), float(scope.value(uniform.name)));
            }
        };
    return pass;
}

} // namespace prismatica
