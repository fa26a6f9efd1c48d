// The window with its render process: user shaders that never end, take too long or bring the render process
// down, and a render process killed from outside. Each gives its message above the settings, the last good
// preview stays, the filter stays chosen, and the next filter renders. A stopped filter is not run again
// unasked, and closing the window ends its render process. A job's deadline counts from when the render
// process is ready, whenever the job comes. An animation export renders in a process of its own, which
// Cancel and closing the window end, and stops at the time limit as a preview does.
#include "AnimationExport.h"
#include "AnimationExportDialog.h"
#include "Catalogue.h"
#include "FilterFolders.h"
#include "FloatTrackBar.h"
#include "PictureDepth.h"
#include "PreviewActions.h"
#include "RenderProcess.h"
#include "WindowDriver.h"

#include <QColorSpace>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace prismatica;

using namespace WindowDriver;

namespace {

QByteArray header(const char* name, const char* description, const char* parameter) {
    return QStringLiteral("//! name: %1\n//! category: Faults\n//! description: %2\n//! param %3\n")
        .arg(QLatin1String(name), QLatin1String(description), QLatin1String(parameter))
        .toUtf8();
}

const QByteArray red = header("Red", "Paints red.", "Level: number 0..1 = 1") +
                       "uniform float Level;\n"
                       "vec4 effect(vec2 pixel) { return vec4(Level, 0.0, 0.0, 1.0); }\n";
// The loop ends only when Stop is set, which the compiler cannot know.
const QByteArray endless = header("Endless", "Never ends.", "Stop: number 0..1 = 0") +
                           "uniform float Stop;\n"
                           "vec4 effect(vec2 pixel) {\n"
                           "    float sum = 0.0;\n"
                           "    for (int i = 0;; ++i) {\n"
                           "        if (Stop > 0.5) break;\n"
                           "        sum += sin(float(i) + pixel.x);\n"
                           "    }\n"
                           "    return vec4(sum, 0.0, 0.0, 1.0);\n"
                           "}\n";
// Seconds a frame at its default Work; none at 0.
const QByteArray slow = header("Slow", "Takes seconds a frame.", "Work: number 0..1 = 1") +
                        "uniform float Work;\n"
                        "vec4 effect(vec2 pixel) {\n"
                        "    float sum = 0.0;\n"
                        "    for (int i = 0; i < int(Work * 40000.0); ++i)\n"
                        "        sum += sin(float(i) * pixel.y);\n"
                        "    return vec4(0.0, 0.0, 1.0, 1.0) + 1e-9 * sum;\n"
                        "}\n";
// No shader brings llvmpipe down reliably: the render process crashes on this one because the test asks it to
// (PRISMATICA_RENDER_CRASH_ON).
const QByteArray crash = header("Crash", "Brings its renderer down.", "Level: number 0..1 = 1") +
                         "uniform float Level;\n"
                         "vec4 effect(vec2 pixel) { return vec4(0.0, Level, 0.0, 1.0); }\n";

const QStringList faults{"Endless", "Slow", "Crash"};

// The render program, started this many seconds late, as a slow machine or the sanitizer build starts it.
constexpr int lateStartSeconds = 2;

// The render processes this program has started and not reaped yet.
QList<pid_t> renderProcesses() {
    QList<pid_t> found;
    for (const QFileInfo& task :
         QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(task.filePath() + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && name.open(QIODevice::ReadOnly) &&
                QFileInfo(QStringLiteral(PRISMATICA_RENDER))
                    .fileName()
                    .startsWith(QString::fromLatin1(name.readAll().trimmed())))
                found << pid_t(pid.toInt());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// An animation of the filter shown that holds `parameter` at `value` through all its frames.
AnimationExportSettings holding(const QString& parameter, double value, const QString& path) {
    AnimationExportSettings settings;
    settings.path = path;
    settings.animation.sweep = {parameter, value, value};
    settings.animation.frames = 3;
    settings.animation.fps = 10;
    return settings;
}

QStringList entries(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Seconds of processor time a process has used, its threads included; -1 once it is gone.
double ProcessorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields are counted after the program's name, which is in parentheses and may hold spaces: user and
    // system time are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// Whether the render process, idle until now, goes on to work: it has the job chosen and renders it.
bool RenderProcessWorks(qint64 pid) {
    const double idle = ProcessorSeconds(pid);
    return idle >= 0 && QTest::qWaitFor([&] { return ProcessorSeconds(pid) > idle + 0.2; }, 20000);
}

} // namespace

class RenderProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aFaultIsToldAndTheLastGoodPreviewStays_data();
    void aFaultIsToldAndTheLastGoodPreviewStays();
    void itsNextEditTriesAgain();
    void aStoppedFilterIsNotWarmedUpAgainUntilItsFileChanges();
    void closingTheWindowWhileItRendersEndsTheRenderProcess();
    void aSaveTheRenderProcessStopsSaysWhyAndWritesNothing();
    void eachJobRendersFromItsOwnPictures();
    void aDeepPictureTravelsAtSixteenBitsBothWays();
    void previewsComeInTheScreensColoursAndSavesKeepTheValues();
    void theDeepInputGoesToTheRenderProcessAsThePictureOpens();
    void aRendererEndedWhileItWritesAPictureEndsCleanly();
    void aRenderProcessThatCannotStartIsTold();
    void aSavedIncludedFileReachesTheRenderProcess();
    void aJobAroundARestartRendersOnceTheProcessIsReady_data();
    void aJobAroundARestartRendersOnceTheProcessIsReady();
    void aRenderProcessThatNeverGetsReadyFailsTheJobWithoutBlamingTheFilter();
    void anEndlessExportEndsAtCancelAndWithTheWindow_data();
    void anEndlessExportEndsAtCancelAndWithTheWindow();
    void anExportPastTheTimeLimitSaysSoAndWritesNothing();
    void theTimeLimitIsChosenInThePreviewsMenuAndKept(); // last: a limit chosen holds for the rest of the run

private:
    void openWindow();

    QTemporaryDir settings_;
    QTemporaryDir folder_;
    QTemporaryDir exports_;
    std::unique_ptr<FilterFolders> folders_;
    std::unique_ptr<TfrmMain> window_;
    RenderProcess* renderer_ = nullptr; // the window's
};

void RenderProcessTest::initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("PrismaticaRenderProcessTest"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    QVERIFY(writeFile(folder_.filePath("red.frag"), red));
    QVERIFY(writeFile(folder_.filePath("endless.frag"), endless));
    QVERIFY(writeFile(folder_.filePath("slow.frag"), slow));
    QVERIFY(writeFile(folder_.filePath("crash.frag"), crash));
    for (const auto& [script, body] : {std::pair{"late-start", QStringLiteral("sleep %1\nexec %2 \"$@\"\n")
                                                                   .arg(lateStartSeconds)
                                                                   .arg(QStringLiteral(PRISMATICA_RENDER))},
                                       std::pair{"never-starts", QStringLiteral("exec sleep 600\n")}}) {
        const QString path = settings_.filePath(script);
        QVERIFY(writeFile(path, "#!/bin/sh\n" + body.toUtf8()));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    folders_ = std::make_unique<FilterFolders>(QStringList{folder_.path()});
    folders_->load();
    QVERIFY2(folders_->problemLines().isEmpty(), qPrintable(folders_->problemLines().join('\n')));
    folders_->watchChanges();
}

// Every fault filter was stopped before, as if a user had met them already: nothing runs them unasked, so
// that the faults a test meets are those of the filters it chooses.
void RenderProcessTest::init() {
    qputenv("PRISMATICA_RENDER_TIMEOUT", "2");
    qputenv("PRISMATICA_RENDER_CRASH_ON", "Crash");
    QSettings().clear();
    for (const QString& name : faults)
        StoppedFilters().remember(name);
    openWindow();
}

void RenderProcessTest::cleanup() {
    window_.reset();
}

void RenderProcessTest::openWindow() {
    auto renderer = std::make_unique<RenderProcess>(QStringLiteral(PRISMATICA_RENDER));
    renderer_ = renderer.get();
    window_ = std::make_unique<TfrmMain>(nullptr, std::move(renderer));
    window_->WatchFilterFolders(*folders_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void RenderProcessTest::aFaultIsToldAndTheLastGoodPreviewStays_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("timeLimit");
    QTest::addColumn<bool>("killFromOutside");
    QTest::addColumn<QString>("message");
    QTest::newRow("a shader that loops without end")
        << "Endless" << QByteArray("2") << false << "Endless stopped after 2 s: it may loop without end";
    QTest::newRow("a shader that takes seconds a frame")
        << "Slow" << QByteArray("2") << false << "Slow stopped after 2 s: it may loop without end";
    QTest::newRow("a shader that crashes the render process")
        << "Crash" << QByteArray("30") << false
        << "Crash stopped: the render process ended by signal 11 (Segmentation fault)";
    QTest::newRow("the render process killed from outside")
        << "Slow" << QByteArray("30") << true
        << "Slow stopped: the render process ended by signal 9 (Killed)";
}

void RenderProcessTest::aFaultIsToldAndTheLastGoodPreviewStays() {
    QFETCH(QString, filter);
    QFETCH(QByteArray, timeLimit);
    QFETCH(bool, killFromOutside);
    QFETCH(QString, message);
    TfrmMain& window = *window_;
    QVERIFY(choose(window, "Faults", "Red"));
    QVERIFY(waitForWarmUp(window));
    QCOMPARE(shownColour(window), qRgb(255, 0, 0));
    const QImage lastGood = window.Dest->bitmap();
    QSignalSpy stopped(&window.session(), &FilterSession::filterStopped);

    qputenv("PRISMATICA_RENDER_TIMEOUT", timeLimit);
    QVERIFY(clickRow(window.listFX, filter));
    if (killFromOutside) {
        QVERIFY(RenderProcessWorks(renderer_->processId()));
        QVERIFY(window.PreviewPending());
        QCOMPARE(kill(pid_t(renderer_->processId()), SIGKILL), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(window.panelSettings->notice().contains(message), 20000);
    QVERIFY(!window.PreviewPending());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().first().toString(), filter);

    QCOMPARE(window.Dest->bitmap(), lastGood);
    QCOMPARE(window.listCat->selectedText(), QStringLiteral("Faults"));
    QCOMPARE(window.listFX->selectedText(), filter);
    QVERIFY(window.currentSettings());
    QCOMPARE(window.panelSettings->rowCount(), 1);

    // The next filter renders, in a render process started anew, and the message goes.
    QVERIFY(clickRow(window.listFX, "Red"));
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(255, 0, 0));
    QVERIFY(!window.panelSettings->notice().contains(message));
}

// The filter stays chosen after a stop; an edit that lets it finish shows its picture.
void RenderProcessTest::itsNextEditTriesAgain() {
    TfrmMain& window = *window_;
    QVERIFY(clickRow(window.listCat, "Faults"));
    QVERIFY(clickRow(window.listFX, "Slow"));
    QTRY_VERIFY_WITH_TIMEOUT(window.panelSettings->notice().contains("Slow stopped after 2 s"), 20000);
    auto* work = window.panelSettings->findChild<TrackBar*>();
    QVERIFY(work);
    work->setValue(0);
    QVERIFY(waitForPreview(window));
    QCOMPARE(shownColour(window), qRgb(0, 0, 255));
    QVERIFY(!window.panelSettings->notice().contains("Slow stopped"));
}

// Choosing a category runs its filters once in the background, but not one that was stopped: not in the
// run that stopped it, nor in the next, until its file changes. Choosing it runs it.
void RenderProcessTest::aStoppedFilterIsNotWarmedUpAgainUntilItsFileChanges() {
    QSettings().clear();
    window_.reset();
    openWindow(); // a first run, where nothing was stopped yet
    QSignalSpy stopped(&window_->session(), &FilterSession::filterStopped);
    QVERIFY(clickRow(window_->listCat, "Faults"));
    QVERIFY(waitForWarmUp(*window_));
    QStringList names;
    for (const QList<QVariant>& signal : stopped)
        names << signal.first().toString();
    names.sort();
    QCOMPARE(names, QStringList({"Crash", "Endless", "Slow"}));

    for (const bool nextRun : {false, true}) {
        if (nextRun) {
            window_.reset();
            openWindow();
        }
        QSignalSpy again(&window_->session(), &FilterSession::filterStopped);
        QVERIFY(clickRow(window_->listCat, "Faults"));
        QVERIFY(waitForWarmUp(*window_));
        QCOMPARE(again.count(), 0);
    }

    QSignalSpy chosen(&window_->session(), &FilterSession::filterStopped);
    QVERIFY(clickRow(window_->listFX, "Endless"));
    QVERIFY(chosen.wait(20000));

    // A changed file is a new filter: the next run warms it up again (and stops it again).
    QSignalSpy changed(folders_.get(), &FilterFolders::filterChanged);
    QVERIFY(writeFile(folder_.filePath("endless.frag"), endless + "// changed\n"));
    QVERIFY(changed.wait());
    QVERIFY(!StoppedFilters().remembers("Endless"));
    QVERIFY(StoppedFilters().remembers("Slow"));
    window_.reset();
    openWindow();
    QSignalSpy rewarmed(&window_->session(), &FilterSession::filterStopped);
    QVERIFY(clickRow(window_->listCat, "Faults"));
    QVERIFY(waitForWarmUp(*window_));
    QCOMPARE(rewarmed.count(), 1);
    QCOMPARE(rewarmed.first().first().toString(), QStringLiteral("Endless"));
    QVERIFY(writeFile(folder_.filePath("endless.frag"), endless));
    QVERIFY(changed.wait());
}

void RenderProcessTest::closingTheWindowWhileItRendersEndsTheRenderProcess() {
    QVERIFY(clickRow(window_->listCat, "Faults"));
    QVERIFY(waitForWarmUp(*window_));
    QVERIFY(clickRow(window_->listFX, "Endless"));
    QVERIFY(RenderProcessWorks(renderer_->processId()));
    QVERIFY(window_->PreviewPending());
    const pid_t renderProcess = pid_t(renderer_->processId());
    QVERIFY(renderProcess > 0);
    window_.reset();
    QCOMPARE(kill(renderProcess, 0), -1); // gone, and reaped
    QCOMPARE(errno, ESRCH);
}

// Slow takes seconds a frame at any size, so that a save of it meets the deadline as its previews do.
void RenderProcessTest::aSaveTheRenderProcessStopsSaysWhyAndWritesNothing() {
    TfrmMain& window = *window_;
    QVERIFY(clickRow(window.listCat, "Faults"));
    QVERIFY(clickRow(window.listFX, "Slow"));
    QVERIFY(QTest::qWaitFor([&] { return !window.PreviewPending(); }, 10000));
    const QString path = folder_.filePath("slow.png");
    actionNamed(window, QString::fromUtf8("Save Result\u2026"))->trigger();
    QVERIFY(acceptFileDialog(window, path));
    QVERIFY(QTest::qWaitFor([&] { return !visibleMessages(window).isEmpty(); }, 10000));
    QCOMPARE(visibleMessages(window).first()->text(),
             "The result could not be rendered: Slow stopped after 2 s: it may loop without end.");
    QVERIFY(!QFile::exists(path));
    visibleMessages(window).first()->close();
}

namespace {

// A job of the user filter Red (which paints its Level in red) on a picture of one colour.
RenderJob redJob(quint64 serial, QSize size, QColor colour, double level) {
    RenderJob job;
    job.kind = RenderJob::Kind::Full;
    job.serial = serial;
    Settings red(*FindFilterClass(QStringLiteral("Red")));
    red.set(QStringLiteral("Level"), level);
    job.chain = {red};
    job.input = QImage(size, QImage::Format_ARGB32_Premultiplied);
    job.input.fill(colour);
    return job;
}

} // namespace

// A new picture reaches the render process off the window's thread; jobs asked for meanwhile wait their turn,
// and each renders from its own pictures with its own values.
void RenderProcessTest::eachJobRendersFromItsOwnPictures() {
    RenderProcess renderer(QStringLiteral(PRISMATICA_RENDER));
    QSignalSpy finished(&renderer, &Renderer::finished);
    const QList<RenderJob> jobs{redJob(1, {3000, 2000}, Qt::white, 0.2), redJob(2, {40, 30}, Qt::black, 0.6),
                                redJob(3, {40, 30}, Qt::black, 1.0), redJob(4, {500, 20}, Qt::gray, 0.4)};
    for (const RenderJob& job : jobs)
        renderer.submit(job);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), jobs.size(), 20000);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const auto outcome = finished.at(i).at(0).value<RenderOutcome>();
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        QCOMPARE(outcome.serial, jobs[i].serial);
        QCOMPARE(outcome.picture.size(), jobs[i].input.size());
        QCOMPARE(qRed(outcome.picture.pixel(outcome.picture.width() - 1, outcome.picture.height() - 1)),
                 qRound(jobs[i].chain[0].value(QStringLiteral("Level"))->toDouble() * 255));
    }
}

// A picture of 16 bits a channel reaches the render process, and its result comes back, with every level; an
// 8-bit job after it, whose picture takes half the room, still renders at 8 bits.
void RenderProcessTest::aDeepPictureTravelsAtSixteenBitsBothWays() {
    RenderProcess renderer(QStringLiteral(PRISMATICA_RENDER));
    QSignalSpy finished(&renderer, &Renderer::finished);
    const FilterClass* invert = FindFilterClass(QStringLiteral("Invert"));
    QVERIFY(invert);
    const QList<QImage::Format> formats{QImage::Format_RGBA64_Premultiplied,
                                        QImage::Format_ARGB32_Premultiplied};
    for (qsizetype i = 0; i < formats.size(); ++i) {
        RenderJob job;
        job.kind = RenderJob::Kind::Full;
        job.serial = quint64(i + 1);
        job.chain = {Settings(*invert)};
        job.input = deepGradient(formats[i]);
        renderer.submit(job);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), formats.size(), 20000);
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const auto outcome = finished.at(i).at(0).value<RenderOutcome>();
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        QCOMPARE(outcome.picture.format(), formats[i]);
        QCOMPARE(outcome.picture.pixelColor(0, 0).red(), 255); // the dark end, inverted
        const qsizetype levels = redLevels(outcome.picture);
        QVERIFY2(depthOf(outcome.picture) == ChannelDepth::Eight ? levels == 256 : levels > 4000,
                 qPrintable(QString::number(levels)));
    }
}

