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

void FollowInputSize(QList<FilterValueRec>& values, QSize from, QSize to) {
    for (FilterValueRec& v : values) {
        if (v.ValueType != vtPoint)
            continue;
        const QPointF point = v.Value.toPointF();
        const bool atDefault = point == ResolvePoint(v.RelativeDefault, from);
        const QVariant resolved = ResolvePoint(v.RelativeDefault, to);
        v.Min = v.Max = v.Default = resolved;
        if (atDefault)
            v.Value = resolved;
        else
            v.Value = QPointF(std::clamp(point.x(), 0.0, double(to.width())),
                              std::clamp(point.y(), 0.0, double(to.height())));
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
