/*
 * Gathers in one table, a row per FilterValueType, how a kind of filter parameter behaves: how a
 * header line declares it, how a written value is accepted, scaled for a shrunk Input, sent to a
 * shader, read from a command line and written back as text or JSON. The rows hold pointers to the
 * small functions above them, so other code looks a row up by type or by keyword and calls through
 * it without switching on the type. The functions keep no state between calls apart from constant
 * patterns and word lists. Those that read a header append to the caller's problems and return
 * nothing on failure, while those that read a setting return the problem inside the result. The
 * table must stay in the order of the enum, because a type's value is its index.
 */
#include "ParameterKind.h"

#include "ShaderProgram.h"

#include <epoxy/gl.h>

#include <QColor>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace prismatica {

namespace {

// ---- Filter file headers ----

std::optional<double> declaredNumber(const QString& text, const QString& what, QStringList& problems) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        problems << QStringLiteral("%1 \"%2\" is not a number").arg(what, text.trimmed());
        return std::nullopt;
    }
    return value;
}

bool hasDefault(const HeaderDeclaration& d, QStringList& problems) {
    if (d.def.isEmpty())
        problems
            << QStringLiteral("parameter \"%1\" has no default: end its line with \"= VALUE\"").arg(d.name);
    return !d.def.isEmpty();
}

// The kinds declared by their default alone.
bool hasOnlyDefault(const HeaderDeclaration& d, QStringList& problems) {
    // A range is refused before the default is looked at, so a line with both mistakes reports
    // just this one.
    if (!d.range.isEmpty()) {
        problems << QStringLiteral("a %1 takes only a default, \"= VALUE\"").arg(d.keyword);
        return false;
    }
    return hasDefault(d, problems);
}

// "MIN..MAX = DEFAULT", with "px" after the default for a length in pixels of the Input.
std::optional<ParameterDeclaration> declareRanged(const HeaderDeclaration& d, QStringList& problems,
                                                  bool whole) {
    // The mark is taken off before the number is read: "12 px" and "12px" both leave "12" and set
    // inPixels, which decides the unit of the finished declaration.
    static const QRegularExpression pixelsMark(QStringLiteral("\\s*px$"));
    QString def = d.def;
    const bool inPixels = def.contains(pixelsMark);
    def.remove(pixelsMark);
    // Caught before the bounds are matched, since "0..100 px" would fail there with a message
    // about the range and "0..100px" with one about the maximum, neither of which says where the
    // mark belongs.
    if (d.range.contains(pixelsMark)) {
        problems << QStringLiteral("\"px\" goes after the default: \"%1 = VALUE px\"")
                        .arg(d.text.left(d.text.indexOf(QLatin1String("px"))).trimmed());
        return std::nullopt;
    }
    // The two sides may be any run of characters without spaces, so "a..5" matches here and is
    // refused by declaredNumber, which can say that the minimum is the bad part. Spaces around the
    // dots are allowed.
    static const QRegularExpression bounds(QStringLiteral("^(\\S+)\\s*\\.\\.\\s*(\\S+)$"));
    const QRegularExpressionMatch match = bounds.match(d.range);
    if (!match.hasMatch()) {
        problems << QStringLiteral("a %1 needs a range \"MIN..MAX\", found \"%2\"").arg(d.keyword, d.range);
        return std::nullopt;
    }
    if (!hasDefault(d, problems))
        return std::nullopt;
    // All three are read before any is tested, so a line with a bad minimum and a bad default
    // reports both at once.
    const auto min = declaredNumber(match.captured(1), QStringLiteral("the minimum"), problems);
    const auto max = declaredNumber(match.captured(2), QStringLiteral("the maximum"), problems);
    const auto value = declaredNumber(def, QStringLiteral("the default"), problems);
    if (!min || !max || !value)
        return std::nullopt;
    // The limit of 1e9 keeps the bounds within an int for the casts below. The default needs no
    // limit of its own, because the check against the range comes before its cast.
    if (whole && (*min != std::floor(*min) || *max != std::floor(*max) || *value != std::floor(*value) ||
                  std::abs(*min) > 1e9 || std::abs(*max) > 1e9)) {
        problems << QStringLiteral("a whole number's range and default are whole numbers");
        return std::nullopt;
    }
    // Equal bounds are refused too: "5..5" leaves nothing to choose.
    if (!(*min < *max)) {
        problems << QStringLiteral("the range %1..%2 is empty").arg(*min).arg(*max);
        return std::nullopt;
    }
    // The bounds themselves are valid defaults, so "0..10 = 10" passes.
    if (*value < *min || *value > *max) {
        problems
            << QStringLiteral("the default %1 is outside the range %2..%3").arg(*value).arg(*min).arg(*max);
        return std::nullopt;
    }
    ParameterDeclaration param = whole ? integer(d.name, {}, int(*min), int(*max), int(*value))
                                       : number(d.name, {}, *min, *max, *value);
    return inPixels ? pixels(param) : param;
}

