#include "Easing.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace prismatica {

namespace {

// One coordinate of a cubic Bezier curve from (0,0) to (1,1) with inner control values a and b, at t.
double bezier(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

// Close enough that the eased value cannot differ in any number an animation shows.
constexpr double tolerance = 1e-12;

} // namespace

std::optional<Easing> Easing::parse(const QString& text, QString& problem) {
    QString name = text.simplified().toLower();
    name.remove(QLatin1Char(' '));
    if (name == QLatin1String("linear"))
        return Easing();
    if (name == QLatin1String("smoothstep"))
        return Easing(Kind::Smoothstep, name);
    if (name == QLatin1String("ease-in"))
        return Easing(Kind::Bezier, name, 0.42, 0, 1, 1);
    if (name == QLatin1String("ease-out"))
        return Easing(Kind::Bezier, name, 0, 0, 0.58, 1);
    if (name == QLatin1String("ease-in-out"))
        return Easing(Kind::Bezier, name, 0.42, 0, 0.58, 1);

    static const QRegularExpression bezierForm(
        QStringLiteral(R"(^cubic-bezier\(([^,()]*),([^,()]*),([^,()]*),([^,()]*)\)$)"));
    const QRegularExpressionMatch match = bezierForm.match(name);
    if (!match.hasMatch()) {
        problem =
            QStringLiteral("unknown easing \"%1\"; use %2").arg(text, names().join(QStringLiteral(", ")));
        return std::nullopt;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = QLocale::c().toDouble(match.captured(i + 1), &ok);
        if (!ok || !std::isfinite(v[i])) {
            problem = QStringLiteral("%1: \"%2\" is not a finite number").arg(text, match.captured(i + 1));
            return std::nullopt;
        }
    }
    if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1) {
        problem = QStringLiteral("%1: x1 and x2 must lie in 0..1").arg(text);
        return std::nullopt;
    }
    return Easing(Kind::Bezier, name, v[0], v[1], v[2], v[3]);
}

QStringList Easing::names() {
    return {QStringLiteral("linear"),     QStringLiteral("ease-in"),
            QStringLiteral("ease-out"),   QStringLiteral("ease-in-out"),
            QStringLiteral("smoothstep"), QStringLiteral("cubic-bezier(x1,y1,x2,y2)")};
}

double Easing::at(double progress) const {
    const double t = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    if (t == 0 || t == 1)
        return t;
    switch (kind_) {
    case Kind::Linear:
        return t;
    case Kind::Smoothstep:
        return t * t * (3 - 2 * t);
    case Kind::Bezier:
        return bezier(y1_, y2_, bezierParameterAt(t));
    }
    return t;
}

// The curve's parameter where its x is `x`. x(t) rises from 0 to 1 (x1 and x2 lie in 0..1), so Newton's
// method from t = x usually lands in a few steps; where the slope is flat (x1 or x2 at 0 or 1) it can stall
// or leave 0..1, and bisection, which always narrows, finishes the job.
double Easing::bezierParameterAt(double x) const {
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1_, x2_, t) - x;
        if (std::abs(error) < tolerance)
            return t;
        const double slope = bezierSlope(x1_, x2_, t);
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
        if (t < 0 || t > 1)
            break;
    }
    double low = 0, high = 1;
    t = x;
    for (int i = 0; i < 100 && high - low > tolerance; ++i) {
        const double value = bezier(x1_, x2_, t);
        if (std::abs(value - x) < tolerance)
            return t;
        (value < x ? low : high) = t;
        t = (low + high) / 2;
    }
    return t;
}

} // namespace prismatica
