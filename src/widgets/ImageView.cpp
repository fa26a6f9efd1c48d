#include "ImageView.h"

#include "ScreenColours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
// Widget pixels a notch of a mouse wheel scrolls by.
constexpr int wheelNotchPixels = 48;
} // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setBitmap(const QImage& bitmap) {
    setBitmap(bitmap, 1);
}

void ImageView::setBitmap(const QImage& bitmap, double bitmapScale) {
    setBitmap(bitmap, bitmapScale, QPoint());
}

void ImageView::setBitmap(const QImage& bitmap, double bitmapScale, QPoint origin) {
    // Premultiplied is what the painter draws fastest.
    bitmap_ = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bitmapScale_ = bitmapScale > 0 ? bitmapScale : 1;
    bitmapOrigin_ = origin;
    drawn_ = {};
    updateScale();
    update();
}

QPixmap ImageView::picture() const {
    return QPixmap::fromImage(bitmap_);
}

void ImageView::setPicture(const QPixmap& picture) {
    setBitmap(picture.toImage());
}

void ImageView::setPictureSize(QSize size) {
    pictureSize_ = size;
    updateScale();
}

void ImageView::setFitting(bool fitting) {
    fitting_ = fitting;
    updateScale();
}

QSize ImageView::pictureSize() const {
    if (!pictureSize_.isEmpty())
        return pictureSize_;
    return (QSizeF(bitmap_.size()) / bitmapScale_).toSize();
}

// The bitmap at the view's scale, in widget pixels; the Input shown instead is at full size.
QSizeF ImageView::drawnSize(const QImage& picture) const {
    const double made = &picture == &bitmap_ ? bitmapScale_ : 1.0;
    return QSizeF(picture.size()) * (scale_ / made);
}

double ImageView::scale() const {
    return scale_;
}

// The scroll position is kept within the new range before anyone hears of the new scale, so that what is in
// view is settled when they ask.
void ImageView::updateScale() {
    const QSize picture = pictureSize();
    double scale = 1;
    if (fitting_ && !picture.isEmpty())
        scale = std::min({1.0, double(width()) / picture.width(), double(height()) / picture.height()});
    const bool rescaled = scale > 0 && scale != scale_;
    if (rescaled) {
        scale_ = scale;
        drawn_ = {};
    }
    const QPoint kept = keptInRange(scroll_);
    if (rescaled || kept != scroll_) {
        scroll_ = kept;
        update();
    }
    if (rescaled)
        emit scaleChanged();
    announceVisibleRect();
}

// How far the picture drawn at the view's scale reaches past the widget.
QSize ImageView::scrollRange() const {
    const QSizeF drawn = QSizeF(pictureSize()) * scale_;
    return QSize(std::max(0, int(std::ceil(drawn.width())) - width()),
                 std::max(0, int(std::ceil(drawn.height())) - height()));
}

QPoint ImageView::keptInRange(QPoint position) const {
    const QSize range = scrollRange();
    return {std::clamp(position.x(), 0, range.width()), std::clamp(position.y(), 0, range.height())};
}

void ImageView::scrollTo(QPoint position) {
    const QPoint kept = keptInRange(position);
    if (kept == scroll_)
        return;
    scroll_ = kept;
    update();
    announceVisibleRect();
}

void ImageView::announceVisibleRect() {
    if (const QRect visible = visibleRect(); visible != announcedVisible_) {
        announcedVisible_ = visible;
        emit visibleRectChanged();
    }
}

QRect ImageView::visibleRect() const {
    return QRectF(mapToPicture(QPointF(0, 0)), mapToPicture(QPointF(width(), height()))).toAlignedRect();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->pixelDelta().isNull()
                       ? event->angleDelta() * wheelNotchPixels / QWheelEvent::DefaultDeltasPerStep
                       : event->pixelDelta();
    if (event->modifiers() & Qt::ShiftModifier)
        delta = delta.transposed();
    const QPoint before = scroll_;
    scrollTo(scroll_ - delta);
    event->setAccepted(scroll_ != before);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || scrollRange().isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragFrom_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    scrollTo(scroll_ - (at - *dragFrom_));
    dragFrom_ = at;
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragFrom_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragFrom_.reset();
    unsetCursor();
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScale();
}

