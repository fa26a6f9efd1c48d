#include "Filter.h"

#include "FilterRenderer.h"

#include <cmath>
#include <utility>

namespace prismatica {

Filter::Filter(FilterClass cls) : Filter(Settings(std::move(cls))) {}

Filter::Filter(Settings settings)
    : settings_(std::move(settings)), renderer_(std::make_unique<FilterRenderer>()) {
    ++liveCount_;
}

Filter::~Filter() {
    --liveCount_;
}

Filter::ValueWrite Filter::setValue(const QString& name, const QVariant& value) {
    const ValueWrite written = settings_.set(name, value);
    if (written != ValueWrite::UnknownName)
        modified_ = true;
    return written;
}

void Filter::setSettings(const Settings& settings) {
    settings_ = settings;
    placePoints();
    modified_ = true;
}

void Filter::setInput(const QImage& picture) {
    setBitmap(QStringLiteral("Input"), &picture);
}

void Filter::takeInput(QImage picture) {
    ownedInput_ = std::move(picture);
    setInput(ownedInput_);
}

bool Filter::setTarget(const QImage& picture) {
    if (!settings_.filterClass().declaresTarget())
        return false;
    setBitmap(QStringLiteral("Target"), &picture);
    return true;
}

const QImage& Filter::render() {
    if (modified_)
        Apply();
    return output_;
}

QImage Filter::takeOutput() {
    render();
    spare_ = QImage();
    modified_ = true; // nothing is left to show for the settings
    return std::exchange(output_, QImage());
}

const QImage* Filter::bitmap(const QString& name) {
    if (sameName(name, QStringLiteral("Output"))) {
        const QImage& output = render();
        return output.isNull() ? nullptr : &output;
    }
    if (sameName(name, QStringLiteral("Input")))
        return input_;
    if (sameName(name, QStringLiteral("Target")) && settings_.filterClass().declaresTarget())
        return target_;
    return nullptr;
}

void Filter::setBitmap(const QString& name, const QImage* bitmap) {
    if (sameName(name, QStringLiteral("Input"))) {
        input_ = bitmap;
        placePoints();
    } else if (sameName(name, QStringLiteral("Target")) && settings_.filterClass().declaresTarget())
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
    return fullSizeOf(input_->size());
}

QSize Filter::fullSizeOf(QSize inputSize) const {
    if (fullSize_)
        return *fullSize_;
    const auto side = [&](int length) { return std::max(1, int(std::lround(length / pixelScale_))); };
    return {side(inputSize.width()), side(inputSize.height())};
}

// Points at their default follow the Input to its size; the others stay within it.
void Filter::placePoints() {
    settings_.placeOn(fullInputSize());
}

bool Filter::renderInto(QImage& output) {
    const FilterClass& cls = settings_.filterClass();
    return renderer_->render(cls.Passes, cls.Params, settings_.values(), pixelScale_, *input_, target_,
                             outputRegion_, output);
}

QSize Filter::prepare(QSize inputSize, ChannelDepth depth) {
    if (inputSize.isEmpty())
        return {};
    // The values as the run will place them on its Input; the filter's own stay as they are.
    Settings placed = settings_;
    placed.placeOn(fullSizeOf(inputSize));
    const FilterClass& cls = settings_.filterClass();
    return renderer_->prepare(cls.Passes, cls.Params, placed.values(), pixelScale_, inputSize, depth,
                              outputRegion_);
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
