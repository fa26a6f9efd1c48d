// Measures every filter of the catalogue, or those named on the command line:
//
//   prismatica-bench [--input in.png] [--target target.png] [--runs N] [--csv out.csv] [--warm-up]
//                    ["Gaussian Blur:Radius=15" ...]
//
// For each filter: the first-use cost (creating the object and its first run, which compiles the shaders and
// makes the textures), then the median, minimum and maximum of one Apply and of one preview round trip (set
// the pictures, read the output, copy it into an image view, as the window does) over N runs, and the ratio
// of the Apply median to the pipeline floor: a filter that only copies its input, measured in the same run
// before the filters and after them (the lower of the two counts).
// With --warm-up each filter's category is warmed up first, so first use shows what a window that warms a
// category up when it is chosen still pays.
// With --view WxH the preview path is measured beside: the pictures are shrunk once to the size a view of
// WxH shows them at (the shrink is timed and printed), and each edit renders the shrunk copy with the lengths
// scaled to it and reads it back (the "view" columns: median, minimum, maximum of one Apply).
#include "Catalogue.h"
#include "FilterFolders.h"
#include "FilterSettings.h"
#include "GpuContext.h"
#include "ImageView.h"
#include "PictureFile.h"
#include "ProcessDeadline.h"
#include "ShrinkPicture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace prismatica;

namespace {

struct Job {
    QString text; // as given on the command line
    Settings settings;
};

struct Spread {
    double median = 0, min = 0, max = 0;
};

struct Result {
    Job job;
    double firstUse = 0;
    Spread apply, roundTrip;
    QSize outputSize;
    std::optional<Spread> view; // with --view: one Apply of the preview
};

// The pictures a preview renders: the Input and Target shrunk once to the size the view shows the Input at.
struct Preview {
    QImage input, target;
    double scale = 1;
};

Spread spreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

QList<Job> wholeCatalogue() {
    QList<Job> jobs;
    for (const QString& name : allFilterNames())
        jobs.append({name, Settings(*FindFilterClass(name))});
    return jobs;
}

double elapsedMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// A filter outside the catalogue that copies its input: one texel fetch per pixel, a draw and a read-back.
const FilterClass& pipelineFloor() {
    static const FilterClass floor{QStringLiteral("Benchmark"),
                                   QStringLiteral("(pipeline floor)"),
                                   QStringLiteral("Copies the input"),
                                   {},
                                   {RenderPass{QStringLiteral(":/bench/shaders/pass_through.frag")}}};
    return floor;
}

std::unique_ptr<Filter> createFilter(const Job& job) {
    return GpuContext::instance() ? std::make_unique<Filter>(job.settings) : nullptr;
}

// One Apply after another of a preview filter, as edits in a view run them; nullopt when it cannot run.
std::optional<Spread> measureView(const Job& job, const QImage& input, const Preview& preview, int runs) {
    auto filter = createFilter(job);
    if (!filter)
        return std::nullopt;
    filter->setPixelScale(preview.scale, input.size());
    filter->setInput(preview.input);
    filter->setTarget(preview.target);
    if (!filter->Apply())
        return std::nullopt;
    QElapsedTimer timer;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        filter->setInput(preview.input);
        timer.start();
        filter->Apply();
        times.push_back(elapsedMs(timer));
    }
    return spreadOf(times);
}

std::optional<Result> measure(const Job& job, const QImage& input, const QImage& target, int runs,
                              const std::optional<Preview>& preview) {
    QElapsedTimer timer;
    timer.start();
    auto filter = createFilter(job);
    if (!filter)
        return std::nullopt;
    filter->Bitmaps["Input"] = &input;
    filter->Bitmaps["Target"] = &target;
    if (!filter->Apply())
        return std::nullopt;
    Result result{job, elapsedMs(timer), {}, {}, {}, {}};

    std::vector<double> applyTimes, roundTripTimes;
    for (int i = 0; i < runs; ++i) {
        filter->Bitmaps["Input"] = &input;
        timer.restart();
        filter->Apply();
        applyTimes.push_back(elapsedMs(timer));
    }
    ImageView dest;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        filter->Bitmaps["Input"] = &input;
        filter->Bitmaps["Target"] = &target;
        if (const QImage* output = filter->Bitmaps["output"])
            dest.setBitmap(*output);
        roundTripTimes.push_back(elapsedMs(timer));
    }
    result.apply = spreadOf(applyTimes);
    result.roundTrip = spreadOf(roundTripTimes);
    result.outputSize = dest.bitmap().size();
    if (preview)
        result.view = measureView(job, input, *preview, runs);
    return result;
}

