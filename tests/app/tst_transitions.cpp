// Transition playback: the sliding transition strip, Play/Stop and the looping "Progress" animation, driven
// by real clicks and real animation timers.
#include "WindowDriver.h"

#include "Easing.h"
#include "FloatAnimation.h"
#include "FloatTrackBar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>

using namespace prismatica;

using namespace WindowDriver;

namespace {

// Set back to 0 by init() for each test, and once more by the benchmark test right before its
// click; in between it only grows.
int countedRuns = 0; // runs of the "Counted Fade" test transition

// Registers two transitions for the tests, and has to run before a test window is built. One
// counts its runs; the other differs from a playable transition in the spelling of its parameter.
void RegisterTestTransitions() {
    // Fade's own pass, whose header declares the shader's uniforms.
    const RenderPass fade = FindFilterClass("Fade")->Passes.first();
    RenderPass counted = fade;
    // The copied pass keeps its shader and gets a new callback that runs Fade's own first, so the
    // picture stays that of Fade while each call is counted. Fade's callback is captured by value,
    // so the registered Fade is left as it was.
    counted.uniforms = [fadeUniforms = fade.uniforms](const ParamValues& values, const PassInput& input,
                                                      Uniforms& uniforms) {
        // A pass may come without a callback; then there is nothing to forward and only the count
        // goes up.
        if (fadeUniforms)
            fadeUniforms(values, input, uniforms);
        ++countedRuns;
    };
    registerFilter(FilterClass{"Transition",
                               "Counted Fade",
                               "A fade that counts its runs",
                               {number("Progress", "How far the fade has got", 0, 100, 30), target()},
                               {counted}});
    registerFilter(FilterClass{"Transition",
                               "Lowercase",
                               "Its progress is spelt in lower case, so it is not played",
                               {number("progress", "How far the fade has got", 0, 100, 30), target()},
                               {fade}});
}

// Looks only at the first parameter row, so it finds Progress only in filters that declare it
// first, as both test transitions do. Gives null when the panel has no rows.
TrackBar* ProgressSlider(const TfrmMain& w) {
    return w.panelSettings->rowCount() > 0 ? FindBinding<TrackBar>(w.panelSettings->row(0), "track")
                                           : nullptr;
}

// Counts the animations of a "value" property at any depth below the window, running or not, so
// one left over from an earlier choice shows up as a count of 2.
int PlaybackAnimations(const TfrmMain& w) {
    int count = 0;
    for (const FloatAnimation* animation : w.findChildren<FloatAnimation*>())
        count += animation->propertyName() == "value";
    return count;
}

// Looks only at animations parented directly to the target, so one that belongs to a widget
// further down does not count. An animation that is waiting to start its visible change counts as
// long as it reports itself running.
bool Animating(const QObject* target) {
    for (const FloatAnimation* animation : target->findChildren<FloatAnimation*>(Qt::FindDirectChildrenOnly))
        if (animation->isRunning())
            return true;
    return false;
}

// Every value the slider takes, with the seconds since recording began.
struct SliderTrace {
    QElapsedTimer clock;
    QList<QPair<double, double>> samples;

    // The lambda keeps the address of this trace, so a trace must not be copied or moved once
    // made. The slider is the connection's context, so recording ends when the slider is
    // destroyed.
    explicit SliderTrace(TrackBar* slider) {
        clock.start();
        QObject::connect(slider, &TrackBar::changed, slider, [this, slider] {
            samples.append({clock.nsecsElapsed() / 1e9, slider->value()});
        });
    }
    // Strictly above, and -1 when no sample qualifies, so a check such as "at least 0.9 s" also
    // fails if the value was never passed.
    double firstTimeAbove(double value) const {
        for (const auto& s : samples)
            if (s.second > value)
                return s.first;
        return -1;
    }
    // An empty trace gives -1, which fails a wait for a high value but would satisfy a wait for a
    // low one. Tests that wait for both have to wait for the high one first.
    double lastValue() const { return samples.isEmpty() ? -1 : samples.last().second; }
};

// Calls `sample` about every 5 ms while `action` runs, waits included.
void SampleDuring(const std::function<void()>& action, const std::function<void()>& sample) {
    // The timer fires only while the action turns the event loop, so an action that never waits
    // yields no samples. Being local, it stops sampling on return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, sample);
    poll.start(5);
    action();
}

// The strip's height and the button's opacity while the strip is shown, sampled about every 5 ms, waits
// included, for as long as the trace lives.
struct StripTrace {
    struct Sample {
        qreal height;
        qreal opacity;
    };
    QList<Sample> samples;
    QTimer poll;

