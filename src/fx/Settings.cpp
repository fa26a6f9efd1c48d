/*
 * Keeps one value per declared parameter, with the value list parallel to the class's parameter
 * list, so one index serves both. Writes by name are resolved to an index and then pass through
 * the parameter kind's accept function. Points also depend on the picture size last placed on,
 * with the design size standing in until there is one.
 */
#include "Settings.h"

#include "ParameterKind.h"

#include <algorithm>

namespace prismatica {

Settings::Settings(FilterClass cls)
    : class_(std::move(cls)), values_(class_.defaultValues(DesignInputSize)) {}

qsizetype Settings::indexOf(const QString& name) const {
    // Returns the first match, so of two parameters with the same name only the earlier is reached
    // by name.
    for (qsizetype i = 0; i < class_.Params.size(); ++i)
        if (sameName(class_.Params[i].Name, name))
            return i;
    return -1;
}

ValueWrite Settings::set(qsizetype index, const QVariant& value) {
    // Also catches the -1 that indexOf gives for an unknown name.
    if (index < 0 || index >= values_.size())
        return ValueWrite::UnknownName;
    const ParameterDeclaration& declared = class_.Params[index];
    AcceptedValue stored = kindOf(declared.ValueType).accept(declared, value);
    if (!stored.value.isValid())
        return ValueWrite::WrongKind;
    values_[index] = std::move(stored.value);
    return stored.clamped ? ValueWrite::Clamped : ValueWrite::Stored;
}

ValueWrite Settings::set(const QString& name, const QVariant& value) {
    return set(indexOf(name), value);
}

std::optional<QVariant> Settings::value(const QString& name) const {
    const qsizetype i = indexOf(name);
    // A declared parameter without a value gives an engaged optional holding an invalid variant,
    // not nullopt.
    return i < 0 ? std::nullopt : std::optional(values_[i]);
}

QList<QPair<QString, QVariant>> Settings::namedValues() const {
    QList<QPair<QString, QVariant>> named;
    for (qsizetype i = 0; i < class_.Params.size(); ++i)
        if (kindOf(class_.Params[i].ValueType).holdsValue)
            named.append({class_.Params[i].Name, values_[i]});
    return named;
}

bool Settings::isDefault(qsizetype index) const {
    return values_[index] == placedDefault(class_.Params[index], placedOn_.value_or(DesignInputSize));
}

// Points put elsewhere than their default are kept, but a picture that replaces an earlier one pulls them
// into its bounds.
void Settings::placeOn(QSize pictureSize) {
    if (pictureSize.isEmpty() || placedOn_ == pictureSize)
        return;
    // The size the current points belong to; their defaults have to be worked out for it, so
    // placedOn_ is replaced only after the loop.
    const QSize from = placedOn_.value_or(DesignInputSize);
    for (qsizetype i = 0; i < class_.Params.size(); ++i) {
        const ParameterDeclaration& declared = class_.Params[i];
        if (!kindOf(declared.ValueType).placed)
            continue;
        // A point set by hand exactly on its default counts as default and moves too.
        if (values_[i] == placedDefault(declared, from))
            values_[i] = placedDefault(declared, pictureSize);
        else if (placedOn_) {
            // Placed anew on 600 x 400, a point at (900, 300) becomes (600, 300).
            const QPointF point = values_[i].toPointF();
            values_[i] = QPointF(std::clamp(point.x(), 0.0, double(pictureSize.width())),
                                 std::clamp(point.y(), 0.0, double(pictureSize.height())));
        }
    }
    placedOn_ = pictureSize;
}

FilterRec Settings::record() const {
    return class_.record(values_, placedOn_.value_or(DesignInputSize));
}

Settings Settings::withClass(const FilterClass& cls) const {
    Settings renewed(cls);
    // Placing comes before copying: done afterwards, it could move a copied point that happens to
    // equal the design size's default.
    if (placedOn_)
        renewed.placeOn(*placedOn_);
    for (qsizetype i = 0; i < class_.Params.size(); ++i) {
        const qsizetype j = renewed.indexOf(class_.Params[i].Name);
        // Going through set fits the old value to the new declaration, so a narrowed range clamps
        // it.
        if (j >= 0 && cls.Params[j].ValueType == class_.Params[i].ValueType)
            renewed.set(j, values_[i]);
    }
    return renewed;
}

bool Settings::sameClass(const Settings& other) const {
    return class_.Name == other.class_.Name &&
           std::equal(class_.Passes.cbegin(), class_.Passes.cend(), other.class_.Passes.cbegin(),
                      other.class_.Passes.cend(),
                      [](const RenderPass& a, const RenderPass& b) { return a.shader == b.shader; });
}

bool Settings::operator==(const Settings& other) const {
    return sameClass(other) && values_ == other.values_ && placedOn_ == other.placedOn_;
}

} // namespace prismatica
