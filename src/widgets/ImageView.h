#pragma once

#include <QImage>
#include <QWidget>

// Shows a bitmap unscaled from the widget's top-left corner, clipped to the widget, so that a point in the
// widget's coordinates is a pixel of the bitmap. Assigning a bitmap copies it.
class ImageView : public QWidget {
    Q_OBJECT
    // The picture as a window definition gives it.
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)

public:
    explicit ImageView(QWidget* parent = nullptr);

    const QImage& bitmap() const { return bitmap_; }
    void setBitmap(const QImage& bitmap);
    QPixmap picture() const;
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage bitmap_;
};
