#include "Filter.h"

#include "FilterRenderer.h"

#include <QColor>

#include <cmath>

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isPoint(const QVariant& v) {
    return v.typeId() == QMetaType::QPointF || v.typeId() == QMetaType::QPoint;
}

// A value as a parameter stores it, and whether it was pulled into the declared range to get there. The
// value is invalid when the written one is of the wrong kind.
struct Acceptance {
    QVariant value;
    bool clamped = false;
};

// Pulls a number to Min, then Max, as the declaration states them (a range written backwards ends at Max).
Acceptance clampedNumber(const FilterValueRec& param, double x) {
    const double inRange = std::min(std::max(x, param.Min.toDouble()), param.Max.toDouble());
    return {inRange, inRange != x};
}

// NaN counts as the wrong kind: no range or position can be derived from it.
bool isUsableNumber(const QVariant& v) {
    return isNumber(v) && !std::isnan(v.toDouble());
}

// The nearest whole number, then clamped; the rounding itself is not a clamp.
Acceptance wholeNumber(const FilterValueRec& param, const QVariant& value) {
    if (!isUsableNumber(value))
        return {};
    const Acceptance number = clampedNumber(param, std::round(value.toDouble()));
    return {int(number.value.toDouble()), number.clamped};
}

// A choice without labels has no index to take.
Acceptance choiceIndex(const FilterValueRec& param, const QVariant& value) {
    if (param.Choices.isEmpty())
        return {};
    if (value.typeId() != QMetaType::QString)
        return wholeNumber(param, value);
    const QString label = value.toString();
    for (qsizetype i = 0; i < param.Choices.size(); ++i)
        if (SameName(param.Choices[i], label))
            return {int(i)};
    return {};
}

// On or off: a bool, or the numbers 0 and 1.
Acceptance onOff(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return {value.toBool()};
    if (isNumber(value) && (value.toDouble() == 0 || value.toDouble() == 1))
        return {value.toDouble() == 1};
    return {};
}

Acceptance accepted(const FilterValueRec& param, const QVariant& value) {
    switch (param.ValueType) {
    case vtFloat:
        return isUsableNumber(value) ? clampedNumber(param, value.toDouble()) : Acceptance{};
    case vtInteger:
        return wholeNumber(param, value);
    case vtChoice:
        return choiceIndex(param, value);
    case vtBool:
        return onOff(value);
    case vtPoint: {
        if (!isPoint(value))
            return {};
        const QPointF p = value.toPointF();
        if (std::isnan(p.x()) || std::isnan(p.y()))
            return {};
        return {p};
    }
    case vtColor:
        if (value.typeId() == QMetaType::QColor)
            return {quint32(value.value<QColor>().rgba())};
        if (!isNumber(value))
            return {};
        return {quint32(value.toLongLong())};
    case vtBitmap:
        return {}; // pictures go through Bitmaps
    }
    return {};
}

} // namespace

Filter::Filter(FilterClass cls)
    : class_(std::move(cls)), values_(class_.Params), renderer_(std::make_unique<FilterRenderer>()) {
    ++liveCount_;
}

Filter::~Filter() {
    --liveCount_;
}

std::optional<QVariant> Filter::value(const QString& name) const {
    for (const FilterValueRec& v : values_)
        if (SameName(v.Name, name))
            return v.Value;
    return std::nullopt;
}

Filter::ValueWrite Filter::setValue(const QString& name, const QVariant& value) {
    for (FilterValueRec& v : values_)
        if (SameName(v.Name, name)) {
            modified_ = true;
            Acceptance stored = accepted(v, value);
            if (!stored.value.isValid())
                return ValueWrite::WrongKind;
            v.Value = std::move(stored.value);
            return stored.clamped ? ValueWrite::Clamped : ValueWrite::Stored;
        }
    return ValueWrite::UnknownName;
}

void Filter::setInput(const QImage& picture) {
    setBitmap(QStringLiteral("Input"), &picture);
}

bool Filter::setTarget(const QImage& picture) {
    if (!class_.declaresTarget())
        return false;
    setBitmap(QStringLiteral("Target"), &picture);
    return true;
}

const QImage& Filter::render() {
    if (modified_)
        Apply();
    return output_;
}

FilterRec Filter::attributes() const {
    return FilterRec{class_.Name, class_.Desc, values_};
}

const QImage* Filter::bitmap(const QString& name) {
    if (SameName(name, QStringLiteral("Output"))) {
        const QImage& output = render();
        return output.isNull() ? nullptr : &output;
    }
    if (SameName(name, QStringLiteral("Input")))
        return input_;
    if (SameName(name, QStringLiteral("Target")) && class_.declaresTarget())
        return target_;
    return nullptr;
}

void Filter::setBitmap(const QString& name, const QImage* bitmap) {
    if (SameName(name, QStringLiteral("Input"))) {
        input_ = bitmap;
        placePoints();
    } else if (SameName(name, QStringLiteral("Target")) && class_.declaresTarget())
        target_ = bitmap;
    else
        return;
    modified_ = true;
}

bool Filter::setPixelScale(double scale, QSize fullSize) {
    const bool sizeGiven = fullSize != QSize();
    if (!std::isfinite(scale) || scale <= 0 || (sizeGiven && fullSize.isEmpty()))
        return false;
    pixelScale_ = scale;
    fullSize_ = sizeGiven ? std::optional(fullSize) : std::nullopt;
    modified_ = true;
    placePoints();
    return true;
}

void Filter::setOutputRegion(const QRect& region) {
    if (region == outputRegion_)
        return;
    outputRegion_ = region;
    modified_ = true;
}

// The size of the picture the values are meant for: the Input's, or the one it is a shrunk copy of.
QSize Filter::fullInputSize() const {
    if (!input_ || input_->isNull())
        return {};
    if (fullSize_)
        return *fullSize_;
    const auto side = [&](int length) { return std::max(1, int(std::lround(length / pixelScale_))); };
    return {side(input_->width()), side(input_->height())};
}

// Points at their default follow the Input to its size. Points put elsewhere are kept, but a new picture
// that replaces an earlier one pulls them into its bounds.
void Filter::placePoints() {
    const QSize inputSize = fullInputSize();
    if (inputSize.isEmpty() || placedFor_ == inputSize)
        return;
    MovePointDefaults(values_, placedFor_.value_or(DesignInputSize), inputSize);
    if (placedFor_)
        ClampPoints(values_, inputSize);
    placedFor_ = inputSize;
}

bool Filter::Apply() {
    modified_ = false;
    if (!input_ || input_->isNull())
        return false;
    // The run goes into the spare buffer, then the two swap: a picture that still shares the last output (a
    // preview showing it) is never written to, so it never has to be copied first.
    if (!renderer_->render(class_.Passes, values_, pixelScale_, *input_, target_, outputRegion_, spare_))
        return false;
    output_.swap(spare_);
    return true;
}

Filter::ValueRef::operator QVariant() const {
    return filter_.value(name_).value_or(QVariant());
}

Filter::ValueRef& Filter::ValueRef::operator=(const QVariant& value) {
    filter_.setValue(name_, value);
    return *this;
}

Filter::BitmapRef::operator const QImage*() const {
    return filter_.bitmap(name_);
}

Filter::BitmapRef& Filter::BitmapRef::operator=(const QImage* bitmap) {
    filter_.setBitmap(name_, bitmap);
    return *this;
}
