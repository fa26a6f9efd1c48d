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

QVariant placedDefault(const FilterValueRec& value, QSize inputSize) {
    return kindOf(value.ValueType).placed ? QVariant(resolvePoint(value.RelativeDefault, inputSize))
                                          : value.Default;
}

void resolvePointDefault(FilterValueRec& value, QSize inputSize) {
    if (kindOf(value.ValueType).placed)
        value.Value = value.Min = value.Max = value.Default = placedDefault(value, inputSize);
}

QVariant scaledValue(const FilterValueRec& value, double pixelScale) {
    return pixelScale == 1 ? value.Value : kindOf(value.ValueType).scaled(value, value.Value, pixelScale);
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
