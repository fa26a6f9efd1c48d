/*
 * Builds parameter declarations for each kind of value and derives from them what depends on a
 * picture: placed defaults, scaled values and attribute records. Declarations stay independent of
 * picture size; kindOf() decides which kinds are placed or scaled. The records are filled by
 * position, so their field order in the header matters here.
 */
#include "FilterTypes.h"

#include "ParameterKind.h"

#include <cmath>

namespace prismatica {

QVariant PointValue(double x, double y) {
    return QVariant(QPointF(x, y));
}

QPointF resolvePoint(RelativePoint where, QSize pictureSize) {
    // Floor also rounds negative positions down, and a fraction of 1 lands one past the last
    // pixel: 100 for a width of 100.
    return {std::floor(where.x * pictureSize.width()), std::floor(where.y * pictureSize.height())};
}

QVariant placedDefault(const ParameterDeclaration& declared, QSize inputSize) {
    return kindOf(declared.ValueType).placed ? QVariant(resolvePoint(declared.RelativeDefault, inputSize))
                                             : declared.Default;
}

QVariant scaledValue(const ParameterDeclaration& declared, const QVariant& value, double pixelScale) {
    // At scale 1 the value is returned untouched, without any rounding.
    return pixelScale == 1 ? value : kindOf(declared.ValueType).scaled(declared, value, pixelScale);
}

FilterValueRec valueRecord(const ParameterDeclaration& declared, const QVariant& value, QSize inputSize) {
    const QVariant def = placedDefault(declared, inputSize);
    const bool placed = kindOf(declared.ValueType).placed;
    return {declared.Name,
            declared.Desc,
            declared.ValueType,
            value,
            placed ? def : declared.Min,
            placed ? def : declared.Max,
            def,
            declared.Choices,
            declared.Unit};
}

namespace {
// Other letters pass unchanged, so "É" and "é" stay different.
QChar foldAsciiCase(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
}
} // namespace

bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAsciiCase(a[i]) != foldAsciiCase(b[i]))
            return false;
    return true;
}

ParameterDeclaration number(const QString& name, const QString& desc, double min, double max, double def) {
    return {name, desc, vtFloat, min, max, def};
}

ParameterDeclaration pixels(ParameterDeclaration value) {
    // Checked in debug builds only.
    Q_ASSERT(kindOf(value.ValueType).ranged);
    value.Unit = ValueUnit::Pixels;
    return value;
}

ParameterDeclaration integer(const QString& name, const QString& desc, int min, int max, int def) {
    return {name, desc, vtInteger, min, max, def};
}

ParameterDeclaration choice(const QString& name, const QString& desc, const QStringList& labels, int def) {
    // Three labels give a Max of 2; `def` must lie within that range.
    return {name, desc, vtChoice, 0, int(labels.size()) - 1, def, {}, labels};
}

ParameterDeclaration toggle(const QString& name, const QString& desc, bool def) {
    return {name, desc, vtBool, false, true, def};
}

// Points are never clamped, so they declare no range.
ParameterDeclaration point(const QString& name, const QString& desc, RelativePoint def) {
    // Default stays an invalid variant, so read a point's default through placedDefault().
    return {name, desc, vtPoint, {}, {}, {}, def, {}, ValueUnit::Pixels};
}

ParameterDeclaration color(const QString& name, const QString& desc, quint32 argb) {
    // The unsigned suffixes make both limits the same variant type as `argb`.
    return {name, desc, vtColor, 0x00000000u, 0xFFFFFFFFu, argb};
}

ParameterDeclaration progress() {
    // Going through number() stores these whole numbers as doubles.
    return number("Progress", "How far the transition has gone: 0 shows the Input, 100 the Target", 0, 100,
                  30);
}

ParameterDeclaration target(const QString& desc) {
    return {QStringLiteral("Target"), desc, vtBitmap, {}, {}, {}};
}

} // namespace prismatica