    explicit StripTrace(const TfrmMain& w) {
        // The timer is a member, so destroying the trace ends the sampling. The window is held by
        // reference and has to outlive the trace.
        QObject::connect(&poll, &QTimer::timeout, [this, &w] {
            if (!w.panelTransition->isHidden())
                samples.append({w.panelTransition->slideHeight(), w.btnPlay->opacity()});
        });
        poll.start(5);
    }
};

} // namespace

// Qt Test runs initTestCase() once, then init(), the test and cleanup() for each data row, so
// every row starts with a new window and no choice carries over.
class TransitionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTestTransitions(); }
    void init();
    void cleanup();
    void theStripFollowsTheChosenCategory_data();
    void theStripFollowsTheChosenCategory();
    void beforePlayTheSliderAndPreviewStandAtTheDefault();
    void playLoopsUpAndDownThroughTheSlider();
    void playFollowsTheChosenEasing_data();
    void playFollowsTheChosenEasing();
    void aCollectionTransitionPlays();
    void stopEndsTheLegInProgress_data();
    void stopEndsTheLegInProgress();
    void selectionsDuringPlaybackStopIt_data();
    void selectionsDuringPlaybackStopIt();
    void benchmarkDuringPlaybackRunsBoth();
    void hidingSoonAfterShowingEndsTheButtonsFade_data();
    void hidingSoonAfterShowingEndsTheButtonsFade();
    void aTransitionChosenWhileTheStripHidesKeepsItShown();
    void closingWhilePlayingWritesNothingMore();

private:
    // Reset by cleanup(). The closing test resets it earlier itself, and the second reset then
    // finds null and does nothing.
    std::unique_ptr<TfrmMain> window_;
};

void TransitionsTest::init() {
    countedRuns = 0;
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    // Animations and clicks need a window that is really on screen. If this fails, Qt Test skips
    // the test that would have followed.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TransitionsTest::cleanup() {
    // The window has to go first: the count below checks that no filter outlives it.
    window_.reset();
    QCOMPARE(Filter::liveCount(), 0);
}

void TransitionsTest::theStripFollowsTheChosenCategory_data() {
    QTest::addColumn<QString>("firstCategory");
    QTest::addColumn<QString>("firstFilter");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("filter");
    // "shown" is the state after the second choice, while the two slide columns tell whether the
    // strip has to move to get there. Going from one transition to another moves nothing, so both
    // are false there.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("slidesIn");
    QTest::addColumn<bool>("slidesOut");
    QTest::newRow("transition first") << ""
                                      << ""
                                      << "Transition"
                                      << "Fade" << true << true << false;
    QTest::newRow("transition after another category") << "Color"
                                                       << "Invert"
                                                       << "Transition"
                                                       << "Circle" << true << true << false;
    QTest::newRow("another category after a transition") << "Transition"
                                                         << "Fade"
                                                         << "Color"
                                                         << "Invert" << false << false << true;
    QTest::newRow("transition after transition") << "Transition"
                                                 << "Fade"
                                                 << "Transition"
                                                 << "Circle" << true << false << false;
    QTest::newRow("two other categories") << "Color"
                                          << "Invert"
                                          << "Blur"
                                          << "Box Blur" << false << false << false;
}

