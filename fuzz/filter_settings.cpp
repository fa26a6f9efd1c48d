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

// A value the settings hold is of its parameter's kind, and stays as it is when stored again.
void checkValue(const ParameterDeclaration& param, const QVariant& value) {
    const ParameterKind& kind = kindOf(param.ValueType);
    const AcceptedValue again = kind.accept(param, value);
    require(again.value.isValid(), "a value held is of its parameter's kind");
    require(!again.clamped && again.value == value, "a value held is stored again as it is");
}

// What the programs write of settings (settingsText, settingsJson) reads back as the same settings.
void checkWrittenAgain(const Settings& settings) {
    const ParsedSettings text = parseSettings(settingsText(settings));
    require(text.ok() && text.notes.isEmpty() && text.settings == settings, "settings as written read back");
    const ParsedSettings json = settingsFromJson(settingsJson(settings));
    require(json.ok() && json.notes.isEmpty() && json.settings == settings, "settings as JSON read back");
}

void checkSettings(const ParsedSettings& parsed) {
    if (!parsed.ok()) {
        require(!parsed.message.isEmpty(), "a refusal says why");
        require(parsed.settings.isEmpty(), "a refusal chooses nothing");
        return;
    }
    const FilterClass& cls = parsed.settings.filterClass();
    require(FindFilterClass(cls.Name), "settings name a filter");
    for (const auto& [name, value] : parsed.settings.namedValues())
        checkValue(declared(cls, name), value);
    checkWrittenAgain(parsed.settings);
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
        const ParsedSettings parsed = parseSettings(choice, outOfRange);
        checkSettings(parsed);
        if (parsed.error == SettingsError::UnknownFilter)
            break; // the name alone is at fault, whatever is done out of range
        if (parsed.ok() && newline >= 0)
            checkSweep(parsed.settings.filterClass(), text.mid(newline + 1), outOfRange);
    }
    return 0;
}
