#include "ShrinkPicture.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace prismatica {

namespace {

// Weights are fixed point: one is 1 << weightBits, so that the sums are integer additions, which are exact
// and cheap. A weight is then off by at most half of 1 / 65536, far below a level.
constexpr int weightBits = 16;
constexpr quint32 weightOne = 1u << weightBits;

// The input pixels one output pixel covers along an axis, and how much of each: the weights add up to one.
struct Span {
    int first = 0;
    std::vector<quint32> weights;
};

// Output pixel i covers [i * ratio, (i + 1) * ratio) of the input axis.
std::vector<Span> spansAlong(int inputLength, int outputLength) {
    const double ratio = double(inputLength) / outputLength;
    std::vector<Span> spans(static_cast<std::size_t>(outputLength));
    for (int i = 0; i < outputLength; ++i) {
        const double low = i * ratio, high = std::min((i + 1) * ratio, double(inputLength));
        Span& span = spans[std::size_t(i)];
        span.first = std::min(int(std::floor(low)), inputLength - 1);
        quint32 total = 0;
        for (int p = span.first; p < inputLength && p < high; ++p) {
            const double covered = std::min(high, p + 1.0) - std::max(low, double(p));
            span.weights.push_back(quint32(std::lround(covered / (high - low) * weightOne)));
            total += span.weights.back();
        }
        // The rounding's excess or shortfall goes to the largest weight, where it counts least.
        *std::max_element(span.weights.begin(), span.weights.end()) += weightOne - total;
    }
    return spans;
}

// Output rows [firstRow, endRow). Each is summed down the input rows it covers first, a plain weighted sum of
// whole rows, then across, once per output row.
void shrinkRows(const QImage& input, QImage& output, const std::vector<Span>& columns,
                const std::vector<Span>& rows, int firstRow, int endRow) {
    const std::size_t inputWidth = std::size_t(input.width()) * 4;
    std::vector<quint32> down(inputWidth); // at most 255 << weightBits
    for (int y = firstRow; y < endRow; ++y) {
        const Span& span = rows[std::size_t(y)];
        std::fill(down.begin(), down.end(), 0u);
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const uchar* row = input.constScanLine(span.first + int(k));
            const quint32 w = span.weights[k];
            for (std::size_t i = 0; i < inputWidth; ++i)
                down[i] += w * row[i];
        }
        uchar* out = output.scanLine(y);
        for (const Span& column : columns) {
            const quint32* pixel = down.data() + 4 * std::size_t(column.first);
            quint64 sums[4] = {};
            for (const quint32 w : column.weights) {
                for (int c = 0; c < 4; ++c)
                    sums[c] += quint64(w) * pixel[c];
                pixel += 4;
            }
            // Rounded to the nearest level, which keeps every channel at most its alpha, as the premultiplied
            // means are.
            for (int c = 0; c < 4; ++c)
                *out++ = uchar(std::min<quint64>(
                    (sums[c] + (quint64(1) << (2 * weightBits - 1))) >> (2 * weightBits), 255));
        }
    }
}

// Below this many input pixels a second thread costs more than it saves.
constexpr qint64 pixelsPerThread = 1 << 20;

} // namespace

QImage shrinkPicture(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty())
        return {};
    const QImage input = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage output(size, QImage::Format_ARGB32_Premultiplied);
    if (input.isNull() || output.isNull())
        return {};
    const std::vector<Span> columns = spansAlong(input.width(), size.width());
    const std::vector<Span> rows = spansAlong(input.height(), size.height());

    const qint64 pixels = qint64(input.width()) * input.height();
    const int threads = int(
        std::clamp<qint64>(pixels / pixelsPerThread, 1, std::max(1u, std::thread::hardware_concurrency())));
    const int bandRows = (size.height() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (int band = 1; band < threads; ++band)
        helpers.emplace_back(shrinkRows, std::cref(input), std::ref(output), std::cref(columns),
                             std::cref(rows), band * bandRows,
                             std::min((band + 1) * bandRows, size.height()));
    shrinkRows(input, output, columns, rows, 0, std::min(bandRows, size.height()));
    for (std::thread& helper : helpers)
        helper.join();
    return output;
}

QSize fittedSize(QSize picture, QSize view) {
    if (picture.isEmpty() || view.isEmpty())
        return {};
    if (picture.width() <= view.width() && picture.height() <= view.height())
        return picture;
    const double scale =
        std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
    const auto side = [&](int length, int limit) {
        return std::clamp(int(std::lround(length * scale)), 1, limit);
    };
    return {side(picture.width(), view.width()), side(picture.height(), view.height())};
}

double shrinkScale(QSize picture, QSize shrunk) {
    if (picture.isEmpty() || shrunk.isEmpty())
        return 1;
    return picture.width() >= picture.height() ? double(shrunk.width()) / picture.width()
                                               : double(shrunk.height()) / picture.height();
}

} // namespace prismatica