void TransitionsTest::theStripFollowsTheChosenCategory() {
    QFETCH(QString, firstCategory);
    QFETCH(QString, firstFilter);
    QFETCH(QString, category);
    QFETCH(QString, filter);
    QFETCH(bool, shown);
    QFETCH(bool, slidesIn);
    QFETCH(bool, slidesOut);
    TfrmMain& w = *window_;
    if (!firstCategory.isEmpty()) {
        QVERIFY(choose(w, firstCategory, firstFilter));
        // Lets the first choice's slide and fade finish, so the animations seen later belong to
        // the second choice alone.
        QTRY_VERIFY(!Animating(w.panelTransition) && !Animating(w.btnPlay));
    }
    // Matters only when one transition follows another: the strip is then already open and has to
    // keep this height.
    const qreal settledHeight = w.panelTransition->height();
    // Started before the clicks, because a hiding strip is sampled during the wait inside them.
    StripTrace trace(w);

    // The choice returns before the event loop turns again, but a hiding waits inside for its fades.
    QVERIFY(clickRow(w.listCat, category));
    QVERIFY(clickRow(w.listFX, filter));

    QCOMPARE(!w.panelTransition->isHidden(), shown);
    QCOMPARE(Animating(w.panelTransition), slidesIn);
    // The button's animation already counts as running although its fade has to wait for the strip
    // to open, which is why its opacity is still 0 below.
    QCOMPARE(Animating(w.btnPlay), slidesIn);
    if (slidesIn) {
        QCOMPARE(w.panelTransition->slideHeight(), 0.0);
        QCOMPARE(w.btnPlay->opacity(), 0.0);
    }
    if (slidesOut)
        QVERIFY(!trace.samples.isEmpty()); // still shown while the choice waited
    QVERIFY(waitForPreview(w));
    if (shown) {
        // A strip that slides in has to reach its full height of 36; one that was already open has
        // to be where it was.
        QTRY_COMPARE(w.panelTransition->height(), slidesIn ? 36 : settledHeight);
        QTRY_COMPARE(w.btnPlay->opacity(), 1.0);
        // The parameter list slides down with the strip.
        QCOMPARE(w.panelSettings->y(), w.panelTransition->geometry().bottom() + 1);
        QVERIFY(w.btnPlay->isVisible());
    }
    // The button fades in once the strip is open, and out before it closes.
    for (const StripTrace::Sample& sample : trace.samples)
        if (sample.height < 36)
            QCOMPARE(sample.opacity, 0.0);
}

void TransitionsTest::beforePlayTheSliderAndPreviewStandAtTheDefault() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    QVERIFY(w.playback());
    QVERIFY(!w.playback()->isRunning());
    // The animation is a child of the slider it moves, so it cannot outlive that slider.
    QCOMPARE(w.playback()->parent(), ProgressSlider(w));
    QCOMPARE(w.btnPlay->text(), QString("Play"));
    QCOMPARE(ProgressSlider(w)->value(), 30.0);
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Fade", {{"Progress", 30.0}}));
    // Playback moves the value by 100 per second, so 200 ms would show a clear change if it had
    // started.
    QTest::qWait(200);
    QCOMPARE(ProgressSlider(w)->value(), 30.0); // nothing plays by itself
}

