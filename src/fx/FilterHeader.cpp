/*
 * Turns the marked header of a shader and the code below it into a FilterClass, or into problems
 * with their lines. readFilterHeader splits the text, joins continued lines and feeds them to a
 * HeaderReader, which gathers parameters, passes and expressions; finish then makes the render
 * passes, and checkCode compares header and code and adds the uniform declarations the shader
 * leaves out. The order matters: a line can use just the names above it, and checkCode fills
 * passes that finish has made. The steps share one list of problems, and a single entry keeps the
 * filter out.
 */
#include "FilterHeader.h"

#include "GpuContext.h"
#include "HeaderPasses.h"
#include "ParameterKind.h"
#include "ShaderIncludes.h"
#include "UniformContract.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include <cmath>
#include <memory>
#include <tuple>

namespace prismatica {

namespace {

const QLatin1String headerMarker("//!");

struct Line {
    int number; // 1-based
    QString text;
};

bool isIdentifier(const QString& text) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(text).hasMatch();
}

// ASCII, as in QRegularExpression's \w and \b without Unicode properties.
bool isWordCharacter(QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

// The words of the code, as a pattern's word boundaries separate them: a name is used where it is one.
QSet<QString> wordsIn(const QList<Line>& code) {
    QSet<QString> words;
    for (const Line& line : code) {
        const QString& text = line.text;
        // Each round skips one other character or takes a whole run: "a.Radius*2" gives a, Radius
        // and 2, and a parameter Radius is not found inside BlurRadius.
        for (qsizetype at = 0; at < text.size();) {
            if (!isWordCharacter(text[at])) {
                ++at;
                continue;
            }
            const qsizetype start = at;
            while (at < text.size() && isWordCharacter(text[at]))
                ++at;
            words.insert(text.mid(start, at - start));
        }
    }
    return words;
}

// Reads a header line by line and checks it against the code. Call readLine for the header lines
// in order, then finish once, then checkCode. Problems go straight into the caller's
// FilterFileRead, and reading carries on after one, so that an author sees several at a time.
class HeaderReader {
public:
    HeaderReader(const QString& path, FilterFileRead& read) : path_(path), read_(read) {}

    void readLine(const Line& line);
    void finish(const QString& shaderPath, int lastLine);
    void checkCode(const QList<Line>& code);

    // Also true for problems the caller put into the same read, such as an include that cannot be
    // read.
    bool failed() const { return !read_.problems.isEmpty(); }

private:
    void problem(int line, const QString& message) { read_.problems.append({path_, line, message}); }
    void readKey(int line, const QString& key, const QString& value);
    void readParam(int line, const QString& declaration);
    void readPass(int line, const QString& name);
    void readPassSetting(int line, const QString& setting);
    std::optional<NamedExpression> readNamedExpression(int line, const QString& what, const QString& text,
                                                       const PassBlock* pass = nullptr);
    std::optional<std::vector<HeaderExpression>> readSize(int line, const QString& text, bool inPass);
    QStringList namesKnown(bool inPass) const;
    bool nameTaken(const QString& name, const PassBlock* pass = nullptr) const;
    std::optional<ParameterDeclaration> parseKind(int line, const QString& name, const QString& declaration);
    void checkUniforms(const QList<Line>& code);
    void checkEntryPoints(const QList<Line>& code);
    QStringList namesInExpressions() const;

    // References: the path and the read must outlive the reader.
    const QString& path_;
    FilterFileRead& read_;
    FilterClass cls_;
    // Header key -> the line that gave it. The entry is made even when the value is bad or empty,
    // so that finish can tell a missing key from an empty one.
    QHash<QString, int> keyLines_;
    QList<int> paramLines_; // the header line of each parameter in cls_.Params
    // The parameters by name in lower case, which compares names (GLSL identifiers, ASCII) as sameName does:
    // a header of thousands of parameters is checked in linear time.
    QHash<QString, qsizetype> paramIndex_;
    QString* continued_ = nullptr; // the description that indented lines continue, if any
    QString discarded_;            // where the description of a parameter that failed goes
    HeaderPlan plan_;
    QList<PassBlock> passes_;
    PassBlock* pass_ = nullptr; // the pass whose settings indented lines give, if any
    PassBlock discardedPass_;   // where the settings of a pass that failed go
    bool passLines_ = false;    // whether the header has pass lines, good or not
    QByteArray declarations_;   // the uniforms generated for the parameters the shader does not declare
};

void HeaderReader::readLine(const Line& line) {
    const QString rest = line.text.mid(headerMarker.size());
    // Two spaces or a tab after the marker make a line indented; a single space is the usual gap
    // before a key.
    const bool indented = rest.startsWith(QLatin1String("  ")) || rest.startsWith(QLatin1Char('\t'));
    const QString body = rest.trimmed();
    if (body.isEmpty())
        return;
    if (indented) {
        if (pass_) {
            readPassSetting(line.number, body);
            return;
        }
        if (!continued_) {
            problem(line.number, QStringLiteral("an indented line continues nothing: put it under a "
                                                "description, a param or a pass line"));
            return;
        }
        QString& description = *continued_;
        // Joined with one space, so a wrapped description reads as one text. A blank header line
        // in between changes nothing, as it has returned above.
        description += (description.isEmpty() ? QString() : QStringLiteral(" ")) + body;
        return;
    }
    // Cleared before anything is appended: both may point into lists (the parameters, the passes)
    // whose elements move when they grow. This also ends the block, so that at most one of the two
    // is set when an indented line comes.
    continued_ = nullptr;
    pass_ = nullptr;
    if (body.startsWith(QLatin1String("param "))) {
        readParam(line.number, body.mid(6).trimmed());
        return;
    }
    // A bare "pass" is taken here too: it is reported as a pass without a name, and the settings
    // under it are dropped with it.
    if (body.startsWith(QLatin1String("pass ")) || body == QLatin1String("pass")) {
        readPass(line.number, body.mid(5).trimmed());
        return;
    }
    if (body.startsWith(QLatin1String("define "))) {
        if (auto define = readNamedExpression(line.number, QStringLiteral("define"), body.mid(7)))
            plan_.defines.append(std::move(*define));
        return;
    }
    if (body.startsWith(QLatin1String("uniform "))) {
        if (auto uniform = readNamedExpression(line.number, QStringLiteral("uniform"), body.mid(8)))
            plan_.uniforms.append(std::move(*uniform));
        return;
    }
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    // A colon at 0 leaves no key and is refused like a missing one (-1).
    if (colon <= 0) {
        problem(line.number,
                QStringLiteral("expected \"key: value\", \"param NAME: KIND ...\" or \"pass NAME\", "
                               "found \"%1\"")
                    .arg(body));
        return;
    }
    readKey(line.number, body.left(colon).trimmed(), body.mid(colon + 1).trimmed());
}

// Stores one "key: value" line. An empty name or category is left for finish to report. "listed:
// after Soft Glow" stores "Soft Glow", while "after" with no name behind it is a problem.
void HeaderReader::readKey(int line, const QString& key, const QString& value) {
    static const QStringList keys{"name", "category", "description", "listed", "size"};
    if (!keys.contains(key)) {
        problem(line, QStringLiteral("unknown header key \"%1\" (known: %2, param, pass, define, uniform)")
                          .arg(key, keys.join(", ")));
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
    } else if (key == QLatin1String("size")) {
        if (auto size = readSize(line, value, false))
            plan_.size = std::move(*size);
    } else if (value == QLatin1String("first"))
        read_.listedFirst = true;
    else if (value.startsWith(QLatin1String("after ")) && !value.mid(6).trimmed().isEmpty())
        read_.listedAfter = value.mid(6).trimmed();
    else
        problem(line, QStringLiteral("\"listed\" takes \"first\" or \"after NAME\", not \"%1\"").arg(value));
}

// The names an expression may use: those of the parameters and computed uniforms declared above it, the
// sizes and the pixel scale.
QStringList HeaderReader::namesKnown(bool inPass) const {
    QStringList names{"in.w", "in.h"};
    if (inPass)
        names << "out.w"
              << "out.h";
    names << "PixelScale";
    // Expressions work on single numbers. A placed parameter Centre therefore gives Centre.x and
    // Centre.y, one that holds a single number gives its own name, and other vectors and kinds
    // without a value give nothing.
    for (const ParameterDeclaration& param : cls_.Params) {
        const ParameterKind& kind = kindOf(param.ValueType);
        if (kind.placed)
            names << param.Name + QStringLiteral(".x") << param.Name + QStringLiteral(".y");
        else if (kind.holdsValue && !kind.glslType.startsWith(QLatin1String("vec"))) // one number
            names << param.Name;
    }
    // A computed uniform may build on those above it. Defines are not offered, so an expression
    // cannot name one.
    for (const NamedExpression& uniform : plan_.uniforms)
        names << uniform.name;
    return names;
}

// Whether a name is taken for the whole filter, or (given a pass) for that pass: passes may each define the
// same name.
bool HeaderReader::nameTaken(const QString& name, const PassBlock* pass) const {
    const auto named = [&](const NamedExpression& e) { return e.name == name; };
    // Without a pass the defines of every pass count, since a name for the whole filter would
    // clash with them; with a pass, just its own do.
    const auto passDefines = [&](const PassBlock& p) {
        return (!pass || &p == pass) && std::any_of(p.defines.cbegin(), p.defines.cend(), named);
    };
    // The last test is for a pass that failed: it lives in discardedPass_, outside passes_, and a
    // name it defines twice is still reported. Parameters are compared without regard to case,
    // defines and uniforms exactly.
    return isPreambleUniform(name) ||
           std::any_of(cls_.Params.cbegin(), cls_.Params.cend(),
                       [&](const ParameterDeclaration& p) { return sameName(p.Name, name); }) ||
           std::any_of(plan_.defines.cbegin(), plan_.defines.cend(), named) ||
           std::any_of(plan_.uniforms.cbegin(), plan_.uniforms.cend(), named) ||
           std::any_of(passes_.cbegin(), passes_.cend(), passDefines) || (pass && passDefines(*pass));
}

// Parses a width and a height. For a pass the expressions may also use out.w and out.h.
std::optional<std::vector<HeaderExpression>> HeaderReader::readSize(int line, const QString& text,
                                                                    bool inPass) {
    QString error;
    auto size = HeaderExpression::parseList(text, 2, namesKnown(inPass), error);
    if (!size)
        problem(line, QStringLiteral("size \"%1\": %2 (a size is \"WIDTH, HEIGHT\")").arg(text, error));
    return size;
}

// "NAME: EXPRESSION", for a define or a computed uniform.
std::optional<NamedExpression> HeaderReader::readNamedExpression(int line, const QString& what,
                                                                 const QString& text, const PassBlock* pass) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = text.left(colon).trimmed();
    // Without a colon, left(-1) gives the whole text, which may well be an identifier: "define
    // STEP" would pass the name test, so the colon is tested by itself.
    if (colon < 0 || !isIdentifier(name)) {
        problem(line,
                QStringLiteral("a %1 is written \"%1 NAME: EXPRESSION\" with NAME a GLSL identifier, not "
                               "\"%1 %2\"")
                    .arg(what, text.trimmed()));
        return std::nullopt;
    }
    if (nameTaken(name, pass) || name == QLatin1String("PASS_ENTRY")) {
        problem(line,
                QStringLiteral("the %1 \"%2\" has the name of a parameter, a uniform of the renderer or "
                               "another define or uniform")
                    .arg(what, name));
        return std::nullopt;
    }
    QString error;
    // The names are those of the whole filter even for a define inside a pass, which therefore
    // cannot use out.w or out.h. The caller stores the result afterwards, so an expression cannot
    // name itself.
    auto expression = HeaderExpression::parseList(text.mid(colon + 1), 1, namesKnown(false), error);
    if (!expression) {
        problem(line, QStringLiteral("%1 %2: %3").arg(what, name, error));
        return std::nullopt;
    }
    return NamedExpression{name, std::move(expression->front())};
}

void HeaderReader::readPass(int line, const QString& name) {
    passLines_ = true;
    discardedPass_ = {};
    pass_ = &discardedPass_; // a pass that fails takes its settings with it
    // main is the entry function of a GLSL shader, and input is the word by which a "reads"
    // setting means the filter's own picture.
    if (!isIdentifier(name) || name == QLatin1String("main") || name == QLatin1String("input")) {
        problem(line,
                QStringLiteral("a pass is declared as \"pass NAME\" with NAME a GLSL identifier other than "
                               "main and input: the function that draws it, \"vec4 NAME(vec2 pixel)\"; "
                               "not \"pass %1\"")
                    .arg(name));
        return;
    }
    // Far more than any filter needs; each pass is a draw and a program to build.
    constexpr int mostPasses = 16;
    // Tested before the append: the sixteenth pass is taken, the seventeenth refused.
    if (passes_.size() == mostPasses) {
        problem(line, QStringLiteral("a filter has at most %1 passes").arg(mostPasses));
        return;
    }
    for (const PassBlock& other : passes_)
        if (other.name == name) {
            problem(
                line,
                QStringLiteral("pass \"%1\" is declared twice (first on line %2)").arg(name).arg(other.line));
            return;
        }
    passes_.append(PassBlock{name, line});
    // Taken after the append, which may have moved the passes already in the list.
    pass_ = &passes_.last();
}

void HeaderReader::readPassSetting(int line, const QString& setting) {
    // The pass just declared, or discardedPass_ when that one failed. The caller has made sure
    // that pass_ is set.
    PassBlock& pass = *pass_;
    if (setting.startsWith(QLatin1String("define "))) {
        if (auto define = readNamedExpression(line, QStringLiteral("define"), setting.mid(7), &pass))
            pass.defines.append(std::move(*define));
        return;
    }
    const qsizetype colon = setting.indexOf(QLatin1Char(':'));
    // left(-1) would give the whole setting, so a missing colon is turned into an empty key, which
    // is refused below.
    const QString key = setting.left(std::max<qsizetype>(colon, 0)).trimmed();
    const QString value = setting.mid(colon + 1).trimmed();
    static const QStringList keys{"size", "format", "reads", "reach"};
    if (colon <= 0 || !keys.contains(key)) {
        problem(line,
                QStringLiteral("a pass takes the settings size, format, reads, reach and define, not \"%1\"")
                    .arg(setting));
        return;
    }
    if (pass.settings.contains(key)) {
        problem(line, QStringLiteral("the pass \"%1\" is given its %2 twice").arg(pass.name, key));
        return;
    }
    // Noted before the value is read, so that a second "size" is reported as a repeat even when
    // the first was bad.
    pass.settings << key;
    if (key == QLatin1String("size")) {
        if (auto size = readSize(line, value, true))
            pass.size = std::move(*size);
    } else if (key == QLatin1String("format")) {
        static const QHash<QString, PassOutput> formats{{"8-bit", PassOutput::Colour},
                                                        {"16-bit", PassOutput::PreciseColour},
                                                        {"float", PassOutput::Statistics}};
        if (!formats.contains(value))
            problem(line, QStringLiteral("a pass's format is 8-bit, 16-bit or float, not \"%1\"").arg(value));
        // An unknown format becomes Colour just to let reading go on; the problem already keeps
        // the filter out.
        pass.format = formats.value(value, PassOutput::Colour);
    } else if (key == QLatin1String("reach")) {
        QString error;
        if (auto reach = HeaderExpression::parseList(value, 1, namesKnown(false), error))
            pass.reach = std::move(reach->front());
        else
            problem(line, QStringLiteral("reach \"%1\": %2").arg(value, error));
    } else {
        // Pictures are stored by pass index, in the order written. With blurX and blurY declared
        // first, "reads: input, blurY" in a third pass gives readFilterInput and 1.
        const QStringList names = value.split(QLatin1Char(','));
        if (names.size() > maxPassOutputs)
            problem(line, QStringLiteral("a pass reads at most %1 pictures").arg(maxPassOutputs));
        for (const QString& read : names) {
            const QString name = read.trimmed();
            // The pass being read is itself the last of passes_, so the one found is compared by
            // address to stop a pass from reading itself. A pass that failed is outside the list
            // and may name any pass in it.
            const auto earlier = std::find_if(passes_.cbegin(), passes_.cend(),
                                              [&](const PassBlock& p) { return p.name == name; });
            if (name == QLatin1String("input"))
                pass.reads << readFilterInput;
            else if (earlier != passes_.cend() && &*earlier != &pass)
                pass.reads << int(earlier - passes_.cbegin());
            else {
                problem(line,
                        QStringLiteral("a pass reads \"input\" or passes declared before it, not \"%1\"")
                            .arg(name));
                return;
            }
        }
    }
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
    // Names that differ in case alone count as one: after a parameter Radius, radius is a repeat.
    if (const auto first = paramIndex_.constFind(name.toLower()); first != paramIndex_.cend()) {
        problem(line, QStringLiteral("parameter \"%1\" is declared twice (first on line %2)")
                          .arg(name)
                          .arg(paramLines_[*first]));
        return;
    }
    // A name of the preamble goes on to parseKind, where the kind is known: a kind without a value
    // may carry such a name, and the others get a message that says who sets it.
    if (!isPreambleUniform(name) && nameTaken(name)) {
        problem(line,
                QStringLiteral("parameter \"%1\" has the name of a define or uniform above it").arg(name));
        return;
    }
    std::optional<ParameterDeclaration> param = parseKind(line, name, match.captured(2).trimmed());
    if (!param)
        return;
    // The size is the index that the append below fills. The index, the parameters and their lines
    // grow together, after the last way to fail, so that one index fits both lists.
    paramIndex_.insert(name.toLower(), cls_.Params.size());
    cls_.Params.append(*param);
    paramLines_.append(line);
    continued_ = &cls_.Params.last().Desc;
}

// Splits "RANGE = DEFAULT" at its "="; the default is empty when there is no "=".
std::pair<QString, QString> splitDefault(const QString& declaration) {
    // The first "=" counts: "0..10 = 3" gives "0..10" and "3", and a further "=" stays in the
    // default.
    const qsizetype equals = declaration.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {declaration.trimmed(), {}};
    return {declaration.left(equals).trimmed(), declaration.mid(equals + 1).trimmed()};
}

std::optional<ParameterDeclaration> HeaderReader::parseKind(int line, const QString& name,
                                                            const QString& declaration) {
    // The keyword ends at the first space and the rest is range and default. A keyword that stands
    // alone leaves both of those empty.
    const qsizetype space = declaration.indexOf(QLatin1Char(' '));
    const QString keyword = space < 0 ? declaration : declaration.left(space);
    const auto [range, def] = splitDefault(space < 0 ? QString() : declaration.mid(space + 1));
    const ParameterKind* kind = kindByKeyword(keyword);
    if (!kind) {
        problem(line, QStringLiteral("unknown kind \"%1\" (known: %2)").arg(keyword, kindKeywords()));
        return std::nullopt;
    }
    // The preamble's uniforms cannot be parameters, except the Target picture.
    if (kind->holdsValue && isPreambleUniform(name)) {
        problem(line, QStringLiteral("\"%1\" is set by the renderer and cannot be a parameter").arg(name));
        return std::nullopt;
    }
    QStringList problems;
    // The kind parses its own range and default. Its messages carry no line, so they are collected
    // and given this one. A single message keeps the filter out, even if a declaration comes back
    // with it.
    std::optional<ParameterDeclaration> param =
        kind->declare({name, keyword, declaration, range, def}, problems);
    for (const QString& message : problems)
        problem(line, message);
    return param;
}

// Closes the header and builds the filter class. A missing key has no line of its own and is
// reported on lastLine, the end of the header.
void HeaderReader::finish(const QString& shaderPath, int lastLine) {
    for (const char* key : {"name", "category"})
        if (!keyLines_.contains(QLatin1String(key)))
            problem(lastLine, QStringLiteral("the header names no %1: add \"//! %1: ...\"").arg(key));
    // A key that was given but left empty has a line to point at. The loop above reports keys
    // without an entry, so one key is not reported by both.
    if (cls_.Name.isEmpty() && keyLines_.contains(QStringLiteral("name")))
        problem(keyLines_[QStringLiteral("name")], QStringLiteral("the name is empty"));
    if (cls_.Category.isEmpty() && keyLines_.contains(QStringLiteral("category")))
        problem(keyLines_[QStringLiteral("category")], QStringLiteral("the category is empty"));
    for (ParameterDeclaration& param : cls_.Params)
        if (!kindOf(param.ValueType).holdsValue && param.Desc.isEmpty())
            param.Desc = target().Desc;
    // Copied now that the header is complete, then shared by the passes, which cannot change it.
    const auto plan = std::make_shared<const HeaderPlan>(plan_);
    cls_.Passes.clear();
    // With no pass declared, the whole filter is one pass without a block of its own, and
    // checkEntryPoints asks the shader for a function named effect.
    if (passes_.isEmpty())
        cls_.Passes.append(headerPass(shaderPath, plan, nullptr));
    for (const PassBlock& block : passes_)
        cls_.Passes.append(headerPass(shaderPath, plan, &block));
    // Set before checkCode, which writes into these passes. If a later check finds a problem,
    // readFilterHeader takes the filter away again.
    if (!failed())
        read_.filter = cls_;
}

QStringList HeaderReader::namesInExpressions() const {
    QStringList names;
    // Cuts a name at its dot, so that Centre.x counts as a use of the parameter Centre.
    const auto add = [&](const HeaderExpression& e) {
        for (const QString& name : e.names())
            names << name.section(QLatin1Char('.'), 0, 0);
    };
    for (const HeaderExpression& e : plan_.size)
        add(e);
    for (const QList<NamedExpression>& list : {plan_.defines, plan_.uniforms})
        for (const NamedExpression& e : list)
            add(e.expression);
    // A pass's reach is not gathered, so a parameter that is named in a reach alone counts as
    // unused.
    for (const PassBlock& pass : passes_) {
        for (const HeaderExpression& e : pass.size)
            add(e);
        for (const NamedExpression& e : pass.defines)
            add(e.expression);
    }
    return names;
}

// Checks the uniforms the shader declares against the header, and generates the declarations of those it
// leaves to the header: a file that declares its parameters' uniforms itself loads as it is.
void HeaderReader::checkUniforms(const QList<Line>& code) {
    // Matches a declaration at the start of a line, with or without a precision: "uniform highp
    // float a, b[4];" gives the type float and the list "a, b[4]", from which the loop below takes
    // a and b.
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*uniform\\s+(?:(?:lowp|mediump|highp)\\s+)?(\\w+)\\s+([^;]+);"));
    QSet<QString> declared;
    for (const Line& line : code) {
        const QRegularExpressionMatch match = declaration.match(line.text);
        if (!match.hasMatch())
            continue;
        const QString type = match.captured(1);
        for (QString name : match.captured(2).split(QLatin1Char(','))) {
            name = name.section(QLatin1Char('['), 0, 0).trimmed();
            declared.insert(name);
            // The index ignores case but GLSL does not, so the spelling is compared as well: a
            // uniform radius does not belong to a parameter Radius.
            const auto index = paramIndex_.constFind(name.toLower());
            const ParameterDeclaration* param =
                index != paramIndex_.cend() && cls_.Params[*index].Name == name ? &cls_.Params[*index]
                                                                                : nullptr;
            const bool computed = std::any_of(plan_.uniforms.cbegin(), plan_.uniforms.cend(),
                                              [&](const NamedExpression& u) { return u.name == name; });
            // Three cases: the type of the parameter's kind, float for a computed uniform, or
            // empty for a name the header does not give. The last is accepted when the preamble
            // has the name and is a problem otherwise.
            const QString expected = param      ? glslType(param->ValueType)
                                     : computed ? QStringLiteral("float")
                                                : QString();
            if (expected.isEmpty()) {
                if (!isPreambleUniform(name))
                    problem(line.number, QStringLiteral("uniform \"%1\" is not declared in the header: add "
                                                        "\"//! param %1: ...\"")
                                             .arg(name));
            } else if (expected != type)
                problem(line.number, QStringLiteral("uniform \"%1\" is a %2, but its %3 is uploaded as a %4")
                                         .arg(name, type,
                                              computed ? QStringLiteral("computed value")
                                                       : QStringLiteral("parameter kind"),
                                              expected));
        }
    }
    const QStringList inExpressions = namesInExpressions();
    // The shader's own declarations are part of the code, so a parameter whose uniform is merely
    // declared there counts as used.
    const QSet<QString> used = wordsIn(code);
    for (int i = 0; i < cls_.Params.size(); ++i) {
        const ParameterDeclaration& param = cls_.Params[i];
        if (!kindOf(param.ValueType).holdsValue)
            continue;
        // Use in a header expression is enough. A parameter used just there still gets its uniform
        // declared below, unless the shader does so itself.
        if (!used.contains(param.Name) && !inExpressions.contains(param.Name))
            problem(paramLines_[i], QStringLiteral("parameter \"%1\" reaches no uniform: neither the shader "
                                                   "nor a size, define or uniform line of the header uses it")
                                        .arg(param.Name));
        else if (!declared.contains(param.Name))
            declarations_ +=
                "uniform " + glslType(param.ValueType).toUtf8() + ' ' + param.Name.toUtf8() + ";\n";
    }
    // Computed uniforms are declared whether or not the code names them, one line each, such as
    // "uniform float Sigma;".
    for (const NamedExpression& uniform : plan_.uniforms)
        if (!declared.contains(uniform.name))
            declarations_ += "uniform float " + uniform.name.toUtf8() + ";\n";
}

void HeaderReader::checkEntryPoints(const QList<Line>& code) {
    // One pattern for every entry point: a pattern per name would be compiled for each name of each file.
    static const QRegularExpression entry(QStringLiteral("\\bvec4\\s+(\\w+)\\s*\\(\\s*vec2\\s+\\w+\\s*\\)"));
    // Collected line by line, so the head of an entry point has to stand on one line: "vec4
    // blur(vec2 p)" gives blur.
    QSet<QString> entryPoints;
    for (const Line& line : code)
        for (const QRegularExpressionMatch& match : entry.globalMatch(line.text))
            entryPoints.insert(match.captured(1));
    const auto defines = [&](const QString& name) { return entryPoints.contains(name); };
    // Asks for passLines_ and not for an empty passes_: a header whose pass lines all failed has
    // those problems already, and a missing effect would mislead its author.
    if (!passLines_ && !defines(QStringLiteral("effect")))
        read_.problems.append(
            {path_, 0, QStringLiteral("the shader defines no entry point \"vec4 effect(vec2 pixel)\"")});
    for (const PassBlock& pass : passes_)
        if (!defines(pass.name))
            problem(pass.line,
                    QStringLiteral("the shader defines no function \"vec4 %1(vec2 pixel)\" to draw the "
                                   "pass %1")
                        .arg(pass.name));
}

void HeaderReader::checkCode(const QList<Line>& code) {
    checkEntryPoints(code);
    // Stops at any problem so far, those of the header included. A parameter that was refused
    // would otherwise have its uniform reported as undeclared too, a second problem from one
    // cause.
    if (failed())
        return;
    checkUniforms(code);
    // The passes are drawn from the same shader file, so each gets the same declarations.
    if (read_.filter)
        for (RenderPass& pass : read_.filter->Passes)
            pass.declarations = declarations_;
}

// Text without its comments, line by line, so that commented-out code declares nothing.
QList<Line> codeLines(const QList<Line>& lines) {
    QList<Line> code;
    // Kept from line to line, as a block comment may span several. A line wholly inside one stays
    // in the list as an empty text.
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

// Numbers the lines from 1. A text that ends in a newline gives one more line, an empty one.
QList<Line> numberedLines(const QString& text) {
    QList<Line> lines;
    const QStringList texts = text.split(QLatin1Char('\n'));
    for (int i = 0; i < texts.size(); ++i)
        lines.append({i + 1, texts[i]});
    return lines;
}

// The code with the lines of the files it includes in place of its include lines, numbered as those.
QList<Line> withIncluded(const QString& path, const QList<Line>& code, QList<FilterFileProblem>& problems) {
    // The code comes here without its comments, so an include line that is commented out brings
    // nothing in.
    QList<Line> all;
    for (const Line& line : code) {
        const std::optional<QString> name = includedName(line.text);
        if (!name) {
            all.append(line);
            continue;
        }
        // An include that cannot be read leaves a problem and no lines. The text of one that can
        // is stripped of comments by itself, so a block comment left open in it does not swallow
        // the lines after the include.
        QString problem;
        const std::optional<QString> body = readIncluded(path, *name, problem);
        if (!body)
            problems.append({path, line.number, problem});
        else
            for (const Line& included : codeLines(numberedLines(*body)))
                all.append({line.number, included.text});
    }
    return all;
}

} // namespace

bool hasFilterHeader(const QByteArray& source) {
    // Lines as the reader sees them: decoded without a byte-order mark, blank when only spaces of any kind.
    for (const QString& line : QString::fromUtf8(source).split(QLatin1Char('\n'))) {
        // The first line that is not blank decides; a marker further down does not make a header.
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
    // The error state is known once the text is decoded, so it is asked for afterwards. A NUL byte
    // is valid UTF-8 and passes the decoder, hence the separate search.
    if (decode.hasError() || source.contains('\0')) {
        read.problems.append({path, 0, QStringLiteral("the file is not UTF-8 text")});
        return read;
    }
    const QList<Line> lines = numberedLines(text);
    HeaderReader reader(path, read);
    int headerEnd = 0;           // lines before this index are blank or header lines
    std::optional<Line> pending; // a line ending in "|" goes on with the labels of the next
    // Here the marker must be the very first thing on its line: a header line with spaces before
    // it ends the header and is reported below as coming after the code.
    while (headerEnd < lines.size() &&
           (lines[headerEnd].text.trimmed().isEmpty() || lines[headerEnd].text.startsWith(headerMarker))) {
        const Line& line = lines[headerEnd++];
        if (line.text.trimmed().isEmpty())
            continue;
        // The joined line keeps the number of its first part and loses the indentation of the
        // next: "param Mode: KIND Soft |" followed by an indented "Hard" reaches readLine as one
        // param line ending in "Soft | Hard". Blank lines in between do not break the join.
        if (pending)
            pending->text += QLatin1Char(' ') + line.text.mid(headerMarker.size()).trimmed();
        else
            pending = line;
        if (!pending->text.trimmed().endsWith(QLatin1Char('|'))) {
            reader.readLine(*pending);
            pending.reset();
        }
    }
    // The header ended on a line with a trailing "|"; it is read as it stands, so that it is not
    // dropped in silence.
    if (pending)
        reader.readLine(*pending);
    for (const Line& line : lines.mid(headerEnd))
        if (line.text.trimmed().startsWith(headerMarker))
            read.problems.append(
                {path, line.number, QStringLiteral("a header line after the code: the header comes first")});
    // Done before finish, so that an include that cannot be read already counts as a failure
    // there.
    const QList<Line> code = withIncluded(path, codeLines(lines.mid(headerEnd)), read.problems);
    // As an index from 0, headerEnd is the first line after the header; as a number from 1, it is
    // the header's last line. With five header lines it is 5 in both senses.
    reader.finish(path, headerEnd);
    reader.checkCode(code);
    // finish may have set the filter before checkCode found a problem. A read with problems gives
    // no filter.
    if (!read.problems.isEmpty())
        read.filter.reset();
    return read;
}

} // namespace prismatica
