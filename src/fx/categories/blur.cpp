#include "Categories.h"
#include "Kernels.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace prismatica {

namespace {

// Blurs along a line, an arc or a ray need hundreds of samples at their longest. They run as chained passes
// of a few samples each: pass k spaces its n_k samples n_0 * ... * n_(k-1) times the finest step apart, and
// since the passes' shifts (or turns, or scalings about one centre) compose, together they take the product
// of the n_k evenly spaced samples for the price of their sum. The counts are sized to the longest path in
// pixels, so that the samples fall at most a pixel apart; each is a compile-time constant of its pass's
// shader, so that the loops unroll.
constexpr int maxStackedPasses = 3;

struct Stacking {
    std::array<int, maxStackedPasses> samples{}; // per pass, the first `passes` of them
    int passes = 0;

    int total() const {
        int product = 1;
        for (int k = 0; k < passes; ++k)
            product *= samples[std::size_t(k)];
        return product;
    }
    // A pass costs about half a bilinear sample besides its samples (drawing and reading a texture).
    double cost() const {
        return passes * 0.5 + std::accumulate(samples.begin(), samples.begin() + passes, 0);
    }
};

Stacking stackingFor(double longestPath) {
    static constexpr std::array sampleCounts{2, 3, 4, 5, 6, 8, 10, 12, 16};
    const double needed = std::max(longestPath, 1.0) + 1.0;
    constexpr int most = sampleCounts.back();
    Stacking best{{most, most, most}, maxStackedPasses};
    const auto consider = [&](Stacking stacking) {
        // At the same cost, the more samples the better.
        if (stacking.total() >= needed &&
            std::pair(stacking.cost(), -stacking.total()) < std::pair(best.cost(), -best.total()))
            best = stacking;
    };
    // Counts in rising order: the order of the passes does not change their sum.
    for (const int first : sampleCounts) {
        consider({{first}, 1});
        for (const int second : sampleCounts)
            if (second >= first) {
                consider({{first, second}, 2});
                for (const int third : sampleCounts)
                    if (third >= second)
                        consider({{first, second, third}, 3});
            }
    }
    return best;
}

using SampleFractions = std::vector<float>;

// Where the samples of pass `index` lie, as fractions of the blur's whole length, from 0.
SampleFractions sampleFractions(int index, const Stacking& stacking) {
    double step = 1.0 / (stacking.total() - 1.0);
    for (int k = 0; k < index; ++k)
        step *= stacking.samples[std::size_t(k)];
    SampleFractions fractions(std::size_t(stacking.samples[std::size_t(index)]));
    for (std::size_t i = 0; i < fractions.size(); ++i)
        fractions[i] = float(double(i) * step);
    return fractions;
}

// The same samples shifted so that each pass, and so the whole blur, is centred on the pixel.
SampleFractions centred(SampleFractions fractions) {
    const float middle = (fractions.front() + fractions.back()) / 2;
    for (float& f : fractions)
        f -= middle;
    return fractions;
}

// The longest distance from a point to the picture's corners.
double farthestCorner(QPointF point, QSize size) {
    double farthest = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                                 QPointF(size.width(), size.height())})
        farthest = std::max(farthest, std::hypot(corner.x() - point.x(), corner.y() - point.y()));
    return farthest;
}

// The longest path of the blur in pixels, for the values and the picture's size.
using PathLength = double (*)(const ParamValues&, QSize);
using StackedUniforms = void (*)(const ParamValues&, const SampleFractions&, Uniforms&);

// How a blur's samples lie: along a path whose longest length in pixels is `length`, no farther from their
// pixel than their fraction of the whole blur times `farthestShift`, on both sides of the pixel when
// `centred`.
struct StackedPath {
    PathLength length;
    PathLength farthestShift;
    bool centred;
};

QList<RenderPass> stackedPasses(const QString& shader, StackedPath path, StackedUniforms setUniforms) {
    const PathLength pathLength = path.length;
    QList<RenderPass> passes;
    for (int k = 0; k < maxStackedPasses; ++k) {
        RenderPass pass = shaderPass(shader);
        // Two pixels more for the bilinear neighbours and the roundings.
        pass.readsFrom = readsWithin([k, path](const ParamValues& values, QSize size) {
            const double span = sampleFractions(k, stackingFor(path.length(values, size))).back();
            return int(std::ceil((path.centred ? span / 2 : span) * path.farthestShift(values, size))) + 2;
        });
        pass.runs = [k, pathLength](const ParamValues& values, QSize size) {
            return k < stackingFor(pathLength(values, size)).passes;
        };
        pass.defines = [k, pathLength](const ParamValues& values, QSize size) {
            return QByteArrayLiteral("#define SAMPLES ") +
                   QByteArray::number(stackingFor(pathLength(values, size)).samples[std::size_t(k)]) + '\n';
        };
        pass.uniforms = [k, pathLength, setUniforms](const ParamValues& values, QSize size, Uniforms& u) {
            setUniforms(values, sampleFractions(k, stackingFor(pathLength(values, size))), u);
        };
        // The passes hand each other 8-bit pictures: measured against 16-bit ones, the roundings of three
        // passes move a colour by at most 2 levels (0.2 on average), and every pass reads a third faster.
        passes.append(pass);
    }
    return passes;
}

