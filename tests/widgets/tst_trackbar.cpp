// Mouse events go through the window as the windowing system delivers them, so a press grabs the widget
// under the pointer and later moves reach it wherever the pointer goes.
#define QTEST_QPA_MOUSE_HANDLING

#include <QSignalSpy>
#include <QTest>

#include "FloatTrackBar.h"

#include <cmath>

// Tests of values and keys use a bar that is never shown. Tests with the mouse use a shown one,
// because their positions depend on its real size and the events pass through its window.
class TestTrackBar : public QObject {
    Q_OBJECT
private slots:
    void boundsPullValueInSilently_data();
    void boundsPullValueInSilently();
    void valueIsClampedAndChangesAreSignalled_data();
    void valueIsClampedAndChangesAreSignalled();
    void valueIsSinglePrecision();
    void dragChangesValueOnEveryMove();
    void dragWithoutTrackingChangesValueOnRelease();
    void pressBesideThumbMovesItThere();
    void keysStepThroughRange_data();
    void keysStepThroughRange();
    void wholeNumbersSnap_data();
    void wholeNumbersSnap();
    void draggingWholeNumbersGivesOnlyWholeNumbers();
};

namespace {
// A bar on screen over [min, max] at value, wide enough for precise mouse positions, in a window with room
// around it for drags that overshoot.
struct ShownBar {
    // The bounds are set before the value, since the value is clamped to the range in force at
    // that moment.
    ShownBar(double min, double max, double value) {
        bar.setMin(min);
        bar.setMax(max);
        bar.setValue(value);
        // The window reaches well past the bar's right end: a pointer 80 pixels beyond the bar is
        // at x = 320 of 500.
        window.resize(500, 100);
        bar.setGeometry(20, 40, 220, bar.sizeHint().height());
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    // Maps 0 to the first pixel column and 1 to the last, at mid-height. With a width of 220, a
    // fraction of 0.5 gives 109.5, rounded to 110.
    QPoint at(double fraction) const {
        return {int(std::lround(fraction * (bar.width() - 1))), bar.height() / 2};
    }
    // Declared before the bar, so it is built first and destroyed last. In the other order the
    // window would try to delete a child that is a member of this struct.
    QWidget window;
    TrackBar bar{&window};
};
} // namespace

void TestTrackBar::boundsPullValueInSilently_data() {
    QTest::addColumn<QString>("bound");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");

    // Every row starts from the range 0 to 100 at 50.
    QTest::newRow("max below value") << "max" << 20.0 << 0.0 << 20.0 << 20.0;
    QTest::newRow("min above value") << "min" << 60.0 << 60.0 << 100.0 << 60.0;
    // A bound that crosses the other one pushes it along, so the range shrinks to the single point
    // 200 and the value goes with it.
    QTest::newRow("min above max drags max") << "min" << 200.0 << 200.0 << 200.0 << 200.0;
    QTest::newRow("max below min drags min") << "max" << -5.0 << -5.0 << -5.0 << -5.0;
    QTest::newRow("widening keeps value") << "min" << -100.0 << -100.0 << 100.0 << 50.0;
    // NaN compares false with every number, so it can be neither ordered nor clamped; the old
    // range has to stay as it was.
    QTest::newRow("NaN is refused") << "max" << qQNaN() << 0.0 << 100.0 << 50.0;
}

void TestTrackBar::boundsPullValueInSilently() {
    QFETCH(QString, bound);
    QFETCH(double, to);
    TrackBar bar;
    // Only the maximum is set, so the rows also rely on a new bar starting at a minimum of 0.
    bar.setMax(100);
    bar.setValue(50);
    QSignalSpy changed(&bar, &TrackBar::changed);

    if (bound == "min")
        bar.setMin(to);
    else
        bar.setMax(to);

    QTEST(bar.min(), "min");
    QTEST(bar.max(), "max");
    QTEST(bar.value(), "value");
    QCOMPARE(changed.count(), 0);
}

void TestTrackBar::valueIsClampedAndChangesAreSignalled_data() {
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("signals");

    // Every row starts from the range -10 to 10 at 10.
    QTest::newRow("inside") << 2.5 << 2.5 << 1;
    QTest::newRow("below min") << -40.0 << -10.0 << 1;
    QTest::newRow("same value") << 10.0 << 10.0 << 0;
    // The comparison with the old value has to come after clamping: 1e9 becomes 10, which is no
    // change.
    QTest::newRow("above max clamps to the same value") << 1e9 << 10.0 << 0;
    QTest::newRow("infinity clamps to the same value") << qInf() << 10.0 << 0;
    // Neighbouring floats just below 10 are about 1e-6 apart, so 10 - 1e-7 rounds to 10 and counts
    // as the same value.
    QTest::newRow("difference below single precision") << 10.0 - 1e-7 << 10.0 << 0;
    QTest::newRow("NaN is refused") << qQNaN() << 10.0 << 0;
}

void TestTrackBar::valueIsClampedAndChangesAreSignalled() {
    QFETCH(double, set);
    TrackBar bar;
    bar.setMin(-10);
    bar.setMax(10);
    bar.setValue(10);
    QSignalSpy changed(&bar, &TrackBar::changed);

    // Through the property, as an animation writes it.
    bar.setProperty("value", set);

    QTEST(bar.value(), "value");
    QTEST(int(changed.count()), "signals");
}

void TestTrackBar::valueIsSinglePrecision() {
    TrackBar bar;
    bar.setMin(0.1);
    bar.setValue(0.3);
    // 0.1f widened to double is not 0.1 but about 0.1000000015, so a bar that stored doubles would
    // fail here.
    QCOMPARE(bar.min(), double(0.1f));
    QCOMPARE(bar.value(), double(0.3f));
}

void TestTrackBar::dragChangesValueOnEveryMove() {
    ShownBar shown(0, 1000, 0);
    QVERIFY(shown.exposed());
    TrackBar& bar = shown.bar;
    // Pressed about four pixels from the left end, where the thumb stands at value 0. The spy
    // comes afterwards, so a small change caused by the press itself is not counted.
    QTest::mousePress(&bar, Qt::LeftButton, {}, shown.at(0.02));
    QSignalSpy changed(&bar, &TrackBar::changed);
    QList<double> values;
    connect(&bar, &TrackBar::changed, this, [&] { values << bar.value(); });

    for (double fraction : {0.3, 0.5, 0.7})
        QTest::mouseMove(&bar, shown.at(fraction));
    QCOMPARE(changed.count(), 3);
    // Only the rising order is checked, since the exact values depend on the thumb's size and on
    // where it was grabbed.
    QVERIFY(values[0] < values[1] && values[1] < values[2]);

    QTest::mouseMove(&bar, QPoint(bar.width() + 80, bar.height() / 2));
    QCOMPARE(bar.value(), 1000.0);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() + 80, bar.height() / 2));
    // Three moves and the overshoot make four changes. The release happens where the value is
    // already 1000 and adds none.
    QCOMPARE(changed.count(), 4);
}