void ImageView::showInstead(const QImage& other) {
    instead_ = other.isNull() ? QImage() : other.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    drawn_ = {};
    update();
}

void ImageView::setColorSpace(const QColorSpace& space) {
    if (space == colorSpace_)
        return;
    colorSpace_ = space;
    const QColorSpace screen = screenColorSpace();
    toScreen_ =
        space.isValid() && space != screen ? space.transformationToColorSpace(screen) : QColorTransform();
    drawn_ = {};
    update();
}

const QColorTransform& ImageView::toScreen(const QImage& picture) const {
    static const QColorTransform asItIs;
    return &picture == &bitmap_ && bitmap_.colorSpace().isValid() &&
                   bitmap_.colorSpace() == screenColorSpace()
               ? asItIs
               : toScreen_;
}

// Qt gives a screen no colour space of its own; a window's surface may have been given one.
QColorSpace ImageView::screenColorSpace() const {
    const QWindow* surface = window()->windowHandle();
    const QColorSpace& space = surface ? surface->format().colorSpace() : QColorSpace();
    return space.isValid() ? space : QColorSpace(QColorSpace::SRgb);
}

void ImageView::setHint(const QString& hint) {
    hint_ = hint;
    update();
}

// A bitmap that already has the size it is drawn at (in device pixels) is drawn as it is; any other is scaled
// once, when first painted at this scale, and converted to the screen's colours at that size.
void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& picture = shown();
    const QSizeF drawn = drawnSize(picture);
    const QPointF corner =
        mapFromPicture(&picture == &bitmap_ ? QPointF(bitmapOrigin_) / bitmapScale_ : QPointF());
    const QSize devicePixels = (drawn * devicePixelRatioF()).toSize();
    const bool asItIs = qAbs(picture.width() - devicePixels.width()) <= 1 &&
                        qAbs(picture.height() - devicePixels.height()) <= 1;
    if (picture.isNull() || asItIs) {
        drawAsItIs(painter, picture, QRectF(corner, drawn));
    } else {
        if (drawn_.isNull()) {
            drawn_ = picture.scaled(devicePixels.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
            if (const QColorTransform& transform = toScreen(picture); !transform.isIdentity())
                prismatica::convertColours(drawn_, transform);
            drawn_.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawImage(corner, drawn_);
    }
    drawHint(painter, QRectF(corner, drawn).bottomRight().toPoint());
}

// Only the part in view is converted to the screen's colours: a picture drawn as it is can be far larger than
// the widget (a photo at its actual size).
void ImageView::drawAsItIs(QPainter& painter, const QImage& picture, const QRectF& target) {
    const QColorTransform& transform = toScreen(picture);
    if (picture.isNull() || transform.isIdentity()) {
        painter.drawImage(target, picture);
        return;
    }
    const QTransform toWidget =
        QTransform::fromTranslate(target.x(), target.y())
            .scale(target.width() / picture.width(), target.height() / picture.height());
    const QRect inView = toWidget.inverted().mapRect(QRectF(rect())).toAlignedRect() & picture.rect();
    if (drawn_.isNull() || !drawnArea_.contains(inView)) {
        drawnArea_ = inView;
        drawn_ = picture.copy(inView);
        prismatica::convertColours(drawn_, transform);
    }
    painter.drawImage(toWidget.mapRect(QRectF(drawnArea_)), drawn_);
}

// The hint goes into the larger of the two free strips, right of and below the picture, if it fits there.
void ImageView::drawHint(QPainter& painter, QPoint pictureEnd) {
    if (hint_.isEmpty())
        return;
    const QRect right(pictureEnd.x(), 0, width() - pictureEnd.x(), height());
    const QRect below(0, pictureEnd.y(), width(), height() - pictureEnd.y());
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); };
    const QRect room = area(right) >= area(below) ? right : below;
    const QRect needed = painter.fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, hint_);
    if (room.isEmpty() || !room.contains(needed))
        return;
    // The grey of the window's help texts: the text colour at 60 % opacity.
    QColor grey = palette().color(QPalette::WindowText);
    grey.setAlphaF(0.6f);
    painter.setPen(grey);
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, hint_);
}