void printTable(const QList<Result>& results, const Result& floor, bool withView) {
    std::printf("%-34s %9s  %8s %8s %8s %6s  %8s %8s %8s  %-11s", "filter", "first", "apply", "min", "max",
                "floor", "preview", "min", "max", "output");
    std::printf(withView ? "  %8s %8s %8s %8s\n" : "\n", "view", "min", "max", "speedup");
    for (const Result& r : results) {
        std::printf("%-34s %9.2f  %8.3f %8.3f %8.3f %5.1fx  %8.3f %8.3f %8.3f  %-11s", qPrintable(r.job.text),
                    r.firstUse, r.apply.median, r.apply.min, r.apply.max, r.apply.median / floor.apply.median,
                    r.roundTrip.median, r.roundTrip.min, r.roundTrip.max,
                    qPrintable(QStringLiteral("%1x%2").arg(r.outputSize.width()).arg(r.outputSize.height())));
        if (withView && r.view)
            std::printf("  %8.3f %8.3f %8.3f %7.1fx\n", r.view->median, r.view->min, r.view->max,
                        r.apply.median / r.view->median);
        else
            std::printf(withView ? "  %8s\n" : "\n", "-");
    }
    std::printf(
        "(times in ms; apply and preview are medians over the runs; floor: apply / the pipeline floor's "
        "%.3f ms apply, %.3f ms preview)\n",
        floor.apply.median, floor.roundTrip.median);
}

bool writeCsv(const QString& path, const QList<Result>& results) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream csv(&file);
    csv << "filter,first_use_ms,apply_median_ms,apply_min_ms,apply_max_ms,preview_median_ms,preview_min_ms,"
           "preview_max_ms,output_width,output_height,view_median_ms,view_min_ms,view_max_ms\n";
    for (const Result& r : results) {
        csv << '"' << QString(r.job.text).replace(QLatin1Char('"'), QLatin1String("\"\"")) << "\","
            << r.firstUse << ',' << r.apply.median << ',' << r.apply.min << ',' << r.apply.max << ','
            << r.roundTrip.median << ',' << r.roundTrip.min << ',' << r.roundTrip.max << ','
            << r.outputSize.width() << ',' << r.outputSize.height();
        if (r.view)
            csv << ',' << r.view->median << ',' << r.view->min << ',' << r.view->max;
        else
            csv << ",,,";
        csv << '\n';
    }
    return true;
}

