#pragma once

#include "PictureDepth.h"
#include "Settings.h"

#include <QImage>
#include <QPair>
#include <QRect>

#include <atomic>
#include <memory>
#include <optional>

namespace prismatica {

class FilterRenderer;

// A filter object: one instance of a filter class with its own parameter values, its input pictures
// (held by reference, never freed) and its output picture (owned, overwritten by every run).
//
//   filter->setValue("Radius", 12.0);         // clamped into the declared range: ValueWrite::Stored
//   filter->setInput(picture);                // held by reference; marks the filter modified
//   const QImage& out = filter->render();     // runs the filter first if anything changed
//
// The indexers `Values` and `Bitmaps` are the same operations written as the window writes them.
class Filter {
public:
    explicit Filter(FilterClass cls);
    explicit Filter(Settings settings);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    using ValueWrite = prismatica::ValueWrite;

    // Writes a parameter by name, as Settings::set does; a value of the wrong kind is dropped, though the
    // filter counts as modified.
    ValueWrite setValue(const QString& name, const QVariant& value);
    // The current value of a declared parameter (an invalid variant for the Target picture); nullopt for a
    // name the filter does not declare.
    std::optional<QVariant> value(const QString& name) const { return settings_.value(name); }
    // Takes all the values at once; they are placed on the Input (see Settings::placeOn). The class should be
    // the filter's: the values follow the settings' own class.
    void setSettings(const Settings& settings);
    const Settings& settings() const { return settings_; }

    // The pictures are held by reference: they must outlive the filter's use of them, so temporaries are
    // refused at compile time.
    void setInput(const QImage& picture);
    void setInput(QImage&&) = delete;
    // Takes the picture as the Input, for a program that renders it once and needs it no more: the run reads
    // its result back into the picture's own buffer, after it is on the GPU, so that the picture and its
    // result never take memory at once (16384 x 16384 pixels are 1 GB each). The Input is gone after a run
    // that succeeds; a failed one keeps it.
    void takeInput(QImage picture);
    // False, and nothing changed, when the filter declares no Target.
    bool setTarget(const QImage& picture);
    bool setTarget(QImage&&) = delete;

    // Makes the filter render as if its Input were a copy, shrunk by `scale`, of the picture its values are
    // meant for (a preview at the size it is shown): numbers in pixels and points reach the shaders and hooks
    // multiplied by `scale` (a whole number in pixels then rounded to the nearest), so that the output is the
    // full-resolution result shrunk. The values the filter holds, reads and clamps stay in units of the
    // full picture, whose size is `fullSize`: point defaults are placed, and points pulled, within it.
    // Without a `fullSize` it is the Input's size divided by `scale`, rounded, which can be a pixel or so off
    // for a picture shrunk a lot. 1 (the default) renders the Input itself. Marks the filter modified; false,
    // and nothing changed, for a scale that is not a positive finite number or a fullSize that is empty.
    bool setPixelScale(double scale, QSize fullSize = QSize());
    double pixelScale() const { return pixelScale_; }

    // Renders only this rectangle of the output, in output pixels (a view of a large picture at its actual
    // size shows part of it): the output is then that part, exactly as it stands in the whole output. The
    // last pass draws the rectangle alone, at its place in the full-size frame, so the shaders compute and
    // sample in the whole picture's coordinates and no margin needs guessing; earlier passes draw whole.
    // An empty rectangle (the default) renders the whole output. Marks the filter modified when it changes.
    void setOutputRegion(const QRect& region);
    const QRect& outputRegion() const { return outputRegion_; }

    // The output picture, running the filter first if anything changed since the last run: premultiplied,
    // RGBA64 for an Input of more than 8 bits a channel (16-bit or floating-point), rendered at 16 bits
    // through every pass, and ARGB32 for the rest. Null when no run has succeeded; after a failed run the
    // previous output stays, as with Apply().
    const QImage& render();
    // Renders as render() does and gives the output away, keeping no reference to it: a filter kept for the
    // next picture then holds no picture between runs, and the next filter that takes the result as its
    // Input reads back into that same buffer.
    QImage takeOutput();

    // The filter's attribute record with its current values, point defaults placed on its Input.
    FilterRec attributes() const { return settings_.record(); }

    class ValueRef {
    public:
        operator QVariant() const;
        ValueRef& operator=(const QVariant& value);

    private:
        friend class Filter;
        ValueRef(Filter& filter, QString name) : filter_(filter), name_(std::move(name)) {}
        Filter& filter_;
        QString name_;
    };

    class BitmapRef {
    public:
        operator const QImage*() const;
        BitmapRef& operator=(const QImage* bitmap);

    private:
        friend class Filter;
        BitmapRef(Filter& filter, QString name) : filter_(filter), name_(std::move(name)) {}
        Filter& filter_;
        QString name_;
    };

    class ValueAccess {
    public:
        ValueRef operator[](const QString& name) { return ValueRef(filter_, name); }

    private:
        friend class Filter;
        explicit ValueAccess(Filter& filter) : filter_(filter) {}
        Filter& filter_;
    };

    class BitmapAccess {
    public:
        BitmapRef operator[](const QString& name) { return BitmapRef(filter_, name); }

    private:
        friend class Filter;
        explicit BitmapAccess(Filter& filter) : filter_(filter) {}
        Filter& filter_;
    };

    ValueAccess Values{*this};
    BitmapAccess Bitmaps{*this};

    // Runs the filter on its Input now. Returns when the result is in the output picture; false (and the
    // previous output kept) when it cannot run: no Input, a size of 0, no GPU or a broken shader.
    bool Apply();

    // Readies the GPU for a first run on an Input of `inputSize` at `depth` with the current values, before
    // the Input is at hand (FilterRenderer::prepare), so that the run pays only for rendering; it changes no
    // value and no result. Returns the size of the output that run makes, or an empty size when it would not
    // run.
    QSize prepare(QSize inputSize, ChannelDepth depth);

    const FilterClass& filterClass() const { return settings_.filterClass(); }
    // Filter objects alive now, for finding leaks and double frees.
    static int liveCount() { return liveCount_; }
    bool isModified() const { return modified_; }

private:
    const QImage* bitmap(const QString& name);
    void setBitmap(const QString& name, const QImage* bitmap);
    void placePoints();
    QSize fullInputSize() const;
    QSize fullSizeOf(QSize inputSize) const;
    bool renderInto(QImage& output);

    Settings settings_; // placed on the Input once there is one
    const QImage* input_ = nullptr;
    const QImage* target_ = nullptr;
    double pixelScale_ = 1;
    std::optional<QSize> fullSize_; // given with the pixel scale; none: derived from the Input's size
    QRect outputRegion_;
    QImage ownedInput_; // given to takeInput()
    QImage output_;
    QImage spare_; // the output before last, written by the next run while a preview still shows the last
    bool modified_ = true;
    std::unique_ptr<FilterRenderer> renderer_;
    static inline std::atomic<int> liveCount_ = 0;
};

} // namespace prismatica
