#pragma once

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <QWidget>

#include <optional>

// Shows a bitmap from the widget's top-left corner, clipped to the widget. Assigning a bitmap copies it.
//
// Positions on the view are pixels of a picture: the bitmap's own, or the picture size given with
// setPictureSize() (the picture the shown bitmap was made from). Unscaled, a point in the widget's
// coordinates is that pixel. With fitting on, a picture larger than the widget is shrunk to fit, never
// enlarged; mapFromPicture() and mapToPicture() convert between the two. A picture drawn larger than the
// widget scrolls: with the mouse wheel (Shift for across) or by dragging it with the left button.
//
// The bitmap's values are in the colour space given with setColorSpace(); they are shown converted to the
// screen's, once for each bitmap and scale, at the size they are drawn. bitmap() keeps the values given. A
// bitmap tagged with the screen's colour space (QImage::colorSpace(): one converted already, as a renderer's
// previews come) is drawn as it is.
class ImageView : public QWidget {
    Q_OBJECT
    // The picture as a window definition gives it.
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(bool fitting READ isFitting WRITE setFitting)
    Q_PROPERTY(QString hint READ hint WRITE setHint)

public:
    explicit ImageView(QWidget* parent = nullptr);

    const QImage& bitmap() const { return bitmap_; }
    void setBitmap(const QImage& bitmap);
    // A bitmap made at a share of the picture's size (a preview rendered at the size it is shown): it is
    // drawn where the full-size one would be, and positions stay pixels of the full-size picture.
    void setBitmap(const QImage& bitmap, double bitmapScale);
    // A bitmap that is only the part of the picture whose top-left is `origin` (the part in view, rendered
    // alone), in pixels of the picture at the bitmap's scale: it is drawn there, and the rest of the picture
    // is left empty. The picture's size must then be given with setPictureSize().
    void setBitmap(const QImage& bitmap, double bitmapScale, QPoint origin);
    QPoint bitmapOrigin() const { return bitmapOrigin_; }
    double bitmapScale() const { return bitmapScale_; }
    QPixmap picture() const;
    void setPicture(const QPixmap& picture);

    // The picture whose pixels positions on the view are; an empty size means the bitmap itself.
    void setPictureSize(QSize size);
    bool isFitting() const { return fitting_; }
    void setFitting(bool fitting);
    // Widget pixels per picture pixel: 1, or less while fitting a picture larger than the widget.
    double scale() const;
    QPointF mapFromPicture(QPointF point) const { return point * scale() - QPointF(scroll_); }
    QPointF mapToPicture(QPointF point) const { return (point + QPointF(scroll_)) / scale(); }
    // How far the picture is scrolled, in widget pixels: (0, 0) shows its top-left corner.
    QPoint scrollPosition() const { return scroll_; }
    void scrollTo(QPoint position); // kept within the picture
    // The widget's area in picture pixels: what is in view of the picture, or of a bitmap of another size
    // drawn from the same corner. It reaches past the picture where the widget does.
    QRect visibleRect() const;

    // Shows another picture in the bitmap's place, at the same scale, until it is cleared with a null image;
    // bitmap() stays what it was.
    void showInstead(const QImage& other);

    // The colour space of the bitmap's values, and of a picture shown instead. Values in the screen's colour
    // space (sRGB, unless the window's surface says otherwise), or in none (an invalid space: an untagged
    // picture, taken as sRGB), are drawn as they are, at no cost.
    const QColorSpace& colorSpace() const { return colorSpace_; }
    void setColorSpace(const QColorSpace& space);

    // The colour space pictures are shown in: sRGB, unless the window's surface says otherwise.
    QColorSpace screenColorSpace() const;

    // Grey text drawn in the free area beside the picture; empty for none.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);

signals:
    void scaleChanged();
    // Another part of the picture came into view (a scroll, or a picture or a widget of another size).
    void visibleRectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage& shown() const { return instead_.isNull() ? bitmap_ : instead_; }
    const QColorTransform& toScreen(const QImage& picture) const;
    void drawAsItIs(QPainter& painter, const QImage& picture, const QRectF& target);
    QSize pictureSize() const;
    QSizeF drawnSize(const QImage& picture) const;
    void updateScale();
    QSize scrollRange() const;
    QPoint keptInRange(QPoint position) const;
    void announceVisibleRect();
    void drawHint(QPainter& painter, QPoint pictureEnd); // pictureEnd: the drawn picture's bottom-right

    QImage bitmap_;
    double bitmapScale_ = 1;
    QPoint bitmapOrigin_;
    QImage instead_;
    QSize pictureSize_;
    bool fitting_ = false;
    double scale_ = 1;
    QPoint scroll_;
    QRect announcedVisible_;         // the visible part last told through visibleRectChanged
    std::optional<QPoint> dragFrom_; // where a left-button drag that scrolls was last seen
    QColorSpace colorSpace_;
    QColorTransform toScreen_; // from colorSpace_ to the screen's; identity when there is nothing to convert
    // The shown picture at the current scale in the screen's colours, made when first painted; of a picture
    // drawn as it is, only drawnArea_ (in its pixels), the part that was in view.
    QImage drawn_;
    QRect drawnArea_;
    QString hint_;
};
