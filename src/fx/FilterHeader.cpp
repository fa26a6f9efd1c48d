#include "FilterHeader.h"

#include "UniformContract.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include <cmath>
#include <tuple>

namespace {

const QLatin1String headerMarker("//!");

struct Line {
    int number; // 1-based
    QString text;
};

class HeaderReader {
public:
    HeaderReader(const QString& path, FilterFileRead& read) : path_(path), read_(read) {}

    void readLine(const Line& line);
    void finish(const QString& shaderPath, int lastLine);
    void checkUniforms(const QList<Line>& code);

    bool failed() const { return !read_.problems.isEmpty(); }

private:
    void problem(int line, const QString& message) { read_.problems.append({path_, line, message}); }
    void readKey(int line, const QString& key, const QString& value);
    void readParam(int line, const QString& declaration);
    std::optional<FilterValueRec> parseKind(int line, const QString& name, const QString& declaration);
    std::optional<double> parseNumber(int line, const QString& text, const QString& what);

    const QString& path_;
    FilterFileRead& read_;
    FilterClass cls_;
    QHash<QString, int> keyLines_;
    QList<int> paramLines_;        // the header line of each parameter in cls_.Params
    // The parameters by name in lower case, which compares names (GLSL identifiers, ASCII) as SameName does:
    // a header of thousands of parameters is checked in linear time.
    QHash<QString, qsizetype> paramIndex_;
    QString* continued_ = nullptr; // the description that indented lines continue, if any
    QString discarded_;            // where the description of a parameter that failed goes
};

void HeaderReader::readLine(const Line& line) {
    const QString rest = line.text.mid(headerMarker.size());
    const bool indented = rest.startsWith(QLatin1String("  ")) || rest.startsWith(QLatin1Char('\t'));
    const QString body = rest.trimmed();
    if (body.isEmpty())
        return;
    if (indented) {
        if (!continued_) {
            problem(line.number, QStringLiteral("an indented line continues nothing: put it under a "
                                                "description or a param line"));
            return;
        }
        QString& description = *continued_;
        description += (description.isEmpty() ? QString() : QStringLiteral(" ")) + body;
        return;
    }
    continued_ = nullptr;
    if (body.startsWith(QLatin1String("param "))) {
        readParam(line.number, body.mid(6).trimmed());
        return;
    }
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    if (colon <= 0) {
        problem(
            line.number,
            QStringLiteral("expected \"key: value\" or \"param NAME: KIND ...\", found \"%1\"").arg(body));
        return;
    }
    readKey(line.number, body.left(colon).trimmed(), body.mid(colon + 1).trimmed());
}

void HeaderReader::readKey(int line, const QString& key, const QString& value) {
    static const QStringList keys{"name", "category", "description", "listed"};
    if (!keys.contains(key)) {
        problem(line,
                QStringLiteral("unknown header key \"%1\" (known: %2, param)").arg(key, keys.join(", ")));
        return;
    }
    if (keyLines_.contains(key)) {
        problem(line,
                QStringLiteral("\"%1\" is given twice (first on line %2)").arg(key).arg(keyLines_[key]));
        return;
    }
    keyLines_.insert(key, line);
    if (key == QLatin1String("name"))
        cls_.Name = value;
    else if (key == QLatin1String("category"))
        cls_.Category = value;
    else if (key == QLatin1String("description")) {
        cls_.Desc = value;
        continued_ = &cls_.Desc;
    } else if (value == QLatin1String("first"))
        read_.listedFirst = true;
    else if (value.startsWith(QLatin1String("after ")) && !value.mid(6).trimmed().isEmpty())
        read_.listedAfter = value.mid(6).trimmed();
    else
        problem(line, QStringLiteral("\"listed\" takes \"first\" or \"after NAME\", not \"%1\"").arg(value));
}

void HeaderReader::readParam(int line, const QString& declaration) {
    continued_ = &discarded_; // a parameter that fails takes its description lines with it
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*:\\s*(\\S.*)$"));
    const QRegularExpressionMatch match = shape.match(declaration);
    if (!match.hasMatch()) {
        problem(line, QStringLiteral("a parameter is declared as \"param NAME: KIND ...\" with NAME a GLSL "
                                     "identifier, not \"param %1\"")
                          .arg(declaration));
        return;
    }
    const QString name = match.captured(1);
    if (const auto first = paramIndex_.constFind(name.toLower()); first != paramIndex_.cend()) {
        problem(line, QStringLiteral("parameter \"%1\" is declared twice (first on line %2)")
                          .arg(name)
                          .arg(paramLines_[*first]));
        return;
    }
    std::optional<FilterValueRec> param = parseKind(line, name, match.captured(2).trimmed());
    if (!param)
        return;
    paramIndex_.insert(name.toLower(), cls_.Params.size());
    cls_.Params.append(*param);
    paramLines_.append(line);
    continued_ = &cls_.Params.last().Desc;
}

std::optional<double> HeaderReader::parseNumber(int line, const QString& text, const QString& what) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        problem(line, QStringLiteral("%1 \"%2\" is not a number").arg(what, text.trimmed()));
        return std::nullopt;
    }
    return value;
}

