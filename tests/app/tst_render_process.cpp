// The window with its render process: user shaders that never end, take too long or bring the render process
// down, and a render process killed from outside. Each gives its message above the settings, the last good
// preview stays, the filter stays chosen, and the next filter renders. A stopped filter is not run again
// unasked, and closing the window ends its render process.
#include "Catalogue.h"
#include "FilterFolders.h"
#include "FloatTrackBar.h"
#include "RenderProcess.h"
#include "WindowDriver.h"

#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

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
    void aRendererEndedWhileItWritesAPictureEndsCleanly();
    void aRenderProcessThatCannotStartIsTold();
    void aSavedIncludedFileReachesTheRenderProcess();
    void theTimeLimitIsChosenInThePreviewsMenuAndKept(); // last: a limit chosen holds for the rest of the run

private:
    void openWindow();

    QTemporaryDir settings_;
    QTemporaryDir folder_;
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
    QCOMPARE(shownColour(window), qRgb(255, 0, 0));
    const QImage lastGood = window.Dest->bitmap();
    QSignalSpy stopped(&window.session(), &FilterSession::filterStopped);

    qputenv("PRISMATICA_RENDER_TIMEOUT", timeLimit);
    QVERIFY(clickRow(window.listFX, filter));
    if (killFromOutside) {
        QTest::qWait(300); // the job has reached the render process, which renders it for seconds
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
    QVERIFY(window.currentFilter());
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
    QVERIFY(clickRow(window_->listFX, "Endless"));
    QTest::qWait(200);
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
    job.filterClass = *FindFilterClass(QStringLiteral("Red"));
    job.values = {{QStringLiteral("Level"), level}};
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
                 qRound(jobs[i].values[0].second.toDouble() * 255));
    }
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
