#include "FilterTypes.h"

#include <algorithm>
#include <cmath>

QVariant PointValue(double x, double y) {
    return QVariant(QPointF(x, y));
}

QPointF ResolvePoint(RelativePoint where, QSize pictureSize) {
    return {std::floor(where.x * pictureSize.width()), std::floor(where.y * pictureSize.height())};
}

void ResolvePointDefault(FilterValueRec& value, QSize inputSize) {
    if (value.ValueType == vtPoint)
        value.Value = value.Min = value.Max = value.Default = ResolvePoint(value.RelativeDefault, inputSize);
}

QVariant ScaledValue(const FilterValueRec& value, double pixelScale) {
    if (pixelScale == 1)
        return value.Value;
    switch (value.ValueType) {
    case vtPoint:
        return value.Value.toPointF() * pixelScale;
    case vtFloat:
        return value.Unit == ValueUnit::Pixels ? QVariant(value.Value.toDouble() * pixelScale) : value.Value;
    case vtInteger:
        return value.Unit == ValueUnit::Pixels ? QVariant(int(std::lround(value.Value.toInt() * pixelScale)))
                                               : value.Value;
    default:
        return value.Value;
    }
}

void MovePointDefaults(QList<FilterValueRec>& values, QSize from, QSize to) {
    for (FilterValueRec& v : values) {
        if (v.ValueType != vtPoint)
            continue;
        const bool atDefault = v.Value.toPointF() == ResolvePoint(v.RelativeDefault, from);
        v.Min = v.Max = v.Default = ResolvePoint(v.RelativeDefault, to);
        if (atDefault)
            v.Value = v.Default;
    }
}

void ClampPoints(QList<FilterValueRec>& values, QSize pictureSize) {
    for (FilterValueRec& v : values)
        if (v.ValueType == vtPoint) {
            const QPointF point = v.Value.toPointF();
            v.Value = QPointF(std::clamp(point.x(), 0.0, double(pictureSize.width())),
                              std::clamp(point.y(), 0.0, double(pictureSize.height())));
        }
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
