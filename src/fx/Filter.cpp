#include "Filter.h"

#include "FilterRenderer.h"
#include "ParameterKind.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace prismatica {

namespace {

// Points at the default for an Input of one size move to the default for another; the others stay.
void movePointDefaults(const QList<ParameterDeclaration>& declared, QList<QVariant>& values, QSize from,
                       QSize to) {
    for (qsizetype i = 0; i < declared.size(); ++i)
        if (kindOf(declared[i].ValueType).placed && values[i] == placedDefault(declared[i], from))
            values[i] = placedDefault(declared[i], to);
}

// Pulls points into a picture of the given size, its edges included.
void clampPoints(const QList<ParameterDeclaration>& declared, QList<QVariant>& values, QSize pictureSize) {
    for (qsizetype i = 0; i < declared.size(); ++i)
        if (kindOf(declared[i].ValueType).placed) {
            const QPointF point = values[i].toPointF();
            values[i] = QPointF(std::clamp(point.x(), 0.0, double(pictureSize.width())),
                                std::clamp(point.y(), 0.0, double(pictureSize.height())));
        }
}

} // namespace

Filter::Filter(FilterClass cls)
    : class_(std::move(cls)), values_(class_.defaultValues(DesignInputSize)),
      renderer_(std::make_unique<FilterRenderer>()) {
    ++liveCount_;
}

Filter::~Filter() {
    --liveCount_;
}

qsizetype Filter::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < class_.Params.size(); ++i)
        if (sameName(class_.Params[i].Name, name))
            return i;
    return -1;
}

std::optional<QVariant> Filter::value(const QString& name) const {
    const qsizetype i = indexOf(name);
    return i < 0 ? std::nullopt : std::optional(values_[i]);
}

Filter::ValueWrite Filter::setValue(const QString& name, const QVariant& value) {
    const qsizetype i = indexOf(name);
    if (i < 0)
        return ValueWrite::UnknownName;
    modified_ = true;
    const ParameterDeclaration& declared = class_.Params[i];
    AcceptedValue stored = kindOf(declared.ValueType).accept(declared, value);
    if (!stored.value.isValid())
        return ValueWrite::WrongKind;
    values_[i] = std::move(stored.value);
    return stored.clamped ? ValueWrite::Clamped : ValueWrite::Stored;
}

void Filter::setInput(const QImage& picture) {
    setBitmap(QStringLiteral("Input"), &picture);
}

void Filter::takeInput(QImage picture) {
    ownedInput_ = std::move(picture);
    setInput(ownedInput_);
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
    return class_.record(values_, placedFor_.value_or(DesignInputSize));
}

QList<QPair<QString, QVariant>> Filter::namedValues() const {
    QList<QPair<QString, QVariant>> named;
    for (qsizetype i = 0; i < class_.Params.size(); ++i)
        if (kindOf(class_.Params[i].ValueType).holdsValue)
            named.append({class_.Params[i].Name, values_[i]});
    return named;
}

const QImage* Filter::bitmap(const QString& name) {
    if (sameName(name, QStringLiteral("Output"))) {
        const QImage& output = render();
        return output.isNull() ? nullptr : &output;
    }
    if (sameName(name, QStringLiteral("Input")))
        return input_;
    if (sameName(name, QStringLiteral("Target")) && class_.declaresTarget())
        return target_;
    return nullptr;
}

void Filter::setBitmap(const QString& name, const QImage* bitmap) {
    if (sameName(name, QStringLiteral("Input"))) {
        input_ = bitmap;
        placePoints();
    } else if (sameName(name, QStringLiteral("Target")) && class_.declaresTarget())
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
    movePointDefaults(class_.Params, values_, placedFor_.value_or(DesignInputSize), inputSize);
    if (placedFor_)
        clampPoints(class_.Params, values_, inputSize);
    placedFor_ = inputSize;
}

bool Filter::renderInto(QImage& output) {
    return renderer_->render(class_.Passes, class_.Params, values_, pixelScale_, *input_, target_,
                             outputRegion_, output);
}

bool Filter::Apply() {
    modified_ = false;
    if (!input_ || input_->isNull())
        return false;
    if (input_ == &ownedInput_) {
        if (!renderInto(ownedInput_))
            return false;
        output_ = std::exchange(ownedInput_, QImage());
        spare_ = QImage();
        input_ = nullptr;
        return true;
    }
    // Nothing else holds the last output: the run overwrites it, and no second buffer is kept.
    if (output_.isDetached()) {
        spare_ = QImage();
        return renderInto(output_);
    }
    // A picture still shares the last output (a preview showing it), and is never written to, so that it
    // never has to be copied first: the run goes into the spare buffer, then the two swap.
    if (!renderInto(spare_))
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

} // namespace prismatica
