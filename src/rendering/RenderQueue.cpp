/*
 * Priority comes from where push() puts a job, not from sorting; nothing here locks, so callers on
 * several threads must do so themselves.
 */
#include "RenderQueue.h"

void RenderQueue::push(const RenderJob& job) {
    switch (job.kind) {
    case RenderJob::Kind::Preview:
        preview_ = job;
        break;
    case RenderJob::Kind::WarmUp:
        warmUps_.push_back(job);
        break;
    case RenderJob::Kind::Full:
    case RenderJob::Kind::Timed:
        urgent_.push_back(job);
        break;
    }
}

void RenderQueue::clear() {
    urgent_.clear();
    preview_.reset();
    warmUps_.clear();
}

std::optional<RenderJob> RenderQueue::take() {
    std::optional<RenderJob> next;
    if (!urgent_.empty()) {
        next = std::move(urgent_.front());
        urgent_.pop_front();
    } else if (preview_) {
        // The exchange empties the slot; a plain move would leave the optional engaged, and
        // empty() would stay false.
        next = std::exchange(preview_, std::nullopt);
    } else if (!warmUps_.empty()) {
        next = std::move(warmUps_.front());
        warmUps_.pop_front();
    }
    return next;
}
