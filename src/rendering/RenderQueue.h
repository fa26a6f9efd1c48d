#pragma once

#include "Renderer.h"

#include <deque>
#include <optional>

// The jobs waiting for a renderer, taken in the order they run: full-resolution and timed jobs first, in
// the order given, then the newest preview (a newer one replaces it), then warm-ups.
class RenderQueue {
public:
    void push(const RenderJob& job);
    void dropPreview() { preview_.reset(); }
    void clear();
    bool empty() const { return urgent_.empty() && !preview_ && warmUps_.empty(); }
    // The next job to run; none when empty.
    std::optional<RenderJob> take();

private:
    std::deque<RenderJob> urgent_;
    std::optional<RenderJob> preview_;
    std::deque<RenderJob> warmUps_;
};