// A Display P3 picture's previews come back converted to the screen's sRGB, and say so; a save's result keeps
// the values. The sRGB colours were worked out by hand from the spaces' published primaries and curves. The
// bare Input at full size comes as the part in view alone.
void RenderProcessTest::previewsComeInTheScreensColoursAndSavesKeepTheValues() {
    RenderProcess renderer(QStringLiteral(PRISMATICA_RENDER));
    QSignalSpy finished(&renderer, &Renderer::finished);
    QImage input(64, 48, QImage::Format_ARGB32_Premultiplied);
    input.fill(QColor(200, 60, 60));
    const auto job = [&](quint64 serial, RenderJob::Kind kind, const QString& filter, QRect region) {
        RenderJob made;
        made.kind = kind;
        made.serial = serial;
        if (!filter.isEmpty())
            made.chain = {Settings(*FindFilterClass(filter))};
        made.input = input;
        made.region = region;
        made.pictureSpace = QColorSpace(QColorSpace::DisplayP3);
        made.screenSpace = QColorSpace(QColorSpace::SRgb);
        return made;
    };
    struct Expected {
        QColor colour;
        bool converted;
        QRect area; // in the result at full size
    };
    const QRect whole = input.rect(), inView(10, 5, 20, 10);
    const QList<std::pair<RenderJob, Expected>> cases{
        {job(1, RenderJob::Kind::Preview, "Invert", whole), {QColor(0, 198, 197), true, whole}},
        {job(2, RenderJob::Kind::Full, "Invert", {}), {QColor(55, 195, 195), false, whole}},
        {job(3, RenderJob::Kind::Preview, {}, inView), {QColor(217, 42, 52), true, inView}},
    };
    for (const auto& [submitted, expected] : cases)
        renderer.submit(submitted);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), cases.size(), 20000);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Expected& expected = cases[i].second;
        const auto outcome = finished.at(i).at(0).value<RenderOutcome>();
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        QCOMPARE(QRect(outcome.origin, outcome.picture.size()), expected.area);
        QCOMPARE(outcome.picture.colorSpace() == QColorSpace(QColorSpace::SRgb), expected.converted);
        const QColor shown = outcome.picture.pixelColor(outcome.picture.width() / 2, 0);
        QVERIFY2(std::abs(shown.red() - expected.colour.red()) <= 2 &&
                     std::abs(shown.green() - expected.colour.green()) <= 2 &&
                     std::abs(shown.blue() - expected.colour.blue()) <= 2,
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(shown.name())));
    }
}