// Read as the window and prismatica-apply read pictures: photos past Qt's default allocation limit and 16-bit
// ones open here too.
QImage loadPicture(const QString& path) {
    const PictureFile read = ReadPictureFile(path);
    if (!read.ok())
        std::fprintf(stderr, "prismatica-bench: %s: %s\n", qPrintable(path), qPrintable(read.reason));
    return read.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The preview round trip copies into an image view, a widget, which needs a Qt platform; without a display
// the off-screen one serves (the filters render through EGL, not through the platform).
void useOffscreenPlatformWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    }
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreenPlatformWithoutDisplay();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the filters of the Prismatica catalogue."));
    parser.addHelpOption();
    const QCommandLineOption inputOption(QStringLiteral("input"), QStringLiteral("Input picture."),
                                         QStringLiteral("file"), QStringLiteral(":/pictures/pebbles.png"));
    const QCommandLineOption targetOption(QStringLiteral("target"), QStringLiteral("Target picture."),
                                          QStringLiteral("file"), QStringLiteral(":/pictures/petals.png"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per filter."),
                                        QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("Where to write the CSV."),
                                       QStringLiteral("file"), QStringLiteral("prismatica-bench.csv"));
    const QCommandLineOption warmUpOption(
        QStringLiteral("warm-up"),
        QStringLiteral("Warm each filter's category up before its first use, as the "
                       "window does when a category is chosen."));
    const QCommandLineOption filtersOption(
        QStringLiteral("filters"),
        QStringLiteral("Also loads the filter files (.frag, .glsl) of the folder; may be repeated."),
        QStringLiteral("dir"));
    const QCommandLineOption viewOption(
        QStringLiteral("view"),
        QStringLiteral(
            "Also measures the preview for a view of this size: the pictures shrunk once to fit it, "
            "the lengths in pixels scaled, one Apply per edit."),
        QStringLiteral("WxH"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral(
            "Ends the benchmark with status 3 when one filter's runs take longer than this: a shader "
            "that never ends cannot be interrupted otherwise. No limit by default."),
        QStringLiteral("seconds"));
    parser.addOptions({inputOption, targetOption, runsOption, csvOption, warmUpOption, filtersOption,
                       viewOption, timeoutOption});
    parser.addPositionalArgument(
        QStringLiteral("filters"),
        QStringLiteral("\"Name[:Param=value,...]\" ...: numbers as 12.5, points as (x,y), "
                       "colours as #RRGGBB or #AARRGGBB."));
    parser.process(application);
    FilterFolders userFilters(userFilterFolders(parser.values(filtersOption)));
    userFilters.load();
    for (const QString& problem : userFilters.problemLines())
        std::fprintf(stderr, "prismatica-bench: %s\n", qPrintable(problem));

    bool runsOk = false;
    const int runs = parser.value(runsOption).toInt(&runsOk);
    if (!runsOk || runs < 1) {
        std::fprintf(stderr, "prismatica-bench: --runs takes a positive whole number, not \"%s\"\n",
                     qPrintable(parser.value(runsOption)));
        return 2;
    }
    // A picture that cannot be read has said why. The Input's read is timed as the window's open is: the
    // decode, its metadata and its colour profile.
    QElapsedTimer reading;
    reading.start();
    const QImage input = loadPicture(parser.value(inputOption));
    const double readMs = elapsedMs(reading);
    if (input.isNull())
        return 2;
    const QImage target = loadPicture(parser.value(targetOption));
    if (target.isNull())
        return 2;

    bool timeoutOk = false;
    const double timeout = parser.value(timeoutOption).toDouble(&timeoutOk);
    if (parser.isSet(timeoutOption) && (!timeoutOk || !std::isfinite(timeout) || timeout <= 0)) {
        std::fprintf(stderr, "prismatica-bench: --timeout takes a positive number of seconds\n");
        return 2;
    }

    std::optional<QSize> view;
    if (parser.isSet(viewOption)) {
        const QStringList sides = parser.value(viewOption).split(QLatin1Char('x'));
        bool wideOk = false, highOk = false;
        view = sides.size() == 2 ? QSize(sides[0].toInt(&wideOk), sides[1].toInt(&highOk)) : QSize();
        if (!wideOk || !highOk || view->isEmpty()) {
            std::fprintf(stderr, "prismatica-bench: --view takes WIDTHxHEIGHT, e.g. 734x718\n");
            return 2;
        }
    }

    QList<Job> jobs;
    for (const QString& argument : parser.positionalArguments()) {
        const ParsedSettings parsed = parseSettings(argument);
        if (!parsed.ok()) {
            std::fprintf(stderr, "prismatica-bench: %s\n", qPrintable(parsed.message));
            return 2;
        }
        jobs.append({argument.trimmed(), parsed.settings});
    }
    if (jobs.isEmpty())
        jobs = wholeCatalogue();

    GpuContext* gpu = GpuContext::instance();
    if (!gpu)
        return 1;
    std::printf("Prismatica benchmark: %s; input %dx%d (read in %.1f ms), target %dx%d, %d runs\n",
                qPrintable(gpu->rendererName()), input.width(), input.height(), readMs, target.width(),
                target.height(), runs);

    std::optional<Preview> preview;
    if (view) {
        QElapsedTimer timer;
        timer.start();
        const QSize shown = fittedSize(input.size(), *view);
        preview = Preview{shrinkPicture(input, shown), {}, shrinkScale(input.size(), shown)};
        const double shrinkMs = elapsedMs(timer);
        const QSize targetShown(std::max(1, int(std::lround(target.width() * preview->scale))),
                                std::max(1, int(std::lround(target.height() * preview->scale))));
        preview->target = shrinkPicture(target, targetShown);
        std::printf("view %dx%d: the Input shrunk to %dx%d (pixel scale %.4f) in %.1f ms, once per picture\n",
                    view->width(), view->height(), shown.width(), shown.height(), preview->scale, shrinkMs);
    }

    const Job floorJob{pipelineFloor().Name, Settings(pipelineFloor())};
    const std::optional<Result> floor = measure(floorJob, input, target, runs, preview);
    if (!floor) {
        std::fprintf(stderr, "prismatica-bench: the pipeline floor did not run\n");
        return 1;
    }
    QList<Result> results{*floor};
    for (const Job& job : jobs) {
        const ProcessDeadline deadline(
            timeout, 3,
            QStringLiteral("prismatica-bench: %1 stopped after %2 s: it may loop without end")
                .arg(job.text)
                .arg(timeout)
                .toLocal8Bit());
        if (parser.isSet(warmUpOption))
            warmUpCategory(job.settings.filterClass().Category, input);
        if (const std::optional<Result> result = measure(job, input, target, runs, preview))
            results.append(*result);
        else
            std::fprintf(stderr, "prismatica-bench: %s did not run\n", qPrintable(job.text));
    }
    // The floor is measured again after the filters, and the lower of the two is the one compared with: the
    // first runs of a process can be slowed by what is still starting up around them.
    Result floorAgain = measure(floorJob, input, target, runs, preview).value_or(*floor);
    floorAgain.job.text = QStringLiteral("(pipeline floor, again)");
    results.append(floorAgain);
    printTable(results, floorAgain.apply.median < floor->apply.median ? floorAgain : *floor,
               preview.has_value());
    if (!writeCsv(parser.value(csvOption), results)) {
        std::fprintf(stderr, "prismatica-bench: cannot write %s\n", qPrintable(parser.value(csvOption)));
        return 1;
    }
    return results.size() == jobs.size() + 2 ? 0 : 1;
}
