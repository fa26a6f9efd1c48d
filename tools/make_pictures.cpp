// Draws the two sample pictures the app ships with: a close-up of beach pebbles (the default input; full of
// texture, edges and colour so that blurs, edge detectors and distortions all have something to show) and
// yellow tulip petals against a blue sky (the second picture that transitions blend into).
//
// Everything derives from fixed seeds through our own generator and hash noise, so a rerun writes the same
// bytes. std::*_distribution is avoided on purpose: its output differs between standard libraries.
//
// Usage: prismatica-make-pictures <output-dir>   (writes pebbles.png and petals.png)

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Randomness

std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double toUnit(std::uint64_t bits) {
    return double(bits >> 11) * 0x1.0p-53;
}

// splitmix64: tiny, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    double uniform() {
        state_ += 0x9e3779b97f4a7c15ULL;
        return toUnit(mix64(state_));
    }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    bool chance(double probability) { return uniform() < probability; }
    std::size_t index(std::size_t count) {
        return std::min(count - 1, std::size_t(uniform() * double(count)));
    }

private:
    std::uint64_t state_;
};

// A value in [0, 1) fixed by a lattice point and a seed. Hashing instead of drawing from a stream means a
// pixel's texture does not depend on the order in which pixels are visited.
double latticeValue(std::int64_t x, std::int64_t y, std::uint64_t seed) {
    const std::uint64_t key =
        (std::uint64_t(x) * 0x9e3779b97f4a7c15ULL) ^ (std::uint64_t(y) * 0xc2b2ae3d27d4eb4fULL) ^ mix64(seed);
    return toUnit(mix64(key));
}

double pixelValue(int x, int y, std::uint64_t seed) {
    return latticeValue(x, y, seed);
}

// Smooth noise in [-1, 1] with features about one unit apart.
double valueNoise(double x, double y, std::uint64_t seed) {
    const double floorX = std::floor(x);
    const double floorY = std::floor(y);
    const auto ix = std::int64_t(floorX);
    const auto iy = std::int64_t(floorY);
    const auto fade = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = fade(x - floorX);
    const double ty = fade(y - floorY);
    const double top = std::lerp(latticeValue(ix, iy, seed), latticeValue(ix + 1, iy, seed), tx);
    const double bottom = std::lerp(latticeValue(ix, iy + 1, seed), latticeValue(ix + 1, iy + 1, seed), tx);
    return 2 * std::lerp(top, bottom, ty) - 1;
}

// Octaves of value noise, each finer and weaker than the last: the self-similar mottling of natural
// surfaces. Stays within [-1, 1] and is mostly within [-0.5, 0.5].
double fractalNoise(double x, double y, std::uint64_t seed, int octaves) {
    double sum = 0;
    double total = 0;
    double amplitude = 1;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * valueNoise(x, y, seed + std::uint64_t(octave));
        total += amplitude;
        amplitude *= 0.5;
        // Not exactly 2, so the lattices of successive octaves never line up into a visible grid.
        x *= 2.03;
        y *= 2.03;
    }
    return sum / total;
}

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Scattered mineral grains: round specks of 1 to 3 pixels, one at most per small cell, jittered inside it
// so that they form no grid. Returns how much of the pixel a grain covers; about `density` of the surface
// ends up covered.
double mineralGrains(int x, int y, double density, std::uint64_t seed) {
    constexpr double kCell = 2.5;
    // An occupied cell is about half covered by its grain.
    const double occupied = std::min(1.0, 2 * density);
    const double sampleX = x + 0.5;
    const double sampleY = y + 0.5;
    const auto cellX = std::int64_t(std::floor(sampleX / kCell));
    const auto cellY = std::int64_t(std::floor(sampleY / kCell));
    double cover = 0;
    for (std::int64_t j = cellY - 1; j <= cellY + 1; ++j) {
        for (std::int64_t i = cellX - 1; i <= cellX + 1; ++i) {
            if (latticeValue(i, j, seed) >= occupied)
                continue;
            const double grainX = (double(i) + latticeValue(i, j, seed + 1)) * kCell;
            const double grainY = (double(j) + latticeValue(i, j, seed + 2)) * kCell;
            const double radius = 0.5 + 0.9 * latticeValue(i, j, seed + 3);
            const double distance = std::hypot(sampleX - grainX, sampleY - grainY);
            cover = std::max(cover, std::clamp(radius - distance + 0.5, 0.0, 1.0));
        }
    }
    return cover;
}

