// prismatica-window-bench: what a user of the window meets with a picture of their own. For each filter it
// times, in the real window, the first preview after choosing it and then edits of its first slider, from the
// edit to the repainted preview, and it records the longest time the window's event loop went without
// turning. Once the picture is open it times a repaint of a new preview, and the conversion of a preview of
// that size from the picture's colour profile (Display P3 for an untagged picture) to the screen's colours
// on the CPU and on the GPU. The edits swing
// the slider between a fifth and four fifths of its range, or with
// --around-defaults nudge it a step at a time to either side of its default. With --save it then saves the
// last filter's result at full resolution, as the window's Save does, and times that too; with --export it
// exports an animation of the last filter, 60 frames at full resolution, as "Export Animation..." does. With
// --stack the filters are kept as a stack instead, one added after another, and it times edits of the top
// layer and of the bottom one, and reports the memory the window and its render process hold.
// PICTURE may be a clip: its open is timed to its first frame shown, --seeks N times N moves of its frame
// slider, each from the move to the preview of the frame, and --export writes the whole clip through the last
// filter, as "Export Clip..." does.
//
//   prismatica-window-bench PICTURE [FILTER...] [--edits N] [--csv FILE] [--renderer thread|process]
//                           [--filters DIR] [--actual-size] [--around-defaults] [--save FILE]
//                           [--export FILE] [--stack] [--size WxH] [--seeks N]

#include "AnimationExport.h"
#include "AnimationExportDialog.h"
#include "Catalogue.h"
#include "ClipFrames.h"
#include "FilterFolders.h"
#include "FloatTrackBar.h"
#include "GpuColourConversion.h"
#include "GpuContext.h"
#include "Main.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "PreviewActions.h"
#include "RenderProcess.h"
#include "RenderThread.h"
#include "RowTemplates.h"
#include "ScreenColours.h"
#include "VideoSource.h"

#include <QApplication>
#include <QColorSpace>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <future>
#include <unistd.h>
#include <vector>

using namespace prismatica;

namespace {

// The longest gap between two turns of the event loop, seen by a timer that asks to run every millisecond.
class LoopWatch : public QObject {
public:
    LoopWatch() {
        ticks_.setInterval(1);
        connect(&ticks_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, sinceLast_.nsecsElapsed() / 1e6);
            sinceLast_.restart();
        });
        sinceLast_.start();
        ticks_.start();
    }
    void reset() {
        longest_ = 0;
        sinceLast_.restart();
    }
    double longest() const { return longest_; }

private:
    QTimer ticks_;
    QElapsedTimer sinceLast_;
    double longest_ = 0;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from now until the window has shown the preview asked for last. The loop waits for the
// session's signals rather than polling, which would round every wait up to its polling step.
double untilShown(TfrmMain& window, QElapsedTimer& clock) {
    QEventLoop wait;
    const auto quitWhenShown = [&] {
        if (!window.PreviewPending())
            wait.quit();
    };
    QTimer::singleShot(0, &wait, quitWhenShown);
    QTimer::singleShot(60000, &wait, [&] { wait.exit(1); });
    const QMetaObject::Connection shown = QObject::connect(&window.session(), &FilterSession::previewReady,
                                                           &wait, quitWhenShown, Qt::QueuedConnection);
    const QMetaObject::Connection failed = QObject::connect(&window.session(), &FilterSession::previewFailed,
                                                            &wait, quitWhenShown, Qt::QueuedConnection);
    const int timedOut = wait.exec();
    QObject::disconnect(shown);
    QObject::disconnect(failed);
    if (timedOut)
        return -1;
    window.Dest->repaint();
    return clock.nsecsElapsed() / 1e6;
}

// The median milliseconds a repaint of a new preview takes: drawn as it is, since the renderer converted it.
double repaintOfNewPreview(ImageView& view, int runs) {
    const QImage preview = view.bitmap();
    const double scale = view.bitmapScale();
    const QPoint origin = view.bitmapOrigin();
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        view.setBitmap(preview, scale, origin);
        clock.start();
        view.repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Colours converted on the CPU and on the GPU, and how far apart they came out.
struct ConversionTimes {
    double cpu = 0;
    double gpu = 0;
    int largestDifference = 0; // in levels of any channel
};

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The median milliseconds the conversion of a preview of `picture`'s colours from `from` to `to` takes on
// the CPU (Qt's transform, the renderer's last step) and in a pass on the GPU (here in this thread's
// context), taking turns so that both meet the same load of the machine.
ConversionTimes conversionTimes(const QImage& picture, const QColorSpace& from, const QColorSpace& to,
                                int runs) {
    const QColorTransform transform = from.transformationToColorSpace(to);
    GpuColourConversion onGpu;
    onGpu.convert(picture, from, to); // builds its program and tables
    std::vector<double> cpu, gpu;
    QImage onCpu, converted;
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        onCpu = picture.copy();
        clock.start();
        convertColours(onCpu, transform);
        cpu.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        converted = onGpu.convert(picture, from, to);
        gpu.push_back(converted.isNull() ? -1 : clock.nsecsElapsed() / 1e6);
    }
    return {median(cpu), median(gpu), largestDifference(onCpu, converted)};
}

