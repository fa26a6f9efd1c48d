#include "FilterSettings.h"

#include "Catalogue.h"
#include "Filter.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString formatNumber(double value) {
    return QString::number(value, 'g', 10);
}

// Text from the command line as a message quotes it: whole, or its start and its length when it is long.
QString quoted(const QString& text) {
    constexpr qsizetype longest = 80, kept = 40;
    if (text.size() <= longest)
        return text;
    return QStringLiteral("%1\u2026 (%2 characters)").arg(text.left(kept)).arg(text.size());
}

QString rangeOf(const FilterValueRec& param) {
    return formatNumber(param.Min.toDouble()) + QStringLiteral("..") + formatNumber(param.Max.toDouble());
}

QString kindOf(const FilterValueRec& param) {
    switch (param.ValueType) {
    case vtFloat:
        return QStringLiteral("number ") + rangeOf(param);
    case vtInteger:
        return QStringLiteral("whole number ") + rangeOf(param);
    case vtChoice:
        return QStringLiteral("one of ") + param.Choices.join(QStringLiteral(", "));
    case vtBool:
        return QStringLiteral("on or off");
    case vtPoint:
        return QStringLiteral("point");
    case vtColor:
        return QStringLiteral("colour");
    case vtBitmap:
        return QStringLiteral("picture");
    }
    return {};
}

