#include "FilterSettings.h"

#include "Catalogue.h"
#include "Filter.h"
#include "ParameterKind.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace prismatica {

namespace {

// Text from the command line as a message quotes it: whole, or its start and its length when it is long.
QString quoted(const QString& text) {
    constexpr qsizetype longest = 80, kept = 40;
    if (text.size() <= longest)
        return text;
    return QStringLiteral("%1\u2026 (%2 characters)").arg(text.left(kept)).arg(text.size());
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
    const ParameterDeclaration* param = findParam(cls, name);
    if (!param)
        return fail(ChoiceError::UnknownParameter,
                    QStringLiteral("no parameter \"%1\"; %2").arg(quoted(name), parameterList(cls)));
    if (!kindOf(param->ValueType).holdsValue)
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

    const QString text = setting.mid(equals + 1).trimmed();
    const QString written = param->Name + QLatin1Char('=') + quoted(text);
    const SettingValue value = kindOf(param->ValueType).parse(*param, written, text, outOfRange);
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
    const ParameterDeclaration* param = findParam(cls, name);
    if (!param)
        return fail(
            ChoiceError::UnknownParameter,
            QStringLiteral("no parameter \"%1\" to animate; %2").arg(quoted(name), parameterList(cls)));
    const ParameterKind& kind = kindOf(param->ValueType);
    if (!kind.ranged)
        return fail(ChoiceError::NotANumber, QStringLiteral("%1 is not a number (%2): only numbers animate")
                                                 .arg(param->Name, describeKind(*param)));
    const QStringList ends = text.mid(equals + 1).split(QLatin1Char(':'));
    if (equals < 0 || ends.size() != 2)
        return fail(ChoiceError::BadValue,
                    QStringLiteral("write the animation as %1=FROM:TO").arg(param->Name));
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const QString end = ends[i].trimmed();
        const SettingValue value = kind.parse(*param, param->Name + QLatin1Char('=') + end, end, outOfRange);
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
    std::vector<Candidate> candidates;
    for (const QString& known : allFilterNames()) {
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

} // namespace prismatica