// Milliseconds since this process started, from the kernel's record of it (to the tick, 10 ms here): what a
// user waits from launching the program.
double sinceProgramStart() {
    QFile stat(QStringLiteral("/proc/self/stat")), uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    // Fields after the program's name, which is in parentheses; the start time is the 22nd field.
    const QByteArray fields = stat.readAll();
    const QList<QByteArray> afterName = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    const double startedSeconds = afterName.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    return (uptime.readAll().split(' ').value(0).toDouble() - startedSeconds) * 1000;
}

// Selects a row as a click would: the list's change handler runs.
bool selectRow(ListBox* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    list->setItemIndex(list->row(found.first()));
    return true;
}

bool choose(TfrmMain& window, const QString& category, const QString& filter) {
    return selectRow(window.listCat, category) && selectRow(window.listFX, filter);
}

// Milliseconds a save takes as the window makes one: the result at full resolution from the renderer (how
// long that took goes into `renderMs`), then encoded into the file away from the window's thread; negative if
// it failed.
double timedSave(TfrmMain& window, const QString& path, double& renderMs) {
    QElapsedTimer clock;
    clock.start();
    const quint64 serial = window.session().renderFull();
    QImage result;
    bool arrived = false;
    const QMetaObject::Connection rendered = QObject::connect(
        &window.session(), &FilterSession::fullRendered, [&](quint64 done, const QImage& picture, bool ok) {
            arrived = arrived || done == serial;
            if (done == serial && ok)
                result = picture;
        });
    const bool inTime = QTest::qWaitFor([&] { return arrived; }, 600000);
    QObject::disconnect(rendered);
    if (!inTime || result.isNull())
        return -1;
    renderMs = clock.nsecsElapsed() / 1e6;
    std::future<QString> written = std::async(std::launch::async, [&] { return SavePicture(result, path); });
    while (written.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QTest::qWait(5); // the event loop turns while the file is written
    return written.get().isEmpty() ? clock.nsecsElapsed() / 1e6 : -1;
}

// Milliseconds an export of 60 frames (or of the clip open) takes, from its start until the file is written;
// negative if it failed or took more than ten minutes. Every frame renders as the first: no parameter moves.
double timedExport(TfrmMain& window, const QString& path) {
    auto* exporter = window.findChild<AnimationExporter*>();
    AnimationExportSettings settings;
    settings.path = path;
    settings.animation.frames = 60;
    settings.animation.fps = 30;
    bool failed = false;
    QObject::connect(exporter, &AnimationExporter::told,
                     [&](const QString&, bool problem) { failed = problem; });
    QElapsedTimer clock;
    clock.start();
    if (window.Clip().isOpen())
        exporter->startClip(path);
    else
        exporter->start(settings);
    if (!QTest::qWaitFor([&] { return !exporter->exporting(); }, 600000) || failed)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// The median milliseconds from a move of the clip's frame slider to the preview of that frame, over `moves`
// moves to frames spread over the clip in a shuffled order.
double medianSeek(TfrmMain& window, int moves) {
    QSlider& slider = window.Clip().slider();
    std::vector<double> times;
    for (int i = 1; i <= moves; ++i) {
        const int frame = int(qint64(i) * 7919 % (slider.maximum() + 1));
        if (frame == window.Clip().shownFrame())
            continue;
        QElapsedTimer clock;
        clock.start();
        slider.setValue(frame);
        if (!QTest::qWaitFor([&] { return window.Clip().shownFrame() == frame && !window.PreviewPending(); },
                             60000))
            return -1;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return median(times);
}

TrackBar* firstSlider(TfrmMain& window) {
    for (int i = 0; i < window.panelSettings->rowCount(); ++i)
        if (auto* track = FindBinding<TrackBar>(window.panelSettings->row(i), QStringLiteral("track")))
            return track;
    return nullptr;
}

// The median milliseconds from asking a session for a preview of the filter to its arrival, over `runs`
// edits, with each renderer: what rendering in another process adds to an edit. The two take turns, so that
// both meet the same load of the machine.
void compareRenderers(const QImage& picture, const QString& filter, int runs) {
    FilterSession onThread(std::make_unique<RenderThread>());
    FilterSession inProcess(std::make_unique<RenderProcess>(QStringLiteral(PRISMATICA_RENDER)));
    std::vector<double> times[2];
    for (FilterSession* session : {&onThread, &inProcess}) {
        session->setInput(picture);
        session->setTarget(picture);
        if (!session->choose(filter))
            return;
    }
    for (int i = 0; i <= runs; ++i) // the first run compiles and is not counted
        for (int which = 0; which < 2; ++which) {
            FilterSession& session = which == 0 ? onThread : inProcess;
            QEventLoop wait;
            QObject::connect(&session, &FilterSession::previewReady, &wait, &QEventLoop::quit);
            QObject::connect(&session, &FilterSession::previewFailed, &wait, &QEventLoop::quit);
            QElapsedTimer clock;
            clock.start();
            session.requestPreview();
            wait.exec();
            if (i > 0)
                times[which].push_back(clock.nsecsElapsed() / 1e6);
        }
    const double thread = median(times[0]), process = median(times[1]);
    std::printf(
        "%-24s on a thread %7.2f ms, in the render process %7.2f ms, difference %+6.2f ms (medians of %d)\n",
        qPrintable(filter), thread, process, process - thread, runs);
    std::fflush(stdout);
}

// Kilobytes resident now and at most so far, in this process and the processes it started (the render
// process), from the kernel's VmRSS and VmHWM.
QPair<qint64, qint64> residentKilobytes() {
    QStringList processes{QStringLiteral("self")};
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(getpid()));
    if (children.open(QIODevice::ReadOnly))
        processes += QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qint64 now = 0, peak = 0;
    for (const QString& process : processes) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.value(0) == "VmRSS:")
                now += fields.value(1).toLongLong();
            else if (fields.value(0) == "VmHWM:")
                peak += fields.value(1).toLongLong();
        }
    }
    return {now, peak};
}

