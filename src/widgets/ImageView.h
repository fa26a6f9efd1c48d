#pragma once

#include <QImage>
#include <QWidget>

// Shows a bitmap from the widget's top-left corner, clipped to the widget. Assigning a bitmap copies it.
//
// Positions on the view are pixels of a picture: the bitmap's own, or the picture size given with
// setPictureSize() (the picture the shown bitmap was made from). Unscaled, a point in the widget's
// coordinates is that pixel. With fitting on, a picture larger than the widget is shrunk to fit, never
// enlarged; mapFromPicture() and mapToPicture() convert between the two.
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
    double bitmapScale() const { return bitmapScale_; }
    QPixmap picture() const;
    void setPicture(const QPixmap& picture);

    // The picture whose pixels positions on the view are; an empty size means the bitmap itself.
    void setPictureSize(QSize size);
    bool isFitting() const { return fitting_; }
    void setFitting(bool fitting);
    // Widget pixels per picture pixel: 1, or less while fitting a picture larger than the widget.
    double scale() const;
    QPointF mapFromPicture(QPointF point) const { return point * scale(); }
    QPointF mapToPicture(QPointF point) const { return point / scale(); }

    // Shows another picture in the bitmap's place, at the same scale, until it is cleared with a null image;
    // bitmap() stays what it was.
    void showInstead(const QImage& other);

    // Grey text drawn in the free area beside the picture; empty for none.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);

signals:
    void scaleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QImage& shown() const { return instead_.isNull() ? bitmap_ : instead_; }
    QSize pictureSize() const;
    QSizeF drawnSize(const QImage& picture) const;
    void updateScale();
    void drawHint(QPainter& painter, QSize drawn);

    QImage bitmap_;
    double bitmapScale_ = 1;
    QImage instead_;
    QSize pictureSize_;
    bool fitting_ = false;
    double scale_ = 1;
    QImage scaled_; // the shown picture at the current scale, made when first painted
    QString hint_;
};