std::optional<ParameterDeclaration> declareNumber(const HeaderDeclaration& d, QStringList& problems) {
    return declareRanged(d, problems, false);
}

std::optional<ParameterDeclaration> declareWholeNumber(const HeaderDeclaration& d, QStringList& problems) {
    return declareRanged(d, problems, true);
}

// "Label A | Label B = Label B".
std::optional<ParameterDeclaration> declareChoice(const HeaderDeclaration& d, QStringList& problems) {
    QStringList labels = d.range.split(QLatin1Char('|'));
    for (QString& label : labels)
        label = label.trimmed();
    // An empty range splits into one empty label and fails the count; "A | | B" fails on the empty
    // label in the middle. removeDuplicates changes the list, but only when it returns more than
    // 0, and then the function gives up, so labels that pass keep their declared positions.
    if (labels.size() < 2 || labels.contains(QString()) || labels.removeDuplicates() > 0) {
        problems << QStringLiteral("a choice needs two or more different labels \"A | B | ...\"");
        return std::nullopt;
    }
    if (!hasDefault(d, problems))
        return std::nullopt;
    // The parameter stores the position of its label, not the text: "A | B = B" gives 1. The
    // default must match the label exactly, including case.
    const qsizetype index = labels.indexOf(d.def);
    if (index < 0) {
        problems << QStringLiteral("the default \"%1\" is not one of the labels").arg(d.def);
        return std::nullopt;
    }
    return choice(d.name, {}, labels, int(index));
}

std::optional<ParameterDeclaration> declareOnOff(const HeaderDeclaration& d, QStringList& problems) {
    if (!hasOnlyDefault(d, problems))
        return std::nullopt;
    // Stricter than parseOnOffSetting: a header takes only these two lower-case words, not "true"
    // or "1".
    if (d.def != QLatin1String("on") && d.def != QLatin1String("off")) {
        problems << QStringLiteral("an on/off default is \"on\" or \"off\", not \"%1\"").arg(d.def);
        return std::nullopt;
    }
    return toggle(d.name, {}, d.def == QLatin1String("on"));
}

// "X, Y" as fractions of the picture's width and height.
std::optional<ParameterDeclaration> declarePoint(const HeaderDeclaration& d, QStringList& problems) {
    if (!hasOnlyDefault(d, problems))
        return std::nullopt;
    // Spaces around the comma do no harm, as declaredNumber trims each part. "0.5" or "0.1, 0.2,
    // 0.3" fails on the count of parts.
    const QStringList xy = d.def.split(QLatin1Char(','));
    if (xy.size() != 2) {
        problems << QStringLiteral("a point's default is \"X, Y\" as fractions of the picture");
        return std::nullopt;
    }
    const auto x = declaredNumber(xy[0], QStringLiteral("the x"), problems);
    const auto y = declaredNumber(xy[1], QStringLiteral("the y"), problems);
    if (!x || !y)
        return std::nullopt;
    // Unlike a range's numbers, these are fractions, so "0.5, 0.5" is the centre and the edges 0
    // and 1 are allowed.
    if (*x < 0 || *x > 1 || *y < 0 || *y > 1) {
        problems
            << QStringLiteral("the default %1, %2 is outside the picture: both lie in 0..1").arg(*x).arg(*y);
        return std::nullopt;
    }
    return point(d.name, {}, {*x, *y});
}

std::optional<ParameterDeclaration> declareColour(const HeaderDeclaration& d, QStringList& problems) {
    if (!hasOnlyDefault(d, problems))
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!hex.match(d.def).hasMatch()) {
        problems << QStringLiteral("a colour's default is #AARRGGBB or #RRGGBB, not \"%1\"").arg(d.def);
        return std::nullopt;
    }
    // Seven characters mean "#RRGGBB", which gets an opaque alpha: "#FF8000" becomes 0xFFFF8000.
    // With eight digits the alpha is taken as written, even 00. The pattern has already ensured
    // hexadecimal digits that fit 32 bits, so the conversion needs no check.
    return color(d.name, {}, d.def.mid(1).toUInt(nullptr, 16) | (d.def.size() == 7 ? 0xFF000000u : 0u));
}

