/*
 * Turns a filter and its parameter values from command-line text or JSON into Settings and writes
 * them back in either form, and also reads the two ends of an animated parameter. Both readers
 * first look up the filter, then hand a list of "Param=value" texts to parseAll(); JSON values are
 * rewritten as such texts, so both forms obey the same checks. What differs between kinds of value
 * is delegated to kindOf(). Failures come back as an error code and a message in the result, so
 * callers test ok() before using the settings. The writers leave out values at their defaults,
 * which the readers fill in again by starting from them.
 */
#include "FilterSettings.h"

#include "Catalogue.h"
#include "ParameterKind.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace prismatica {

namespace {

// Text from the command line as a message quotes it: whole, or its start and its length when it is long.
QString quoted(const QString& text) {
    // An 81-character text is cut to its first 40 characters plus the note "(81 characters)",
    // while one of 80 is still quoted whole.
    constexpr qsizetype longest = 80, kept = 40;
    if (text.size() <= longest)
        return text;
    return QStringLiteral("%1\u2026 (%2 characters)").arg(text.left(kept)).arg(text.size());
}

// Splits at the commas that are not inside a point's parentheses.
QStringList splitSettings(const QString& text) {
    // "Angle=90,Center=(120,80)" gives two pieces, because the second comma is met at depth 1. An
    // empty text gives one empty piece, which parseAll() skips.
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
    // The last piece has no comma after it, so it is added here.
    settings << current;
    return settings;
}

// The result points into the class's own Params and is valid only as long as those are; null means
// no parameter has the name.
const ParameterDeclaration* findParam(const FilterClass& cls, const QString& name) {
    for (const ParameterDeclaration& p : cls.Params)
        if (sameName(p.Name, name))
            return &p;
    return nullptr;
}

QString parameterList(const FilterClass& cls) {
    QStringList params;
    for (const ParameterDeclaration& p : cls.Params)
        params << QStringLiteral("%1 (%2)").arg(p.Name, describeKind(p));
    return params.isEmpty() ? QStringLiteral("%1 has no parameters").arg(cls.Name)
                            : QStringLiteral("its parameters: %1").arg(params.join(QStringLiteral(", ")));
}

// Parses one "Param=value" of the filter into `parsed`, unless `given` holds its parameter already; false
// with the error filled in when it cannot.
bool parseSetting(const QString& setting, OutOfRange outOfRange, QStringList& given, ParsedSettings& parsed) {
    // The class is read from the settings themselves, so `parsed` must come from a successful
    // filterNamed().
    const FilterClass& cls = parsed.settings.filterClass();
    const auto fail = [&](SettingsError error, const QString& message) {
        parsed.error = error;
        parsed.message = cls.Name + QStringLiteral(": ") + message;
        return false;
    };
    // Only the first "=" separates, so later ones belong to the value. Without one, indexOf()
    // gives -1 and left(-1) returns the whole text, which lets a bare name be looked up before its
    // missing value is reported.
    const qsizetype equals = setting.indexOf(QLatin1Char('='));
    const QString name = setting.left(equals).trimmed();
    const ParameterDeclaration* param = findParam(cls, name);
    if (!param)
        return fail(SettingsError::UnknownParameter,
                    QStringLiteral("no parameter \"%1\"; %2").arg(quoted(name), parameterList(cls)));
    // Checked before the missing "=", so that naming the picture parameter points to --target
    // whether or not a value follows.
    if (!kindOf(param->ValueType).holdsValue)
        return fail(SettingsError::BadValue,
                    QStringLiteral("%1 is the second picture: give it with --target FILE").arg(param->Name));
    if (equals < 0)
        return fail(SettingsError::BadValue,
                    QStringLiteral("%1 has no value; write %1=value").arg(param->Name));
    // `given` holds declared names rather than typed ones, so "angle=1,Angle=2" counts as the same
    // parameter twice.
    if (given.contains(param->Name))
        return fail(SettingsError::BadValue,
                    QStringLiteral("%1 is given twice; give each parameter once").arg(param->Name));

    const QString text = setting.mid(equals + 1).trimmed();
    const QString written = param->Name + QLatin1Char('=') + quoted(text);
    const SettingValue value = kindOf(param->ValueType).parse(*param, written, text, outOfRange);
    // An invalid variant is how the kind's parser reports failure, with the reason in `problem`. A
    // note, in contrast, accompanies a value that is accepted.
    if (!value.value.isValid())
        return fail(SettingsError::BadValue, value.problem);
    if (!value.note.isEmpty())
        parsed.notes << cls.Name + QStringLiteral(": ") + value.note;
    // Reached only after all the checks, so a refused setting changes neither the settings nor
    // `given`.
    parsed.settings.set(param->Name, value.value);
    given << param->Name;
    return true;
}

// The settings of the named filter at their defaults, or the error of an unknown name.
ParsedSettings filterNamed(const QString& name) {
    ParsedSettings parsed;
    if (const FilterClass* cls = FindFilterClass(name)) {
        parsed.settings = Settings(*cls);
        return parsed;
    }
    // `settings` stays default-constructed here, so callers must not go on to parse values into
    // it.
    parsed.error = SettingsError::UnknownFilter;
    parsed.message = QStringLiteral("unknown filter \"%1\"").arg(quoted(name));
    if (const QStringList close = closestFilterNames(name); !close.isEmpty())
        parsed.message += QStringLiteral("; did you mean %1?").arg(close.join(QStringLiteral(", ")));
    return parsed;
}

// Parses each "Param=value" into `parsed`; on the first that fails, the settings are dropped.
void parseAll(const QStringList& settings, OutOfRange outOfRange, ParsedSettings& parsed) {
    // Lives for one call, so the check for repeated parameters covers one filter's list. Blank
    // pieces are passed over, which makes "Swirl:" and a trailing comma acceptable.
    QStringList given;
    for (const QString& setting : settings)
        if (!setting.trimmed().isEmpty() && !parseSetting(setting, outOfRange, given, parsed)) {
            // Settings parsed before the failure are discarded too, so a caller never gets a
            // half-applied list; the error, message and notes remain.
            parsed.settings = {};
            return;
        }
}

// A value of a preset as the text form writes it; nothing for JSON that holds no value of any kind.
std::optional<QString> jsonValueText(const QJsonValue& value) {
    if (value.isDouble())
        return formatSettingNumber(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    if (value.isString())
        return value.toString();
    // toArray() gives an empty array for anything that is not one, so null and objects fail the
    // size test and end in nullopt. [120, 80] becomes "(120,80)".
    const QJsonArray xy = value.toArray();
    if (xy.size() == 2 && xy[0].isDouble() && xy[1].isDouble())
        return QStringLiteral("(%1,%2)").arg(formatSettingNumber(xy[0].toDouble()),
                                             formatSettingNumber(xy[1].toDouble()));
    return std::nullopt;
}

// A value as the text form writes it: a choice whose label holds a character of the syntax by its index.
QString writtenValue(const ParameterDeclaration& param, const QVariant& value) {
    // These characters steer the parsing: a label such as "Soft, wide" would be split at its comma
    // when read back, so the index is written instead.
    static const QRegularExpression syntax(QStringLiteral("[,=():]"));
    const QString label = formatSettingValue(param, value);
    return kindOf(param.ValueType).labelled && label.contains(syntax)
               ? formatSettingValue(param.ValueType, value)
               : label;
}

// Edit distance between two names, ignoring the case of A to Z.
int editDistance(const QString& a, const QString& b) {
    // Keeps one row of the usual distance table: before round i, row[j] is the cost of turning the
    // first i-1 letters of x into the first j of y. "Swril" and "Swirl" are 2 apart, as swapped
    // letters count as two replacements.
    const QString x = a.toLower(), y = b.toLower();
    std::vector<int> row(std::size_t(y.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        // The row is overwritten in place, so the value up and to the left must be saved before it
        // is lost; `above` carries it on to the next column.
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

ParsedSettings parseSettings(const QString& text, OutOfRange outOfRange) {
    // Only the first colon ends the name. Without one, left(-1) yields the whole text and the
    // filter keeps its defaults.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    ParsedSettings parsed = filterNamed(text.left(colon).trimmed());
    if (parsed.ok() && colon >= 0)
        parseAll(splitSettings(text.mid(colon + 1)), outOfRange, parsed);
    return parsed;
}

QString settingsText(const Settings& settings) {
    const FilterClass& cls = settings.filterClass();
    QStringList written;
    // values() runs parallel to Params, so the same index serves both. Picture parameters are
    // skipped because parseSetting() would refuse them.
    for (qsizetype i = 0; i < cls.Params.size(); ++i)
        if (kindOf(cls.Params[i].ValueType).holdsValue && !settings.isDefault(i))
            written << cls.Params[i].Name + QLatin1Char('=') +
                           writtenValue(cls.Params[i], settings.values()[i]);
    return written.isEmpty() ? cls.Name : cls.Name + QLatin1Char(':') + written.join(QLatin1Char(','));
}

ParsedSettings settingsFromJson(const QJsonObject& json, OutOfRange outOfRange) {
    const QJsonValue name = json.value(QLatin1String("filter"));
    if (!name.isString()) {
        ParsedSettings parsed;
        parsed.error = SettingsError::UnknownFilter;
        parsed.message = QStringLiteral("a layer without a \"filter\" name");
        return parsed;
    }
    ParsedSettings parsed = filterNamed(name.toString());
    if (!parsed.ok())
        return parsed;
    const QJsonValue values = json.value(QLatin1String("values"));
    // A missing "values" is allowed and means all defaults, but a present one that is no object,
    // null included, is refused.
    if (!values.isUndefined() && !values.isObject()) {
        // The new result is built in full before it is assigned, so the filter's name can still be
        // read from the settings being replaced.
        parsed = {{},
                  SettingsError::BadValue,
                  parsed.settings.filterClass().Name + QStringLiteral(": its \"values\" are no object"),
                  {}};
        return parsed;
    }
    // The texts go to parseAll() as a list and not through splitSettings(), so a comma inside a
    // JSON string does not split its value. JSON without a text form becomes "(no value)" and is
    // left to the parameter's parser, after its name has been checked.
    QStringList settings;
    const QJsonObject byName = values.toObject();
    for (auto value = byName.begin(); value != byName.end(); ++value)
        settings << value.key() + QLatin1Char('=') +
                        jsonValueText(*value).value_or(QStringLiteral("(no value)"));
    parseAll(settings, outOfRange, parsed);
    return parsed;
}

QJsonObject settingsJson(const Settings& settings) {
    const FilterClass& cls = settings.filterClass();
    QJsonObject values;
    for (qsizetype i = 0; i < cls.Params.size(); ++i) {
        const ParameterDeclaration& param = cls.Params[i];
        if (kindOf(param.ValueType).holdsValue && !settings.isDefault(i))
            values.insert(param.Name, kindOf(param.ValueType).json(param, settings.values()[i]));
    }
    QJsonObject json{{QStringLiteral("filter"), cls.Name}};
    // With everything at its default the key is left out, which settingsFromJson() reads as the
    // defaults.
    if (!values.isEmpty())
        json.insert(QStringLiteral("values"), values);
    return json;
}

ParsedParameterSweep parseParameterSweep(const FilterClass& cls, const QString& text, OutOfRange outOfRange) {
    ParsedParameterSweep parsed;
    // Returns a copy of the result, including any notes gathered so far, so each check below can
    // leave in one statement.
    const auto fail = [&](SettingsError error, const QString& message) {
        parsed.error = error;
        parsed.message = cls.Name + QStringLiteral(": ") + message;
        return parsed;
    };
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QString name = text.left(equals).trimmed();
    const ParameterDeclaration* param = findParam(cls, name);
    if (!param)
        return fail(
            SettingsError::UnknownParameter,
            QStringLiteral("no parameter \"%1\" to animate; %2").arg(quoted(name), parameterList(cls)));
    const ParameterKind& kind = kindOf(param->ValueType);
    // Moving between two ends needs a range and values that convert to double, so kinds without a
    // range are refused before their text is looked at.
    if (!kind.ranged)
        return fail(SettingsError::NotANumber, QStringLiteral("%1 is not a number (%2): only numbers animate")
                                                   .arg(param->Name, describeKind(*param)));
    // "0:100" gives two ends, while "5" and "1:2:3" fail the count. With no "=", mid(0) takes the
    // whole text, which the next test refuses whatever its count.
    const QStringList ends = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals < 0 || ends.size() != 2)
        return fail(SettingsError::BadValue,
                    QStringLiteral("write the animation as %1=FROM:TO").arg(param->Name));
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const QString end = ends[i].trimmed();
        const SettingValue value = kind.parse(*param, param->Name + QLatin1Char('=') + end, end, outOfRange);
        if (!value.value.isValid())
            return fail(SettingsError::BadValue, value.problem);
        if (!value.note.isEmpty())
            parsed.notes << cls.Name + QStringLiteral(": ") + value.note;
        // Keeps both ends inside the declared range whatever the parser let through: 150 for a
        // range of 0 to 100 becomes 100. The ends are not ordered, so 100:0 runs downwards.
        values[i] = std::clamp(value.value.toDouble(), param->Min.toDouble(), param->Max.toDouble());
    }
    parsed.sweep = {param->Name, values[0], values[1]};
    return parsed;
}

QString formatSettingValue(FilterValueType type, const QVariant& value) {
    // Null stands for no labels, which makes a choice come out as its index.
    return kindOf(type).format(value, nullptr);
}

QString formatSettingValue(const ParameterDeclaration& param, const QVariant& value) {
    return kindOf(param.ValueType).format(value, &param.Choices);
}

QStringList closestFilterNames(const QString& name, int count) {
    struct Candidate {
        int distance;
        QString name;
    };
    // A name counts as close when a third of its letters (at least two) would mend it, or when one name holds
    // the other ("blur" finds the blurs).
    const int tolerance = std::max(2, int(name.size()) / 3);
    // For "Swril" the tolerance is max(2, 5 / 3) = 2, which just admits "Swirl"; a name of 12
    // letters allows 4.
    std::vector<Candidate> candidates;
    for (const QString& known : allFilterNames()) {
        // An empty name is excluded because every string contains it, which would make the whole
        // catalogue match.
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
    // Stable, so that names at equal distance keep the order of the catalogue. Matches by
    // containment are ranked by their distance too, so long ones may fall behind and be cut by
    // `count`.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    QStringList names;
    for (const Candidate& c : candidates)
        if (names.size() < count)
            names << c.name;
    return names;
}

} // namespace prismatica
