/*
 * Runs property animations against a recording object and checks which values they write, when
 * they write them, and what remains of the animation afterwards. The helper functions start an
 * animation on a named property and are tested for how they replace one another, wait and clean
 * up; a directly built animation is tested for its legs, looping and stopping. The last tests
 * cover the opacity property of the fade widgets, first set directly and then driven by name
 * through the same helpers.
 */
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Animations.h"
#include "Opacity.h"

#include <algorithm>
#include <memory>

// An object with two animatable properties that records every write of "level" and when it happened.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
    Q_PROPERTY(double other MEMBER other)
public:
    // The clock starts with the object, so the recorded times are milliseconds since construction.
    Probe() { clock.start(); }
    double level() const { return level_; }
    // Records repeated values as well, so the tests can count writes and not just changes.
    void setLevel(double level) {
        level_ = level;
        writes << level;
        writeTimes << clock.elapsed();
    }
    // Drops the records but leaves the clock running, so later times still count from
    // construction.
    void forget() {
        writes.clear();
        writeTimes.clear();
    }
    double other = 0;
    QList<double> writes;
    QList<qint64> writeTimes;
    QElapsedTimer clock;

private:
    double level_ = 0;
};

class TestAnimations : public QObject {
    Q_OBJECT
private slots:
    void delayedAnimationStartsFromValueAtItsStart();
    void animatePropertyStopsRunningOneOfSameProperty();
    void stoppingDuringDelayWritesNothing();
    void waitReturnsAtEndWhileProcessingEvents();
    void waitReturnsWhenTargetIsDestroyed();
    void runWithoutLoopEndsByItself_data();
    void runWithoutLoopEndsByItself();
    void stopEndsTheLegAndStartResumesItsDirection();
    void opacityIsClampedAndEffectOnlyWhileTranslucent_data();
    void opacityIsClampedAndEffectOnlyWhileTranslucent();
    void fadeWidgetsAnimateOpacityByName();
};

void TestAnimations::delayedAnimationStartsFromValueAtItsStart() {
    Probe probe;
    FloatAnimation* animation = AnimatePropertyDelayed(&probe, "level", 1.0, 0.2, 0.3);
    QVERIFY(probe.writes.isEmpty());
    probe.setLevel(0.5); // changed during the delay: the animation must start from here
    probe.forget();

    QTRY_COMPARE(probe.level(), 1.0);

    // The clock started before the animation was created, so a first write that waited out the 0.3
    // s delay cannot be stamped earlier than 300 ms.
    QVERIFY2(probe.writeTimes.first() >= 300, qPrintable(QString::number(probe.writeTimes.first())));
    QCOMPARE(animation->startValue(), 0.5);
    QVERIFY(probe.writes.first() >= 0.5);
    QVERIFY(std::is_sorted(probe.writes.begin(), probe.writes.end()));
    QCOMPARE(animation->delay(), 0.3);
    QVERIFY(!animation->isRunning());
    // Carries out pending deleteLater() calls first, so the next check proves that a delayed
    // animation outlives its run as a child of its target.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(probe.findChildren<FloatAnimation*>(), QList<FloatAnimation*>{animation});
}

void TestAnimations::animatePropertyStopsRunningOneOfSameProperty() {
    Probe probe;
    // 60 seconds is far longer than the test, so neither animation can end by itself and a stopped
    // one was stopped by the call below.
    QPointer<FloatAnimation> slow = AnimateProperty(&probe, "level", 10, 60);
    QPointer<FloatAnimation> other = AnimateProperty(&probe, "other", 5, 60);

    AnimateProperty(&probe, "level", -1, 0.05);

    QVERIFY(!slow->isRunning());
    QCOMPARE(probe.writes.mid(probe.writes.indexOf(10.0)).first(), 10.0); // the stopped one wrote its end
    QTRY_COMPARE(probe.level(), -1.0);
    QTRY_VERIFY(slow.isNull());
    // Replacement goes by property as well as by target: the animation of "other" on the same
    // object runs on.
    QVERIFY(other && other->isRunning());
}

void TestAnimations::stoppingDuringDelayWritesNothing() {
    Probe probe;
    FloatAnimation* delayed = AnimatePropertyDelayed(&probe, "level", 1, 0.1, 60);

    // A duration of 0 writes the end value before the call returns. The list must hold just that
    // value, so stopping an animation still in its delay does not write its end, 1, unlike
    // stopping one under way.
    AnimateProperty(&probe, "level", 0.25, 0);

    QVERIFY(!delayed->isRunning());
    QCOMPARE(probe.writes, QList<double>{0.25});
}

void TestAnimations::waitReturnsAtEndWhileProcessingEvents() {
    Probe probe;
    bool timerRan = false;
    // Can fire only if the wait below processes events, as nothing else here does before the flag
    // is checked.
    QTimer::singleShot(0, this, [&] { timerRan = true; });

    AnimatePropertyAndWait(&probe, "level", 3, 0.1);

    QCOMPARE(probe.level(), 3.0);
    QVERIFY(timerRan);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(probe.findChildren<FloatAnimation*>().isEmpty());
}

