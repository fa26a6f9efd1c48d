// Times a few of the catalogue's filters against OpenCV doing the same operation on the same picture, in the
// same run, and prints the medians and their ratios:
//
//   prismatica-vs-opencv [--runs N] [--threads N]
//
// OpenCV works on 8-bit RGBA with the edge pixels repeated, as the filters do; the kernels match the
// filters' (a Gaussian of sigma = radius / 3 out to the radius, a flat square, a line, a flat disc).
#include "Catalogue.h"
#include "GpuContext.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QtMath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace prismatica;

namespace {

// Calls `run` once untimed and then `runs` times timed. `runs` must be at least 1, or there is no
// sample to return. For an even count it takes the upper of the two middle samples: with 100 runs,
// the 51st smallest.
double medianMs(int runs, const std::function<void()>& run) {
    run(); // first use: compilation, allocation
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A line of `length` pixels through the centre at `degrees`, drawn anti-aliased and normalised.
cv::Mat lineKernel(double length, double degrees) {
    // Rounds up and sets the lowest bit, so the side is odd and the kernel has a centre pixel: 15
    // stays 15, 16 becomes 17.
    const int size = int(std::ceil(length)) | 1;
    cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
    const double c = (size - 1) / 2.0, a = qDegreesToRadians(degrees);
    // Half the line as a vector from the centre. For length 15 at 30 degrees it is about (6.5,
    // 3.75) around (7, 7), and cv::line rounds the ends to the pixels (1, 3) and (13, 11).
    const cv::Point2d half(std::cos(a) * length / 2, std::sin(a) * length / 2);
    cv::line(kernel, cv::Point2d(c, c) - half, cv::Point2d(c, c) + half, cv::Scalar(1.0), 1, cv::LINE_AA);
    // Weights that sum to 1 keep the picture's brightness, however many pixels the line covered.
    return kernel / cv::sum(kernel)[0];
}

// The side is always odd, with the disc in the middle: radius 8 gives a 17x17 kernel centred on
// (8, 8). Dividing by the sum gives each covered pixel an equal share.
cv::Mat discKernel(double radius) {
    const int reach = int(std::ceil(radius));
    cv::Mat kernel = cv::Mat::zeros(2 * reach + 1, 2 * reach + 1, CV_32F);
    cv::circle(kernel, cv::Point(reach, reach), int(radius), cv::Scalar(1.0), cv::FILLED);
    return kernel / cv::sum(kernel)[0];
}

// One row of the printed table: the filter's name and the values set on it, and the OpenCV call
// timed against it. opencvCall is only printed, so it must be kept in step with the lambda by
// hand.
struct Comparison {
    const char* filter;
    QVariantMap settings;
    std::function<void(const cv::Mat& in, cv::Mat& out)> opencv;
    const char* opencvCall;
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times Prismatica filters against OpenCV."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per operation."),
                                        QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"), QStringLiteral("OpenCV's threads."),
                                           QStringLiteral("n"), QStringLiteral("2"));
    parser.addOptions({runsOption, threadsOption});
    parser.process(application);
    // Text that is not a number reads as 0 and so becomes one run, which keeps medianMs supplied
    // with a sample.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    cv::setNumThreads(parser.value(threadsOption).toInt());

    const QImage picture =
        QImage(QStringLiteral(":/pictures/pebbles.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    GpuContext* gpu = GpuContext::instance();
    if (picture.isNull() || !gpu)
        return 1;
    // Wraps the picture's pixels without copying them, so `picture` must outlive `input`. The
    // constructor takes a non-const pointer, hence the cast; the calls below only read from it.
    // The row stride is passed because Qt decides it.
    const cv::Mat input(picture.height(), picture.width(), CV_8UC4, const_cast<uchar*>(picture.constBits()),
                        std::size_t(picture.bytesPerLine()));
    // Shared by all comparisons: OpenCV keeps the buffer while size and type fit, so timed runs do
    // not pay for allocating it.
    cv::Mat output;

    const std::vector<Comparison> comparisons{
        {"Gaussian Blur",
         {{"Radius", 15}},
         [](const cv::Mat& in, cv::Mat& out) {
             // The side is 2 * 15 + 1 = 31 and sigma 15 / 3 = 5, so a change of Radius must be
             // carried into both by hand.
             cv::GaussianBlur(in, out, {31, 31}, 5, 5, cv::BORDER_REPLICATE);
         },
         "GaussianBlur 31x31, sigma 5"},
        {"Gaussian Blur",
         {{"Radius", 50}},
         [](const cv::Mat& in, cv::Mat& out) {
             cv::GaussianBlur(in, out, {101, 101}, 50 / 3.0, 50 / 3.0, cv::BORDER_REPLICATE);
         },
         "GaussianBlur 101x101, sigma 16.7"},
        {"Box Blur",
         {{"Radius", 4}},
         [](const cv::Mat& in, cv::Mat& out) {
             // A radius of 4 reaches four pixels to each side of the centre: 2 * 4 + 1 = 9. The
             // anchor (-1, -1) means the kernel's centre.
             cv::blur(in, out, {9, 9}, {-1, -1}, cv::BORDER_REPLICATE);
         },
         "blur 9x9"},
        {"Box Blur",
         {{"Radius", 6}},
         [](const cv::Mat& in, cv::Mat& out) {
             cv::blur(in, out, {13, 13}, {-1, -1}, cv::BORDER_REPLICATE);
         },
         "blur 13x13"},
        {"Directional Blur",
         {{"Length", 15}, {"Angle", 30}},
         [kernel = lineKernel(15, 30)](const cv::Mat& in, cv::Mat& out) {
             // The kernel is built once, in the capture, so its making is not timed. The -1 after
             // `out` keeps the input's depth of 8 bits.
             cv::filter2D(in, out, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
         },
         "filter2D, line of 15 at 30 degrees"},
        {"Disc Blur",
         {{"Radius", 8}},
         [kernel = discKernel(8)](const cv::Mat& in, cv::Mat& out) {
             cv::filter2D(in, out, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
         },
         "filter2D, disc of radius 8"},
    };

    std::printf("Prismatica against OpenCV %s (%d threads): %s; %dx%d, %d runs, medians in ms\n", CV_VERSION,
                cv::getNumThreads(), qPrintable(gpu->rendererName()), picture.width(), picture.height(),
                runs);
    std::printf("%-30s %10s %10s %7s  %s\n", "filter", "prismatica", "opencv", "ratio", "opencv call");
    for (const Comparison& c : comparisons) {
        auto filter = CreateFilter(QString::fromLatin1(c.filter));
        if (!filter)
            return 1;
        QStringList described;
        // A QVariantMap runs in key order, not in the order written above, so the label reads
        // Angle=30,Length=15.
        for (auto it = c.settings.cbegin(); it != c.settings.cend(); ++it) {
            filter->Values[it.key()] = it.value();
            described << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
        }
        filter->Bitmaps["Input"] = &picture;
        // Both sides go through medianMs one after the other, so each gets its own untimed first
        // run and the same number of samples.
        const double ours = medianMs(runs, [&] { filter->Apply(); });
        const double theirs = medianMs(runs, [&] { c.opencv(input, output); });
        // The ratio is ours over theirs: 2 ms against 8 ms prints as 0.25x.
        std::printf("%-30s %10.3f %10.3f %6.2fx  %s\n",
                    qPrintable(QStringLiteral("%1:%2").arg(QLatin1String(c.filter), described.join(','))),
                    ours, theirs, ours / theirs, c.opencvCall);
    }
    std::printf("(ratio: Prismatica's time over OpenCV's; below 1 Prismatica is faster)\n");
    return 0;
}