std::optional<ParameterDeclaration> declareTarget(const HeaderDeclaration& d, QStringList& problems) {
    // target() takes no name, so a line with another one is refused here instead of losing its
    // name silently.
    if (d.name != QLatin1String("Target")) {
        problems << QStringLiteral("the second picture is always called Target, not \"%1\"").arg(d.name);
        return std::nullopt;
    }
    return target();
}

// ---- Reading values written to a filter ----

bool isNumber(const QVariant& v) {
    // The stored type is tested, not whether it could be converted: a QVariant holding the string
    // "5" or a bool would convert to a number but does not count as one. acceptOnOff therefore
    // tests for a bool itself.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// NaN counts as the wrong kind: no range or position can be derived from it.
bool isUsableNumber(const QVariant& v) {
    // An infinity passes, and clampedNumber then pulls it to a bound.
    return isNumber(v) && !std::isnan(v.toDouble());
}

// Pulls a number to Min, then Max, as the declaration states them (a range written backwards ends at Max).
AcceptedValue clampedNumber(const ParameterDeclaration& param, double x) {
    // The order matters for a backwards range, where std::clamp would be undefined: with Min 10
    // and Max 2, the value 5 goes up to 10 and then down to 2. Comparing with the original x tells
    // whether the value was changed.
    const double inRange = std::min(std::max(x, param.Min.toDouble()), param.Max.toDouble());
    return {inRange, inRange != x};
}

AcceptedValue acceptNumber(const ParameterDeclaration& param, const QVariant& value) {
    return isUsableNumber(value) ? clampedNumber(param, value.toDouble()) : AcceptedValue{};
}

// The nearest whole number, then clamped; the rounding itself is not a clamp.
AcceptedValue acceptWholeNumber(const ParameterDeclaration& param, const QVariant& value) {
    if (!isUsableNumber(value))
        return {};
    // Rounding comes first so that it is not reported as a clamp: with a Max of 10, 10.4 becomes
    // 10 unclamped, while 10.6 becomes 11 and is clamped to 10. Clamping before the cast to int
    // also keeps huge values from overflowing it, as long as the bounds fit an int.
    const AcceptedValue number = clampedNumber(param, std::round(value.toDouble()));
    return {int(number.value.toDouble()), number.clamped};
}

// The index of a label (as a whole number) or the label itself, ignoring case. A choice without labels has
// no index to take.
AcceptedValue acceptChoice(const ParameterDeclaration& param, const QVariant& value) {
    if (param.Choices.isEmpty())
        return {};
    // Anything but a string is taken as an index, and is rounded and clamped like a whole number.
    // A string is compared with the labels only, so "1" is not read as an index here, though
    // parseChoiceSetting does so on a command line.
    if (value.typeId() != QMetaType::QString)
        return acceptWholeNumber(param, value);
    const QString label = value.toString();
    for (qsizetype i = 0; i < param.Choices.size(); ++i)
        if (sameName(param.Choices[i], label))
            return {int(i)};
    return {};
}

// A bool, or the numbers 0 and 1.
AcceptedValue acceptOnOff(const ParameterDeclaration&, const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return {value.toBool()};
    // Other numbers, such as 2 or 0.5, are not taken as true. NaN equals neither 0 nor 1 and falls
    // through as well.
    if (isNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1))
        return {value.toDouble() == 1};
    return {};
}

// Stored as it is, never clamped.
AcceptedValue acceptPoint(const ParameterDeclaration&, const QVariant& value) {
    if (value.typeId() != QMetaType::QPointF && value.typeId() != QMetaType::QPoint)
        return {};
    const QPointF p = value.toPointF();
    if (std::isnan(p.x()) || std::isnan(p.y()))
        return {};
    return {p};
}

// An ARGB number or a QColor, stored unchanged.
AcceptedValue acceptColour(const ParameterDeclaration&, const QVariant& value) {
    if (value.typeId() == QMetaType::QColor)
        return {quint32(value.value<QColor>().rgba())};
    if (!isNumber(value))
        return {};
    // Going through a 64-bit integer keeps the low 32 bits of a colour held in a signed int: -1
    // becomes 0xFFFFFFFF, opaque white.
    return {quint32(value.toLongLong())};
}