// Before any save: a picture opened before the one before it has arrived takes its place, the save renders
// it at 16 bits, and a picture of 8 bits gives the memory back.
void RenderProcessTest::theDeepInputGoesToTheRenderProcessAsThePictureOpens() {
    TfrmMain& w = *window_;
    QTemporaryDir pictures;
    const QImage first = deepGradient(QImage::Format_RGBA64);
    QVERIFY(first.save(pictures.filePath("first.png")));
    QVERIFY(first.mirrored(true, false).save(pictures.filePath("second.png")));
    w.Actions().openFiles({pictures.filePath("first.png")});
    const QImage firstDeep = w.session().deepInput();
    QVERIFY(!firstDeep.isNull());
    w.Actions().openFiles({pictures.filePath("second.png")});
    const QImage secondDeep = w.session().deepInput();
    QTRY_VERIFY(renderer_->holdsDeepInput(secondDeep));
    QVERIFY(!renderer_->holdsDeepInput(firstDeep));

    QVERIFY(choose(w, "Color", "Invert"));
    QSignalSpy rendered(&w.session(), &FilterSession::fullRendered);
    const quint64 serial = w.session().renderFull();
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, 20000);
    QCOMPARE(rendered.at(0).at(0).toULongLong(), serial);
    const auto result = rendered.at(0).at(1).value<QImage>();
    QCOMPARE(depthOf(result), ChannelDepth::Sixteen);
    QCOMPARE(result.pixelColor(0, 0).red(), 0); // the second picture's bright end, inverted
    QVERIFY2(redLevels(result) > 4000, qPrintable(QString::number(redLevels(result))));
    QVERIFY(renderer_->holdsDeepInput(secondDeep)); // for the next save

    QImage eightBits(40, 30, QImage::Format_RGB32);
    eightBits.fill(Qt::gray);
    QVERIFY(eightBits.save(pictures.filePath("eight.png")));
    w.Actions().openFiles({pictures.filePath("eight.png")});
    QVERIFY(w.session().deepInput().isNull());
    QTRY_VERIFY(!renderer_->holdsDeepInput(secondDeep));
}

