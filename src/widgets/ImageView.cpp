#include "ImageView.h"

#include <QPainter>
#include <QPixmap>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setBitmap(const QImage& bitmap) {
    // Premultiplied is what the painter draws fastest.
    bitmap_ = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

QPixmap ImageView::picture() const {
    return QPixmap::fromImage(bitmap_);
}

void ImageView::setPicture(const QPixmap& picture) {
    setBitmap(picture.toImage());
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), bitmap_);
}