// Splits "RANGE = DEFAULT" at its "="; the default is empty when there is no "=".
std::pair<QString, QString> splitDefault(const QString& declaration) {
    const qsizetype equals = declaration.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {declaration.trimmed(), {}};
    return {declaration.left(equals).trimmed(), declaration.mid(equals + 1).trimmed()};
}

std::optional<FilterValueRec> HeaderReader::parseKind(int line, const QString& name,
                                                      const QString& declaration) {
    const qsizetype space = declaration.indexOf(QLatin1Char(' '));
    const QString kind = space < 0 ? declaration : declaration.left(space);
    // Not a structured binding: the lambda below captures `def`, which clang before 16 cannot do with one.
    QString range, def;
    std::tie(range, def) = splitDefault(space < 0 ? QString() : declaration.mid(space + 1));
    const auto needDefault = [&] {
        if (def.isEmpty())
            problem(
                line,
                QStringLiteral("parameter \"%1\" has no default: end its line with \"= VALUE\"").arg(name));
        return !def.isEmpty();
    };
    static const QStringList kinds{"number", "whole",  "choice", "on/off",
                                   "point",  "colour", "color",  "target"};
    if (!kinds.contains(kind)) {
        problem(line, QStringLiteral("unknown kind \"%1\" (known: number, whole, choice, on/off, point, "
                                     "colour, target)")
                          .arg(kind));
        return std::nullopt;
    }
    if (kind == QLatin1String("target")) {
        if (name != QLatin1String("Target")) {
            problem(line, QStringLiteral("the second picture is always called Target, not \"%1\"").arg(name));
            return std::nullopt;
        }
        return target();
    }
    // The preamble's uniforms cannot be parameters, except the Target picture.
    if (isPreambleUniform(name)) {
        problem(line, QStringLiteral("\"%1\" is set by the renderer and cannot be a parameter").arg(name));
        return std::nullopt;
    }
    if (kind == QLatin1String("number") || kind == QLatin1String("whole")) {
        const bool whole = kind == QLatin1String("whole");
        // A length in pixels of the Input ends its line with "px", after the default.
        static const QRegularExpression pixelsMark(QStringLiteral("\\s*px$"));
        const bool inPixels = def.contains(pixelsMark);
        def.remove(pixelsMark);
        if (range.contains(pixelsMark)) {
            problem(line, QStringLiteral("\"px\" goes after the default: \"%1 = VALUE px\"")
                              .arg(declaration.left(declaration.indexOf(QLatin1String("px"))).trimmed()));
            return std::nullopt;
        }
        static const QRegularExpression bounds(QStringLiteral("^(\\S+)\\s*\\.\\.\\s*(\\S+)$"));
        const QRegularExpressionMatch match = bounds.match(range);
        if (!match.hasMatch()) {
            problem(line, QStringLiteral("a %1 needs a range \"MIN..MAX\", found \"%2\"").arg(kind, range));
            return std::nullopt;
        }
        if (!needDefault())
            return std::nullopt;
        const auto min = parseNumber(line, match.captured(1), QStringLiteral("the minimum"));
        const auto max = parseNumber(line, match.captured(2), QStringLiteral("the maximum"));
        const auto value = parseNumber(line, def, QStringLiteral("the default"));
        if (!min || !max || !value)
            return std::nullopt;
        if (whole && (*min != std::floor(*min) || *max != std::floor(*max) || *value != std::floor(*value) ||
                      std::abs(*min) > 1e9 || std::abs(*max) > 1e9)) {
            problem(line, QStringLiteral("a whole number's range and default are whole numbers"));
            return std::nullopt;
        }
        if (!(*min < *max)) {
            problem(line, QStringLiteral("the range %1..%2 is empty").arg(*min).arg(*max));
            return std::nullopt;
        }
        if (*value < *min || *value > *max) {
            problem(
                line,
                QStringLiteral("the default %1 is outside the range %2..%3").arg(*value).arg(*min).arg(*max));
            return std::nullopt;
        }
        FilterValueRec param = whole ? integer(name, {}, int(*min), int(*max), int(*value))
                                     : number(name, {}, *min, *max, *value);
        return inPixels ? pixels(param) : param;
    }
    if (kind == QLatin1String("choice")) {
        QStringList labels = range.split(QLatin1Char('|'));
        for (QString& label : labels)
            label = label.trimmed();
        if (labels.size() < 2 || labels.contains(QString()) || labels.removeDuplicates() > 0) {
            problem(line, QStringLiteral("a choice needs two or more different labels \"A | B | ...\""));
            return std::nullopt;
        }
        if (!needDefault())
            return std::nullopt;
        const qsizetype index = labels.indexOf(def);
        if (index < 0) {
            problem(line, QStringLiteral("the default \"%1\" is not one of the labels").arg(def));
            return std::nullopt;
        }
        return choice(name, {}, labels, int(index));
    }
    if (!range.isEmpty()) {
        problem(line, QStringLiteral("a %1 takes only a default, \"= VALUE\"").arg(kind));
        return std::nullopt;
    }
    if (kind == QLatin1String("on/off")) {
        if (!needDefault())
            return std::nullopt;
        if (def != QLatin1String("on") && def != QLatin1String("off")) {
            problem(line, QStringLiteral("an on/off default is \"on\" or \"off\", not \"%1\"").arg(def));
            return std::nullopt;
        }
        return toggle(name, {}, def == QLatin1String("on"));
    }
    if (kind == QLatin1String("point")) {
        if (!needDefault())
            return std::nullopt;
        const QStringList xy = def.split(QLatin1Char(','));
        if (xy.size() != 2) {
            problem(line, QStringLiteral("a point's default is \"X, Y\" as fractions of the picture"));
            return std::nullopt;
        }
        const auto x = parseNumber(line, xy[0], QStringLiteral("the x"));
        const auto y = parseNumber(line, xy[1], QStringLiteral("the y"));
        if (!x || !y)
            return std::nullopt;
        if (*x < 0 || *x > 1 || *y < 0 || *y > 1) {
            problem(line, QStringLiteral("the default %1, %2 is outside the picture: both lie in 0..1")
                              .arg(*x)
                              .arg(*y));
            return std::nullopt;
        }
        return point(name, {}, {*x, *y});
    }
    if (kind == QLatin1String("colour") || kind == QLatin1String("color")) {
        if (!needDefault())
            return std::nullopt;
        static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
        if (!hex.match(def).hasMatch()) {
            problem(line, QStringLiteral("a colour's default is #AARRGGBB or #RRGGBB, not \"%1\"").arg(def));
            return std::nullopt;
        }
        const quint32 argb = def.mid(1).toUInt(nullptr, 16) | (def.size() == 7 ? 0xFF000000u : 0u);
        return color(name, {}, argb);
    }
    return std::nullopt;
}

