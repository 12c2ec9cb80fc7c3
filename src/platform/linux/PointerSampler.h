#pragma once

#include <cstdint>
#include <optional>

namespace tavi {

// Paces a pointer stream as a 125 Hz mouse gives it, whatever the device's rate. The shake
// detector's least step per sample was made for that pace: a 1,000 Hz mouse's 1.5 px steps would
// never count. A position that comes too soon after the last sample is held back and replaced by
// the next one, so a sample always carries the latest position; a mouse at 125 Hz, whose events
// come 8 ms apart give or take a millisecond or two, passes every event untouched. Holds no timer:
// the stream's owner asks `heldBackDue` and calls `flush` then, so that the last position of a
// movement arrives, at most `minGapMs` after it, once the stream has gone quiet.
class PointerSampler {
public:
    struct Sample {
        int x = 0, y = 0;
        std::uint64_t timeMs = 0;  // the position's own time
        bool operator==(const Sample&) const = default;
    };

    // The least time between two samples. While positions are being merged (one is held back:
    // the device reports faster than every 6 ms) the next sample waits `mergingGapMs`, so a fast
    // mouse gives at most about 140 samples a second, near a 125 Hz mouse's count; a 125 Hz
    // mouse's reports, 6 ms apart or more, pass as they come.
    static constexpr std::uint64_t minGapMs = 6;
    static constexpr std::uint64_t mergingGapMs = 7;

    // A position of the stream at `timeMs` (monotonic): the sample to hand on now, if any.
    std::optional<Sample> add(int x, int y, std::uint64_t timeMs);
    // When the held-back position is due, if one is held back: once the stream has been quiet
    // for `minGapMs`.
    std::optional<std::uint64_t> heldBackDue() const;
    // Hands on the held-back position at `nowMs`, if one is held back.
    std::optional<Sample> flush(std::uint64_t nowMs);

private:
    std::optional<std::uint64_t> lastSampleMs_;
    std::optional<Sample> heldBack_;
};

}  // namespace tavi
