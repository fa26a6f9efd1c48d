#include "FilterHeader.h"

#include "ParameterKind.h"
#include "UniformContract.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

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

    const QString& path_;
    FilterFileRead& read_;
    FilterClass cls_;
    QHash<QString, int> keyLines_;
    QList<int> paramLines_;        // the header line of each parameter in cls_.Params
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
    for (int i = 0; i < cls_.Params.size(); ++i)
        if (SameName(cls_.Params[i].Name, name)) {
            problem(line, QStringLiteral("parameter \"%1\" is declared twice (first on line %2)")
                              .arg(name)
                              .arg(paramLines_[i]));
            return;
        }
    std::optional<FilterValueRec> param = parseKind(line, name, match.captured(2).trimmed());
    if (!param)
        return;
    cls_.Params.append(*param);
    paramLines_.append(line);
    continued_ = &cls_.Params.last().Desc;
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
    const QString keyword = space < 0 ? declaration : declaration.left(space);
    const auto [range, def] = splitDefault(space < 0 ? QString() : declaration.mid(space + 1));
    const ParameterKind* kind = KindByKeyword(keyword);
    if (!kind) {
        problem(line, QStringLiteral("unknown kind \"%1\" (known: %2)").arg(keyword, KindKeywords()));
        return std::nullopt;
    }
    // The preamble's uniforms cannot be parameters, except the Target picture.
    if (kind->holdsValue && isPreambleUniform(name)) {
        problem(line, QStringLiteral("\"%1\" is set by the renderer and cannot be a parameter").arg(name));
        return std::nullopt;
    }
    QStringList problems;
    std::optional<FilterValueRec> param = kind->declare({name, keyword, declaration, range, def}, problems);
    for (const QString& message : problems)
        problem(line, message);
    return param;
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
        if (!KindOf(param.ValueType).holdsValue && param.Desc.isEmpty())
            param.Desc = target().Desc;
    cls_.Passes = {RenderPass{shaderPath}};
    if (!failed())
        read_.filter = cls_;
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
            const auto param = std::find_if(cls_.Params.cbegin(), cls_.Params.cend(),
                                            [&](const FilterValueRec& p) { return p.Name == name; });
            if (param == cls_.Params.cend()) {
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
        if (KindOf(cls_.Params[i].ValueType).holdsValue && !used.contains(cls_.Params[i].Name))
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
    for (const QByteArray& line : source.split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.isEmpty())
            return text.startsWith("//!");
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