// Pictures go through the filter's Bitmaps, never through its Values.
AcceptedValue acceptNothing(const ParameterDeclaration&, const QVariant&) {
    return {};
}

// ---- Values on a shrunk copy of the Input ----

QVariant unscaled(const ParameterDeclaration&, const QVariant& value, double) {
    return value;
}

// Only a length in pixels depends on the size of the picture: 10 px at a pixelScale of 0.5 becomes
// 5, so it covers the same share of the smaller copy. Other numbers pass unchanged.
QVariant scaledNumber(const ParameterDeclaration& param, const QVariant& value, double pixelScale) {
    return param.Unit == ValueUnit::Pixels ? QVariant(value.toDouble() * pixelScale) : value;
}

// A whole number in pixels stays whole: rounded to the nearest after scaling.
QVariant scaledWholeNumber(const ParameterDeclaration& param, const QVariant& value, double pixelScale) {
    // lround takes halves away from zero: 5 at a pixelScale of 0.5 is 2.5 and becomes 3.
    return param.Unit == ValueUnit::Pixels ? QVariant(int(std::lround(value.toInt() * pixelScale))) : value;
}

// Scaled without looking at Unit, unlike the numbers: (100, 40) at 0.5 becomes (50, 20).
QVariant scaledPoint(const ParameterDeclaration&, const QVariant& value, double pixelScale) {
    return value.toPointF() * pixelScale;
}

// ---- Uniforms ----

void uploadFloat(ShaderProgram& program, const char* uniform, const QVariant& value) {
    program.setUniform(uniform, float(value.toDouble()));
}

// Serves choices as well as whole numbers: a shader receives a choice as the index of its label.
void uploadInt(ShaderProgram& program, const char* uniform, const QVariant& value) {
    program.setUniform(uniform, GLint(value.toInt()));
}

// A GLSL bool is set as an int.
void uploadBool(ShaderProgram& program, const char* uniform, const QVariant& value) {
    program.setUniform(uniform, GLint(value.toBool()));
}

void uploadPoint(ShaderProgram& program, const char* uniform, const QVariant& value) {
    const QPointF p = value.toPointF();
    program.setUniform(uniform, float(p.x()), float(p.y()));
}

// Straight (not premultiplied) RGBA in 0..1.
void uploadColour(ShaderProgram& program, const char* uniform, const QVariant& value) {
    // The number holds alpha in its top byte, then red, green and blue, while the shader gets red
    // first and alpha last. 0xFFB0906A is sent as about 0.69, 0.56, 0.42 and 1. The value is
    // unsigned, so shifting by 24 leaves the alpha alone without a mask.
    const quint32 argb = value.toUInt();
    program.setUniform(uniform, float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f,
                       float(argb & 0xFF) / 255.f, float(argb >> 24) / 255.f);
}

// The renderer binds the pictures itself.
void uploadNothing(ShaderProgram&, const char*, const QVariant&) {}

// ---- Command lines ----

QString rangeOf(const ParameterDeclaration& param) {
    return formatSettingNumber(param.Min.toDouble()) + QStringLiteral("..") +
           formatSettingNumber(param.Max.toDouble());
}

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    // The C locale makes "0.5" read the same whatever the user's language settings. "inf" and
    // "nan" are read as numbers, so the callers check for finite values themselves.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

SettingValue refused(const QString& problem) {
    // The problem is the second field; the value before it and the note after it stay empty.
    return {{}, problem, {}};
}