void RenderProcessTest::aRendererEndedWhileItWritesAPictureEndsCleanly() {
    auto renderer = std::make_unique<RenderProcess>(QStringLiteral(PRISMATICA_RENDER));
    QSignalSpy finished(renderer.get(), &Renderer::finished);
    renderer->submit(redJob(1, {6000, 4000}, Qt::white, 1.0));
    const pid_t renderProcess = pid_t(renderer->processId());
    renderer.reset();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(kill(renderProcess, 0), -1); // gone, and reaped
}

void RenderProcessTest::aRenderProcessThatCannotStartIsTold() {
    const QString missing = folder_.filePath("no-such-program");
    window_ = std::make_unique<TfrmMain>(nullptr, std::make_unique<RenderProcess>(missing));
    window_->WatchFilterFolders(*folders_);
    window_->show();
    QVERIFY(clickRow(window_->listCat, "Faults"));
    QVERIFY(clickRow(window_->listFX, "Red"));
    QVERIFY(waitForPreview(*window_));
    QVERIFY2(window_->panelSettings->notice().contains(
                 QStringLiteral("Red cannot run: the render process %1 does not start").arg(missing)),
             qPrintable(window_->panelSettings->notice()));
    QCOMPARE(window_->listFX->selectedText(), QStringLiteral("Red"));
}

