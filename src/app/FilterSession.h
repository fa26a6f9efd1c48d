#pragma once

#include "Filter.h"
#include "Renderer.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

// What the window shows and edits, kept apart from how it is rendered: the Input and Target pictures, the
// current filter with its values, and the share of the full size the view shows the picture at. Edits ask for
// a preview; the renderer, away from the window's thread, renders the newest one at the view's size, and the
// session hands it over through previewReady. Saves, copies and benchmark runs render at full resolution.
class FilterSession : public QObject {
    Q_OBJECT

public:
    // The renderer is the session's; by default a render thread.
    explicit FilterSession(std::unique_ptr<Renderer> renderer = {}, QObject* parent = nullptr);
    ~FilterSession() override;

    // What renders the session's jobs.
    const Renderer& renderer() const { return *renderer_; }
    const QImage& input() const { return input_; }
    const QImage& target() const { return target_; }
    // A new Input moves the filter's points that stand at their defaults onto it.
    void setInput(const QImage& picture);
    void setTarget(const QImage& picture);

    // The filter shown, which holds the values in pixels of the full-size Input; null before one is chosen.
    prismatica::Filter* filter() const { return filter_.get(); }
    // Frees the current filter and makes a fresh one of the named class at its defaults; null (and none
    // current) when there is no such class or no GPU to render it.
    prismatica::Filter* choose(const QString& name);
    void release();

    // The view's pixels per Input pixel (its fitted scale times the device pixel ratio); previews render on
    // copies of the pictures shrunk by it. 1 (or more) renders them at full resolution.
    void setViewScale(double scale);
    double viewScale() const { return viewScale_; }
    // The part of the picture the view shows, in pixels of the Input (and of a result of another size, drawn
    // from the same corner); a preview renders that part alone, at the view's scale. An empty rectangle, or
    // one that holds the whole result, renders all of it.
    void setViewRegion(const QRect& region);
    const QRect& viewRegion() const { return viewRegion_; }
    // Asks for a preview of the current values (or of the bare Input when no filter is chosen); the newest
    // request wins over those not yet rendered.
    void requestPreview();
    // Whether a preview asked for has not arrived yet.
    bool previewPending() const { return previewAsked_ != previewShown_; }

    // Asks for the current filter's result at full resolution; fullRendered answers with the returned serial.
    // 0, and no answer, when no filter is chosen.
    quint64 renderFull();
    // Asks for one timed run of the current filter on the full Input; timed answers. 0 with no filter.
    quint64 timeRun();
    // Has the renderer run the named filter once on a small copy of the Input, so that its shaders are
    // compiled before it is chosen; previews go first.
    void warmUp(const QString& filterName);
    bool warmingUp() const { return warmUpsRunning_ > 0; }
    // Why the current filter's last preview failed, in one line for the user, when the renderer could tell
    // (it stopped a render that ran too long or crashed); empty once a preview succeeds or another filter is
    // chosen.
    const QString& renderProblem() const { return renderProblem_; }

signals:
    // The picture is the result at `scale` of the full size, or the part of it whose top-left stands at
    // `origin` (in pixels of the result at that scale).
    void previewReady(const QImage& picture, double scale, QPoint origin);
    // A preview could not be rendered: the last good one stays.
    void previewFailed();
    void fullRendered(quint64 serial, const QImage& picture, bool ok, const QString& problem);
    void timed(quint64 serial, double milliseconds, bool ok);
    // A preview is taking long enough to say so (or has ended).
    void busyChanged(bool busy);
    // The renderer gave up on a job of the named filter, whatever the job was (a warm-up too).
    void filterStopped(const QString& name);

private:
    RenderJob job(RenderJob::Kind kind);
    void take(const RenderOutcome& outcome);

    std::unique_ptr<Renderer> renderer_;
    QImage input_;
    QImage target_;
    std::unique_ptr<prismatica::Filter> filter_;
    quint64 generation_ = 0;
    double viewScale_ = 1;
    QRect viewRegion_;
    quint64 nextSerial_ = 1;
    quint64 previewAsked_ = 0;
    quint64 previewShown_ = 0;
    int warmUpsRunning_ = 0;
    QTimer busyDelay_; // a preview longer than this says the window is busy
    bool busy_ = false;
    QString renderProblem_;
};
