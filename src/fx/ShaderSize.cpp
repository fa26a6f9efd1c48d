#include "ShaderSize.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace prismatica {

namespace {

struct Macro {
    bool functionLike = false;
    QStringList params;
    QStringList body;
};

// Comments go, continued lines are joined; the line breaks that remain end directives.
QString withoutComments(const QString& source) {
    static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*.*?\*/|\\\n)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString text = source;
    text.replace(comments, QStringLiteral(" "));
    return text;
}

QStringList tokensOf(const QString& text) {
    static const QRegularExpression token(QStringLiteral(R"([A-Za-z_]\w*|\d[\w.]*|\.\d[\w.]*|\S)"));
    QStringList tokens;
    for (const QRegularExpressionMatch& match : token.globalMatch(text))
        tokens << match.captured();
    return tokens;
}

// "#define NAME body" or "#define NAME(a, b) body"; a parameter list begins right after the name.
std::optional<std::pair<QString, Macro>> definition(const QString& line) {
    static const QRegularExpression define(
        QStringLiteral(R"(^\s*#\s*define\s+([A-Za-z_]\w*)(\(([^)]*)\))?(.*)$)"));
    const QRegularExpressionMatch match = define.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    Macro macro;
    macro.functionLike = match.capturedLength(2) > 0;
    for (const QString& param : match.captured(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
        macro.params << (param.trimmed() == QLatin1String("...") ? QStringLiteral("__VA_ARGS__")
                                                                 : param.trimmed());
    macro.body = tokensOf(match.captured(4));
    return std::pair(match.captured(1), macro);
}

class Estimate {
public:
    explicit Estimate(double limit) : limit_(limit) {}

    void define(const QString& name, const Macro& macro) { macros_[name].append(macro); }

    // The characters the tokens expand to. A parameter's uses are added to `uses` by how many times each
    // reaches the output, instead of being counted.
    double scan(const QStringList& tokens, const QStringList& params = {},
                QHash<QString, double>* uses = nullptr) {
        struct Call {
            double outerTimes;
            int depth;
        };
        QList<Call> calls; // the invocations whose arguments are being read
        double times = 1;  // how often the token at hand reaches the output
        double total = 0;
        for (qsizetype i = 0; i < tokens.size() && total <= limit_; ++i) {
            // Macros that reach one another in many ways could keep the estimate itself busy for long: so
            // much work counts as a source too large.
            if (++work_ > limit_)
                return std::numeric_limits<double>::infinity();
            const QString& token = tokens[i];
            if (!calls.isEmpty()) {
                if (token == QLatin1String("("))
                    ++calls.last().depth;
                else if (token == QLatin1String(")") && --calls.last().depth == 0) {
                    times = calls.takeLast().outerTimes;
                    continue;
                } else if (token == QLatin1String(",") && calls.last().depth == 1)
                    continue;
            }
            if (uses && params.contains(token)) {
                (*uses)[token] += times;
                continue;
            }
            if (expanding_.contains(token))
                metExpanding_ = true;
            else if (macros_.contains(token)) {
                if (i + 1 < tokens.size() && tokens[i + 1] == QLatin1String("(") && has(token, true)) {
                    const Invocation invocation = invocationOf(token);
                    total += times * invocation.body;
                    calls.append({times, 1});
                    times *= invocation.perArgument;
                    ++i;
                    continue;
                }
                if (has(token, false)) {
                    total += times * objectOf(token);
                    continue;
                }
            }
            total += times * double(token.size() + 1);
        }
        return total;
    }

private:
    // A function-like macro: the characters of its body without the arguments, and how many times at most
    // an argument's characters reach the output.
    struct Invocation {
        double body = 0;
        double perArgument = 0;
    };

    bool has(const QString& name, bool functionLike) const {
        const QList<Macro> definitions = macros_.value(name);
        return std::any_of(definitions.cbegin(), definitions.cend(),
                           [&](const Macro& m) { return m.functionLike == functionLike; });
    }

    double objectOf(const QString& name) {
        if (const auto known = objects_.constFind(name); known != objects_.cend())
            return *known;
        double most = 0;
        if (measure(name, [&](const Macro& macro) {
                if (!macro.functionLike)
                    most = std::max(most, scan(macro.body));
            }))
            objects_.insert(name, most);
        return most;
    }

    Invocation invocationOf(const QString& name) {
        if (const auto known = invocations_.constFind(name); known != invocations_.cend())
            return *known;
        Invocation most;
        if (measure(name, [&](const Macro& macro) {
                if (!macro.functionLike)
                    return;
                QHash<QString, double> uses;
                most.body = std::max(most.body, scan(macro.body, macro.params, &uses));
                for (const double times : uses)
                    most.perArgument = std::max(most.perArgument, times);
            }))
            invocations_.insert(name, most);
        return most;
    }

    // Measures each definition of the macro with the macro itself not expanded. True when the result may be
    // kept for later uses: not when another macro was held back meanwhile, which elsewhere would count more.
    template <class Measure> bool measure(const QString& name, Measure measureDefinition) {
        const bool metBefore = std::exchange(metExpanding_, false);
        expanding_.insert(name);
        for (const Macro& macro : macros_.value(name))
            measureDefinition(macro);
        expanding_.remove(name);
        const bool keep = !metExpanding_;
        metExpanding_ = metExpanding_ || metBefore;
        return keep;
    }

    double limit_;
    QHash<QString, QList<Macro>> macros_;
    QSet<QString> expanding_; // a macro is not expanded again inside its own expansion
    bool metExpanding_ = false;
    double work_ = 0; // tokens looked at
    QHash<QString, double> objects_;
    QHash<QString, Invocation> invocations_;
};

} // namespace

double expandedSizeEstimate(const QString& source, double limit) {
    Estimate estimate(limit);
    QStringList text; // every line but the definitions: #if lines are expanded too
    for (const QString& line : withoutComments(source).split(QLatin1Char('\n'))) {
        if (const auto defined = definition(line))
            estimate.define(defined->first, defined->second);
        else
            text << line;
    }
    return estimate.scan(tokensOf(text.join(QLatin1Char('\n'))));
}

} // namespace prismatica