// Moves the first slider of the editors shown `edits` times, each timed from the edit to the repainted
// preview: between a fifth and four fifths of its range, or by small steps around where it starts.
std::vector<double> timedEdits(TfrmMain& window, int edits, bool aroundDefaults) {
    std::vector<double> times;
    TrackBar* track = firstSlider(window);
    if (!track)
        return times;
    const double span = track->max() - track->min(), start = track->value();
    QElapsedTimer clock;
    for (int i = 0; i < edits; ++i) {
        clock.start();
        track->setValue(aroundDefaults ? std::clamp(start + span * 0.01 * (i / 2 + 1) * (i % 2 ? 1 : -1),
                                                    track->min(), track->max())
                                       : track->min() + span * (0.2 + 0.6 * (i % 2)) + span * 0.01 * i);
        times.push_back(untilShown(window, clock));
    }
    return times;
}

// Keeps the filters as a stack, then times edits of its top layer and of its bottom one.
int benchStack(TfrmMain& window, const QStringList& names, int edits, bool aroundDefaults, LoopWatch& loop) {
    QElapsedTimer clock;
    for (const QString& name : names) {
        const FilterClass* cls = FindFilterClass(name);
        clock.start();
        if (!cls || !choose(window, cls->Category, cls->Name) || untilShown(window, clock) < 0) {
            std::fprintf(stderr, "%s cannot be added to the stack\n", qPrintable(name));
            return 7;
        }
        window.AddToStack();
    }
    std::printf("a stack of %s\n", qPrintable(names.join(QStringLiteral(", "))));
    for (const int layer : {int(names.size()) - 1, 0}) {
        window.EditLayer(layer);
        clock.start();
        window.session().requestPreview();
        untilShown(window, clock);
        loop.reset();
        std::vector<double> times = timedEdits(window, edits, aroundDefaults);
        const double worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
        std::printf("edits of layer %d (%s): median %.1f ms, max %.1f ms, longest loop block %.1f ms\n",
                    layer + 1, qPrintable(names[layer]), median(times), worst, loop.longest());
    }
    return 0;
}

