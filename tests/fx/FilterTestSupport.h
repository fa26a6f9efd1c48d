#pragma once

// Pictures, filter runs and comparisons shared by the filter tests.
#include "Catalogue.h"
#include "Filter.h"

#include <QImage>
#include <QRandomGenerator>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Deterministic pictures for exact comparisons: every pixel differs from its neighbours, so a pixel taken
// from the wrong place shows.
inline QImage noisePicture(QSize size, bool opaque, quint32 seed = 7) {
    QRandomGenerator random(seed);
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uchar*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = opaque ? 255 : int(random.bounded(256));
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = uchar(random.bounded(alpha + 1));
            line[4 * x + 3] = uchar(alpha);
        }
    }
    return picture;
}

inline QImage builtinPicture(const char* name) {
    return QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
}

// Calls `use` with the difference of every channel of two pictures of the same size, compared
// premultiplied. Pictures of different sizes differ by more than any channel can: `mismatch`.
constexpr int mismatch = 256;
template <typename Use> bool forEachChannelDifference(const QImage& a, const QImage& b, Use use) {
    if (a.size() != b.size())
        return false;
    const QImage pa = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < pa.height(); ++y) {
        const uchar* la = pa.constScanLine(y);
        const uchar* lb = pb.constScanLine(y);
        for (int i = 0; i < pa.width() * 4; ++i)
            use(std::abs(int(la[i]) - int(lb[i])));
    }
    return true;
}

inline int maxChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    const bool sameSize =
        forEachChannelDifference(a, b, [&](int difference) { worst = std::max(worst, difference); });
    return sameSize ? worst : mismatch;
}

// The mean over all channels, in 8-bit steps.
inline double meanChannelDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    const bool sameSize = forEachChannelDifference(a, b, [&](int difference) { sum += difference; });
    return sameSize ? sum / (a.width() * a.height() * 4.0) : mismatch;
}

inline bool isUniform(const QImage& picture) {
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QRgb first = p.pixel(0, 0);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.pixel(x, y) != first)
                return false;
    return true;
}

// A premultiplied RGBA picture stretched to `size` by bilinear sampling at pixel centres, edges clamped: what
// a filter shows of a Target of another size than its Input.
inline QImage stretched(const QImage& picture, QSize size) {
    QImage out(size, QImage::Format_RGBA8888_Premultiplied);
    const auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, picture.width() - 1);
        y = std::clamp(y, 0, picture.height() - 1);
        return double(picture.constScanLine(y)[4 * x + c]);
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = (x + 0.5) * picture.width() / size.width() - 0.5;
            const double v = (y + 0.5) * picture.height() / size.height() - 0.5;
            const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            const double fx = u - x0, fy = v - y0;
            for (int c = 0; c < 4; ++c) {
                const double top = texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx;
                const double bottom = texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx;
                out.scanLine(y)[4 * x + c] = uchar(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    return out;
}

inline QStringList filtersOf(const QString& category) {
    QStringList names;
    prismatica::FillFilterList(category, names);
    return names;
}

inline void applySettings(prismatica::Filter& filter, const QVariantMap& settings) {
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        filter.Values[it.key()] = it.value();
}

// Runs the filter on the pictures; a premultiplied RGBA copy of its output, null when it could not run.
inline QImage render(prismatica::Filter& filter, const QImage& input, const QImage* target = nullptr) {
    filter.Bitmaps["Input"] = &input;
    filter.Bitmaps["Target"] = target;
    const QImage* output = filter.Bitmaps["output"];
    return output ? output->convertToFormat(QImage::Format_RGBA8888_Premultiplied) : QImage();
}

// The same with a new filter object of the named class and these values; null when the class is unknown.
inline QImage renderWith(const QString& name, const QVariantMap& settings, const QImage& input,
                         const QImage* target = nullptr) {
    auto filter = prismatica::CreateFilter(name);
    if (!filter)
        return {};
    applySettings(*filter, settings);
    return render(*filter, input, target);
}

// The Gaussian blur computed on the CPU: sigma = radius / 3, taps out to ceil(radius), edges clamped.
inline QImage cpuGaussianBlur(const QImage& picture, double radius) {
    const int taps = int(std::ceil(radius));
    const double sigma = radius / 3.0;
    std::vector<double> weights(std::size_t(taps) + 1);
    double sum = 0;
    for (int i = 0; i <= taps; ++i) {
        weights[std::size_t(i)] = std::exp(-0.5 * i * i / (sigma * sigma));
        sum += i ? 2 * weights[std::size_t(i)] : weights[0];
    }
    const auto pass = [&](const QImage& in, int dx, int dy) {
        QImage out(in.size(), in.format());
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x)
                for (int c = 0; c < 4; ++c) {
                    double acc = 0;
                    for (int i = -taps; i <= taps; ++i) {
                        const int sx = std::clamp(x + i * dx, 0, in.width() - 1);
                        const int sy = std::clamp(y + i * dy, 0, in.height() - 1);
                        acc += in.constScanLine(sy)[4 * sx + c] * weights[std::size_t(std::abs(i))] / sum;
                    }
                    out.scanLine(y)[4 * x + c] = uchar(std::lround(acc));
                }
        return out;
    };
    return pass(pass(picture, 1, 0), 0, 1);
}