double directionalPath(const ParamValues& values, QSize) {
    return values.number(QStringLiteral("Length"));
}

void directionalUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double angle = qDegreesToRadians(values.number(QStringLiteral("Angle")));
    SampleFractions offsets = centred(fractions);
    for (float& offset : offsets)
        offset *= float(values.number(QStringLiteral("Length")));
    u.set("Direction", QPointF(std::cos(angle), std::sin(angle)));
    u.setArray("Offsets", offsets.data(), int(offsets.size()));
}

// Also the farthest a turn moves a point: by 2 d sin(t / 2) <= d t.
double radialPath(const ParamValues& values, QSize size) {
    return qDegreesToRadians(values.number(QStringLiteral("Angle"))) *
           farthestCorner(values.point(QStringLiteral("Center")), size);
}

void radialUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double span = qDegreesToRadians(values.number(QStringLiteral("Angle")));
    const SampleFractions turns = centred(fractions);
    SampleFractions cosines(turns.size()), sines(turns.size());
    for (std::size_t i = 0; i < turns.size(); ++i) {
        cosines[i] = float(std::cos(turns[i] * span));
        sines[i] = float(std::sin(turns[i] * span));
    }
    u.setArray("Cosines", cosines.data(), int(cosines.size()));
    u.setArray("Sines", sines.data(), int(sines.size()));
}

double zoomLogSpan(const ParamValues& values) {
    return std::log1p(values.number(QStringLiteral("Amount")) / 100.0);
}

double zoomPath(const ParamValues& values, QSize size) {
    return farthestCorner(values.point(QStringLiteral("Center")), size) *
           (1.0 - std::exp(-zoomLogSpan(values)));
}

// A sample at fraction f of the ray lies a share 1 - exp(-f * logSpan) <= f * logSpan of the way to Center.
double zoomShift(const ParamValues& values, QSize size) {
    return farthestCorner(values.point(QStringLiteral("Center")), size) * zoomLogSpan(values);
}

// The ray runs from the pixel toward Center down to 1 / (1 + Amount / 100) of its distance, in steps
// spaced evenly on a log scale, because scalings compose by multiplying.
void zoomUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double logSpan = zoomLogSpan(values);
    SampleFractions scales(fractions.size());
    for (std::size_t i = 0; i < fractions.size(); ++i)
        scales[i] = float(std::exp(-fractions[i] * logSpan));
    u.setArray("Scales", scales.data(), int(scales.size()));
}

// A wide disc is computed on a picture shrunk by a real factor, so that the disc there keeps a radius of at
// most discReach texels: a constant footprint. The shrinking softens the disc's rim by about a texel, a fifth
// of the radius, which a lens blur can afford. The shrunk picture has a margin wider than the disc's reach,
// which the disc's passes leave out of their output: they never read beyond their input.
//
// On the shrunk picture the disc is summed row by row: a first pass writes, for each distance from the middle
// row, the row's texels weighted as the disc covers them at that distance (one picture per distance, one read
// of the row for all), and a second pass adds up the rows above and below. That reads 22 texels where the
// disc has 97.
constexpr int discReach = 5;
constexpr int discMargin = discReach + 2;
constexpr int discRowCount = discReach + 1; // distances 0..discReach from the middle row

double discScale(const ParamValues& values) {
    return std::max(1.0, values.number(QStringLiteral("Radius")) / discReach);
}

void setDiscScale(const ParamValues& values, QSize, Uniforms& u) {
    u.set("Scale", float(discScale(values)));
}

// Every tap weighs how much of its texel the disc covers, so that the kernel grows smoothly with the radius
// instead of a ring at a time; the taps are those within the widest disc.
struct DiscRows {
    std::array<float, discRowCount * discRowCount> weights{}; // row r's by |dx|, each row adding up to 1
    std::array<float, discRowCount> shares{};                 // each row's part of the whole disc
};