// The shown filter's own file stays as it is: only what it includes is new, and the picture follows that.
void RenderProcessTest::aSavedIncludedFileReachesTheRenderProcess() {
    const QString body = folder_.filePath("paint.inc");
    QVERIFY(writeFile(body, "vec4 effect(vec2 pixel) { return vec4(Level, 0.0, 0.0, 1.0); }\n"));
    QSignalSpy catalogueChanged(folders_.get(), &FilterFolders::catalogueChanged);
    QVERIFY(writeFile(folder_.filePath("included.frag"),
                      header("Included", "Paints what it includes.", "Level: number 0..1 = 1") +
                          "#include \"paint.inc\"\n"));
    QVERIFY(catalogueChanged.wait());
    QVERIFY(choose(*window_, "Faults", "Included"));
    QVERIFY(waitForPreview(*window_));
    QCOMPARE(shownColour(*window_), qRgb(255, 0, 0));

    QSignalSpy changed(folders_.get(), &FilterFolders::filterChanged);
    QVERIFY(writeFile(body, "vec4 effect(vec2 pixel) { return vec4(0.0, 0.0, Level, 1.0); }\n"));
    QVERIFY(changed.wait());
    QVERIFY(waitForPreview(*window_));
    QCOMPARE(shownColour(*window_), qRgb(0, 0, 255));
}

