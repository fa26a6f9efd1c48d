/*
 * Parses arithmetic expressions over numbers, named values and a fixed set of functions, and
 * evaluates them later. parseList() leads one ExpressionParser through a comma-separated text; the
 * parser turns each expression into a flat list of postfix steps, so precedence and grouping are
 * settled at parse time. evaluate() then runs those steps on a stack of doubles and asks its
 * callback for the value of each name. Names, functions and argument counts are checked while
 * parsing, and evaluate() relies on that without checking again.
 */
#include "HeaderExpression.h"

#include <QRegularExpression>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace prismatica {

namespace {

// A function that expressions can call. apply indexes its vector unchecked, so the number of
// arguments must first be held against fewest and most, as call() does.
struct Function {
    const char* name;
    int fewest;
    int most; // -1: any number from `fewest` on
    double (*apply)(const std::vector<double>&);
};

// Names match exactly, case included, and error messages list them in this order. clamp takes
// value, low, high, and high wins when the bounds cross: clamp(5, 8, 3) is min(max(5, 8), 3) = 3.
// round takes halves away from zero, so -2.5 gives -3; sin and cos expect radians.
const Function functions[] = {
    {"min", 2, -1, [](const std::vector<double>& a) { return *std::min_element(a.begin(), a.end()); }},
    {"max", 2, -1, [](const std::vector<double>& a) { return *std::max_element(a.begin(), a.end()); }},
    {"clamp", 3, 3, [](const std::vector<double>& a) { return std::min(std::max(a[0], a[1]), a[2]); }},
    {"round", 1, 1, [](const std::vector<double>& a) { return std::round(a[0]); }},
    {"floor", 1, 1, [](const std::vector<double>& a) { return std::floor(a[0]); }},
    {"ceil", 1, 1, [](const std::vector<double>& a) { return std::ceil(a[0]); }},
    {"abs", 1, 1, [](const std::vector<double>& a) { return std::abs(a[0]); }},
    {"sqrt", 1, 1, [](const std::vector<double>& a) { return std::sqrt(a[0]); }},
    {"pow", 2, 2, [](const std::vector<double>& a) { return std::pow(a[0], a[1]); }},
    {"sin", 1, 1, [](const std::vector<double>& a) { return std::sin(a[0]); }},
    {"cos", 1, 1, [](const std::vector<double>& a) { return std::cos(a[0]); }},
    {"radians", 1, 1, [](const std::vector<double>& a) { return qDegreesToRadians(a[0]); }},
};

const Function* findFunction(const QString& name) {
    for (const Function& f : functions)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

QString functionNames() {
    QStringList names;
    for (const Function& f : functions)
        names << QLatin1String(f.name);
    return names.join(QStringLiteral(", "));
}

// Deeper nesting than any expression needs; the limit keeps a pathological line from exhausting the stack.
constexpr int deepestNesting = 64;

} // namespace

// Recursive descent over the text, writing the steps in postfix order.
class ExpressionParser {
public:
    // Both arguments are kept by reference and must outlive the parser.
    ExpressionParser(const QString& text, const QStringList& known) : text_(text), known_(known) {}