void TransitionsTest::playLoopsUpAndDownThroughTheSlider() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    TrackBar* slider = ProgressSlider(w);
    // Connected before the click, so that the value written as Play starts is recorded too.
    SliderTrace trace(slider);

    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QCOMPARE(w.btnPlay->text(), QString("Stop"));
    QVERIFY(w.playback()->isRunning());
    QCOMPARE(trace.samples.value(0).second, 0.0); // the first leg starts at 0

    // Up in one second, down in the next, and up again; a frame comes about every 30 ms.
    QTRY_VERIFY_WITH_TIMEOUT(trace.lastValue() > 90, 5000);
    // The order of these waits matters: past 90, below 10, then past 50 forces one turn at the top
    // and one at the bottom, the two turns demanded further down.
    QTRY_VERIFY_WITH_TIMEOUT(trace.lastValue() < 10, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(trace.lastValue() > 50, 5000);
    // At 100 per second, 90 is reached after 0.9 s. The trace's clock starts before the click, so
    // the recorded time can only be later than that.
    QVERIFY(trace.firstTimeAbove(90) >= 0.9);
    int turns = 0;
    // Skips the first and last samples, since a turn is judged from the neighbours on both sides.
    for (int i = 1; i + 1 < trace.samples.size(); ++i) {
        const double before = trace.samples[i - 1].second, value = trace.samples[i].second,
                     after = trace.samples[i + 1].second;
        // The product is negative when the steps before and after have opposite signs: 96, 99, 95
        // gives 3 * -4 = -12, a turn at 99. Equal neighbours give 0 and count as no turn.
        if ((value - before) * (after - value) < 0) {
            ++turns;
            // A frame every 30 ms moves the value by about 3, so a margin of 15 leaves room for
            // several late frames around a turn.
            QVERIFY2(value > 85 || value < 15, "the direction changes only near the ends");
        }
        // Linear at 100 per second: no value of the first leg runs ahead of the clock.
        if (turns == 0)
            QVERIFY(value / 100.0 <= trace.samples[i].first + 0.01);
    }
    QVERIFY(turns >= 2);
    // The preview follows the slider.
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Fade", {{"Progress", slider->value()}}));
    QVERIFY(w.playback()->isRunning());
}

void TransitionsTest::playFollowsTheChosenEasing_data() {
    QTest::addColumn<QString>("easing");
    QTest::addColumn<bool>("chosenFirst"); // before the transition, or while it is shown
    QTest::newRow("ease-in, chosen first") << "ease-in" << true;
    QTest::newRow("ease-out") << "ease-out" << false;
    QTest::newRow("ease-in-out") << "ease-in-out" << false;
    QTest::newRow("smoothstep, chosen first") << "smoothstep" << true;
    QTest::newRow("back to linear") << "linear" << false;
}

// Each frame's Progress is the curve at the animation's time: up in the first second, and on the way down
// the same curve mirrored in time (as a reversed CSS animation). Values are recorded a moment after they
// are computed, the first as well, so a value recorded at time t was computed within t +- slack.
void TransitionsTest::playFollowsTheChosenEasing() {
    QFETCH(QString, easing);
    QFETCH(bool, chosenFirst);
    TfrmMain& w = *window_;
    // When the easing is to be chosen later, smoothstep is set first, so that the second choice is
    // a real change, for "linear" as well.
    w.comboEasing->setCurrentText(chosenFirst ? easing : "smoothstep");
    QVERIFY(choose(w, "Transition", "Fade"));
    w.comboEasing->setCurrentText(easing);
    QCOMPARE(w.comboEasing->currentText(), easing);
    QString problem;
    // The result is dereferenced unchecked, so the data rows may hold only names that parse.
    const Easing curve = *Easing::parse(easing, problem);
    // One cycle lasts two seconds. At 0.25 s this is the curve at 0.25, and at 1.75 s it is again
    // the curve at 2 - 1.75 = 0.25.
    const auto progressAt = [&](double time) { return 100 * curve.at(time < 1 ? time : 2 - time); };

    SliderTrace trace(ProgressSlider(w));
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!trace.samples.isEmpty() && trace.samples.last().first > 1.9, 5000);
    // Copied before the second click, because Stop writes the end value of the leg to the slider,
    // and that value does not lie on the curve at its time.
    const QList<QPair<double, double>> samples = trace.samples;
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);

    constexpr double slack = 0.1;
    // Keeps the loop below from passing on a handful of values; 1.9 s at about 30 ms a frame gives
    // some 60.
    QVERIFY(samples.size() > 30);
    // The first frame is written as Play starts, at the animation's time 0: times count from it.
    QCOMPARE(samples.first().second, 0.0);
    const double started = samples.first().first;
    for (const auto& [recorded, value] : samples) {
        const double time = recorded - started;
        if (time > 2)
            continue; // the next cycle
        // Starts with the bounds swapped, so the first point tried sets both.
        double lowest = 100, highest = 0;
        for (int i = 0; i <= 100; ++i) {
            // Walks from 0.1 s before to 0.1 s after the recorded time in steps of 2 ms, never
            // before the start. Around 1 s the value rises and then falls, so testing the two ends
            // of the window alone would miss the peak.
            const double at = std::max(0.0, time - slack + 2 * slack * i / 100);
            lowest = std::min(lowest, progressAt(at));
            highest = std::max(highest, progressAt(at));
        }
        // The peak may fall between two of the 2 ms steps, so a window that contains 1 s is given
        // the full 100 outright.
        if (std::abs(time - 1) < slack)
            highest = 100;
        QVERIFY2(value >= lowest - 0.01 && value <= highest + 0.01,
                 qPrintable(
                     QString("%1 at %2 s, not within %3..%4").arg(value).arg(time).arg(lowest).arg(highest)));
    }
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Fade", {{"Progress", ProgressSlider(w)->value()}}));
}