// ---------------------------------------------------------------------------------------------------------
// Colour and vector arithmetic

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb operator*(Rgb c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}
Rgb mix(Rgb a, Rgb b, double t) {
    return a * (1 - t) + b * t;
}

// A colour from 0..255 components, the way colours are usually picked.
constexpr Rgb rgb255(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

QRgb toQRgb(Rgb c) {
    const auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgba(channel(c.r), channel(c.g), channel(c.b), 255);
}

Rgb fromQRgb(QRgb c) {
    return rgb255(qRed(c), qGreen(c), qBlue(c));
}

QColor toQColor(Rgb c, double alpha = 1) {
    QColor colour = QColor::fromRgb(toQRgb(c));
    colour.setAlphaF(float(alpha));
    return colour;
}

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 normalized(Vec3 v) {
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// ---------------------------------------------------------------------------------------------------------
// A floating-point canvas: lighting sums and repeated darkening stay exact until the final rounding.

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[std::size_t(y * width_ + x)]; }

    // Visits the pixels of box that lie on the canvas.
    template <typename Visit> void forEachPixel(QRect box, Visit visit) {
        const QRect clipped = box.intersected(QRect(0, 0, width_, height_));
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                visit(x, y, at(x, y));
    }

    QImage toImage() const {
        QImage image(width_, height_, QImage::Format_ARGB32);
        for (int y = 0; y < height_; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width_; ++x)
                line[x] = toQRgb(pixels_[std::size_t(y * width_ + x)]);
        }
        return image;
    }

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

QRect boxAround(double centreX, double centreY, double radius) {
    return QRect(int(std::floor(centreX - radius)), int(std::floor(centreY - radius)),
                 int(std::ceil(2 * radius)) + 2, int(std::ceil(2 * radius)) + 2);
}

// ---------------------------------------------------------------------------------------------------------
// Photographic finish shared by both pictures

