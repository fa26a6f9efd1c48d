#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace prismatica {

// A timing curve from progress (0..1) to eased progress, as CSS defines its easing functions:
//
//   linear, ease-in, ease-out, ease-in-out, smoothstep, cubic-bezier(x1,y1,x2,y2)
//
// ease-in, ease-out and ease-in-out are cubic-bezier(0.42,0,1,1), (0,0,0.58,1) and (0.42,0,0.58,1);
// smoothstep is 3t^2 - 2t^3. A cubic-bezier's x1 and x2 lie in 0..1 (so time only moves forward); its y
// values may leave 0..1, and so may the eased progress between the ends (an overshoot).
//
//   std::optional<Easing> easing = Easing::parse("ease-in-out", problem);
//   double eased = easing->at(0.25);
class Easing {
public:
    // Linear.
    Easing() = default;

    // A curve by name (ignoring case and spaces); nullopt with `problem` saying why for anything else.
    static std::optional<Easing> parse(const QString& text, QString& problem);
    // The names parse() takes, as written in help and menus.
    static QStringList names();

    // The eased progress at `progress`, which is taken inside 0..1; exactly 0 at 0 and 1 at 1.
    double at(double progress) const;
    // The curve as parse() takes it back.
    QString name() const { return name_; }

private:
    enum class Kind { Linear, Smoothstep, Bezier };
    Easing(Kind kind, QString name, double x1 = 0, double y1 = 0, double x2 = 1, double y2 = 1)
        : kind_(kind), name_(std::move(name)), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    double bezierParameterAt(double x) const;

    Kind kind_ = Kind::Linear;
    QString name_ = QStringLiteral("linear");
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
};

} // namespace prismatica
