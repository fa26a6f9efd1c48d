#include "TransitionFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

#include <cmath>
#include <limits>

namespace prismatica {

namespace {

// A uniform that the renderer cannot upload under the parameter's own name, and how the pass's hook sets it
// from the parameters.
struct Conversion {
    enum Kind { Sliders, WholeSliders, Position, Rgb } kind;
    QByteArray uniform;
    QString first;  // the parameter (Position, Rgb) or the x slider
    QString second; // the y slider
};

struct Reading {
    QString file;
    QList<ParameterDeclaration> params; // Progress, then the uniforms' so far
    QList<Conversion> conversions;
    // The parameters' names in lower case, which compares them (ASCII, from GLSL identifiers) as sameName
    // does: a file of thousands of uniforms is read in linear time.
    QSet<QString> names;
    QStringList notes; // for the description
    QList<FilterFileProblem> problems;

    void problem(int line, const QString& message) { problems.append({file, line, message}); }
};

// The smallest of 1, 2 and 5 times a power of ten that is at least x (> 0).
double roundUpToNiceStep(double x) {
    const double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= x * (1 - 1e-12))
            return step * decade;
    return 10 * decade;
}

// The slider range for a number whose only known value is its default: from 0 to about twice the default,
// or as far below 0 as above it for a negative default, so that the default sits inside with room on both
// sides.
QPair<double, double> rangeAround(double def) {
    // A default nearer 0 than the smallest normal double has no power of ten below it to round up from.
    if (std::abs(def) < std::numeric_limits<double>::min())
        return {-1, 1};
    const double reach = roundUpToNiceStep(2 * std::abs(def));
    return {def > 0 ? 0 : -reach, reach};
}

QPair<double, double> wholeRangeAround(double def) {
    if (def == 0)
        return {0, 10};
    const auto [low, high] = rangeAround(def);
    return {low, std::max(high, 2.0)};
}

int componentCount(const QString& type) {
    return type.endsWith(QLatin1Char('2'))   ? 2
           : type.endsWith(QLatin1Char('3')) ? 3
           : type.endsWith('4')              ? 4
                                             : 1;
}

// A default as the dialect writes it: a number, true/false, or a constructor such as vec2(0.5) or
// ivec2(4, 4) with one value for every component or one for all.
std::optional<QList<double>> parseDefault(const QString& type, const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    static const QRegularExpression constructor(QStringLiteral(R"(^(\w+)\s*\((.*)\)$)"));
    const int count = componentCount(type);
    QStringList parts{text};
    if (count > 1) {
        const QRegularExpressionMatch call = constructor.match(text);
        if (!call.hasMatch() || call.captured(1) != type)
            return std::nullopt;
        parts = call.captured(2).split(QLatin1Char(','));
        if (parts.size() != 1 && parts.size() != count)
            return std::nullopt;
    }
    QList<double> values;
    for (const QString& part : parts) {
        const QString value = part.trimmed();
        if (type == QLatin1String("bool") &&
            (value == QLatin1String("true") || value == QLatin1String("false")))
            values.append(value == QLatin1String("true") ? 1 : 0);
        else if (number.match(value).hasMatch())
            values.append(value.toDouble());
        else
            return std::nullopt;
    }
    while (values.size() < count)
        values.append(values.first());
    const bool whole = type == QLatin1String("int") || type == QLatin1String("bool") || type.startsWith('i');
    // Within a billion, the range inferred from a default stays finite and a whole number fits an int.
    constexpr double largest = 1e9;
    for (const double value : values)
        if (!(std::abs(value) <= largest) || (whole && value != std::floor(value)) ||
            (type == QLatin1String("bool") && value != 0 && value != 1))
            return std::nullopt;
    return values;
}

// What a uniform starts at when its file gives no default.
QList<double> fallbackDefault(const QString& type, bool isPosition) {
    if (type == QLatin1String("float"))
        return {0.5};
    if (type == QLatin1String("int"))
        return {1};
    if (isPosition)
        return {0.5, 0.5};
    if (type == QLatin1String("vec3") || type == QLatin1String("vec4"))
        return {0, 0, 0, 1};
    return QList<double>(componentCount(type), 0.0);
}

bool namesAPosition(const QString& name) {
    static const QRegularExpression position(QStringLiteral("center|centre|position|origin"),
                                             QRegularExpression::CaseInsensitiveOption);
    return position.match(name).hasMatch();
}

// Whether a vec2 default, as fractions of the picture, is a point of it. A position off the picture (the
// centre of a circle beyond an edge) is no point a point editor can show, and gets two sliders instead.
bool liesOnThePicture(const QList<double>& xy) {
    return xy[0] >= 0 && xy[0] <= 1 && xy[1] >= 0 && xy[1] <= 1;
}

quint32 argbOf(const QList<double>& rgba) {
    const auto channel = [](double v) { return quint32(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const double alpha = rgba.size() > 3 ? rgba[3] : 1.0;
    return channel(alpha) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

QString formatDefault(const QList<double>& values) {
    QStringList parts;
    for (const double v : values)
        parts << QString::number(v);
    return parts.join(QStringLiteral(", "));
}

// One parameter (two for a pair of sliders) for a uniform of a known type with its default.
void declare(Reading& reading, const QString& type, const QString& name, const QString& desc,
             const QList<double>& def) {
    const QByteArray uniform = name.toUtf8();
    if (type == QLatin1String("float")) {
        const auto [low, high] = rangeAround(def[0]);
        reading.params << number(name, desc, low, high, def[0]);
    } else if (type == QLatin1String("int")) {
        const auto [low, high] = wholeRangeAround(def[0]);
        reading.params << integer(name, desc, int(low), int(high), int(def[0]));
    } else if (type == QLatin1String("bool")) {
        reading.params << toggle(name, desc, def[0] != 0);
    } else if (type == QLatin1String("vec2") && namesAPosition(name) && liesOnThePicture(def)) {
        // The dialect's positions run from the bottom-left corner up; ours from the top-left down.
        reading.params << point(name, desc, {def[0], 1 - def[1]});
        reading.conversions.append({Conversion::Position, uniform, name, {}});
    } else if (type == QLatin1String("vec2") || type == QLatin1String("ivec2")) {
        const bool whole = type == QLatin1String("ivec2");
        const double largest = std::max(std::abs(def[0]), std::abs(def[1]));
        const auto [low, high] = whole ? wholeRangeAround(largest) : rangeAround(largest);
        const double bottom = std::min({low, def[0], def[1]}) < 0 ? -high : low;
        const QString x = name + QStringLiteral(" x"), y = name + QStringLiteral(" y");
        if (whole)
            reading.params << integer(x, desc, int(bottom), int(high), int(def[0]))
                           << integer(y, desc, int(bottom), int(high), int(def[1]));
        else
            reading.params << number(x, desc, bottom, high, def[0]) << number(y, desc, bottom, high, def[1]);
        reading.conversions.append({whole ? Conversion::WholeSliders : Conversion::Sliders, uniform, x, y});
    } else if (type == QLatin1String("vec3")) {
        // Uploads are four channels, so a three-channel colour takes a name of its own and the hook.
        const QString colour = name + QStringLiteral(" RGB");
        reading.params << color(colour, desc, argbOf(def));
        reading.conversions.append({Conversion::Rgb, uniform, colour, {}});
    } else {
        reading.params << color(name, desc, argbOf(def));
    }
}

bool isKnownType(const QString& type) {
    static const QStringList known{"float", "int", "bool", "vec2", "ivec2", "vec3", "vec4"};
    return known.contains(type);
}

// The comment on the line just above a uniform, when it is about that uniform: not a line of the comment that
// opens the file, not an author or licence field, and not a heading over several uniforms such as
// "// Custom parameters". Empty otherwise.
QString commentAbove(const QStringList& lines, qsizetype uniformLine) {
    static const QRegularExpression comment(QStringLiteral(R"(^\s*//\s*(.*?)\s*$)"));
    static const QRegularExpression notAbout(QStringLiteral(R"(^(author|licen[cs]e)\s*:|parameters\W*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto commentAt = [&](qsizetype i) {
        return i >= 0 ? comment.match(lines[i]) : QRegularExpressionMatch();
    };
    const QRegularExpressionMatch above = commentAt(uniformLine - 1);
    if (!above.hasMatch() || notAbout.match(above.captured(1)).hasMatch())
        return {};
    qsizetype first = uniformLine - 1;
    while (commentAt(first - 1).hasMatch())
        --first;
    return first == 0 ? QString() : above.captured(1);
}

// `uniform TYPE name;` with the default in a comment, `// = 0.5` after it or `/* = 0.5 */` before the `;`.
// Whatever follows the default in the comment describes the uniform; without that, the comment on the line
// above does (`describedAbove`).
void readUniform(Reading& reading, int line, const QString& text, const QString& describedAbove) {
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*uniform\s+(\w+)\s+(\w+)\s*(?:/\*(.*)\*/)?\s*;\s*(?://(.*))?$)"));
    static const QRegularExpression defaultComment(
        QStringLiteral(R"(^\s*=\s*([^;]*?)\s*(?:;\s*(?://)?(.*))?$)"));
    const QRegularExpressionMatch match = declaration.match(text);
    if (!match.hasMatch()) {
        reading.problem(line, QStringLiteral("cannot read this uniform declaration: %1").arg(text.trimmed()));
        return;
    }
    const QString type = match.captured(1), name = match.captured(2);
    if (!isKnownType(type)) {
        reading.problem(line, QStringLiteral("uniform %1 is a %2; transitions take float, int, bool, vec2, "
                                             "ivec2, vec3 and vec4 settings")
                                  .arg(name, type));
        return;
    }
    if (name == QLatin1String("progress") || name == QLatin1String("ratio")) {
        reading.problem(line,
                        QStringLiteral("%1 is given to every transition and cannot be a setting").arg(name));
        return;
    }
    const QString comment = match.captured(3).isEmpty() ? match.captured(4) : match.captured(3);
    const QRegularExpressionMatch withDefault = defaultComment.match(comment);
    QString desc = (withDefault.hasMatch() ? withDefault.captured(2) : comment).trimmed();
    QList<double> def;
    if (withDefault.hasMatch()) {
        const std::optional<QList<double>> parsed = parseDefault(type, withDefault.captured(1));
        if (!parsed) {
            reading.problem(line, QStringLiteral("cannot read the default of %1 %2: %3")
                                      .arg(type, name, withDefault.captured(1)));
            return;
        }
        def = *parsed;
    } else {
        def = fallbackDefault(type, type == QLatin1String("vec2") && namesAPosition(name));
        reading.notes << QStringLiteral("%1 has no default in the file and starts at %2.")
                             .arg(name, formatDefault(def.mid(0, componentCount(type))));
    }
    if (desc.isEmpty())
        desc = describedAbove;
    if (desc.isEmpty())
        desc = QStringLiteral("The shader's setting %1 (%2)").arg(name, type);
    desc[0] = desc[0].toUpper();
    const qsizetype before = reading.params.size();
    declare(reading, type, name, desc, def);
    for (qsizetype i = before; i < reading.params.size(); ++i)
        if (reading.names.contains(reading.params[i].Name.toLower())) {
            reading.problem(line, QStringLiteral("setting %1 has the name of another, ignoring case")
                                      .arg(reading.params[i].Name));
            reading.params.resize(before);
            return;
        }
    for (qsizetype i = before; i < reading.params.size(); ++i)
        reading.names.insert(reading.params[i].Name.toLower());
}

// The text after `// Key:` on the first comment line that has one.
// A pattern for a comment line "// KEY: value"; made once per key, as every file of the collection is read.
QRegularExpression commentPattern(const QString& key) {
    return QRegularExpression(QStringLiteral(R"(^\s*//\s*%1\s*:\s*(.*?)\s*$)").arg(key),
                              QRegularExpression::CaseInsensitiveOption);
}

QString commentField(const QStringList& lines, const QRegularExpression& field) {
    for (const QString& line : lines)
        if (const QRegularExpressionMatch match = field.match(line); match.hasMatch())
            return match.captured(1);
    return {};
}

QString description(const QStringList& lines, const QStringList& notes) {
    static const QRegularExpression authorField = commentPattern(QStringLiteral("Author"));
    static const QRegularExpression licenceField = commentPattern(QStringLiteral("Licen[cs]e"));
    const QString author = commentField(lines, authorField);
    const QString licence = commentField(lines, licenceField);
    QStringList parts{
        QStringLiteral("A transition in the gl-transitions format."),
        QStringLiteral("Author: %1.").arg(author.isEmpty() ? QStringLiteral("not named") : author),
        QStringLiteral("Licence: %1.").arg(licence.isEmpty() ? QStringLiteral("not named") : licence)};
    return (parts + notes).join(QLatin1Char(' '));
}

// Sets the uniforms that the renderer cannot upload by the parameters' names.
void setConverted(const QList<Conversion>& conversions, const ParamValues& values, const PassInput& input,
                  Uniforms& uniforms) {
    for (const Conversion& c : conversions) {
        const char* name = c.uniform.constData();
        switch (c.kind) {
        case Conversion::Sliders:
            uniforms.set(name, QPointF(values.number(c.first), values.number(c.second)));
            break;
        case Conversion::WholeSliders:
            uniforms.set(name, values.integer(c.first), values.integer(c.second));
            break;
        case Conversion::Position: {
            const QPointF p = values.point(c.first);
            uniforms.set(name, QPointF(p.x() / input.size.width(), 1 - p.y() / input.size.height()));
            break;
        }
        case Conversion::Rgb: {
            const quint32 argb = values.color(c.first);
            uniforms.set(name, float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f,
                         float(argb & 0xFF) / 255.f);
            break;
        }
        }
    }
}

RenderPass transitionPass(const QString& path, const QList<Conversion>& conversions) {
    RenderPass pass{path};
    pass.defines = [](const ParamValues&, QSize) { return QByteArrayLiteral("#define TRANSITION_GLUE\n"); };
    if (!conversions.isEmpty())
        pass.uniforms = [conversions](const ParamValues& values, const PassInput& input, Uniforms& uniforms) {
            setConverted(conversions, values, input, uniforms);
        };
    return pass;
}

} // namespace

FilterFileRead readTransitionFile(const QString& path, const QByteArray& source) {
    Reading reading{path, {progress()}, {}, {progress().Name.toLower(), target().Name.toLower()}, {}, {}};
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decode(source);
    if (decode.hasError() || source.contains('\0')) {
        reading.problem(0, QStringLiteral("is not a text file"));
        return {std::nullopt, reading.problems};
    }
    static const QRegularExpression uniformLine(QStringLiteral(R"(^\s*uniform\b)"));
    static const QRegularExpression entryPoint(QStringLiteral(R"(\bvec4\s+transition\s*\()"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (uniformLine.match(lines[i]).hasMatch())
            readUniform(reading, int(i + 1), lines[i], commentAbove(lines, i));
    if (!entryPoint.match(text).hasMatch())
        reading.problem(0, QStringLiteral("has no entry point vec4 transition(vec2 uv)"));
    if (!reading.problems.isEmpty())
        return {std::nullopt, reading.problems};

    FilterClass cls{QStringLiteral("Transition"),
                    QFileInfo(path).completeBaseName(),
                    description(lines, reading.notes),
                    reading.params + QList{target()},
                    {transitionPass(path, reading.conversions)}};
    FilterFileRead read{std::move(cls), {}};
    read.dialect = FilterDialect::GlTransitions;
    return read;
}

} // namespace prismatica
