#pragma once

#include "AnimationWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Hands frames to the writer on a thread of its own, so that encoding one frame overlaps rendering the next:
// an encoder such as the GIF's palette mapping works on one core while the renderer waits on the GPU or
// runs on the others. At most `depth` frames wait, so memory stays flat however long the clip.
class EncoderThread {
public:
    enum Use { Sample, Frame };
    enum Ending { Finish, Drop };

    explicit EncoderThread(AnimationWriter& writer) : writer_(writer), thread_([this] { run(); }) {}
    ~EncoderThread() { stop(Drop); }
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    // Queues a frame (at `time`, for a clip's) or a sample; false once the writer has failed.
    bool add(const QImage& frame, Use use, FrameTime time = {});

    // Ends the thread once the frames still queued are written (Finish) or at once (Drop); false if the
    // writer failed.
    bool stop(Ending ending);

private:
    struct Queued {
        QImage frame;
        Use use = Frame;
        FrameTime time;
    };
    static constexpr std::size_t depth = 2;

    void run();

    AnimationWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> waiting_;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_; // last: starts once everything it uses is ready
};