namespace {

// A job of the user filter Endless at its defaults, which would take minutes: llvmpipe ends a loop after
// 65535 turns, but a picture of this size runs it for each of its pixels.
RenderJob endlessJob(quint64 serial) {
    RenderJob job = redJob(serial, {640, 480}, Qt::white, 1.0);
    job.chain = {Settings(*FindFilterClass(QStringLiteral("Endless")))};
    return job;
}

enum class Submitted { WhileTheStoppedJobRuns, AsTheProcessRestarts, OnceTheNewProcessRendered };

} // namespace

Q_DECLARE_METATYPE(Submitted)

// A job stopped for its time restarts the render process, which starts late. The next job, whenever it
// comes, renders in the new process, with its time counted from when that process is ready.
void RenderProcessTest::aJobAroundARestartRendersOnceTheProcessIsReady_data() {
    QTest::addColumn<Submitted>("submitted");
    QTest::newRow("while the stopped job runs") << Submitted::WhileTheStoppedJobRuns;
    QTest::newRow("as the process restarts") << Submitted::AsTheProcessRestarts;
    QTest::newRow("once the new process has rendered") << Submitted::OnceTheNewProcessRendered;
}

void RenderProcessTest::aJobAroundARestartRendersOnceTheProcessIsReady() {
    QFETCH(Submitted, submitted);
    qputenv("PRISMATICA_RENDER_TIMEOUT", "1"); // less than the start takes
    RenderProcess renderer(settings_.filePath("late-start"));
    QList<RenderOutcome> outcomes;
    const RenderJob next = redJob(3, {40, 30}, Qt::black, 0.6);
    connect(&renderer, &Renderer::finished, this, [&](const RenderOutcome& outcome) {
        outcomes << outcome;
        if (outcome.serial == 1 && submitted == Submitted::AsTheProcessRestarts)
            renderer.submit(next); // the new process has been started, and sleeps before it runs
        if (outcome.serial == 2)
            renderer.submit(next);
    });
    renderer.submit(endlessJob(1));
    if (submitted == Submitted::WhileTheStoppedJobRuns)
        renderer.submit(next);
    if (submitted == Submitted::OnceTheNewProcessRendered)
        renderer.submit(redJob(2, {40, 30}, Qt::black, 1.0));
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty() && outcomes.last().serial == next.serial, 60000);

    QCOMPARE(outcomes.first().serial, quint64(1));
    QCOMPARE(outcomes.first().problem, QStringLiteral("Endless stopped after 1 s: it may loop without end"));
    QVERIFY(outcomes.first().stopped);
    for (const RenderOutcome& outcome : outcomes.sliced(1)) {
        QVERIFY2(outcome.ok, qPrintable(outcome.problem));
        QVERIFY(!outcome.stopped);
    }
    QCOMPARE(qRed(outcomes.last().picture.pixel(0, 0)), qRound(0.6 * 255));
    QCOMPARE(outcomes.size(), submitted == Submitted::OnceTheNewProcessRendered ? 3 : 2);
}

