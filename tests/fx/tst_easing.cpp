// Easing curves as CSS defines them, checked at their known points and against a reference made by sampling
// the Bezier curve densely (rather than solving for its parameter, as the library does).
#include "Easing.h"

#include <QTest>

#include <cmath>

using namespace prismatica;

namespace {

// Drops the parser's message and falls back to a default Easing, so a name that fails to parse
// shows up in the callers as a wrong curve or name, not as a parse error.
Easing parsed(const QString& name) {
    QString problem;
    const std::optional<Easing> easing = Easing::parse(name, problem);
    return easing ? *easing : Easing();
}

// y at x on the Bezier curve from (0,0) to (1,1) with these inner points, by walking t in small steps and
// interpolating between the two samples around x; needs x to rise with t, as CSS requires.
double sampledBezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate at t. The end points are 0 and 1, so the (1-t)^3 term vanishes and t^3 stands
    // alone: a = 0.42, b = 0.58, t = 0.5 gives 0.1575 + 0.2175 + 0.125 = 0.5.
    const auto at = [](double a, double b, double t) {
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
    };
    constexpr int steps = 200000;
    double previousX = 0, previousY = 0;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double sx = at(x1, x2, t), sy = at(y1, y2, t);
        if (sx >= x) {
            // For x above 0 the previous sample lies strictly below x, so the divisor is positive;
            // it can be 0 only on the first step, with x at or below 0.
            const double share = sx == previousX ? 0 : (x - previousX) / (sx - previousX);
            return previousY + share * (sy - previousY);
        }
        previousX = sx;
        previousY = sy;
    }
    // The last sample is exactly 1, so only an x beyond 1 gets here.
    return 1;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data; QFETCH finds the
// columns by name, so both must agree on name and type.
class EasingTest : public QObject {
    Q_OBJECT

private slots:
    void knownPoints_data();
    void knownPoints();
    void beziersMatchTheSampledCurve_data();
    void beziersMatchTheSampledCurve();
    void namedCurvesRiseFromZeroToOne();
    void easeOutMirrorsEaseIn();
    void refusesWhatIsNotACurve_data();
    void refusesWhatIsNotACurve();
};

void EasingTest::knownPoints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("expected");

    QTest::newRow("ease-in-out is symmetric: half way at half time") << "ease-in-out" << 0.5 << 0.5;
    QTest::newRow("linear") << "linear" << 0.3 << 0.3;
    QTest::newRow("cubic-bezier(0,0,1,1) is linear") << "cubic-bezier(0,0,1,1)" << 0.3 << 0.3;
    QTest::newRow("cubic-bezier(0,0,1,1) is linear late") << "cubic-bezier(0,0,1,1)" << 0.97 << 0.97;
    // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    QTest::newRow("smoothstep 3t^2 - 2t^3") << "smoothstep" << 0.25 << 0.15625;
    QTest::newRow("smoothstep half way") << "smoothstep" << 0.5 << 0.5;
    QTest::newRow("ease-in starts slow") << "ease-in" << 0.5 << 0.3153568125725;
    QTest::newRow("ease-out starts fast") << "ease-out" << 0.5 << 0.6846431874275;
    QTest::newRow("names ignore case and spaces") << " Ease-In-Out " << 0.5 << 0.5;
    QTest::newRow("spaces inside cubic-bezier") << "cubic-bezier( 0.42, 0, 0.58, 1 )" << 0.5 << 0.5;
    // The last curve has y points outside 0..1, yet its ends must still be 0 and 1, and progress
    // outside 0..1 must be held to them.
    for (const char* name :
         {"ease-in", "ease-out", "ease-in-out", "smoothstep", "cubic-bezier(0.3,-1,0.7,2)"}) {
        QTest::addRow("%s at 0", name) << name << 0.0 << 0.0;
        QTest::addRow("%s at 1", name) << name << 1.0 << 1.0;
        QTest::addRow("%s before 0 is at 0", name) << name << -0.5 << 0.0;
        QTest::addRow("%s after 1 is at 1", name) << name << 1.5 << 1.0;
    }
}

void EasingTest::knownPoints() {
    QFETCH(QString, name);
    QFETCH(double, progress);
    QFETCH(double, expected);
    QString problem;
    const std::optional<Easing> easing = Easing::parse(name, problem);
    // QVERIFY2 returns from the slot on failure, so the dereference below runs only with a value.
    QVERIFY2(easing, qPrintable(problem));
    QVERIFY2(std::abs(easing->at(progress) - expected) < 1e-9,
             qPrintable(QString::number(easing->at(progress), 'g', 15)));
}