    // Reads one expression from the current position and stops at the first character that cannot
    // continue it, such as a comma, which is left for the caller. On failure the steps gathered so
    // far are dropped and error holds the reason.
    std::optional<HeaderExpression> expression() {
        HeaderExpression parsed;
        steps_ = &parsed.steps_;
        if (!sum(0))
            return std::nullopt;
        return parsed;
    }
    // After one expression: whether a comma follows (and is taken), or the end.
    bool takeComma() { return take(QLatin1Char(',')); }
    bool atEnd() {
        skipSpaces();
        return at_ >= text_.size();
    }
    QString error;
    QString rest() const { return text_.mid(at_).trimmed(); }

private:
    void skipSpaces() {
        while (at_ < text_.size() && text_[at_].isSpace())
            ++at_;
    }
    // Blanks are skipped even when c is not there, so after a failed take() at_ stands on the next
    // visible character or at the end.
    bool take(QChar c) {
        skipSpaces();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Returns false so that a rule can end with it directly; the first message recorded is the one
    // kept.
    bool fail(const QString& message) {
        if (error.isEmpty())
            error = message;
        return false;
    }
    QString found() {
        skipSpaces();
        return at_ < text_.size() ? QStringLiteral("\"%1\"").arg(text_.mid(at_, 12))
                                  : QStringLiteral("the end");
    }

    // The loop groups operators of equal rank from the left: 7 - 2 - 1 becomes 7 2 Subtract 1
    // Subtract, which is 4. Operands come from product(), so * and / bind tighter. depth is passed
    // on unchanged, because a long chain of terms does not deepen the recursion.
    bool sum(int depth) {
        if (!product(depth))
            return false;
        for (;;) {
            if (take(QLatin1Char('+'))) {
                if (!product(depth))
                    return false;
                steps_->push_back({HeaderExpression::Step::Kind::Add});
            } else if (take(QLatin1Char('-'))) {
                if (!product(depth))
                    return false;
                steps_->push_back({HeaderExpression::Step::Kind::Subtract});
            } else
                return true;
        }
    }
    bool product(int depth) {
        if (!factor(depth))
            return false;
        for (;;) {
            if (take(QLatin1Char('*'))) {
                if (!factor(depth))
                    return false;
                steps_->push_back({HeaderExpression::Step::Kind::Multiply});
            } else if (take(QLatin1Char('/'))) {
                if (!factor(depth))
                    return false;
                steps_->push_back({HeaderExpression::Step::Kind::Divide});
            } else
                return true;
        }
    }
    // Signs, parentheses and call arguments raise depth: a number inside 64 parentheses is read at
    // depth 64 and passes, one more pair fails. A sign applies to a single factor, so -2 * 3
    // negates the 2 before multiplying.
    bool factor(int depth) {
        if (depth > deepestNesting)
            return fail(QStringLiteral("the expression nests deeper than %1 levels").arg(deepestNesting));
        if (take(QLatin1Char('-'))) {
            if (!factor(depth + 1))
                return false;
            steps_->push_back({HeaderExpression::Step::Kind::Negate});
            return true;
        }
        if (take(QLatin1Char('+')))
            return factor(depth + 1);
        // Parentheses leave no step of their own; the order of steps carries the grouping, so (2 +
        // 3) * 4 becomes 2 3 Add 4 Multiply.
        if (take(QLatin1Char('('))) {
            if (!sum(depth + 1))
                return false;
            return take(QLatin1Char(')')) || fail(QStringLiteral("expected \")\", found %1").arg(found()));
        }
        skipSpaces();
        if (at_ < text_.size() && (text_[at_].isDigit() || text_[at_] == QLatin1Char('.')))
            return number();
        if (at_ < text_.size() && (text_[at_].isLetter() || text_[at_] == QLatin1Char('_')))
            return nameOrCall(depth);
        return fail(QStringLiteral("expected a number, a name or \"(\", found %1").arg(found()));
    }
    bool number() {
        // \G ties the match to at_; without it the search could find a number further on. "2." and
        // ".5" match, a lone "." does not, and of "2e" only the 2 is taken.
        static const QRegularExpression shape(QStringLiteral("\\G(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
        const QRegularExpressionMatch match = shape.match(text_, at_);
        bool ok = false;
        const double value = match.hasMatch() ? match.captured().toDouble(&ok) : 0.0;
        // Also refuses a number of the right shape that is too large for a double, such as 1e999.
        if (!ok || !std::isfinite(value))
            return fail(QStringLiteral("%1 is not a number").arg(found()));
        at_ += match.capturedLength();
        steps_->push_back({HeaderExpression::Step::Kind::Number, value});
        return true;
    }
    QString identifier() {
        const qsizetype start = at_;
        while (at_ < text_.size() && (text_[at_].isLetterOrNumber() || text_[at_] == QLatin1Char('_')))
            ++at_;
        return text_.mid(start, at_ - start);
    }
    // A following "(" makes the word a function, otherwise it must be in known_, so a value may
    // share a function's name. One dotted part is allowed: "a .b" reads as a.b because take()
    // skipped the blank, while "a. b" looks up "a." instead.
    bool nameOrCall(int depth) {
        QString name = identifier();
        if (take(QLatin1Char('(')))
            return call(name, depth);
        if (at_ < text_.size() && text_[at_] == QLatin1Char('.')) {
            ++at_;
            name += QLatin1Char('.') + identifier();
        }
        if (!known_.contains(name))
            return fail(QStringLiteral("unknown name \"%1\" (known here: %2)")
                            .arg(name, known_.isEmpty() ? QStringLiteral("none") : known_.join(", ")));
        steps_->push_back({HeaderExpression::Step::Kind::Name, 0, name});
        return true;
    }
    bool call(const QString& name, int depth) {
        const Function* function = findFunction(name);
        if (!function)
            return fail(QStringLiteral("unknown function \"%1\" (known: %2)").arg(name, functionNames()));
        int arguments = 0;
        // An empty list goes on to the count check, so min() is reported as taking 2 or more
        // arguments, not 0.
        if (!take(QLatin1Char(')'))) {
            do {
                if (!sum(depth + 1))
                    return false;
                ++arguments;
            } while (take(QLatin1Char(',')));
            if (!take(QLatin1Char(')')))
                return fail(QStringLiteral("expected \",\" or \")\", found %1").arg(found()));
        }
        if (arguments < function->fewest || (function->most >= 0 && arguments > function->most))
            return fail(QStringLiteral("%1() takes %2 %3, not %4")
                            .arg(name)
                            .arg(function->most < 0 ? QStringLiteral("%1 or more").arg(function->fewest)
                                                    : QString::number(function->fewest))
                            .arg(function->fewest == 1 && function->most == 1 ? QStringLiteral("argument")
                                                                              : QStringLiteral("arguments"))
                            .arg(arguments));
        // The actual count is stored because min and max accept varying numbers, and evaluate()
        // must know how many values to take.
        steps_->push_back({HeaderExpression::Step::Kind::Call, 0, {}, function->apply, arguments});
        return true;
    }

    const QString& text_;
    const QStringList& known_;
    qsizetype at_ = 0;
    // Points into the expression being built, so it is valid only while expression() runs.
    std::vector<HeaderExpression::Step>* steps_ = nullptr;
};

// Succeeds only when text holds exactly count expressions; otherwise it returns nothing, not even
// those already parsed, and sets error.
std::optional<std::vector<HeaderExpression>>
HeaderExpression::parseList(const QString& text, int count, const QStringList& known, QString& error) {
    ExpressionParser parser(text, known);
    std::vector<HeaderExpression> list;
    for (int i = 0; i < count; ++i) {
        // With count 3, "1, 2" stops here at i = 2 and reports 2 found.
        if (i > 0 && !parser.takeComma()) {
            error = QStringLiteral("expected %1 expressions separated by commas, found %2 in \"%3\"")
                        .arg(count)
                        .arg(i)
                        .arg(text.trimmed());
            return std::nullopt;
        }
        std::optional<HeaderExpression> expression = parser.expression();
        if (!expression) {
            error = parser.error;
            return std::nullopt;
        }
        list.push_back(std::move(*expression));
    }
    // A comma left over means too many expressions; other text means the last one ended early, as
    // in "1 2" with count 1.
    if (!parser.atEnd()) {
        error = parser.takeComma()
                    ? QStringLiteral("expected %1 expression%2, found more in \"%3\"")
                          .arg(count)
                          .arg(count == 1 ? QString() : QStringLiteral("s"))
                          .arg(text.trimmed())
                    : QStringLiteral("unexpected \"%1\" after the expression").arg(parser.rest());
        return std::nullopt;
    }
    return list;
}

// For 2 + 3 * 4 the steps 2 3 4 Multiply Add leave 2 12, then 14. The expression must hold parsed
// steps, since the result is read from the top of the stack. A zero divisor gives infinity or NaN,
// which is returned as it is.
double HeaderExpression::evaluate(const std::function<double(const QString&)>& valueOf) const {
    using Kind = Step::Kind;
    std::vector<double> stack;
    for (const Step& step : steps_) {
        if (step.kind == Kind::Number || step.kind == Kind::Name) {
            stack.push_back(step.kind == Kind::Number ? step.number : valueOf(step.name));
            continue;
        }
        if (step.kind == Kind::Call) {
            // The topmost values are the arguments in written order; they are copied before the
            // stack shrinks.
            const std::vector<double> arguments(stack.end() - step.arguments, stack.end());
            stack.resize(stack.size() - std::size_t(step.arguments));
            stack.push_back(step.function(arguments));
            continue;
        }
        // The right operand was pushed last, so it comes off first; this order matters for
        // Subtract and Divide.
        const double right = stack.back();
        stack.pop_back();
        if (step.kind == Kind::Negate) {
            stack.push_back(-right);
            continue;
        }
        double& left = stack.back();
        left = step.kind == Kind::Add        ? left + right
               : step.kind == Kind::Subtract ? left - right
               : step.kind == Kind::Multiply ? left * right
                                             : left / right;
    }
    return stack.back();
}

// Lists each name once, in order of first appearance, so a caller can learn which values
// evaluate() will ask for.
QStringList HeaderExpression::names() const {
    QStringList names;
    for (const Step& step : steps_)
        if (step.kind == Step::Kind::Name && !names.contains(step.name))
            names << step.name;
    return names;
}

} // namespace prismatica