// The gl-transitions collection's Progress is the one Play moves.
void TransitionsTest::aCollectionTransitionPlays() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "WaterDrop"));
    TrackBar* slider = ProgressSlider(w);
    // Checked before the trace connects to it.
    QVERIFY(slider);
    SliderTrace trace(slider);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(w.playback()->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(trace.lastValue() > 50, 5000);
    // Stopping first makes the slider stand still, so the preview and the reference picture are
    // for the same value.
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "WaterDrop", {{"Progress", slider->value()}}));
    // Shows that the picture really left the default of 30, and did not match merely because
    // nothing had moved.
    QVERIFY(w.Dest->bitmap() != outputWith(w, "WaterDrop", {{"Progress", 30.0}}));
}

void TransitionsTest::stopEndsTheLegInProgress_data() {
    QTest::addColumn<bool>("stopOnTheWayUp");
    QTest::addColumn<double>("endValue");
    QTest::newRow("on the way up") << true << 100.0;
    QTest::newRow("on the way down") << false << 0.0;
}

void TransitionsTest::stopEndsTheLegInProgress() {
    QFETCH(bool, stopOnTheWayUp);
    QFETCH(double, endValue);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Circle"));
    TrackBar* slider = ProgressSlider(w);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    // Play begins with the upward leg, so a stop on the way down first has to wait for the turn.
    if (!stopOnTheWayUp)
        QTRY_VERIFY_WITH_TIMEOUT(w.playback()->isInverse(), 5000);
    // Well away from both ends, so a jump to 0 or 100 on Stop cannot be mistaken for a leg that
    // was just finishing.
    QTRY_VERIFY_WITH_TIMEOUT(slider->value() > 20 && slider->value() < 80, 5000);
    QCOMPARE(w.playback()->isInverse(), !stopOnTheWayUp);

    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QCOMPARE(w.btnPlay->text(), QString("Play"));
    QVERIFY(!w.playback()->isRunning());
    // Stop does not freeze the value but completes the leg: stopped at about 50, the slider goes
    // to 100 on the way up and to 0 on the way down.
    QCOMPARE(slider->value(), endValue);
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Circle", {{"Progress", endValue}}));
    // Long enough for about three frames, so an animation still running would have moved the
    // value.
    QTest::qWait(100);
    QCOMPARE(slider->value(), endValue);

    // The next Play runs on from where the stop left off: up from 0, or down from 100.
    SliderTrace trace(slider);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(trace.samples.size() >= 2, 5000);
    // The stopped leg is played again from its beginning. After a stop on the way up the slider
    // stands at 100, yet the next Play writes 0 and climbs; after a stop on the way down it stands
    // at 0, and Play writes 100 and descends.
    QCOMPARE(trace.samples[0].second, stopOnTheWayUp ? 0.0 : 100.0);
    QCOMPARE(trace.samples[1].second > trace.samples[0].second, stopOnTheWayUp);
}

void TransitionsTest::selectionsDuringPlaybackStopIt_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("filter"); // empty: only the category changes
    QTest::addColumn<bool>("keepsTheAnimation");
    QTest::addColumn<bool>("makesANewOne");
    // Changing only the category leaves Fade as the current filter, so its animation survives but
    // is stopped. The rows that choose another filter expect the old animation to be deleted.
    QTest::newRow("another category") << "Color"
                                      << "" << true << false;
    QTest::newRow("another transition") << "Transition"
                                        << "Circle" << false << true;
    QTest::newRow("progress in lower case") << "Transition"
                                            << "Lowercase" << false << false;
    QTest::newRow("a filter of another category") << "Color"
                                                  << "Invert" << false << false;
}