DiscRows discRows(const ParamValues& values) {
    const double outer = values.number(QStringLiteral("Radius")) / discScale(values) + 0.5;
    const double reach = discReach + 0.5;
    std::array<double, discRowCount * discRowCount> weights{};
    std::array<double, discRowCount> rowSums{};
    double total = 0;
    for (int r = 0; r < discRowCount; ++r) {
        for (int dx = 0; dx < discRowCount; ++dx) {
            const double weight =
                dx * dx + r * r <= reach * reach ? std::clamp(outer - std::hypot(dx, r), 0.0, 1.0) : 0.0;
            weights[std::size_t(r * discRowCount + dx)] = weight;
            rowSums[std::size_t(r)] += dx == 0 ? weight : 2 * weight;
        }
        total += r == 0 ? rowSums[0] : 2 * rowSums[std::size_t(r)];
    }
    DiscRows rows;
    for (int r = 0; r < discRowCount; ++r) {
        const double rowSum = rowSums[std::size_t(r)];
        for (int dx = 0; dx < discRowCount; ++dx) {
            const std::size_t i = std::size_t(r * discRowCount + dx);
            rows.weights[i] = rowSum > 0 ? float(weights[i] / rowSum) : 0.f;
        }
        rows.shares[std::size_t(r)] = float(rowSum / total);
    }
    return rows;
}

// A disc reaching at most this many texels is summed directly, in one pass over the picture itself: up to
// there its at most 45 taps cost less than the wide disc's four passes and their 16-bit pictures (on a
// preview, the default radius reaches a single texel). Measured on llvmpipe at 6000 x 4000, in the same runs:
// a reach of 3 took 0.4 to 0.6 times as long as the wide disc at a radius of 4 to 5, a reach of 4 about as
// long.
constexpr int directDiscReach = 3;

// How far from its pixel a texel can still be partly covered by the disc, in texels.
int discTapReach(const ParamValues& values) {
    return std::max(int(std::ceil(values.number(QStringLiteral("Radius")) + 0.5)) - 1, 0);
}

bool discIsDirect(const ParamValues& values) {
    return discTapReach(values) <= directDiscReach;
}

// The direct disc's weights by |dx| and |dy|, at |dy| * (reach + 1) + |dx|, adding up to 1 over the disc.
std::vector<float> directDiscWeights(const ParamValues& values) {
    const int reach = discTapReach(values);
    const double outer = values.number(QStringLiteral("Radius")) + 0.5;
    std::vector<double> weights(std::size_t((reach + 1) * (reach + 1)));
    double total = 0;
    for (int dy = 0; dy <= reach; ++dy)
        for (int dx = 0; dx <= reach; ++dx) {
            const double weight = std::clamp(outer - std::hypot(dx, dy), 0.0, 1.0);
            weights[std::size_t(dy * (reach + 1) + dx)] = weight;
            total += weight * (dx == 0 ? 1 : 2) * (dy == 0 ? 1 : 2);
        }
    std::vector<float> shares(weights.size());
    std::transform(weights.begin(), weights.end(), shares.begin(),
                   [total](double weight) { return float(weight / total); });
    return shares;
}

RenderPass directDiscPass() {
    RenderPass direct = shaderPass(QStringLiteral("blur/disc_direct"));
    direct.runs = [](const ParamValues& values, QSize) { return discIsDirect(values); };
    direct.defines = [](const ParamValues& values, QSize) {
        return QByteArrayLiteral("#define REACH ") + QByteArray::number(discTapReach(values)) + '\n';
    };
    direct.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        const std::vector<float> weights = directDiscWeights(values);
        u.setArray("Weights", weights.data(), int(weights.size()));
    };
    return direct;
}

QByteArray discDefines(const ParamValues&, QSize) {
    return QByteArrayLiteral("#define DISC_REACH ") + QByteArray::number(discReach) + '\n';
}