// A number, or with `whole` a whole number, checked against the parameter's range.
SettingValue numberSetting(const ParameterDeclaration& param, const QString& written, const QString& text,
                           OutOfRange outOfRange, bool whole) {
    const std::optional<double> number = parseNumber(text);
    if (!number)
        return refused(QStringLiteral("%1 is not a number").arg(written));
    if (!std::isfinite(*number))
        return refused(
            QStringLiteral("%1 is not a finite number; the range is %2").arg(written, rangeOf(param)));
    // A fraction is refused rather than rounded, which differs from acceptWholeNumber: 2.5 typed
    // for a whole number is an error here.
    if (whole && *number != std::floor(*number))
        return refused(
            QStringLiteral("%1 is not a whole number; the range is %2").arg(written, rangeOf(param)));
    // Max is applied last, as in clampedNumber, so both agree on the result for a backwards range.
    const double inRange = std::min(std::max(*number, param.Min.toDouble()), param.Max.toDouble());
    QString note;
    // For 120 in a range of 0..100, Refuse gives an error. Otherwise the setting succeeds with a
    // note saying it was clamped to 100, and the value returned is 100 for a whole number but
    // still 120 for other numbers.
    if (inRange != *number) {
        if (outOfRange == OutOfRange::Refuse)
            return refused(QStringLiteral("%1 is out of range %2").arg(written, rangeOf(param)));
        note = QStringLiteral("%1 is out of range %2; clamped to %3")
                   .arg(written, rangeOf(param), formatSettingNumber(inRange));
    }
    // The filter clamps a number itself; a whole number is stored clamped, as an int holds it.
    return {whole ? QVariant(int(inRange)) : QVariant(*number), {}, note};
}

SettingValue parseNumberSetting(const ParameterDeclaration& param, const QString& written,
                                const QString& text, OutOfRange outOfRange) {
    return numberSetting(param, written, text, outOfRange, false);
}

SettingValue parseWholeNumberSetting(const ParameterDeclaration& param, const QString& written,
                                     const QString& text, OutOfRange outOfRange) {
    return numberSetting(param, written, text, outOfRange, true);
}

// A label (ignoring case) or the index of one.
SettingValue parseChoiceSetting(const ParameterDeclaration& param, const QString& written,
                                const QString& text, OutOfRange outOfRange) {
    // Labels are tried before numbers, so a label that is itself a number, such as "2", wins over
    // the index 2.
    for (qsizetype i = 0; i < param.Choices.size(); ++i)
        if (sameName(param.Choices[i], text))
            return {int(i), {}, {}};
    // Text that is no number either gets the list of labels as its error. A number goes on as an
    // index, so "1.5" or one outside the range gets the messages of a whole number.
    if (!parseNumber(text))
        return refused(QStringLiteral("%1 is not a choice; write %2=label, one of %3")
                           .arg(written, param.Name, param.Choices.join(QStringLiteral(", "))));
    return numberSetting(param, written, text, outOfRange, true);
}

SettingValue parseOnOffSetting(const ParameterDeclaration& param, const QString& written, const QString& text,
                               OutOfRange) {
    static const QStringList on{QStringLiteral("on"), QStringLiteral("true"), QStringLiteral("1")};
    static const QStringList off{QStringLiteral("off"), QStringLiteral("false"), QStringLiteral("0")};
    if (on.contains(text, Qt::CaseInsensitive))
        return {true, {}, {}};
    if (off.contains(text, Qt::CaseInsensitive))
        return {false, {}, {}};
    return refused(QStringLiteral("%1 is not on or off; write %2=on or %2=off").arg(written, param.Name));
}

