#pragma once

#include "AnimationRender.h"
#include "Renderer.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QAction;
class TfrmMain;
struct AnimationExportSettings;

// One animation at full resolution, or a clip's every frame, written while the window goes on: a renderer of
// its own (in the application, a render process with its watchdog) renders the frames one job at a time, and
// a thread of the job's hands them to the writer (and, for a clip, decodes the clip's frames for the
// renderer). A frame the renderer gives up on ends the export with the renderer's
// reason. Cancelling, or destroying the job, ends its renderer at once, with the frame it renders however
// long that would take; the writer then removes what it wrote, as it does for any export that fails.
class AnimationExportJob : public QObject {
    Q_OBJECT

public:
    // Starts at once. The job keeps its own copy of the settings with their filter classes, so a catalogue
    // that changes meanwhile does not reach it.
    AnimationExportJob(AnimationRequest request, const QImage& input, const QImage& target,
                       std::unique_ptr<AnimationWriter> writer, std::unique_ptr<Renderer> renderer,
                       QObject* parent = nullptr);
    // Every frame of the clip in the file `clip` through the chain, at the clip's times and with its sound
    // (renderClip); `request.frames` is only the count that progress is told against.
    AnimationExportJob(AnimationRequest request, const QString& clip, const QImage& target,
                       std::unique_ptr<AnimationWriter> writer, std::unique_ptr<Renderer> renderer,
                       QObject* parent = nullptr);
    ~AnimationExportJob() override;

    qint64 frames() const { return request_.frames; }
    bool isClip() const { return !clip_.isEmpty(); }
    // Stops at once; finished() follows with Cancelled.
    void cancel();

signals:
    void progressed(qint64 framesDone);
    // `note` says how the file stores the frames where that differs from what was asked (a size made even).
    void finished(const AnimationOutcome& outcome, const QString& note);

private:
    class RenderedFrames;
    class RenderedClip;

    void start(std::unique_ptr<AnimationWriter> writer);
    void run(AnimationWriter& writer);
    AnimationOutcome writeClip(AnimationWriter& writer, const std::function<bool(qint64)>& keepGoing);
    RenderJob frameJob(qint64 frame) const;
    // The chain on `input`, with the swept parameter (if any) at `value`.
    RenderJob chainJob(quint64 serial, const QImage& input, const QImage& target, double value) const;
    // On the job's thread: has the renderer render the frame (after those given before it), and waits for
    // the next frame it hands back; none once cancelled.
    void submit(const RenderJob& job);
    std::optional<RenderOutcome> takeFrame();
    bool cancelled();

    AnimationRequest request_;
    QImage input_;
    QString clip_; // the file whose frames are the inputs, in place of input_
    QImage target_;
    std::unique_ptr<Renderer> renderer_; // used on the window's thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<RenderOutcome> rendered_; // the frame the renderer handed back, until the thread takes it
    bool cancelled_ = false;
    std::thread thread_;
};

// "Export Animation..." of the window's preview: asks for the settings, then writes the animation of the
// stack and the filter shown (with the window's pictures and the filters' current values), a number of the
// filter edited moving, through a job, showing its progress with a Cancel button. "Export Clip..." writes
// the clip opened as the Input, every frame through the stack and the filter shown as the preview shows
// them, with the clip's sound. Problems are told through `told`.
class AnimationExporter : public QObject {
    Q_OBJECT

public:
    // `action` opens the dialog; it is enabled only while the filter edited renders. `clipAction` asks where
    // to export the clip; it is enabled only while a clip is open.
    AnimationExporter(TfrmMain& window, QAction& action, QAction& clipAction, QObject* parent);

    // Opens the settings dialog for the filter shown; nothing without one.
    void ask();
    // Starts writing the filter shown as `settings` say.
    void start(const AnimationExportSettings& settings);
    // Asks for the file to write the clip opened to.
    void askClip();
    // Starts writing the clip opened to `path` (.mp4 or .webm).
    void startClip(const QString& path);
    bool exporting() const { return !job_.isNull(); }

signals:
    void told(const QString& message, bool problem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followFilter();
    // The index in the chain rendered of the filter edited; -1 when it does not render.
    qsizetype editedFilter() const;
    void follow(AnimationExportJob* job, const QString& path);
    void end(const AnimationOutcome& outcome, const QString& note, const QString& what);

    TfrmMain& window_;
    QAction& action_;
    QAction& clipAction_;
    QPointer<AnimationExportJob> job_;
};
