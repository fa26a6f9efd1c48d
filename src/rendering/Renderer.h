#pragma once

#include "Settings.h"

#include <QColorSpace>
#include <QImage>
#include <QObject>

#include <memory>

// What a renderer is asked to do: run a chain of filters with given settings on given pictures.
struct RenderJob {
    enum class Kind {
        Preview, // for the view: a newer preview replaces one not yet begun
        Full,    // at full resolution, for a save or a copy
        Timed,   // one timed run on the full Input, for the benchmark
        WarmUp,  // compiles a filter's shaders on a small picture while nothing else waits
    };

    Kind kind = Kind::Preview;
    quint64 serial = 0; // chosen by whoever asks, handed back with the outcome
    // The filters, each applied to the result of the one before, with their values in units of the full-size
    // Input; none shows the Input itself. A filter file that changed gets the jobs a new generation, so that
    // the renderer makes new filter objects rather than reusing ones of a class that may have changed since.
    QList<prismatica::Settings> chain;
    quint64 generation = 0;
    QImage input;
    QImage target;
    // Previews render on a copy of the pictures shrunk to this share of their size, with the values measured
    // in pixels scaled to match; 1 renders at full resolution.
    double scale = 1;
    // A preview of this part of the result alone (what the view shows of a result larger than it), in
    // pixels of the full-size result; empty for all of it.
    QRect region;
    // A preview's values are in the first colour space (the Input's; invalid: untagged, taken as sRGB) and
    // are shown in the second (the screen's): a preview comes converted to the second when the two differ.
    // Other jobs keep the values as they are.
    QColorSpace pictureSpace;
    QColorSpace screenSpace;

    // The top filter's name, which messages about the job give; empty for none.
    QString filterName() const { return chain.isEmpty() ? QString() : chain.last().filterClass().Name; }
};

struct RenderOutcome {
    RenderJob::Kind kind = RenderJob::Kind::Preview;
    quint64 serial = 0;
    bool ok = false;
    // The result; for a preview at the job's scale, tagged with the screen's colour space when it was
    // converted to it.
    QImage picture;
    double scale = 1;        // the share of the full size the picture has
    QPoint origin;           // a region's corner, in pixels of the result at that scale
    double milliseconds = 0; // the time spent in the filter's run (Timed)
    QString filterName;      // the job's filter
    // Why the job failed, in words for the user, when the renderer can tell.
    QString problem;
    // The renderer gave up on the job: it ran past its deadline or brought the renderer down.
    bool stopped = false;
};

Q_DECLARE_METATYPE(RenderOutcome)

// The outcome of a job the renderer gave up on, and why.
RenderOutcome FailedOutcome(const RenderJob& job, const QString& why);

// The copy of a picture a preview at `scale` renders on: shrunk by area averaging to that share of its size.
QSize PreviewSize(QSize full, double scale);
QImage PreviewPicture(const QImage& picture, double scale);
// A region of the full-size result in pixels of the preview at `scale`, grown to whole pixels.
QRect PreviewRegion(const QRect& region, double scale);
// Whether a preview of the job is converted to the screen's colours.
bool ConvertsForScreen(const RenderJob& job);

// Renders jobs away from the caller's thread and hands back each outcome through `finished`, on the thread
// the renderer lives in. Small on purpose: a renderer in another process could take this one's place.
class Renderer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Queues a job. A preview replaces a preview that has not begun; a warm-up runs only when nothing else
    // waits.
    virtual void submit(const RenderJob& job) = 0;
    // Drops the preview that has not begun; one that runs now still reports.
    virtual void dropPreview() = 0;
    // The Input at 16 bits a channel, which full-size jobs will take in its place (null for a picture of 8):
    // a renderer in another process is sent it now, away from the caller's thread, so that a save does not
    // wait for it. A renderer that shares the caller's memory has nothing to do.
    virtual void sendAhead(const QImage& deepInput) { Q_UNUSED(deepInput) }
    // A new renderer of the same kind, for work that must not wait behind this one's jobs nor stop them.
    virtual std::unique_ptr<Renderer> another() const = 0;

signals:
    void finished(const RenderOutcome& outcome);
};