// Splits at the commas that are not inside a point's parentheses.
QStringList splitSettings(const QString& text) {
    QStringList settings;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(depth - 1, 0);
        if (c == QLatin1Char(',') && depth == 0) {
            settings << current;
            current.clear();
        } else {
            current += c;
        }
    }
    settings << current;
    return settings;
}

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QPointF> parsePoint(const QString& text) {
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

std::optional<quint32> parseColor(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const quint32 digits = text.mid(1).toUInt(nullptr, 16);
    return text.size() == 7 ? 0xFF000000u | digits : digits;
}

const FilterValueRec* findParam(const FilterClass& cls, const QString& name) {
    for (const FilterValueRec& p : cls.Params)
        if (SameName(p.Name, name))
            return &p;
    return nullptr;
}

QString parameterList(const FilterClass& cls) {
    QStringList params;
    for (const FilterValueRec& p : cls.Params)
        params << QStringLiteral("%1 (%2)").arg(p.Name, kindOf(p));
    return params.isEmpty() ? QStringLiteral("%1 has no parameters").arg(cls.Name)
                            : QStringLiteral("its parameters: %1").arg(params.join(QStringLiteral(", ")));
}

// A setting's value as the parameter takes it, or why it is refused.
struct SettingValue {
    QVariant value;  // invalid when refused
    QString problem; // the refusal
    QString note;    // a number clamped into its range
};

SettingValue refused(const QString& problem) {
    return {{}, problem, {}};
}

// A number, or with `whole` a whole number, checked against the parameter's range.
SettingValue numberSetting(const FilterValueRec& param, const QString& written, const QString& text,
                           OutOfRange outOfRange, bool whole) {
    const std::optional<double> number = parseNumber(text);
    if (!number)
        return refused(QStringLiteral("%1 is not a number").arg(written));
    if (!std::isfinite(*number))
        return refused(
            QStringLiteral("%1 is not a finite number; the range is %2").arg(written, rangeOf(param)));
    if (whole && *number != std::floor(*number))
        return refused(
            QStringLiteral("%1 is not a whole number; the range is %2").arg(written, rangeOf(param)));
    const double inRange = std::min(std::max(*number, param.Min.toDouble()), param.Max.toDouble());
    QString note;
    if (inRange != *number) {
        if (outOfRange == OutOfRange::Refuse)
            return refused(QStringLiteral("%1 is out of range %2").arg(written, rangeOf(param)));
        note = QStringLiteral("%1 is out of range %2; clamped to %3")
                   .arg(written, rangeOf(param), formatNumber(inRange));
    }
    // The filter clamps a number itself; a whole number is stored clamped, as an int holds it.
    return {whole ? QVariant(int(inRange)) : QVariant(*number), {}, note};
}

// A label (ignoring case) or the index of one.
SettingValue choiceSetting(const FilterValueRec& param, const QString& written, const QString& text,
                           OutOfRange outOfRange) {
    for (qsizetype i = 0; i < param.Choices.size(); ++i)
        if (SameName(param.Choices[i], text))
            return {int(i), {}, {}};
    if (!parseNumber(text))
        return refused(QStringLiteral("%1 is not a choice; write %2=label, one of %3")
                           .arg(written, param.Name, param.Choices.join(QStringLiteral(", "))));
    return numberSetting(param, written, text, outOfRange, true);
}

SettingValue onOffSetting(const FilterValueRec& param, const QString& written, const QString& text) {
    static const QStringList on{QStringLiteral("on"), QStringLiteral("true"), QStringLiteral("1")};
    static const QStringList off{QStringLiteral("off"), QStringLiteral("false"), QStringLiteral("0")};
    if (on.contains(text, Qt::CaseInsensitive))
        return {true, {}, {}};
    if (off.contains(text, Qt::CaseInsensitive))
        return {false, {}, {}};
    return refused(QStringLiteral("%1 is not on or off; write %2=on or %2=off").arg(written, param.Name));
}

SettingValue parseValue(const FilterValueRec& param, const QString& text, OutOfRange outOfRange) {
    const QString written = param.Name + QLatin1Char('=') + quoted(text);
    switch (param.ValueType) {
    case vtFloat:
        return numberSetting(param, written, text, outOfRange, false);
    case vtInteger:
        return numberSetting(param, written, text, outOfRange, true);
    case vtChoice:
        return choiceSetting(param, written, text, outOfRange);
    case vtBool:
        return onOffSetting(param, written, text);
    case vtPoint:
        if (const std::optional<QPointF> point = parsePoint(text))
            return {*point, {}, {}};
        return refused(
            QStringLiteral("%1 is not a point; write %2=(x,y) in pixels").arg(written, param.Name));
    case vtColor:
        if (const std::optional<quint32> color = parseColor(text))
            return {*color, {}, {}};
        return refused(
            QStringLiteral("%1 is not a colour; write %2=#RRGGBB or #AARRGGBB").arg(written, param.Name));
    case vtBitmap:
        break;
    }
    return refused(QStringLiteral("%1 takes no value").arg(param.Name));
}

// Parses one "Param=value" of the filter into `parsed`; false with the error filled in when it cannot.
bool parseSetting(const FilterClass& cls, const QString& setting, OutOfRange outOfRange,
                  ParsedFilterChoice& parsed) {
    const auto fail = [&](ChoiceError error, const QString& message) {
        parsed.error = error;
        parsed.message = cls.Name + QStringLiteral(": ") + message;
        return false;
    };
    const qsizetype equals = setting.indexOf(QLatin1Char('='));
    const QString name = setting.left(equals).trimmed();
    const FilterValueRec* param = findParam(cls, name);
    if (!param)
        return fail(ChoiceError::UnknownParameter,
                    QStringLiteral("no parameter \"%1\"; %2").arg(quoted(name), parameterList(cls)));
    if (param->ValueType == vtBitmap)
        return fail(ChoiceError::BadValue,
                    QStringLiteral("%1 is the second picture: give it with --target FILE").arg(param->Name));
    if (equals < 0)
        return fail(ChoiceError::BadValue,
                    QStringLiteral("%1 has no value; write %1=value").arg(param->Name));
    const auto& values = parsed.choice.values;
    if (std::any_of(values.cbegin(), values.cend(),
                    [&](const auto& given) { return given.first == param->Name; }))
        return fail(ChoiceError::BadValue,
                    QStringLiteral("%1 is given twice; give each parameter once").arg(param->Name));

    const SettingValue value = parseValue(*param, setting.mid(equals + 1).trimmed(), outOfRange);
    if (!value.value.isValid())
        return fail(ChoiceError::BadValue, value.problem);
    if (!value.note.isEmpty())
        parsed.notes << cls.Name + QStringLiteral(": ") + value.note;
    parsed.choice.values.append({param->Name, value.value});
    return true;
}

// Edit distance between two names, ignoring the case of A to Z.
int editDistance(const QString& a, const QString& b) {
    const QString x = a.toLower(), y = b.toLower();
    std::vector<int> row(std::size_t(y.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] =
                std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

void FilterChoice::applyTo(Filter& filter) const {
    for (const auto& [name, value] : values)
        filter.setValue(name, value);
}

ParsedFilterChoice parseFilterChoice(const QString& text, OutOfRange outOfRange) {
    ParsedFilterChoice parsed;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = text.left(colon).trimmed();
    parsed.choice.filterClass = FindFilterClass(name);
    if (!parsed.choice.filterClass) {
        parsed.error = ChoiceError::UnknownFilter;
        parsed.message = QStringLiteral("unknown filter \"%1\"").arg(quoted(name));
        if (const QStringList close = closestFilterNames(name); !close.isEmpty())
            parsed.message += QStringLiteral("; did you mean %1?").arg(close.join(QStringLiteral(", ")));
        return parsed;
    }
    if (colon < 0)
        return parsed;
    for (const QString& setting : splitSettings(text.mid(colon + 1))) {
        if (setting.trimmed().isEmpty())
            continue;
        if (!parseSetting(*parsed.choice.filterClass, setting, outOfRange, parsed)) {
            parsed.choice = {};
            return parsed;
        }
    }
    return parsed;
}

ParsedParameterSweep parseParameterSweep(const FilterClass& cls, const QString& text, OutOfRange outOfRange) {
    ParsedParameterSweep parsed;
    const auto fail = [&](ChoiceError error, const QString& message) {
        parsed.error = error;
        parsed.message = cls.Name + QStringLiteral(": ") + message;
        return parsed;
    };
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QString name = text.left(equals).trimmed();
    const FilterValueRec* param = findParam(cls, name);
    if (!param)
        return fail(
            ChoiceError::UnknownParameter,
            QStringLiteral("no parameter \"%1\" to animate; %2").arg(quoted(name), parameterList(cls)));
    if (param->ValueType != vtFloat && param->ValueType != vtInteger)
        return fail(
            ChoiceError::NotANumber,
            QStringLiteral("%1 is not a number (%2): only numbers animate").arg(param->Name, kindOf(*param)));
    const QStringList ends = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals < 0 || ends.size() != 2)
        return fail(ChoiceError::BadValue,
                    QStringLiteral("write the animation as %1=FROM:TO").arg(param->Name));
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const QString end = ends[i].trimmed();
        const SettingValue value = numberSetting(*param, param->Name + QLatin1Char('=') + end, end,
                                                 outOfRange, param->ValueType == vtInteger);
        if (!value.value.isValid())
            return fail(ChoiceError::BadValue, value.problem);
        if (!value.note.isEmpty())
            parsed.notes << cls.Name + QStringLiteral(": ") + value.note;
        values[i] = std::clamp(value.value.toDouble(), param->Min.toDouble(), param->Max.toDouble());
    }
    parsed.sweep = {param->Name, values[0], values[1]};
    return parsed;
}

QString formatSettingValue(FilterValueType type, const QVariant& value) {
    switch (type) {
    case vtFloat:
    case vtInteger:
    case vtChoice:
        return formatNumber(value.toDouble());
    case vtBool:
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    case vtPoint: {
        const QPointF p = value.toPointF();
        return QStringLiteral("(%1,%2)").arg(formatNumber(p.x()), formatNumber(p.y()));
    }
    case vtColor:
        return QStringLiteral("#%1").arg(value.toUInt(), 8, 16, QLatin1Char('0')).toUpper();
    case vtBitmap:
        break;
    }
    return {};
}

QString formatSettingValue(const FilterValueRec& param, const QVariant& value) {
    if (param.ValueType == vtChoice)
        return param.Choices.value(value.toInt());
    return formatSettingValue(param.ValueType, value);
}

QStringList closestFilterNames(const QString& name, int count) {
    struct Candidate {
        int distance;
        QString name;
    };
    // A name counts as close when a third of its letters (at least two) would mend it, or when one name holds
    // the other ("blur" finds the blurs).
    const int tolerance = std::max(2, int(name.size()) / 3);
    std::vector<Candidate> candidates;
    for (const QString& known : AllFilterNames()) {
        const bool contains = !name.isEmpty() && (known.contains(name, Qt::CaseInsensitive) ||
                                                  name.contains(known, Qt::CaseInsensitive));
        // The lengths' difference is the least distance there can be: long text is not compared letter by
        // letter with every name.
        if (!contains && std::abs(name.size() - known.size()) > tolerance)
            continue;
        const int distance = editDistance(name, known);
        if (distance <= tolerance || contains)
            candidates.push_back({distance, known});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    QStringList names;
    for (const Candidate& c : candidates)
        if (names.size() < count)
            names << c.name;
    return names;
}
