#pragma once

#include "RenderMessages.h"
#include "RenderQueue.h"
#include "SharedMemoryFile.h"

#include <QFutureWatcher>
#include <QProcess>
#include <QTimer>

#include <memory>

// A renderer in a process of its own (prismatica-render), so that a filter that never ends or brings its
// renderer down costs a restart of that process, not the window. Jobs go one at a time, in the order of a
// RenderQueue; pictures go through shared memory. A watchdog abandons a job that runs past its deadline: the
// process is killed and started again, and the job is reported as failed with the reason. A process that
// crashes is treated the same. A job's deadline counts from when the process is ready to render: its start-up
// (an OpenGL context to make, slow in the sanitizer build) has a limit of its own. The deep Input sent ahead
// goes into a file of its own while previews go on.
class RenderProcess : public Renderer {
    Q_OBJECT

public:
    // The helper program is prismatica-render beside the application's own program.
    explicit RenderProcess(const QString& program = helperProgram(), QObject* parent = nullptr);
    // Ends the process: at once when it renders, else once it has read that there is nothing more.
    ~RenderProcess() override;

    static QString helperProgram();

    // How long a job at preview size may take before it is abandoned, in seconds; larger jobs get more, in
    // proportion to their pixels. PRISMATICA_RENDER_TIMEOUT when set, else the user's setting, else 2 s;
    // a limit set in this run comes first and is kept as the user's setting.
    static double timeLimit();
    static void setTimeLimit(double seconds);

    void submit(const RenderJob& job) override;
    void dropPreview() override;
    // Written into the deep file while no job reads it; a picture replaced meanwhile is written next.
    void sendAhead(const QImage& deepInput) override;
    std::unique_ptr<Renderer> another() const override;

    // Whether the deep Input's file holds the picture, ready for a save to render.
    bool holdsDeepInput(const QImage& picture) const;

    // The render process's id; 0 while none runs.
    qint64 processId() const;

private:
    struct SharedPictures {
        RenderMessages::SharedPicture input;
        RenderMessages::SharedPicture target;
    };

    bool startProcess();
    void startFailed();
    QString cannotStart(const RenderJob& job) const;
    void endProcess();
    void dismissProcess();
    void sendNext();
    void send(const RenderJob& job);
    void writePicturesThenSend(const RenderJob& job);
    void picturesWritten();
    QImage deepToWrite() const;
    bool writeDeepInput();
    void deepInputWritten();
    void sendWaiting();
    // Whether the files hold the job's pictures where the process will look for them.
    bool holds(const RenderJob& job) const;
    bool holdsInPicturesFile(const RenderJob& job) const;
    // Writes the pictures that the file does not hold yet; a null `input` keeps the one it holds.
    static SharedPictures written(SharedMemoryFile& file, SharedPictures held, const QImage* input,
                                  const QImage& target);
    void readOutcomes();
    void take(const RenderMessages::OutcomeMessage& message);
    void resultRead();
    void processEnded(int exitCode, QProcess::ExitStatus status);
    void processReady();
    void watchdogFired();
    void abandon(const QString& why);
    void restart(const RenderOutcome& outcome);
    // Hands an outcome on from the event loop, as a render thread does, never from inside submit().
    void report(const RenderOutcome& outcome);
    int deadlineMs(const RenderJob& job) const;

    QString program_;
    RenderQueue queue_;
    std::optional<RenderJob> running_; // the job the process has now
    std::optional<RenderJob> waiting_; // the job whose pictures are being written for it
    QTimer watchdog_;
    std::unique_ptr<QProcess> process_;
    // Whether the process has said that it can render: the watchdog gives a job its deadline from then on.
    bool ready_ = false;
    QString startProblem_; // why the last start failed
    QByteArray received_;
    SharedMemoryFile pictures_;
    SharedMemoryFile results_;
    // What the pictures' file holds: the Input, then the Target.
    SharedPictures held_;
    // Writes new pictures into the file off the window's thread (a photo's take tens of milliseconds), while
    // the process waits for the job that needs them.
    QFutureWatcher<SharedPictures> writing_;
    // The deep Input has a file of its own, written as soon as it is known (a 16-bit photo's takes most of a
    // second), so that previews, which do not read it, go on meanwhile.
    SharedMemoryFile deepFile_;
    RenderMessages::SharedPicture heldDeep_; // what it holds
    QImage deepWanted_;                      // the deep Input sent ahead
    qint64 deepFailed_ = 0; // the id of a deep Input that did not fit, which is not tried again at once
    QFutureWatcher<RenderMessages::SharedPicture> writingDeep_;
    // Reads a large result (a photo's, for a save) out of the results' file off the window's thread; the next
    // job, which would write over it, waits until it is read.
    QFutureWatcher<QImage> reading_;
    std::optional<RenderOutcome> readingFor_; // the outcome whose picture is being read
};
