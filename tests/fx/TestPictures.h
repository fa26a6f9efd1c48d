#pragma once

#include <QImage>
#include <QRandomGenerator>

// Deterministic pictures for exact comparisons: every pixel differs from its neighbours, so a pixel taken
// from the wrong place shows.
inline QImage noisePicture(QSize size, bool opaque, quint32 seed = 7) {
    QRandomGenerator random(seed);
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uchar*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = opaque ? 255 : int(random.bounded(256));
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = uchar(random.bounded(alpha + 1));
            line[4 * x + 3] = uchar(alpha);
        }
    }
    return picture;
}

inline QImage builtinPicture(const char* name) {
    return QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
}

// The largest difference of any channel between two pictures of the same size, compared premultiplied.
inline int maxChannelDifference(const QImage& a, const QImage& b) {
    const QImage pa = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const uchar* la = pa.constScanLine(y);
        const uchar* lb = pb.constScanLine(y);
        for (int i = 0; i < pa.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(la[i]) - int(lb[i])));
    }
    return worst;
}

inline bool isUniform(const QImage& picture) {
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QRgb first = p.pixel(0, 0);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.pixel(x, y) != first)
                return false;
    return true;
}
