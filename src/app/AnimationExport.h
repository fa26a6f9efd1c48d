#pragma once

#include "AnimationRender.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

class QAction;
class TfrmMain;
struct AnimationExportSettings;

// One animation written on a thread of its own, with its own OpenGL context, at full resolution: the window
// goes on meanwhile. Destroying the job cancels it and waits for the frame in progress; the writer then
// removes what it wrote, as it does for any export that fails or is cancelled.
class AnimationExportJob : public QObject {
    Q_OBJECT

public:
    // Starts at once. The job keeps its own copy of the filter class, so a catalogue that changes meanwhile
    // does not reach it; `request.chain` is replaced by that class with `values`.
    AnimationExportJob(const prismatica::FilterClass& filterClass,
                       const QList<QPair<QString, QVariant>>& values, AnimationRequest request,
                       const QImage& input, const QImage& target, std::unique_ptr<AnimationWriter> writer,
                       QObject* parent = nullptr);
    ~AnimationExportJob() override;

    qint64 frames() const { return request_.frames; }
    // Stops before the next frame; finished() follows with Cancelled.
    void cancel() { cancelled_ = true; }

signals:
    void progressed(qint64 framesDone);
    // `note` says how the file stores the frames where that differs from what was asked (a size made even).
    void finished(const AnimationOutcome& outcome, const QString& note);

private:
    void run(AnimationWriter& writer);

    prismatica::FilterClass filterClass_;
    AnimationRequest request_;
    QImage input_;
    QImage target_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

// "Export Animation..." of the window's preview: asks for the settings, then writes the animation of the
// filter shown (with the window's pictures and the filter's current values) through a job, showing its
// progress with a Cancel button. Problems are told through `told`.
class AnimationExporter : public QObject {
    Q_OBJECT

public:
    // `action` opens the dialog; it is enabled only while a filter is chosen.
    AnimationExporter(TfrmMain& window, QAction& action, QObject* parent);

    // Opens the settings dialog for the filter shown; nothing without one.
    void ask();
    // Starts writing the filter shown as `settings` say.
    void start(const AnimationExportSettings& settings);
    bool exporting() const { return !job_.isNull(); }

signals:
    void told(const QString& message, bool problem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followFilter();
    void end(const AnimationOutcome& outcome, const QString& note);

    TfrmMain& window_;
    QAction& action_;
    QPointer<AnimationExportJob> job_;
};
