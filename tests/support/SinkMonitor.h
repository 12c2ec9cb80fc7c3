#pragma once

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavi {

// Records the test session's null sink through its monitor source, on a thread of its own,
// with the arrival time of every sample, so tests can see what the sink actually played.
class SinkMonitor {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double rate = 44100;

    SinkMonitor() {
        const char* sink = std::getenv("TAVI_TEST_SINK");
        if (!sink) throw std::runtime_error("TAVI_TEST_SINK is not set: run inside scripts/test-session");
        const std::string source = std::string(sink) + ".monitor";
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate), 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.fragsize = chunkFrames * sizeof(float);
        int error = 0;
        recording_ = pa_simple_new(nullptr, "tavi-test", PA_STREAM_RECORD, source.c_str(), "sink monitor", &spec,
                                   nullptr, &attributes, &error);
        if (!recording_) throw std::runtime_error(std::string("cannot record the sink: ") + pa_strerror(error));
        reader_ = std::thread([this] { read(); });
        // The monitor delivers silence from the start; wait until it is flowing.
        while (frames() < static_cast<std::size_t>(rate / 10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    ~SinkMonitor() {
        stop_ = true;
        reader_.join();
        pa_simple_free(recording_);
    }

    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    std::size_t frames() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

    // The samples recorded from frame `from` on.
    std::vector<float> samplesFrom(std::size_t from) const {
        std::lock_guard lock(mutex_);
        return {samples_.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples_.size())), samples_.end()};
    }

    // When the first sample louder than `threshold` from frame `from` on reached us (the arrival
    // of its chunk, an upper bound on when it played); nothing if there is none yet.
    std::optional<Clock::time_point> firstLoud(std::size_t from, float threshold) const {
        std::lock_guard lock(mutex_);
        for (std::size_t i = from; i < samples_.size(); ++i) {
            if (std::fabs(samples_[i]) > threshold) return arrivals_[i / chunkFrames];
        }
        return std::nullopt;
    }

    // Waits (polling) until `seconds` of audio after frame `from` have been recorded.
    std::vector<float> record(std::size_t from, double seconds) const {
        const auto wanted = from + static_cast<std::size_t>(seconds * rate);
        while (frames() < wanted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto all = samplesFrom(from);
        all.resize(wanted - from);
        return all;
    }

private:
    static constexpr std::size_t chunkFrames = 64;

    void read() {
        float chunk[chunkFrames];
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(recording_, chunk, sizeof chunk, &error) < 0) return;
            const auto arrival = Clock::now();
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk, chunk + chunkFrames);
            arrivals_.push_back(arrival);
        }
    }

    pa_simple* recording_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<Clock::time_point> arrivals_;
};

}  // namespace tavi