void HeaderReader::finish(const QString& shaderPath, int lastLine) {
    for (const char* key : {"name", "category"})
        if (!keyLines_.contains(QLatin1String(key)))
            problem(lastLine, QStringLiteral("the header names no %1: add \"//! %1: ...\"").arg(key));
    if (cls_.Name.isEmpty() && keyLines_.contains(QStringLiteral("name")))
        problem(keyLines_[QStringLiteral("name")], QStringLiteral("the name is empty"));
    if (cls_.Category.isEmpty() && keyLines_.contains(QStringLiteral("category")))
        problem(keyLines_[QStringLiteral("category")], QStringLiteral("the category is empty"));
    for (FilterValueRec& param : cls_.Params)
        if (param.ValueType == vtBitmap && param.Desc.isEmpty())
            param.Desc = target().Desc;
    cls_.Passes = {RenderPass{shaderPath}};
    if (!failed())
        read_.filter = cls_;
}

// The GLSL type a parameter of the kind is uploaded as; empty for the Target picture.
QString glslType(FilterValueType type) {
    switch (type) {
    case vtFloat:
        return QStringLiteral("float");
    case vtInteger:
    case vtChoice:
        return QStringLiteral("int");
    case vtBool:
        return QStringLiteral("bool");
    case vtPoint:
        return QStringLiteral("vec2");
    case vtColor:
        return QStringLiteral("vec4");
    case vtBitmap:
        break;
    }
    return {};
}