QList<RenderPass> discBlurPasses() {
    RenderPass shrink = shaderPass(QStringLiteral("blur/disc_shrink"));
    shrink.outputSize = [](const ParamValues& values, QSize inputSize) {
        const double scale = discScale(values);
        return QSize(int(std::ceil(inputSize.width() / scale)), int(std::ceil(inputSize.height() / scale))) +
               QSize(2 * discMargin, 2 * discMargin);
    };
    shrink.uniforms = [](const ParamValues& values, QSize inputSize, Uniforms& u) {
        setDiscScale(values, inputSize, u);
        u.set("Margin", discMargin);
    };
    // A square of side Scale starting anywhere covers parts of at most ceil(Scale) + 1 pixels a side.
    shrink.defines = [](const ParamValues& values, QSize) {
        return QByteArrayLiteral("#define SPAN ") +
               QByteArray::number(int(std::ceil(discScale(values))) + 1) + '\n';
    };
    RenderPass rows = shaderPass(QStringLiteral("blur/disc_rows"));
    rows.outputs = discRowCount;
    // The rows pass on colours that the disc pass sums again: in 8 bits the two roundings would add up to
    // visible steps in faint, nearly transparent colours.
    rows.output = PassOutput::PreciseColour;
    rows.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize - QSize(2 * discReach, 0); };
    rows.readsFrom = [](const ParamValues&, QSize, const QRect& drawn) {
        return drawn.adjusted(0, 0, 2 * discReach, 0);
    };
    rows.defines = discDefines;
    rows.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        u.setArray("RowWeights", discRows(values).weights.data(), discRowCount * discRowCount);
    };
    RenderPass disc = shaderPass(QStringLiteral("blur/disc"));
    disc.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize - QSize(0, 2 * discReach); };
    disc.readsFrom = [](const ParamValues&, QSize, const QRect& drawn) {
        return drawn.adjusted(0, 0, 0, 2 * discReach);
    };
    disc.defines = discDefines;
    disc.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        u.setArray("RowShares", discRows(values).shares.data(), discRowCount);
    };
    RenderPass grow = shaderPass(QStringLiteral("blur/disc_grow"));
    grow.uniforms = [](const ParamValues& values, QSize inputSize, Uniforms& u) {
        setDiscScale(values, inputSize, u);
        u.set("Margin", discMargin - discReach);
    };
    // Each pixel samples the coarse grid bilinearly where it falls on it: the texels around those places.
    grow.readsFrom = [](const ParamValues& values, QSize, const QRect& drawn) {
        const double scale = discScale(values);
        const auto texel = [scale](int pixel) { return pixel / scale + (discMargin - discReach); };
        return QRect(
            QPoint(int(std::floor(texel(drawn.left()))) - 1, int(std::floor(texel(drawn.top()))) - 1),
            QPoint(int(std::ceil(texel(drawn.right() + 1))) + 1,
                   int(std::ceil(texel(drawn.bottom() + 1))) + 1));
    };
    const auto wide = [](const ParamValues& values, QSize) { return !discIsDirect(values); };
    for (RenderPass* pass : {&shrink, &rows, &disc, &grow})
        pass->runs = wide;
    return {directDiscPass(), shrink, rows, disc, grow};
}

const RelativePoint pictureCentre{0.5, 0.5};

} // namespace

// Declared here because each computes its kernel on the CPU for its parameters: Gaussian and box weights, the
// sample counts and offsets of the stacked passes, the disc's coverage weights.
QList<FilterClass> blurFilters() {
    return {
        {"Blur",
         "Gaussian Blur",
         "Softens the picture with a Gaussian bell; the radius is three standard deviations.",
         {pixels(number("Radius",
                        "Blur radius in pixels (three standard deviations); 0 leaves the picture as it is", 0,
                        50, 5))},
         gaussianBlurPasses(QStringLiteral("Radius"))},
        {"Blur",
         "Box Blur",
         "Replaces every pixel with the plain average of the square around it.",
         {pixels(number("Radius",
                        "Half the side of the averaged square, in pixels; 0 leaves the picture as it is", 0,
                        50, 6))},
         separableBlurPasses(QStringLiteral("Radius"), boxWeights)},
        {"Blur",
         "Directional Blur",
         "Motion blur: smears every pixel along a straight line, as if the camera moved while the shutter "
         "was open.",
         {number("Angle", "Direction of the motion in degrees, clockwise from the right", -180, 180, 30),
          pixels(
              number("Length", "Length of the smear in pixels; 0 leaves the picture as it is", 0, 100, 20))},
         stackedPasses(QStringLiteral("blur/directional"), {directionalPath, directionalPath, true},
                       directionalUniforms)},
        {"Blur",
         "Radial Blur",
         "Spin blur: smears every pixel along the circle around a centre, as if the picture turned.",
         {point("Center", "Centre of the rotation", pictureCentre),
          number("Angle", "Angle of the arc that is averaged, in degrees; 0 leaves the picture as it is", 0,
                 90, 10)},
         stackedPasses(QStringLiteral("blur/radial"), {radialPath, radialPath, true}, radialUniforms)},
        {"Blur",
         "Zoom Blur",
         "Smears every pixel along the ray toward a centre, as if the camera zoomed during the exposure; "
         "the farther from the centre, the longer the smear.",
         {point("Center", "Centre of the zoom", pictureCentre),
          number("Amount",
                 "Strength of the zoom; at 100 the smear reaches halfway to the centre, at 0 "
                 "the picture is left as it is",
                 0, 100, 20)},
         stackedPasses(QStringLiteral("blur/zoom"), {zoomPath, zoomShift, false}, zoomUniforms)},
        {"Blur",
         "Disc Blur",
         "Lens blur: averages a flat disc around every pixel, as an out-of-focus lens does, so small "
         "highlights become round spots.",
         {pixels(number("Radius", "Radius of the disc in pixels; 0 leaves the picture as it is", 0, 30, 8))},
         discBlurPasses()},
    };
}

} // namespace prismatica
