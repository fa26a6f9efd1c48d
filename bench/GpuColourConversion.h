#pragma once

#include <QColorSpace>
#include <QImage>

#include <memory>

namespace prismatica {

// The conversion to the screen's colours that the renderer makes on the CPU (convertColours), as a pass on
// the GPU, for the window bench to weigh the two: on llvmpipe the pass is the slower. It converts between two
// colour spaces of the shape every profile Qt reads has (three primaries and a transfer curve for each
// channel) in the calling thread's context: each channel to
// linear light through a table of its 256 values, a 3x3 matrix from the picture's primaries to the screen's,
// then the screen's curve through a table. The tables and the matrix are taken from Qt's own transforms, so
// both routes agree. Keeps its textures and framebuffer between pictures of one size.
class GpuColourConversion {
public:
    GpuColourConversion();
    ~GpuColourConversion();
    GpuColourConversion(const GpuColourConversion&) = delete;
    GpuColourConversion& operator=(const GpuColourConversion&) = delete;

    // `picture` (premultiplied ARGB32) with its colours converted from `from` to `to`; null when there is no
    // GPU or either space is invalid.
    QImage convert(const QImage& picture, const QColorSpace& from, const QColorSpace& to);

private:
    struct Objects;
    bool takeSpaces(const QColorSpace& from, const QColorSpace& to);
    bool prepare(QSize size);

    std::unique_ptr<Objects> gl_;
    QColorSpace from_;
    QColorSpace to_;
};

} // namespace prismatica