void TestAnimations::waitReturnsWhenTargetIsDestroyed() {
    QPointer<Probe> probe = new Probe;
    QTimer::singleShot(50, probe, [&] { delete probe; });
    // The animation would take 600 seconds, so the call can return in time only by noticing that
    // its target was deleted after 50 ms.
    AnimatePropertyAndWait(probe, "level", 1, 600);
    QVERIFY(probe.isNull());
}

void TestAnimations::runWithoutLoopEndsByItself_data() {
    QTest::addColumn<bool>("autoReverse");
    QTest::addColumn<double>("end");
    QTest::newRow("one leg") << false << 4.0;
    // The way back ends at the start value, 2. If finished came after the first leg, the level
    // would still be 4.
    QTest::newRow("up and down") << true << 2.0;
}

void TestAnimations::runWithoutLoopEndsByItself() {
    QFETCH(bool, autoReverse);
    Probe probe;
    FloatAnimation animation(&probe);
    animation.setPropertyName("level");
    animation.setStartValue(2);
    animation.setStopValue(4);
    animation.setDuration(0.05);
    animation.setAutoReverse(autoReverse);
    QSignalSpy finished(&animation, &FloatAnimation::finished);

    animation.start();

    QTRY_COMPARE(finished.count(), 1);
    QTEST(probe.level(), "end");
    QVERIFY(!animation.isRunning());
    const auto [lowest, highest] = std::minmax_element(probe.writes.begin(), probe.writes.end());
    QVERIFY(*lowest >= 2 && *highest <= 4);
}

void TestAnimations::stopEndsTheLegAndStartResumesItsDirection() {
    Probe probe;
    FloatAnimation animation(&probe);
    animation.setPropertyName("level");
    animation.setStartValue(0);
    animation.setStopValue(100);
    animation.setDuration(0.5);
    // With looping on, the animation does not end by itself, so each run below lasts until stop().
    animation.setLoop(true);
    animation.setAutoReverse(true);

    // Stopped on the way up: ends at the stop value; the next run goes up again.
    animation.start();
    // No event has been processed yet: start() itself writes the first value.
    QCOMPARE(probe.writes.first(), 0.0);
    animation.stop();
    QCOMPARE(probe.level(), 100.0);
    QVERIFY(!animation.isInverse());
    probe.forget();
    animation.start();
    QCOMPARE(probe.writes.first(), 0.0);

    // Stopped on the way down: ends at the start value; the next run starts at the top and goes down.
    QTRY_VERIFY(animation.isInverse());
    animation.stop();
    QCOMPARE(probe.level(), 0.0);
    probe.forget();
    animation.start();
    QCOMPARE(probe.writes.first(), 100.0);
    // Falling below 90 shows that the resumed run really moves down and does not just begin at the
    // top.
    QTRY_VERIFY(probe.level() < 90);
    QVERIFY(animation.isInverse());
    animation.stop();
    QCOMPARE(probe.level(), 0.0);
}

void TestAnimations::opacityIsClampedAndEffectOnlyWhileTranslucent_data() {
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("effect");
    // Every row starts from 0.5.
    QTest::newRow("translucent") << 0.25 << 0.25 << true;
    // An opacity of 0 keeps the effect; it is removed only at full opacity.
    QTest::newRow("transparent") << 0.0 << 0.0 << true;
    QTest::newRow("opaque") << 1.0 << 1.0 << false;
    QTest::newRow("above one") << 1.5 << 1.0 << false;
    QTest::newRow("below zero") << -0.5 << 0.0 << true;
    QTest::newRow("NaN is refused") << qQNaN() << 0.5 << true;
}

void TestAnimations::opacityIsClampedAndEffectOnlyWhileTranslucent() {
    QFETCH(double, set);
    FadeLabel label;
    QCOMPARE(label.opacity(), 1.0);
    QVERIFY(!label.graphicsEffect());
    // Installs the effect first, so the opaque rows prove that it is removed and the NaN row that
    // the old value stays.
    label.setOpacity(0.5);

    label.setOpacity(set);

    QTEST(label.opacity(), "opacity");
    QTEST(qobject_cast<QGraphicsOpacityEffect*>(label.graphicsEffect()) != nullptr, "effect");
}

void TestAnimations::fadeWidgetsAnimateOpacityByName() {
    FadeWidget widget;
    FadeLabel label;
    FadeButton button;
    // Plain QWidget pointers leave the property name as the only way to reach the opacity, which
    // is what the animation uses too.
    for (QWidget* w : std::initializer_list<QWidget*>{&widget, &label, &button}) {
        w->setProperty("opacity", 0.0);
        AnimateProperty(w, "opacity", 0.75, 0.05);
        QTRY_COMPARE(WidgetOpacity(w), 0.75);
    }
}

QTEST_MAIN(TestAnimations)
#include "tst_animations.moc"