void EasingTest::beziersMatchTheSampledCurve_data() {
    QTest::addColumn<QList<double>>("points");
    QTest::newRow("ease-in-out") << QList<double>{0.42, 0, 0.58, 1};
    // x's slope is 0 half way: Newton's method stalls there.
    QTest::newRow("flat in the middle") << QList<double>{1, 0, 0, 1};
    // x's slope is 0 at both ends.
    QTest::newRow("flat at the ends") << QList<double>{0, 0.9, 1, 0.1};
    QTest::newRow("overshoot on both sides") << QList<double>{0.6, -0.8, 0.4, 1.8};
    // Here x = t^3 and y = 1 - (1-t)^3, so at x = 0.001, t is 0.1 and y is already 0.271.
    QTest::newRow("steep start") << QList<double>{0, 1, 0, 1};
}

void EasingTest::beziersMatchTheSampledCurve() {
    QFETCH(QList<double>, points);
    const Easing easing = parsed(QStringLiteral("cubic-bezier(%1,%2,%3,%4)")
                                     .arg(points[0])
                                     .arg(points[1])
                                     .arg(points[2])
                                     .arg(points[3]));
    // Checks 0.02 to 0.98 only; knownPoints covers the ends.
    for (int i = 1; i < 50; ++i) {
        const double x = i / 50.0;
        const double expected = sampledBezier(points[0], points[1], points[2], points[3], x);
        // Looser than the 1e-9 used elsewhere, because the reference is itself interpolated
        // between samples.
        QVERIFY2(std::abs(easing.at(x) - expected) < 1e-4,
                 qPrintable(QStringLiteral("at %1: %2, sampled %3").arg(x).arg(easing.at(x)).arg(expected)));
    }
}

void EasingTest::namedCurvesRiseFromZeroToOne() {
    for (const QString& name : Easing::names()) {
        // Curves of this family may leave 0..1 or fall when their y points lie outside it, so the
        // checks below don't suit them.
        if (name.startsWith(QStringLiteral("cubic-bezier")))
            continue;
        const Easing easing = parsed(name);
        QCOMPARE(easing.name(), name);
        double previous = 0;
        for (int i = 1; i <= 1000; ++i) {
            const double value = easing.at(i / 1000.0);
            // Flat stretches pass, but there is no tolerance: even a rounding dip between
            // neighbouring steps fails.
            QVERIFY2(value >= previous && value <= 1, qPrintable(name));
            previous = value;
        }
    }
}

// Ease-out is ease-in turned half round about (0.5, 0.5): at 0.5, 0.6846... = 1 - 0.3153....
void EasingTest::easeOutMirrorsEaseIn() {
    const Easing in = parsed("ease-in"), out = parsed("ease-out");
    for (int i = 0; i <= 20; ++i)
        QVERIFY(std::abs(out.at(i / 20.0) - (1 - in.at(1 - i / 20.0))) < 1e-9);
}

// The problem column holds a fragment of the message, so the wording around it can change freely.
void EasingTest::refusesWhatIsNotACurve_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown name") << "bounce"
                                  << R"(unknown easing "bounce"; use linear, ease-in, )";
    QTest::newRow("three numbers") << "cubic-bezier(0,0,1)"
                                   << "unknown easing";
    QTest::newRow("x1 past 1") << "cubic-bezier(1.2,0,0.5,1)"
                               << "x1 and x2 must lie in 0..1";
    QTest::newRow("x2 below 0") << "cubic-bezier(0.2,0,-0.1,1)"
                                << "x1 and x2 must lie in 0..1";
    QTest::newRow("not a number") << "cubic-bezier(a,0,1,1)"
                                  << R"("a" is not a finite number)";
    // The infinity sits in y1, which has no 0..1 limit, so the finiteness check has to catch it.
    QTest::newRow("not finite") << "cubic-bezier(0,inf,1,1)"
                                << R"("inf" is not a finite number)";
    QTest::newRow("empty") << ""
                           << "unknown easing";
}

void EasingTest::refusesWhatIsNotACurve() {
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QString said;
    QVERIFY(!Easing::parse(name, said));
    QVERIFY2(said.contains(problem), qPrintable(said));
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(EasingTest)
#include "tst_easing.moc"