// "(x,y)" with both finite.
std::optional<QPointF> parsePoint(const QString& text) {
    // Neither part may contain a comma or parenthesis, so exactly two numbers fit. Spaces inside
    // the parentheses are allowed because parseNumber trims them; "(,5)" has the right form but
    // fails on its empty x.
    static const QRegularExpression form(QStringLiteral(R"(^\(([^,()]*),([^,()]*)\)$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<double> x = parseNumber(match.captured(1));
    const std::optional<double> y = parseNumber(match.captured(2));
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
        return std::nullopt;
    return QPointF(*x, *y);
}

SettingValue parsePointSetting(const ParameterDeclaration& param, const QString& written, const QString& text,
                               OutOfRange) {
    // The position is not compared with any range, so the OutOfRange choice has no effect on a
    // point.
    if (const std::optional<QPointF> point = parsePoint(text))
        return {*point, {}, {}};
    return refused(QStringLiteral("%1 is not a point; write %2=(x,y) in pixels").arg(written, param.Name));
}

// "#RRGGBB" (opaque) or "#AARRGGBB".
SettingValue parseColourSetting(const ParameterDeclaration& param, const QString& written,
                                const QString& text, OutOfRange) {
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!form.match(text).hasMatch())
        return refused(
            QStringLiteral("%1 is not a colour; write %2=#RRGGBB or #AARRGGBB").arg(written, param.Name));
    const quint32 digits = text.mid(1).toUInt(nullptr, 16);
    // The | binds tighter than the ?:, so alpha is added only to the short form: "#00FF00" becomes
    // 0xFF00FF00, while "#0000FF00" keeps its alpha of 0.
    return {text.size() == 7 ? 0xFF000000u | digits : digits, {}, {}};
}

SettingValue parseNoSetting(const ParameterDeclaration& param, const QString&, const QString&, OutOfRange) {
    return refused(QStringLiteral("%1 takes no value").arg(param.Name));
}

// Also formats whole numbers: a double holds any int exactly, so nothing is lost on the way.
QString formatNumber(const QVariant& value, const QStringList*) {
    return formatSettingNumber(value.toDouble());
}

QString formatChoice(const QVariant& value, const QStringList* labels) {
    // An index with no label gives an empty string, as QStringList::value does not fail outside
    // the list. Without a list of labels the index itself is written.
    return labels ? labels->value(value.toInt()) : formatSettingNumber(value.toDouble());
}

QString formatOnOff(const QVariant& value, const QStringList*) {
    return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
}

// Written without spaces, in the form parsePoint reads back.
QString formatPoint(const QVariant& value, const QStringList*) {
    const QPointF p = value.toPointF();
    return QStringLiteral("(%1,%2)").arg(formatSettingNumber(p.x()), formatSettingNumber(p.y()));
}

QString formatColour(const QVariant& value, const QStringList*) {
    // Padded to eight digits so that the alpha is always written: 0x0000FF00 gives "#0000FF00".
    // With fewer digits, parseColourSetting would refuse it or take it as opaque.
    return QStringLiteral("#%1").arg(value.toUInt(), 8, 16, QLatin1Char('0')).toUpper();
}

QString formatNothing(const QVariant&, const QStringList*) {
    return {};
}

// ---- prismatica-apply's JSON listing ----

QJsonValue jsonNumber(const ParameterDeclaration&, const QVariant& value) {
    return value.toDouble();
}

QJsonValue jsonWholeNumber(const ParameterDeclaration&, const QVariant& value) {
    return value.toInt();
}

QJsonValue jsonOnOff(const ParameterDeclaration&, const QVariant& value) {
    return value.toBool();
}

QJsonValue jsonPoint(const ParameterDeclaration&, const QVariant& value) {
    return QJsonArray{value.toPointF().x(), value.toPointF().y()};
}

// Colours and choices as a command line writes them: "#FFB0906A", "Screen".
QJsonValue jsonAsWritten(const ParameterDeclaration& param, const QVariant& value) {
    // Asks the kind's own row for the text, so the listing and the command line cannot drift
    // apart. formatColour ignores the labels it is handed here.
    return kindOf(param.ValueType).format(value, &param.Choices);
}

QJsonValue jsonNothing(const ParameterDeclaration&, const QVariant&) {
    // A default QJsonValue is JSON's null.
    return {};
}

using namespace Qt::Literals::StringLiterals;

// In the order of FilterValueType.
constexpr ParameterKind kinds[] = {
    {
        .type = vtFloat,
        .keyword = "number"_L1,
        .name = "number"_L1,
        .listName = "number"_L1,
        .glslType = "float"_L1,
        .glType = GL_FLOAT,
        .editor = EditorKind::Slider,
        .ranged = true,
        .declare = declareNumber,
        .accept = acceptNumber,
        .scaled = scaledNumber,
        .upload = uploadFloat,
        .parse = parseNumberSetting,
        .format = formatNumber,
        .json = jsonNumber,
    },
    {
        .type = vtPoint,
        .keyword = "point"_L1,
        .name = "point"_L1,
        .listName = "point"_L1,
        .glslType = "vec2"_L1,
        .glType = GL_FLOAT_VEC2,
        .editor = EditorKind::PointHandle,
        .placed = true,
        .declare = declarePoint,
        .accept = acceptPoint,
        .scaled = scaledPoint,
        .upload = uploadPoint,
        .parse = parsePointSetting,
        .format = formatPoint,
        .json = jsonPoint,
    },
    {
        .type = vtColor,
        .keyword = "colour"_L1,
        .name = "colour"_L1,
        .listName = "color"_L1,
        .glslType = "vec4"_L1,
        .glType = GL_FLOAT_VEC4,
        .editor = EditorKind::Colour,
        .declare = declareColour,
        .accept = acceptColour,
        .scaled = unscaled,
        .upload = uploadColour,
        .parse = parseColourSetting,
        .format = formatColour,
        .json = jsonAsWritten,
    },
    {
        .type = vtBitmap,
        .keyword = "target"_L1,
        .name = "picture"_L1,
        .listName = "picture"_L1,
        .glslType = "sampler2D"_L1,
        .glType = GL_SAMPLER_2D,
        .editor = EditorKind::None,
        .holdsValue = false,
        .declare = declareTarget,
        .accept = acceptNothing,
        .scaled = unscaled,
        .upload = uploadNothing,
        .parse = parseNoSetting,
        .format = formatNothing,
        .json = jsonNothing,
    },
    {
        .type = vtInteger,
        .keyword = "whole"_L1,
        .name = "whole number"_L1,
        .listName = "integer"_L1,
        .glslType = "int"_L1,
        .glType = GL_INT,
        .editor = EditorKind::Slider,
        .ranged = true,
        .whole = true,
        .declare = declareWholeNumber,
        .accept = acceptWholeNumber,
        .scaled = scaledWholeNumber,
        .upload = uploadInt,
        .parse = parseWholeNumberSetting,
        .format = formatNumber,
        .json = jsonWholeNumber,
    },
    {
        .type = vtChoice,
        .keyword = "choice"_L1,
        .name = "choice"_L1,
        .listName = "choice"_L1,
        .glslType = "int"_L1,
        .glType = GL_INT,
        .editor = EditorKind::Choice,
        .whole = true,
        .labelled = true,
        .declare = declareChoice,
        .accept = acceptChoice,
        .scaled = unscaled,
        .upload = uploadInt,
        .parse = parseChoiceSetting,
        .format = formatChoice,
        .json = jsonAsWritten,
    },
    {
        .type = vtBool,
        .keyword = "on/off"_L1,
        .name = "on or off"_L1,
        .listName = "on/off"_L1,
        .glslType = "bool"_L1,
        .glType = GL_BOOL,
        .editor = EditorKind::Toggle,
        .declare = declareOnOff,
        .accept = acceptOnOff,
        .scaled = unscaled,
        .upload = uploadBool,
        .parse = parseOnOffSetting,
        .format = formatOnOff,
        .json = jsonOnOff,
    },
};

// Runs while compiling: a row put in the wrong place stops the build, where kindOf would otherwise
// hand out another kind's functions. A new row goes at the position of its enum value.
constexpr bool inTypeOrder() {
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        if (std::size_t(kinds[i].type) != i)
            return false;
    return true;
}
static_assert(inTypeOrder(), "kinds[] is indexed by FilterValueType");

} // namespace