void TransitionsTest::selectionsDuringPlaybackStopIt() {
    QFETCH(QString, category);
    QFETCH(QString, filter);
    QFETCH(bool, keepsTheAnimation);
    QFETCH(bool, makesANewOne);
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QTest::qWait(200);
    // A QPointer turns null when its object is deleted, so the checks below can tell a deleted
    // animation from a stopped one without touching freed memory.
    const QPointer<const FloatAnimation> old = w.playback();

    // The rows that stay in the category go straight to the filter list, so there the filter's
    // click alone has to stop the playback.
    if (category != "Transition")
        QVERIFY(clickRow(w.listCat, category));
    if (!filter.isEmpty())
        QVERIFY(clickRow(w.listFX, filter));

    QCOMPARE(w.btnPlay->text(), QString("Play"));
    QCOMPARE(!old.isNull(), keepsTheAnimation);
    if (keepsTheAnimation) {
        QVERIFY(!old->isRunning());
        QCOMPARE(w.currentRec().Name, QString("Fade"));
    } else {
        QCOMPARE(w.playback() != nullptr, makesANewOne);
    }
    QVERIFY(PlaybackAnimations(w) <= 1);
    if (w.playback())
        QVERIFY(!w.playback()->isRunning());

    // Play plays what there is to play, and does nothing when there is nothing.
    QTRY_VERIFY(!Animating(w.panelTransition) && !Animating(w.btnPlay));
    if (!w.panelTransition->isHidden()) {
        QTest::mouseClick(w.btnPlay, Qt::LeftButton);
        // For "Lowercase" the strip is shown but there is no animation, so the click leaves the
        // text at Play.
        QCOMPARE(w.btnPlay->text(), QString(w.playback() ? "Stop" : "Play"));
        // Without an animation both sides are false, and the null pointer is never followed.
        QCOMPARE(w.playback() && w.playback()->isRunning(), bool(w.playback()));
    }
}

void TransitionsTest::benchmarkDuringPlaybackRunsBoth() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Counted Fade"));
    TrackBar* slider = ProgressSlider(w);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QTest::qWait(100);

    SliderTrace trace(slider);
    // Zeroed right before the click, so the benchmark's runs and those of the playback frames are
    // what is counted. With 12 frames in the trace, the check below accepts 201 to 213 runs.
    countedRuns = 0;
    QTest::mouseClick(w.btnBench, Qt::LeftButton); // returns when the benchmark has finished

    QVERIFY(w.labelBench->text().startsWith("Average: "));
    QVERIFY(!trace.samples.isEmpty());
    // Every pass ran once, and the playback frames redrew the preview as well: the newest frame asked for
    // when the render thread is free, so frames may share a redraw. One preview, asked for before the count
    // began, may still have rendered after it.
    QVERIFY2(countedRuns > 200 && countedRuns <= 200 + trace.samples.size() + 1,
             qPrintable(QStringLiteral("%1 runs, %2 frames").arg(countedRuns).arg(trace.samples.size())));
    // The benchmark leaves playback alone: the loop goes on during it and after it.
    QCOMPARE(w.btnPlay->text(), QString("Stop"));
    QVERIFY(w.playback()->isRunning());
    QVERIFY(waitForPreview(w));
    QCOMPARE(w.Dest->bitmap(), outputWith(w, "Counted Fade", {{"Progress", slider->value()}}));
}

void TransitionsTest::hidingSoonAfterShowingEndsTheButtonsFade_data() {
    QTest::addColumn<bool>("buttonShowsFirst");
    QTest::newRow("while the button waits") << false;
    QTest::newRow("while the button fades in") << true;
}