void printResident() {
    const auto [now, peak] = residentKilobytes();
    std::printf("resident: %.0f MB now, %.0f MB at most (the window and its render process)\n", now / 1024.0,
                peak / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("the picture to open"));
    options.addPositionalArgument(QStringLiteral("filters"),
                                  QStringLiteral("filters to time (all by default)"));
    const QCommandLineOption editsOption(QStringLiteral("edits"), QStringLiteral("slider edits per filter"),
                                         QStringLiteral("N"), QStringLiteral("15"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("also write the table here"),
                                       QStringLiteral("FILE"));
    const QCommandLineOption rendererOption(
        QStringLiteral("renderer"),
        QStringLiteral(
            "where filters render: on a thread of the window's process, or in the render process as "
            "the window does"),
        QStringLiteral("thread|process"), QStringLiteral("process"));
    const QCommandLineOption filtersOption(QStringLiteral("filters"),
                                           QStringLiteral("also loads the filter files of DIR"),
                                           QStringLiteral("DIR"));
    const QCommandLineOption compareOption(
        QStringLiteral("compare-renderers"),
        QStringLiteral("only times N preview round trips of each filter with each renderer, side by side"),
        QStringLiteral("N"));
    const QCommandLineOption actualSizeOption(
        QStringLiteral("actual-size"),
        QStringLiteral(
            "views the picture at 1:1 (\"Shrink to Fit\" off), so that previews render the part in view"));
    const QCommandLineOption aroundDefaultsOption(
        QStringLiteral("around-defaults"),
        QStringLiteral("edits nudge each slider to either side of its default instead of swinging it"));
    const QCommandLineOption saveOption(QStringLiteral("save"),
                                        QStringLiteral("then saves the last filter's result here, timed"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption exportOption(
        QStringLiteral("export"), QStringLiteral("then exports 60 frames of the last filter here, timed"),
        QStringLiteral("FILE"));
    const QCommandLineOption stackOption(
        QStringLiteral("stack"),
        QStringLiteral("keeps the filters as a stack, times edits of its top and bottom layers, and says the "
                       "memory held at the end"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"),
        QStringLiteral("the window's size (as its definition gives it by "
                       "default); 1600x1200 is a maximised window under Xvfb"),
        QStringLiteral("WxH"));
    const QCommandLineOption seeksOption(QStringLiteral("seeks"),
                                         QStringLiteral("with a clip, times N moves of its frame slider"),
                                         QStringLiteral("N"));
    options.addOptions({editsOption, csvOption, rendererOption, filtersOption, compareOption,
                        actualSizeOption, aroundDefaultsOption, saveOption, exportOption, stackOption,
                        seeksOption, sizeOption});
    options.process(app);
    QStringList names = options.positionalArguments();
    if (names.isEmpty())
        options.showHelp(2);
    const QString path = names.takeFirst();

    FilterFolders userFilters(options.values(filtersOption));
    userFilters.load();
    if (options.isSet(compareOption)) {
        const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const QString& filter : names)
            compareRenderers(picture, filter, options.value(compareOption).toInt());
        return 0;
    }
    GpuContext::instance(); // as the window's program does before the window shows
    const bool inProcess = options.value(rendererOption) == QLatin1String("thread");
    TfrmMain window(nullptr, inProcess ? std::unique_ptr<Renderer>(std::make_unique<RenderThread>())
                                       : std::make_unique<RenderProcess>(QStringLiteral(PRISMATICA_RENDER)));
    window.WatchFilterFolders(userFilters);
    frmMain = &window;
    if (options.isSet(sizeOption)) {
        const QStringList sides = options.value(sizeOption).split(QLatin1Char('x'));
        const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
        if (sides.size() != 2 || size.isEmpty()) {
            std::fprintf(stderr, "prismatica-window-bench: --size takes WIDTHxHEIGHT, e.g. 1600x1200\n");
            return 2;
        }
        window.resize(size);
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    LoopWatch loop;
    std::printf("window shown and answering %.0f ms after the program started\n", sinceProgramStart());

    // Opened as a user opens it: the first view, then the whole picture in place.
    QElapsedTimer clock;
    loop.reset();
    clock.start();
    const qint64 before = window.Dest->bitmap().cacheKey();
    window.Actions().openFiles({path});
    if (!QTest::qWaitFor([&] { return window.Dest->bitmap().cacheKey() != before; }, 60000))
        return 4;
    const double firstViewMs = clock.nsecsElapsed() / 1e6;
    const QSize full = VideoSource::isClipName(path) ? openVideo(path)->size() : PictureFileSize(path);
    if (!QTest::qWaitFor([&] { return window.Source->bitmap().size() == full && !window.PreviewPending(); },
                         60000)) {
        std::fprintf(stderr, "%s did not open\n", qPrintable(path));
        return 4;
    }
    if (options.isSet(actualSizeOption))
        window.Dest->setFitting(false);
    const double openMs = clock.nsecsElapsed() / 1e6;
    std::printf(
        "%s (rendered %s): %d x %d, first view %.0f ms, whole picture shown %.0f ms after opening, view "
        "scale %.3f, longest loop block %.0f ms\n",
        qPrintable(path), inProcess ? "on a thread" : "in the render process", full.width(), full.height(),
        firstViewMs, openMs, window.session().viewScale(), loop.longest());
    const QColorSpace space = window.InputColorSpace();
    const QSize shown = window.Dest->bitmap().size();
    constexpr int repaints = 30;
    const double repaint = repaintOfNewPreview(*window.Dest, repaints);
    std::printf("a new preview of %d x %d in a %d x %d window: repainted in %.2f ms (median of %d)\n",
                shown.width(), shown.height(), window.width(), window.height(), repaint, repaints);
    // Converted from the profile, or for an untagged picture from Display P3, at the size shown.
    const QColorSpace from = space.isValid() ? space : QColorSpace(QColorSpace::DisplayP3);
    const QImage unconverted = window.Source->bitmap()
                                   .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const ConversionTimes conversion =
        conversionTimes(unconverted, from, window.Dest->screenColorSpace(), repaints);
    std::printf("its conversion from %s to the screen's colours: %.2f ms on the CPU, %.2f ms on the GPU, "
                "GPU / CPU %.2f (medians of %d); the two differ by %d levels at most\n",
                qPrintable(from.description()), conversion.cpu, conversion.gpu,
                conversion.gpu / conversion.cpu, repaints, conversion.largestDifference);

    if (names.isEmpty())
        for (const QString& category : [] {
                 QStringList categories;
                 FillCategoryList(categories);
                 return categories;
             }()) {
            QStringList filters;
            FillFilterList(category, filters);
            names += filters;
        }

    const int edits = options.value(editsOption).toInt();
    const bool aroundDefaults = options.isSet(aroundDefaultsOption);
    if (options.isSet(stackOption)) {
        if (const int failed = benchStack(window, names, edits, aroundDefaults, loop))
            return failed;
        names.clear();
    }
    QString table =
        QStringLiteral("filter,first preview ms,edit median ms,edit max ms,longest loop block ms\n");
    std::printf("%-28s %14s %12s %10s %16s\n", "filter", "first preview", "edit median", "edit max",
                "longest block");
    for (const QString& name : names) {
        const FilterClass* cls = FindFilterClass(name);
        loop.reset();
        clock.restart();
        if (!cls || !choose(window, cls->Category, cls->Name))
            continue;
        const double first = untilShown(window, clock);
        const std::vector<double> editTimes = timedEdits(window, edits, aroundDefaults);
        const double worst = editTimes.empty() ? 0 : *std::max_element(editTimes.begin(), editTimes.end());
        std::printf("%-28s %14.0f %12.1f %10.1f %16.1f\n", qPrintable(name), first, median(editTimes), worst,
                    loop.longest());
        std::fflush(stdout);
        table += QStringLiteral("%1,%2,%3,%4,%5\n")
                     .arg(name)
                     .arg(first)
                     .arg(median(editTimes))
                     .arg(worst)
                     .arg(loop.longest());
    }
    if (options.isSet(csvOption))
        if (QFile csv(options.value(csvOption)); csv.open(QIODevice::WriteOnly))
            csv.write(table.toUtf8());
    if (options.isSet(saveOption)) {
        loop.reset();
        double renderMs = 0;
        const double saveMs = timedSave(window, options.value(saveOption), renderMs);
        if (saveMs < 0) {
            std::fprintf(stderr, "the save failed\n");
            return 5;
        }
        std::printf("saved %s in %.0f ms (the result rendered in %.0f ms), longest loop block %.1f ms\n",
                    qPrintable(options.value(saveOption)), saveMs, renderMs, loop.longest());
    }
    if (options.isSet(exportOption)) {
        loop.reset();
        const double exportMs = timedExport(window, options.value(exportOption));
        if (exportMs < 0) {
            std::fprintf(stderr, "the export failed\n");
            return 6;
        }
        std::printf("exported %s to %s in %.0f ms, longest loop block %.1f ms\n",
                    window.Clip().isOpen() ? "the clip" : "60 frames",
                    qPrintable(options.value(exportOption)), exportMs, loop.longest());
    }
    if (options.isSet(seeksOption) && window.Clip().isOpen()) {
        loop.reset();
        const double seekMs = medianSeek(window, options.value(seeksOption).toInt());
        std::printf(
            "frame slider: a frame shown %.1f ms after the move (median), longest loop block %.1f ms\n",
            seekMs, loop.longest());
    }
    if (options.isSet(stackOption))
        printResident();
    return 0;
}