const ParameterKind& kindOf(FilterValueType type) {
    // The index is not checked, so the type must be one that has a row. The table is static, so
    // the reference stays valid for the whole run.
    return kinds[std::size_t(type)];
}

std::span<const ParameterKind> allKinds() {
    return kinds;
}

// The match is exact, including case, and an unknown keyword gives a null pointer that the caller
// must test for.
const ParameterKind* kindByKeyword(QStringView keyword) {
    if (keyword == "color"_L1) // the American spelling of "colour" is welcome too
        return &kindOf(vtColor);
    const auto kind = std::find_if(std::cbegin(kinds), std::cend(kinds),
                                   [&](const ParameterKind& k) { return keyword == k.keyword; });
    return kind == std::cend(kinds) ? nullptr : kind;
}

QString kindKeywords() {
    QStringList keywords;
    // Listed by hand in an order for readers, with whole numbers right after numbers, rather than
    // in table order. A new type appears in the text only once it is added here.
    for (const FilterValueType type : {vtFloat, vtInteger, vtChoice, vtBool, vtPoint, vtColor, vtBitmap})
        keywords << kindOf(type).keyword;
    return keywords.join(", "_L1);
}

QString describeKind(const ParameterDeclaration& param) {
    const ParameterKind& kind = kindOf(param.ValueType);
    // Gives "number 0..100" for a ranged kind, "one of A, B" for a choice and just the name, such
    // as "point", for the rest.
    if (kind.ranged)
        return kind.name + QLatin1Char(' ') + rangeOf(param);
    if (kind.labelled)
        return QStringLiteral("one of ") + param.Choices.join(", "_L1);
    return kind.name;
}

QString formatSettingNumber(double value) {
    // Writes the fewest digits that still read back as the same double, so 0.1 stays "0.1".
    // QString::number uses the C locale, which matches what parseNumber expects.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace prismatica
