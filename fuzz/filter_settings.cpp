// The parser of filters and settings as the command-line programs take them, against the whole catalogue
// (which reads its declarations without a GPU). The first line of the input is a filter choice
// ("Name:Param=value,..."); a second line, if any, is an animation of its filter ("Param=FROM:TO").

#include "FuzzChecks.h"

#include "Catalogue.h"
#include "FilterSettings.h"
#include "ParameterKind.h"

using namespace prismatica;

namespace {

const ParameterDeclaration& declared(const FilterClass& cls, const QString& name) {
    const auto param = std::find_if(cls.Params.cbegin(), cls.Params.cend(),
                                    [&](const ParameterDeclaration& p) { return p.Name == name; });
    require(param != cls.Params.cend(), "a value is of a declared parameter, by its declared name");
    return *param;
}

// A parsed value is of its parameter's kind. Refused when out of range, it is stored as it is; let through
// to be clamped, what is stored stays as it is when stored again (which a number that is not finite is not).
void checkValue(const ParameterDeclaration& param, const QVariant& value, OutOfRange outOfRange) {
    const ParameterKind& kind = kindOf(param.ValueType);
    require(kind.holdsValue, "the Target picture is never a setting");
    const AcceptedValue stored = kind.accept(param, value);
    require(stored.value.isValid(), "a parsed value is of its parameter's kind");
    if (outOfRange == OutOfRange::Refuse)
        require(!stored.clamped && stored.value == value, "a value refused out of its range is in it");
    const AcceptedValue again = kind.accept(param, stored.value);
    require(!again.clamped && again.value == stored.value, "a stored value is stored again as it is");
}

// What the programs print of a choice (formatSettingValue) is a choice they read back.
void checkWrittenAgain(const ParsedFilterChoice& parsed) {
    const FilterClass& cls = *parsed.choice.filterClass;
    QStringList settings;
    for (const auto& [name, value] : parsed.choice.values)
        settings << name + QLatin1Char('=') + formatSettingValue(declared(cls, name), value);
    const ParsedFilterChoice again =
        parseFilterChoice(cls.Name + QLatin1Char(':') + settings.join(QLatin1Char(',')), OutOfRange::Clamp);
    require(again.ok() && again.choice.filterClass == &cls, "a choice as written reads back");
    require(again.choice.values.size() == parsed.choice.values.size(), "every setting as written reads back");
}

void checkChoice(const ParsedFilterChoice& parsed, OutOfRange outOfRange) {
    if (!parsed.ok()) {
        require(!parsed.message.isEmpty(), "a refusal says why");
        require(!parsed.choice.filterClass && parsed.choice.values.isEmpty(), "a refusal chooses nothing");
        return;
    }
    require(parsed.choice.filterClass, "a choice names a filter");
    const FilterClass& cls = *parsed.choice.filterClass;
    QStringList names;
    for (const auto& [name, value] : parsed.choice.values) {
        require(!names.contains(name), "each parameter is set once");
        names << name;
        checkValue(declared(cls, name), value, outOfRange);
    }
    checkWrittenAgain(parsed);
}

void checkSweep(const FilterClass& cls, const QString& text, OutOfRange outOfRange) {
    const ParsedParameterSweep parsed = parseParameterSweep(cls, text, outOfRange);
    if (!parsed.ok()) {
        require(!parsed.message.isEmpty(), "a refusal says why");
        return;
    }
    const ParameterDeclaration& param = declared(cls, parsed.sweep.parameter);
    require(kindOf(param.ValueType).ranged, "only numbers with a range animate");
    for (const double end : {parsed.sweep.from, parsed.sweep.to})
        require(end >= param.Min.toDouble() && end <= param.Max.toDouble(),
                "an animation stays in its range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool catalogueRead = !allFilterNames().isEmpty();
    require(catalogueRead, "the catalogue has filters to choose");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString choice = text.section(QLatin1Char('\n'), 0, 0);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    for (const OutOfRange outOfRange : {OutOfRange::Refuse, OutOfRange::Clamp}) {
        const ParsedFilterChoice parsed = parseFilterChoice(choice, outOfRange);
        checkChoice(parsed, outOfRange);
        if (parsed.error == ChoiceError::UnknownFilter)
            break; // the name alone is at fault, whatever is done out of range
        if (parsed.ok() && newline >= 0)
            checkSweep(*parsed.choice.filterClass, text.mid(newline + 1), outOfRange);
    }
    return 0;
}