void TestTrackBar::dragWithoutTrackingChangesValueOnRelease() {
    ShownBar shown(0, 1000, 0);
    QVERIFY(shown.exposed());
    TrackBar& bar = shown.bar;
    bar.setTracking(false);
    // Attached before the press, so that the press as well as the moves must leave the value alone
    // until the button is released.
    QSignalSpy changed(&bar, &TrackBar::changed);

    QTest::mousePress(&bar, Qt::LeftButton, {}, shown.at(0.02));
    for (double fraction : {0.3, 0.5, 0.7})
        QTest::mouseMove(&bar, shown.at(fraction));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(bar.value(), 0.0);

    QTest::mouseRelease(&bar, Qt::LeftButton, {}, shown.at(0.7));
    QCOMPARE(changed.count(), 1);
    // The limits are wide around 700 because the grab point and the thumb's width shift the
    // result.
    QVERIFY(bar.value() > 500 && bar.value() < 900);
}

void TestTrackBar::pressBesideThumbMovesItThere() {
    ShownBar shown(-50, 50, -50);
    QVERIFY(shown.exposed());
    QSignalSpy changed(&shown.bar, &TrackBar::changed);

    QTest::mouseClick(&shown.bar, Qt::LeftButton, {}, shown.at(0.5));

    // A click is a press and a release, yet only one of them may report the jump.
    QCOMPARE(changed.count(), 1);
    // The thumb's centre lands under the pointer: the middle of the bar within a few pixels.
    QVERIFY2(std::abs(shown.bar.value()) < 5, qPrintable(QString::number(shown.bar.value())));
}