// A start that never ends is no fault of the job's filter: the job fails with the reason, and the filter is
// not taken for one that stopped.
void RenderProcessTest::aRenderProcessThatNeverGetsReadyFailsTheJobWithoutBlamingTheFilter() {
    RenderProcess renderer(settings_.filePath("never-starts"));
    QSignalSpy finished(&renderer, &Renderer::finished);
    renderer.submit(redJob(1, {40, 30}, Qt::black, 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    const auto outcome = finished.first().first().value<RenderOutcome>();
    QVERIFY(!outcome.ok);
    QVERIFY(!outcome.stopped);
    QCOMPARE(outcome.problem,
             QStringLiteral("Red cannot run: the render process %1 did not start within 30 s")
                 .arg(settings_.filePath("never-starts")));
}

void RenderProcessTest::anEndlessExportEndsAtCancelAndWithTheWindow_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Cancel, then close the window") << true;
    QTest::newRow("close the window while it exports") << false;
}

// The first frame never finishes and the time limit is far off: Cancel ends the export at once, and then
// the window closes; or the window closes in the middle, and takes the export with it. Nothing is left.
void RenderProcessTest::anEndlessExportEndsAtCancelAndWithTheWindow() {
    QFETCH(bool, cancel);
    qputenv("PRISMATICA_RENDER_TIMEOUT", "600");
    TfrmMain& window = *window_;
    QVERIFY(clickRow(window.listCat, "Faults"));
    QVERIFY(clickRow(window.listFX, "Endless"));
    QTRY_COMPARE(renderProcesses().size(), 1); // the window's, which renders Endless's preview
    const QList<pid_t> windowsOwn = renderProcesses();
    auto* exporter = window.findChild<AnimationExporter*>();
    exporter->start(holding("Stop", 0, exports_.filePath("endless-%04d.png")));
    QVERIFY(exporter->exporting());
    QTRY_COMPARE(renderProcesses().size(), 2); // the export's

    if (cancel) {
        QProgressDialog* progress = window.findChild<QProgressDialog*>();
        QVERIFY(progress && progress->isVisible());
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY(!exporter->exporting());
        QCOMPARE(renderProcesses(), windowsOwn); // the export's is gone, and reaped
        QVERIFY(visibleMessages(window).isEmpty());
    }
    window_.reset();
    QCOMPARE(renderProcesses(), QList<pid_t>());
    QCOMPARE(entries(exports_), QStringList());
}

// Slow takes seconds a frame: its export stops at the first, says why as its preview does, and writes
// nothing.
void RenderProcessTest::anExportPastTheTimeLimitSaysSoAndWritesNothing() {
    TfrmMain& window = *window_;
    QVERIFY(clickRow(window.listCat, "Faults"));
    QVERIFY(clickRow(window.listFX, "Slow"));
    auto* exporter = window.findChild<AnimationExporter*>();
    exporter->start(holding("Work", 1, exports_.filePath("slow-%04d.png")));
    QTRY_VERIFY_WITH_TIMEOUT(!exporter->exporting(), 20000);
    QTRY_COMPARE(visibleMessages(window).size(), 1);
    QCOMPARE(visibleMessages(window).first()->text(),
             "The animation was not written: Slow stopped after 2 s: it may loop without end.");
    QCOMPARE(entries(exports_), QStringList());
    visibleMessages(window).first()->close();
}

void RenderProcessTest::theTimeLimitIsChosenInThePreviewsMenuAndKept() {
    QAction* item = nullptr;
    for (QAction* action : window_->Dest->actions())
        if (action->text() == QLatin1String("Stop a Filter After"))
            item = action;
    QVERIFY(item && item->menu());
    QStringList choices, checked;
    for (QAction* choice : item->menu()->actions()) {
        choices << choice->text();
        if (choice->isChecked())
            checked << choice->text();
    }
    QCOMPARE(choices, QStringList({"1 s", "2 s", "5 s", "10 s", "30 s"}));
    QCOMPARE(checked, QStringList{"2 s"}); // PRISMATICA_RENDER_TIMEOUT
    item->menu()->actions().at(2)->trigger();
    QCOMPARE(RenderProcess::timeLimit(), 5.0);
    QCOMPARE(QSettings().value("render/timeLimitSeconds").toDouble(), 5.0);
}

QTEST_MAIN(RenderProcessTest)
#include "tst_render_process.moc"