// Darker corners and a little sensor noise: without them the renders look like clip art.
void finishPhotograph(QImage& image, std::uint64_t seed, double vignette, double noise) {
    const double halfWidth = image.width() / 2.0;
    const double halfHeight = image.height() / 2.0;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double dx = (x + 0.5 - halfWidth) / halfWidth;
            const double dy = (y + 0.5 - halfHeight) / halfHeight;
            const double falloff = 1 - vignette * smoothstep(0.4, 1.6, dx * dx + dy * dy);
            const double grain = 1 + noise * (pixelValue(x, y, seed) + pixelValue(x, y, seed + 1) - 1);
            line[x] = toQRgb(fromQRgb(line[x]) * (falloff * grain));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Pebbles: lighting

// Late-afternoon sun from the top left; y grows downwards, z points at the viewer.
const Vec3 kSun = normalized({-0.55, -0.65, 0.70});
const Vec3 kSunHalfway = normalized({kSun.x, kSun.y, kSun.z + 1});
// Shadows are lit only by the blue sky, so they are darker and bluer than the sunlit sand.
constexpr Rgb kShadowTint = rgb255(104, 112, 140);

// Diffuse sun plus blue-ish fill from the open sky plus a Blinn highlight. A surface facing straight up
// comes out at about its own albedo, so sand and stone tops share one exposure.
Rgb shade(Rgb albedo, Vec3 normal, double gloss, double shininess) {
    const double sun = std::max(0.0, dot(normal, kSun));
    const double sky = 0.30 + 0.12 * normal.z;
    const double highlight = gloss * std::pow(std::max(0.0, dot(normal, kSunHalfway)), shininess);
    return albedo * (Rgb{sky * 0.94, sky * 0.97, sky * 1.08} + Rgb{1.0, 0.97, 0.90} * (0.92 * sun)) +
           Rgb{1.0, 0.98, 0.94} * highlight;
}

// ---------------------------------------------------------------------------------------------------------
// Pebbles: rock types and stones

// What a stone is made of, and the texture that kind of rock shows at this scale.
struct Rock {
    double weight;     // how common the rock is on the beach
    Rgb colour;        // average albedo
    Rgb blotchColour;  // second colour that stone-sized blotches drift towards
    double blotches;   // how far the blotches go towards blotchColour
    Rgb grainColour;   // mineral grains that stand out as speckles
    double grains;     // share of the surface covered by those grains
    double veinChance; // probability that a stone of this rock carries quartz veins
    double gloss;      // polished quartz shines, sandstone barely does
};

const std::array<Rock, 10> kRocks = {{
    // light granite: salt-and-pepper grains
    {1.6, rgb255(168, 165, 158), rgb255(190, 180, 168), 0.5, rgb255(45, 43, 42), 0.10, 0.10, 0.35},
    // mid grey limestone
    {1.5, rgb255(128, 126, 121), rgb255(150, 146, 136), 0.6, rgb255(90, 88, 84), 0.03, 0.25, 0.30},
    // charcoal basalt with white quartz veins
    {1.2, rgb255(62, 62, 64), rgb255(80, 78, 76), 0.5, rgb255(100, 98, 94), 0.02, 0.55, 0.55},
    // ochre sandstone
    {1.0, rgb255(192, 150, 86), rgb255(210, 175, 110), 0.7, rgb255(140, 100, 55), 0.04, 0.0, 0.12},
    // brown mudstone
    {1.0, rgb255(122, 88, 62), rgb255(96, 70, 52), 0.7, rgb255(70, 50, 38), 0.03, 0.15, 0.30},
    // slate blue
    {1.0, rgb255(86, 102, 124), rgb255(104, 116, 132), 0.6, rgb255(60, 70, 86), 0.02, 0.45, 0.45},
    // rust-red jasper
    {0.8, rgb255(158, 80, 52), rgb255(176, 104, 70), 0.7, rgb255(110, 52, 36), 0.03, 0.30, 0.60},
    // white quartz
    {0.8, rgb255(226, 222, 212), rgb255(236, 214, 196), 0.6, rgb255(200, 190, 176), 0.02, 0.0, 0.80},
    // buff flint-like
    {0.8, rgb255(204, 186, 154), rgb255(180, 164, 136), 0.6, rgb255(150, 130, 104), 0.05, 0.10, 0.40},
    // greenish greywacke
    {0.8, rgb255(108, 118, 98), rgb255(126, 130, 110), 0.6, rgb255(70, 78, 64), 0.05, 0.30, 0.35},
}};

const Rock& pickRock(Random& random) {
    double total = 0;
    for (const Rock& rock : kRocks)
        total += rock.weight;
    double pick = random.range(0, total);
    for (const Rock& rock : kRocks) {
        pick -= rock.weight;
        if (pick < 0)
            return rock;
    }
    return kRocks.back();
}

// Quartz veins run across the stone as bands of a fixed spacing, bent by low-frequency noise.
struct Veins {
    double cosAngle = 1;
    double sinAngle = 0;
    double spacing = 0; // pixels between bands; 0 = no veins
    double halfWidth = 0;
    Rgb colour;
};

struct Stone {
    double centreX = 0;
    double centreY = 0;
    double radiusX = 0; // semi-axes of the base ellipse, in pixels
    double radiusY = 0;
    double cosAngle = 1;
    double sinAngle = 0;
    // Harmonics of the outline (orders 2, 3 and 5) bend the ellipse into an egg, a bean or a
    // knocked-off corner.
    std::array<double, 3> lobeAmplitude{};
    std::array<double, 3> lobePhase{};
    double thickness = 0; // dome height in pixels; shapes the lit shoulder and the cast shadow
    double roughness = 0; // height of small knocks and pits in pixels
    Rock rock{};
    Veins veins;
    std::uint64_t seed = 0;

    double meanRadius() const { return (radiusX + radiusY) / 2; }
    double reach() const {
        return std::max(radiusX, radiusY) * (1 + lobeAmplitude[0] + lobeAmplitude[1] + lobeAmplitude[2]);
    }
};

// A point in a stone's own frame: (u, v) scaled so the base ellipse is the unit circle, and d = 0 at the
// centre, 1 on the outline.
struct StonePoint {
    double u;
    double v;
    double d;
};

StonePoint toStone(const Stone& stone, double x, double y) {
    static constexpr std::array<double, 3> kLobeOrders = {2, 3, 5};
    const double dx = x - stone.centreX;
    const double dy = y - stone.centreY;
    const double u = (dx * stone.cosAngle + dy * stone.sinAngle) / stone.radiusX;
    const double v = (-dx * stone.sinAngle + dy * stone.cosAngle) / stone.radiusY;
    const double theta = std::atan2(v, u);
    double outline = 1;
    for (std::size_t lobe = 0; lobe < kLobeOrders.size(); ++lobe)
        outline += stone.lobeAmplitude[lobe] * std::cos(kLobeOrders[lobe] * theta + stone.lobePhase[lobe]);
    return {u, v, std::hypot(u, v) / outline};
}

// Pebbles are flattened domes: this profile keeps the top broad and rolls off steeply at the rim, which
// gives the bright shoulder and the dark rim that read as "rounded stone".
double stoneHeight(const Stone& stone, double x, double y) {
    const double d = toStone(stone, x, y).d;
    if (d >= 1)
        return 0;
    const double dome = stone.thickness * std::pow(1 - std::pow(d, 2.4), 0.55);
    const double pits = stone.roughness * fractalNoise(x / 4.5, y / 4.5, stone.seed + 7, 3);
    return dome + pits;
}

Vec3 stoneNormal(const Stone& stone, double x, double y) {
    const double slopeX = stoneHeight(stone, x + 0.5, y) - stoneHeight(stone, x - 0.5, y);
    const double slopeY = stoneHeight(stone, x, y + 0.5) - stoneHeight(stone, x, y - 0.5);
    return normalized({-slopeX, -slopeY, 1});
}

// Share of the pixel inside the outline, from the distance to the outline along the ray from the centre:
// a one-pixel ramp keeps edges crisp without stair steps.
double stoneCoverage(const Stone& stone, double x, double y, double d) {
    if (d <= 0.5)
        return 1;
    const double fromCentre = std::hypot(x - stone.centreX, y - stone.centreY);
    return std::clamp(fromCentre * (1 - d) / d + 0.5, 0.0, 1.0);
}

double veinMask(const Veins& veins, double dx, double dy, std::uint64_t seed) {
    if (veins.spacing <= 0)
        return 0;
    const double wander = 14 * fractalNoise(dx / 30, dy / 30, seed + 11, 3);
    const double across = (dx * veins.cosAngle + dy * veins.sinAngle + wander) / veins.spacing;
    const double band = std::round(across);
    const double distance = std::abs(across - band) * veins.spacing;
    // Each band gets its own width so that a stone shows one bold vein and a few hairlines.
    const double halfWidth = veins.halfWidth * (0.3 + 1.4 * latticeValue(std::int64_t(band), 0, seed + 12));
    return 1 - smoothstep(halfWidth - 0.6, halfWidth + 0.6, distance);
}

Rgb stoneAlbedo(const Stone& stone, const StonePoint& p, int x, int y) {
    const Rock& rock = stone.rock;
    const double blotch = smoothstep(-0.35, 0.45, fractalNoise(p.u * 1.6, p.v * 1.6, stone.seed + 1, 4));
    Rgb albedo = mix(rock.colour, rock.blotchColour, blotch * rock.blotches);
    // Fine, slightly coarser-than-pixel grain gives surfaces a tactile look under blurs and edge filters.
    albedo = albedo * (1 + 0.10 * fractalNoise(x / 1.6, y / 1.6, stone.seed + 2, 2));
    albedo = mix(albedo, rock.grainColour, 0.8 * mineralGrains(x, y, rock.grains, stone.seed + 3));
    const double vein = veinMask(stone.veins, x - stone.centreX, y - stone.centreY, stone.seed) *
                        (1 - smoothstep(0.8, 1.0, p.d));
    return mix(albedo, stone.veins.colour, 0.85 * vein);
}

// Darkens what is already painted, so the shadow falls on the sand and on stones drawn earlier alike: a
// soft shadow cast towards the bottom right plus a tight contact shadow where the stone rests.
void castShadow(Canvas& canvas, const Stone& stone) {
    const double length = 0.6 * stone.thickness + 0.5;
    const double offsetX = -kSun.x / std::hypot(kSun.x, kSun.y) * length;
    const double offsetY = -kSun.y / std::hypot(kSun.x, kSun.y) * length;
    const double penumbra = 0.22;
    const QRect box = boxAround(stone.centreX + offsetX / 2, stone.centreY + offsetY / 2,
                                stone.reach() * (1 + penumbra) + length + 2);
    canvas.forEachPixel(box, [&](int x, int y, Rgb& pixel) {
        const double sampleX = x + 0.5;
        const double sampleY = y + 0.5;
        const double cast = 0.55 * smoothstep(1 + penumbra, 1 - penumbra,
                                              toStone(stone, sampleX - offsetX, sampleY - offsetY).d);
        const double contact = 0.60 * smoothstep(1.18, 1.0, toStone(stone, sampleX, sampleY).d);
        const double darkness = 1 - (1 - cast) * (1 - contact);
        pixel = pixel * mix(Rgb{1, 1, 1}, kShadowTint, darkness);
    });
}

void drawStone(Canvas& canvas, const Stone& stone) {
    const double shininess = 18 + 50 * stone.rock.gloss;
    canvas.forEachPixel(
        boxAround(stone.centreX, stone.centreY, stone.reach() + 1), [&](int x, int y, Rgb& pixel) {
            const double sampleX = x + 0.5;
            const double sampleY = y + 0.5;
            const StonePoint p = toStone(stone, sampleX, sampleY);
            if (p.d >= 1.05)
                return;
            const Rgb lit = shade(stoneAlbedo(stone, p, x, y), stoneNormal(stone, sampleX, sampleY),
                                  stone.rock.gloss, shininess);
            pixel = mix(pixel, lit, stoneCoverage(stone, sampleX, sampleY, p.d));
        });
}

// Slight per-stone drift of hue and brightness, so no two stones of one rock look cloned.
Rgb varied(Random& random, Rgb colour) {
    const double brightness = random.range(0.86, 1.12);
    return Rgb{colour.r * random.range(0.95, 1.05), colour.g * random.range(0.95, 1.05),
               colour.b * random.range(0.95, 1.05)} *
           brightness;
}

Veins makeVeins(Random& random, double radius) {
    Veins veins;
    const double angle = random.range(0, std::numbers::pi);
    veins.cosAngle = std::cos(angle);
    veins.sinAngle = std::sin(angle);
    veins.spacing = radius * random.range(0.5, 1.3);
    veins.halfWidth = random.range(0.7, 2.0);
    veins.colour = varied(random, rgb255(232, 228, 218));
    return veins;
}

Stone makeStone(Random& random, double radius, double centreX, double centreY) {
    Stone stone;
    stone.centreX = centreX;
    stone.centreY = centreY;
    const double aspect = random.range(0.6, 1.0);
    stone.radiusX = radius;
    stone.radiusY = radius * aspect;
    const double angle = random.range(0, std::numbers::pi);
    stone.cosAngle = std::cos(angle);
    stone.sinAngle = std::sin(angle);
    stone.lobeAmplitude = {random.range(0, 0.08), random.range(0, 0.06), random.range(0, 0.025)};
    for (double& phase : stone.lobePhase)
        phase = random.range(0, 2 * std::numbers::pi);
    stone.thickness = stone.radiusY * random.range(0.45, 0.75);
    stone.roughness = random.range(0.08, 0.28) * std::min(1.0, radius / 20);
    stone.rock = pickRock(random);
    stone.rock.colour = varied(random, stone.rock.colour);
    stone.rock.blotchColour = varied(random, stone.rock.blotchColour);
    if (random.chance(stone.rock.veinChance) && radius > 12)
        stone.veins = makeVeins(random, radius);
    stone.seed = mix64(std::uint64_t(random.uniform() * 0x1.0p53));
    return stone;
}

// Stones may overlap a little, so some rest on others, but not so much that one hides another.
bool leavesRoom(const Stone& candidate, const std::vector<Stone>& stones) {
    return std::none_of(stones.begin(), stones.end(), [&](const Stone& other) {
        const double gap = std::hypot(candidate.centreX - other.centreX, candidate.centreY - other.centreY);
        return gap < 0.9 * (candidate.meanRadius() + other.meanRadius());
    });
}

// Big stones first, then ever smaller ones into the gaps: the packing of a shingle beach. Centres may lie
// off the picture so stones are cut by the frame as in a real close-up.
std::vector<Stone> scatterStones(Random& random, int width, int height) {
    struct Size {
        double minRadius;
        double maxRadius;
        int attempts;
    };
    static constexpr std::array<Size, 4> kSizes = {
        {{50, 72, 60}, {30, 50, 300}, {16, 30, 800}, {8, 16, 900}}};
    std::vector<Stone> stones;
    for (const Size& size : kSizes) {
        for (int attempt = 0; attempt < size.attempts; ++attempt) {
            const double radius = random.range(size.minRadius, size.maxRadius);
            const double x = random.range(-radius / 2, width + radius / 2);
            const double y = random.range(-radius / 2, height + radius / 2);
            Stone candidate = makeStone(random, radius, x, y);
            if (leavesRoom(candidate, stones))
                stones.push_back(candidate);
        }
    }
    // Draw in random order so that where stones overlap, either may lie on top.
    for (std::size_t i = stones.size() - 1; i > 0; --i)
        std::swap(stones[i], stones[random.index(i + 1)]);
    return stones;
}

// Grit too small to collide with anything: it lies on the sand under the big stones.
std::vector<Stone> scatterGrit(Random& random, int width, int height) {
    std::vector<Stone> grit;
    for (int i = 0; i < 450; ++i)
        grit.push_back(
            makeStone(random, random.range(1.5, 5.0), random.range(0, width), random.range(0, height)));
    return grit;
}

// Coarse sand: broad damp and dry patches, fine mottling and single grains of dark, light and rusty minerals.
void paintSand(Canvas& canvas, std::uint64_t seed) {
    const Rgb dry = rgb255(206, 188, 156);
    const Rgb damp = rgb255(150, 132, 106);
    canvas.forEachPixel(QRect(0, 0, canvas.width(), canvas.height()), [&](int x, int y, Rgb& pixel) {
        const double patch = smoothstep(-0.4, 0.5, fractalNoise(x / 90.0, y / 90.0, seed, 4));
        Rgb sand = mix(damp, dry, patch) * (1 + 0.12 * fractalNoise(x / 3.0, y / 3.0, seed + 1, 3));
        sand = mix(sand, rgb255(70, 62, 56), 0.8 * mineralGrains(x, y, 0.09, seed + 2));
        sand = mix(sand, rgb255(250, 246, 236), 0.7 * mineralGrains(x, y, 0.05, seed + 4));
        sand = mix(sand, rgb255(170, 90, 50), 0.6 * mineralGrains(x, y, 0.03, seed + 6));
        pixel = sand * (0.92 + 0.16 * pixelValue(x, y, seed + 8));
    });
}

QImage makePebbles() {
    constexpr int kWidth = 600;
    constexpr int kHeight = 447;
    Canvas canvas(kWidth, kHeight);
    paintSand(canvas, 0x5a4d);
    Random random(0x9e8b1e5);
    for (const Stone& stone : scatterGrit(random, kWidth, kHeight)) {
        castShadow(canvas, stone);
        drawStone(canvas, stone);
    }
    for (const Stone& stone : scatterStones(random, kWidth, kHeight)) {
        castShadow(canvas, stone);
        drawStone(canvas, stone);
    }
    QImage image = canvas.toImage();
    finishPhotograph(image, 0xf11e, 0.22, 0.035);
    return image;
}

// ---------------------------------------------------------------------------------------------------------
// Petals

// Deep blue overhead fading to a pale hazy blue at the horizon, with soft fair-weather clouds.
QImage paintSky(int width, int height, std::uint64_t seed) {
    const Rgb zenith = rgb255(22, 72, 168);
    const Rgb horizon = rgb255(150, 196, 236);
    Canvas canvas(width, height);
    canvas.forEachPixel(QRect(0, 0, width, height), [&](int x, int y, Rgb& pixel) {
        const double t = double(y) / height;
        const Rgb sky = mix(zenith, horizon, std::pow(t, 0.8));
        // Clouds stretched sideways and kept out of the very top, where the sky is clearest.
        const double cloud =
            smoothstep(0.05, 0.5, fractalNoise(x / 60.0, y / 22.0, seed, 5)) * smoothstep(0.0, 0.35, t);
        const double underside = smoothstep(-0.3, 0.4, fractalNoise(x / 40.0, (y - 6) / 16.0, seed, 4));
        const Rgb cloudColour = mix(rgb255(252, 252, 250), rgb255(196, 208, 228), underside);
        pixel = mix(sky, cloudColour, 0.85 * cloud);
    });
    return canvas.toImage();
}

struct Petal {
    QPointF base;
    QPointF tip;
    double width; // half-width at the widest point, in pixels
    double bend;  // sideways sag of the middle, as a share of the width (+ bows towards the left edge)
    double shade; // 0 = facing the sun, 1 = turned away from it
};

// A point on the petal: along runs from the base (0) to the tip (1), across from the right edge (-1) to
// the left edge (+1) at the widest point.
QPointF petalPoint(const Petal& petal, double along, double across) {
    const QPointF axis = petal.tip - petal.base;
    const double length = std::hypot(axis.x(), axis.y());
    const QPointF side = QPointF(-axis.y(), axis.x()) * (petal.width / length);
    const double sag = petal.bend * 4 * along * (1 - along);
    return petal.base + axis * along + side * (across + sag);
}

// Narrow at the base, broadest past the middle, with a rounded tip that ends in a small point: the
// outline of a tulip petal.
QPainterPath petalOutline(const Petal& petal) {
    QPainterPath path(petalPoint(petal, 0, -0.3));
    path.cubicTo(petalPoint(petal, 0.4, -1.3), petalPoint(petal, 0.94, -0.75), petalPoint(petal, 1, 0));
    path.cubicTo(petalPoint(petal, 0.94, 0.75), petalPoint(petal, 0.4, 1.3), petalPoint(petal, 0, 0.3));
    path.closeSubpath();
    return path;
}

// Green at the base, a warm orange flush above it, then clear yellow to a pale tip.
void fillLengthwise(QPainter& painter, const Petal& petal, const QPainterPath& outline) {
    QLinearGradient gradient(petal.base, petal.tip);
    const double dim = 1 - 0.22 * petal.shade;
    gradient.setColorAt(0.0, toQColor(rgb255(96, 128, 36) * dim));
    gradient.setColorAt(0.16, toQColor(rgb255(180, 150, 30) * dim));
    gradient.setColorAt(0.30, toQColor(rgb255(240, 150, 24) * dim));
    gradient.setColorAt(0.55, toQColor(rgb255(252, 204, 30) * dim));
    gradient.setColorAt(0.88, toQColor(rgb255(255, 224, 70) * dim));
    gradient.setColorAt(1.0, toQColor(rgb255(255, 236, 140) * dim));
    painter.fillPath(outline, gradient);
}

// The petal is cupped: its left half catches the sun, the far edge curls away into shade.
void fillCrosswise(QPainter& painter, const Petal& petal, const QPainterPath& outline) {
    QLinearGradient gradient(petalPoint(petal, 0.55, 1.05), petalPoint(petal, 0.55, -1.05));
    const Rgb shadow = rgb255(150, 64, 0);
    const Rgb sheen = rgb255(255, 250, 225);
    gradient.setColorAt(0.0, toQColor(shadow, 0.30));
    gradient.setColorAt(0.18, toQColor(sheen, 0.30));
    gradient.setColorAt(0.42, toQColor(sheen, 0.0));
    gradient.setColorAt(0.75, toQColor(shadow, 0.12 + 0.15 * petal.shade));
    gradient.setColorAt(1.0, toQColor(shadow, 0.55 + 0.2 * petal.shade));
    painter.fillPath(outline, gradient);
}

// The fold along the middle of the petal, strongest near the base.
void drawMidrib(QPainter& painter, const Petal& petal) {
    QPainterPath rib(petalPoint(petal, 0.0, 0.0));
    rib.quadTo(petalPoint(petal, 0.5, 0.0), petalPoint(petal, 0.9, 0.0));
    QLinearGradient fade(petal.base, petal.tip);
    fade.setColorAt(0.0, toQColor(rgb255(190, 100, 0), 0.4));
    fade.setColorAt(1.0, toQColor(rgb255(190, 100, 0), 0.0));
    painter.strokePath(rib, QPen(QBrush(fade), 1.8, Qt::SolidLine, Qt::RoundCap));
}

// Fine veins fanning out from the base, orange low down and fading towards the tip.
void drawVeins(QPainter& painter, const Petal& petal, Random& random) {
    constexpr int kVeins = 26;
    for (int i = 0; i < kVeins; ++i) {
        const double across = -0.9 + 1.8 * i / (kVeins - 1) + random.range(-0.03, 0.03);
        const double reach = random.range(0.55, 0.95);
        QPainterPath vein(petalPoint(petal, 0.0, across * 0.25));
        vein.quadTo(petalPoint(petal, reach * 0.5, across * 1.05), petalPoint(petal, reach, across * 0.8));
        QLinearGradient fade(petal.base, petalPoint(petal, reach, 0));
        fade.setColorAt(0.0, toQColor(rgb255(90, 120, 30), 0.8));
        fade.setColorAt(0.22, toQColor(rgb255(214, 100, 10), 0.6));
        fade.setColorAt(0.6, toQColor(rgb255(224, 130, 16), 0.3));
        fade.setColorAt(1.0, toQColor(rgb255(230, 150, 20), 0.0));
        painter.strokePath(vein, QPen(QBrush(fade), random.range(0.5, 0.9)));
    }
}

// The petal in front throws a soft shadow on the petals behind it, never on the sky.
void dropShadow(QPainter& painter, const QPainterPath& outline, const QPainterPath& petalsBehind) {
    painter.save();
    painter.setClipPath(petalsBehind);
    for (int step = 1; step <= 4; ++step)
        painter.fillPath(outline.translated(1.5 * step, 2.0 * step), toQColor(rgb255(120, 60, 0), 0.09));
    painter.restore();
}

void drawPetal(QPainter& painter, const Petal& petal, const QPainterPath& petalsBehind, Random& random) {
    const QPainterPath outline = petalOutline(petal);
    dropShadow(painter, outline, petalsBehind);
    painter.save();
    painter.setClipPath(outline);
    fillLengthwise(painter, petal, outline);
    fillCrosswise(painter, petal, outline);
    drawVeins(painter, petal, random);
    drawMidrib(painter, petal);
    painter.restore();
    // A thin darker rim: the petal edge is seen at a grazing angle.
    painter.strokePath(outline, QPen(toQColor(rgb255(200, 120, 10), 0.55), 1.0));
}

QImage makePetals() {
    constexpr int kWidth = 260;
    constexpr int kHeight = 193;
    QImage image = paintSky(kWidth, kHeight, 0x5c1e);
    // Back row first, so the front petals overlap them; all rise from a flower just below the frame.
    const std::array<Petal, 6> petals = {{
        {{96, 214}, {14, 84}, 50, 0.25, 0.55},
        {{168, 212}, {250, 70}, 52, -0.3, 0.65},
        {{128, 222}, {118, 38}, 50, 0.1, 0.25},
        {{226, 230}, {272, 128}, 40, 0.15, 0.35},
        {{108, 232}, {52, 104}, 62, 0.3, 0.0},
        {{150, 236}, {196, 92}, 60, -0.25, 0.45},
    }};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(0x7e7a15);
    QPainterPath petalsSoFar;
    for (const Petal& petal : petals) {
        drawPetal(painter, petal, petalsSoFar, random);
        petalsSoFar = petalsSoFar.united(petalOutline(petal));
    }
    painter.end();
    finishPhotograph(image, 0x9a1, 0.12, 0.03);
    return image;
}

bool save(const QImage& image, const QDir& directory, const char* fileName) {
    const QString path = directory.filePath(QString::fromLatin1(fileName));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "prismatica-make-pictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prismatica-make-pictures <output-dir>\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists()) {
        std::fprintf(stderr, "prismatica-make-pictures: no such directory: %s\n", argv[1]);
        return 1;
    }
    const bool written =
        save(makePebbles(), directory, "pebbles.png") && save(makePetals(), directory, "petals.png");
    return written ? 0 : 1;
}
