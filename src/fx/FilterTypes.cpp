#include "FilterTypes.h"

#include "ParameterKind.h"

#include <cmath>

namespace prismatica {

QVariant PointValue(double x, double y) {
    return QVariant(QPointF(x, y));
}

QPointF ResolvePoint(RelativePoint where, QSize pictureSize) {
    return {std::floor(where.x * pictureSize.width()), std::floor(where.y * pictureSize.height())};
}

QVariant PlacedDefault(const FilterValueRec& value, QSize inputSize) {
    return KindOf(value.ValueType).placed ? QVariant(ResolvePoint(value.RelativeDefault, inputSize))
                                          : value.Default;
}

void ResolvePointDefault(FilterValueRec& value, QSize inputSize) {
    if (KindOf(value.ValueType).placed)
        value.Value = value.Min = value.Max = value.Default = PlacedDefault(value, inputSize);
}

QVariant ScaledValue(const FilterValueRec& value, double pixelScale) {
    return pixelScale == 1 ? value.Value : KindOf(value.ValueType).scaled(value, value.Value, pixelScale);
}

namespace {
QChar foldAsciiCase(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
}
} // namespace

bool SameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAsciiCase(a[i]) != foldAsciiCase(b[i]))
            return false;
    return true;
}

} // namespace prismatica