void TestTrackBar::keysStepThroughRange_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("value");

    // Every row starts from the range 0 to 200 at 100.
    QTest::newRow("right") << int(Qt::Key_Right) << 102.0;
    QTest::newRow("left") << int(Qt::Key_Left) << 98.0;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 120.0;
    QTest::newRow("home") << int(Qt::Key_Home) << 0.0;
    QTest::newRow("end") << int(Qt::Key_End) << 200.0;
}

void TestTrackBar::keysStepThroughRange() {
    QFETCH(int, key);
    TrackBar bar;
    bar.setMax(200);
    bar.setValue(100);
    QTest::keyClick(&bar, Qt::Key(key));
    QTEST(bar.value(), "value");
}

void TestTrackBar::wholeNumbersSnap_data() {
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("change"); // "set" or a key
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("signals");

    // Every row starts from the range 2 to max at 6, with whole numbers on.
    QTest::newRow("fraction rounds down") << 32.0 << "set" << 6.4 << 6.0 << 0;
    QTest::newRow("half rounds up") << 32.0 << "set" << 6.5 << 7.0 << 1;
    // 40.6 becomes 41 and is then held at the maximum of 32.
    QTest::newRow("rounds, then clamps") << 32.0 << "set" << 40.6 << 32.0 << 1;
    // A hundredth of the range of 30 would be 0.3, which rounding would undo; the step is
    // therefore at least 1.
    QTest::newRow("a small range steps by 1") << 32.0 << "right" << 0.0 << 7.0 << 1;
    // A tenth of the range of 30 is 3, which takes 6 to 9.
    QTest::newRow("a page of a small range") << 32.0 << "page up" << 0.0 << 9.0 << 1;
    // The range is 1000 wide, so its hundredth is 10 and 6 becomes 16.
    QTest::newRow("a wide range steps by its hundredth") << 1002.0 << "right" << 0.0 << 16.0 << 1;
    // With a maximum of 3 the starting value of 6 is clamped to 3 before the key is pressed, and
    // one step down gives 2.
    QTest::newRow("a very small range still steps") << 3.0 << "left" << 0.0 << 2.0 << 1;
}

void TestTrackBar::wholeNumbersSnap() {
    QFETCH(double, max);
    QFETCH(QString, change);
    QFETCH(double, set);
    TrackBar bar;
    bar.setMin(2);
    bar.setMax(max);
    bar.setValue(6);
    bar.setWholeNumbers(true);
    QSignalSpy changed(&bar, &TrackBar::changed);

    // Rows that name a key leave the "set" column at 0, and it is not read for them.
    if (change == "set")
        bar.setValue(set);
    else
        QTest::keyClick(&bar, change == "right"  ? Qt::Key_Right
                              : change == "left" ? Qt::Key_Left
                                                 : Qt::Key_PageUp);

    QTEST(bar.value(), "value");
    QTEST(int(changed.count()), "signals");
}

void TestTrackBar::draggingWholeNumbersGivesOnlyWholeNumbers() {
    ShownBar shown(0, 7, 0);
    QVERIFY(shown.exposed());
    TrackBar& bar = shown.bar;
    bar.setValue(2.7); // not whole before the switch: rounded silently by it
    QSignalSpy changed(&bar, &TrackBar::changed);
    bar.setWholeNumbers(true);
    QCOMPARE(bar.value(), 3.0);
    QCOMPARE(changed.count(), 0);

    QList<double> values;
    connect(&bar, &TrackBar::changed, this, [&] { values << bar.value(); });
    // The thumb stands at 3, so this press beside it brings it to the left end. That jump supplies
    // the 0 at the head of the expected list.
    QTest::mousePress(&bar, Qt::LeftButton, {}, shown.at(0.02));
    // Whole numbers lie roughly 30 pixels apart on this bar, so steps of 3 pixels cannot skip one.
    for (int x = 0; x < bar.width(); x += 3)
        QTest::mouseMove(&bar, QPoint(x, bar.height() / 2));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 1, bar.height() / 2));
    // One change for each whole number passed, and no value in between.
    QCOMPARE(values, (QList<double>{0, 1, 2, 3, 4, 5, 6, 7}));
}

QTEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"
