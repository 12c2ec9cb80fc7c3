#include "platform/linux/PointerSampler.h"

namespace tavi {

std::optional<PointerSampler::Sample> PointerSampler::add(int x, int y, std::uint64_t timeMs) {
    const Sample sample{x, y, timeMs};
    // A clock that went back (a new stream, a wrapped server time) starts afresh.
    const std::uint64_t gap = heldBack_ ? mergingGapMs : minGapMs;
    if (lastSampleMs_ && timeMs >= *lastSampleMs_ && timeMs - *lastSampleMs_ < gap) {
        heldBack_ = sample;
        return std::nullopt;
    }
    heldBack_.reset();
    lastSampleMs_ = timeMs;
    return sample;
}

std::optional<std::uint64_t> PointerSampler::heldBackDue() const {
    if (!heldBack_) return std::nullopt;
    return heldBack_->timeMs + minGapMs;
}

std::optional<PointerSampler::Sample> PointerSampler::flush(std::uint64_t nowMs) {
    if (!heldBack_) return std::nullopt;
    const Sample sample = *heldBack_;
    heldBack_.reset();
    lastSampleMs_ = nowMs;
    return sample;
}

}  // namespace tavi
