#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace prismatica {

// An arithmetic expression of a filter file's header, such as the size of a pass, "in.w / Size": numbers,
// names, + - * /, parentheses and a few functions of GLSL's (min, max, clamp, round, floor, ceil, abs, sqrt,
// pow, sin, cos, radians). Nothing else is accepted, so reading a header never runs more than arithmetic.
// Names are checked when the expression is read, against the names its line may use; evaluating asks for
// their values.
class HeaderExpression {
public:
    // The expressions of a comma-separated list of `count` of them ("in.w / 2, in.h / 2"), or why the text
    // is not one, in words for the file's author. `known` are the names the expressions may use.
    static std::optional<std::vector<HeaderExpression>> parseList(const QString& text, int count,
                                                                  const QStringList& known, QString& error);

    // The value, with each name's value from `valueOf`. Arithmetic on doubles: a division by zero gives an
    // infinity or NaN, which the caller decides about.
    double evaluate(const std::function<double(const QString&)>& valueOf) const;

    // The names it reads, each once.
    QStringList names() const;

    // One step of the evaluation, in postfix order: push a number or a name's value, or apply an operator or
    // a function to the values on top.
    struct Step {
        enum class Kind { Number, Name, Add, Subtract, Multiply, Divide, Negate, Call } kind;
        double number = 0;
        QString name = {};
        double (*function)(const std::vector<double>&) = nullptr;
        int arguments = 0;
    };

private:
    std::vector<Step> steps_;
    friend class ExpressionParser;
};

} // namespace prismatica
