#include "ImageView.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setBitmap(const QImage& bitmap) {
    setBitmap(bitmap, 1);
}

void ImageView::setBitmap(const QImage& bitmap, double bitmapScale) {
    // Premultiplied is what the painter draws fastest.
    bitmap_ = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bitmapScale_ = bitmapScale > 0 ? bitmapScale : 1;
    scaled_ = {};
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

void ImageView::updateScale() {
    const QSize picture = pictureSize();
    double scale = 1;
    if (fitting_ && !picture.isEmpty())
        scale = std::min({1.0, double(width()) / picture.width(), double(height()) / picture.height()});
    if (scale <= 0 || scale == scale_)
        return;
    scale_ = scale;
    scaled_ = {};
    update();
    emit scaleChanged();
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScale();
}

void ImageView::showInstead(const QImage& other) {
    instead_ = other.isNull() ? QImage() : other.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    scaled_ = {};
    update();
}

void ImageView::setHint(const QString& hint) {
    hint_ = hint;
    update();
}

// A bitmap that already has the size it is drawn at (in device pixels) is drawn as it is; any other is scaled
// once, when first painted at this scale.
void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& picture = shown();
    const QSizeF drawn = drawnSize(picture);
    const QSize devicePixels = (drawn * devicePixelRatioF()).toSize();
    const bool asItIs = qAbs(picture.width() - devicePixels.width()) <= 1 &&
                        qAbs(picture.height() - devicePixels.height()) <= 1;
    if (picture.isNull() || asItIs) {
        painter.drawImage(QRectF(QPointF(0, 0), drawn), picture);
    } else {
        if (scaled_.isNull()) {
            scaled_ = picture.scaled(devicePixels.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawImage(QPointF(0, 0), scaled_);
    }
    drawHint(painter, drawn.toSize());
}

// The hint goes into the larger of the two free strips, right of and below the picture, if it fits there.
void ImageView::drawHint(QPainter& painter, QSize drawn) {
    if (hint_.isEmpty())
        return;
    const QRect right(drawn.width(), 0, width() - drawn.width(), height());
    const QRect below(0, drawn.height(), width(), height() - drawn.height());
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