void TransitionsTest::hidingSoonAfterShowingEndsTheButtonsFade() {
    QFETCH(bool, buttonShowsFirst);
    TfrmMain& w = *window_;
    QVERIFY(clickRow(w.listCat, "Transition"));
    QVERIFY(clickRow(w.listFX, "Fade")); // returns with the button's fade waiting for the strip
    // Waits until the fade is visibly under way but not finished, the state this row is about.
    if (buttonShowsFirst)
        QVERIFY(QTest::qWaitFor([&] { return w.btnPlay->opacity() > 0 && Animating(w.btnPlay); }));
    QVERIFY(Animating(w.btnPlay));

    double brightest = 0, tallest = 0;
    // A QVERIFY inside a lambda leaves only the lambda, so after a failure here the checks below
    // still run.
    SampleDuring([&] { QVERIFY(choose(w, "Color", "Invert")); },
                 [&] {
                     brightest = std::max(brightest, w.btnPlay->opacity());
                     tallest = std::max(tallest, w.panelTransition->slideHeight());
                 });

    // A fade that has begun runs on to nearly full brightness before it is reversed, and one still
    // waiting for the strip never shows the button at all. The two checks together rule out a
    // half-finished flash.
    QCOMPARE(brightest > 0.95, buttonShowsFirst);
    QCOMPARE(brightest == 0.0, !buttonShowsFirst);
    QCOMPARE(tallest, 36.0); // the strip opens fully before it collapses
    QVERIFY(w.panelTransition->isHidden());
    QVERIFY(!Animating(w.btnPlay) && !Animating(w.panelTransition));
}

void TransitionsTest::aTransitionChosenWhileTheStripHidesKeepsItShown() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Fade"));
    QTRY_VERIFY(!Animating(w.panelTransition) && !Animating(w.btnPlay));

    bool chosenInside = false;
    // Fires in the event loop that the outer choice runs while it waits for the fade-out, so the
    // second choice is made and completed inside the first.
    QTimer::singleShot(150, this, [&] { chosenInside = choose(w, "Transition", "Circle"); });
    QVERIFY(choose(w, "Color", "Invert")); // the strip's fade-out is waiting when the timer fires

    QVERIFY(chosenInside);
    // The later choice wins, although the earlier call is the last to return.
    QCOMPARE(w.currentRec().Name, QString("Circle"));
    QVERIFY(!w.panelTransition->isHidden());
    QTRY_COMPARE(w.panelTransition->height(), 36);
    QTRY_COMPARE(w.btnPlay->opacity(), 1.0);
    // Neither of the nested choices may leave a second playback animation behind.
    QCOMPARE(PlaybackAnimations(w), 1);
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    QVERIFY(w.playback()->isRunning());
}

void TransitionsTest::closingWhilePlayingWritesNothingMore() {
    TfrmMain& w = *window_;
    QVERIFY(choose(w, "Transition", "Counted Fade"));
    QTest::mouseClick(w.btnPlay, Qt::LeftButton);
    // Waits for several renderings, so the window is closed while frames are really being drawn.
    QTRY_VERIFY(countedRuns > 3);
    const QPointer<const FloatAnimation> playback = w.playback();
    int writes = 0;
    // Connected just before closing, with nothing in between that turns the event loop, so a write
    // counted here comes from closing or destroying the window.
    connect(ProgressSlider(w), &TrackBar::changed, this, [&] { ++writes; });
    const int runs = countedRuns;

    w.close();
    // Destroyed here instead of in cleanup(), so that what is left afterwards can be checked.
    window_.reset();

    QVERIFY(playback.isNull());
    QCOMPARE(writes, 0);
    QCOMPARE(countedRuns, runs);
    QCOMPARE(Filter::liveCount(), 0);
    // Turns the event loop once more, so a timer or queued call that outlived the window would get
    // its chance to run and change the count.
    QTest::qWait(100);
    QCOMPARE(countedRuns, runs);
}

// The generated moc code is included after the class because a Q_OBJECT class defined in a source
// file has to be complete before that code is compiled.
QTEST_MAIN(TransitionsTest)
#include "tst_transitions.moc"