void HeaderReader::checkUniforms(const QList<Line>& code) {
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*uniform\\s+(?:(?:lowp|mediump|highp)\\s+)?(\\w+)\\s+([^;]+);"));
    QSet<QString> used;
    for (const Line& line : code) {
        const QRegularExpressionMatch match = declaration.match(line.text);
        if (!match.hasMatch())
            continue;
        const QString type = match.captured(1);
        for (QString name : match.captured(2).split(QLatin1Char(','))) {
            name = name.section(QLatin1Char('['), 0, 0).trimmed();
            used.insert(name);
            const auto index = paramIndex_.constFind(name.toLower());
            const FilterValueRec* param = index != paramIndex_.cend() && cls_.Params[*index].Name == name
                                              ? &cls_.Params[*index]
                                              : nullptr;
            if (!param) {
                if (!isPreambleUniform(name))
                    problem(line.number, QStringLiteral("uniform \"%1\" is not declared in the header: add "
                                                        "\"//! param %1: ...\"")
                                             .arg(name));
            } else if (glslType(param->ValueType) != type)
                problem(line.number, QStringLiteral("uniform \"%1\" is a %2, but its parameter kind is "
                                                    "uploaded as a %3")
                                         .arg(name, type, glslType(param->ValueType)));
        }
    }
    for (int i = 0; i < cls_.Params.size(); ++i)
        if (cls_.Params[i].ValueType != vtBitmap && !used.contains(cls_.Params[i].Name))
            problem(paramLines_[i],
                    QStringLiteral(
                        "parameter \"%1\" reaches no uniform: declare \"uniform %2 %1;\" in the shader")
                        .arg(cls_.Params[i].Name, glslType(cls_.Params[i].ValueType)));
}

// Text without its comments, line by line, so that commented-out code declares nothing.
QList<Line> codeLines(const QList<Line>& lines) {
    QList<Line> code;
    bool inBlock = false;
    for (const Line& line : lines) {
        QString text;
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            if (inBlock) {
                if (line.text.mid(i, 2) == QLatin1String("*/")) {
                    inBlock = false;
                    ++i;
                }
            } else if (line.text.mid(i, 2) == QLatin1String("/*")) {
                inBlock = true;
                ++i;
            } else if (line.text.mid(i, 2) == QLatin1String("//"))
                break;
            else
                text += line.text[i];
        }
        code.append({line.number, text});
    }
    return code;
}

bool definesEffect(const QList<Line>& code) {
    static const QRegularExpression entry(
        QStringLiteral("\\bvec4\\s+effect\\s*\\(\\s*vec2\\s+\\w+\\s*\\)\\s*\\{?"));
    return std::any_of(code.cbegin(), code.cend(), [](const Line& line) {
        const QRegularExpressionMatch match = entry.match(line.text);
        return match.hasMatch();
    });
}

} // namespace

bool hasFilterHeader(const QByteArray& source) {
    // Lines as the reader sees them: decoded without a byte-order mark, blank when only spaces of any kind.
    for (const QString& line : QString::fromUtf8(source).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            return text.startsWith(headerMarker);
    }
    return false;
}

FilterFileRead readFilterHeader(const QString& path, const QByteArray& source) {
    FilterFileRead read;
    if (source.trimmed().isEmpty()) {
        read.problems.append({path, 0, QStringLiteral("the file is empty")});
        return read;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decode(source);
    if (decode.hasError() || source.contains('\0')) {
        read.problems.append({path, 0, QStringLiteral("the file is not UTF-8 text")});
        return read;
    }
    QList<Line> lines;
    const QStringList texts = text.split(QLatin1Char('\n'));
    for (int i = 0; i < texts.size(); ++i)
        lines.append({i + 1, texts[i]});

    HeaderReader reader(path, read);
    int headerEnd = 0;           // lines before this index are blank or header lines
    std::optional<Line> pending; // a line ending in "|" goes on with the labels of the next
    while (headerEnd < lines.size() &&
           (lines[headerEnd].text.trimmed().isEmpty() || lines[headerEnd].text.startsWith(headerMarker))) {
        const Line& line = lines[headerEnd++];
        if (line.text.trimmed().isEmpty())
            continue;
        if (pending)
            pending->text += QLatin1Char(' ') + line.text.mid(headerMarker.size()).trimmed();
        else
            pending = line;
        if (!pending->text.trimmed().endsWith(QLatin1Char('|'))) {
            reader.readLine(*pending);
            pending.reset();
        }
    }
    if (pending)
        reader.readLine(*pending);
    const QList<Line> code = codeLines(lines.mid(headerEnd));
    for (const Line& line : lines.mid(headerEnd))
        if (line.text.trimmed().startsWith(headerMarker))
            read.problems.append(
                {path, line.number, QStringLiteral("a header line after the code: the header comes first")});
    reader.finish(path, headerEnd);
    if (!definesEffect(code))
        read.problems.append(
            {path, 0, QStringLiteral("the shader defines no entry point \"vec4 effect(vec2 pixel)\"")});
    else if (read.filter)
        reader.checkUniforms(code);
    if (!read.problems.isEmpty())
        read.filter.reset();
    return read;
}
