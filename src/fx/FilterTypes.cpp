#include "FilterTypes.h"

#include "ParameterKind.h"

#include <cmath>

namespace prismatica {

QVariant PointValue(double x, double y) {
    return QVariant(QPointF(x, y));
}

QPointF resolvePoint(RelativePoint where, QSize pictureSize) {
    return {std::floor(where.x * pictureSize.width()), std::floor(where.y * pictureSize.height())};
}

QVariant placedDefault(const ParameterDeclaration& declared, QSize inputSize) {
    return kindOf(declared.ValueType).placed ? QVariant(resolvePoint(declared.RelativeDefault, inputSize))
                                             : declared.Default;
}

QVariant scaledValue(const ParameterDeclaration& declared, const QVariant& value, double pixelScale) {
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

} // namespace prismatica
