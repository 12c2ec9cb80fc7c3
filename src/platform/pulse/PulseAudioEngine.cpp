#include "platform/pulse/PulseAudioEngine.h"

#include <pulse/pulseaudio.h>

namespace tavi {
namespace {

// Longest wait for the server to accept us or to answer a request before it counts as gone.
constexpr auto serverTimeout = std::chrono::seconds(1);
// Small enough for a click to follow the pointer, large enough for the server to keep up.
constexpr pa_usec_t targetLatency = 10 * PA_USEC_PER_MSEC;
// The stream stays uncorked this long after a sound ends, so a run of clicks needs no uncork;
// then it corks, so an idle agent keeps neither the server nor the device busy.
constexpr pa_usec_t idleAfterSound = 500 * PA_USEC_PER_MSEC;

// The engine's caller keeps every buffer alive and unchanged while the engine exists, so the
// server is sent the samples in place, never a copy.
void keepBuffer(void*) {}

}  // namespace

class PulseAudioEngine::Lock {
public:
    explicit Lock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) { pa_threaded_mainloop_lock(mainloop_); }
    ~Lock() { pa_threaded_mainloop_unlock(mainloop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

PulseAudioEngine::PulseAudioEngine(double sampleRate) : sampleRate_(sampleRate), mainloop_(pa_threaded_mainloop_new()) {
    if (mainloop_ && pa_threaded_mainloop_start(mainloop_) < 0) {
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
    }
}

PulseAudioEngine::~PulseAudioEngine() {
    if (!mainloop_) return;
    pa_threaded_mainloop_stop(mainloop_);
    disconnect();
    pa_threaded_mainloop_free(mainloop_);
}

bool PulseAudioEngine::start() {
    if (!mainloop_) return false;
    Lock lock(mainloop_);
    if (isRunningLocked()) return true;
    disconnect();
    connect();
    return context_ != nullptr;
}

bool PulseAudioEngine::isRunning() const {
    if (!mainloop_) return false;
    Lock lock(mainloop_);
    return isRunningLocked();
}

bool PulseAudioEngine::isRunningLocked() const {
    if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
    if (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) return false;
    const auto now = Clock::now();
    const bool ready = stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
    if (!ready && now - connectStarted_ > serverTimeout) return false;
    const bool waiting = unanswered_ && pa_operation_get_state(unanswered_) == PA_OPERATION_RUNNING;
    return !(waiting && now - unansweredSince_ > serverTimeout);
}

void PulseAudioEngine::scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupts) {
    if (!mainloop_) return;
    Lock lock(mainloop_);
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        write(*buffer, interrupts);
    } else if (isRunningLocked()) {
        // Still connecting: only the latest request is kept, and played once the stream is ready.
        pending_ = std::move(buffer);
        pendingInterrupts_ = interrupts;
    }
}

bool PulseAudioEngine::isPlaying() const {
    if (!mainloop_) return false;
    Lock lock(mainloop_);
    return !corked_;
}

void PulseAudioEngine::play() {
    if (!mainloop_) return;
    Lock lock(mainloop_);
    setCorked(false);
}

void PulseAudioEngine::connect() {
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Tavi");
    if (!context_) return;
    pa_context_set_state_callback(context_, &PulseAudioEngine::onContextState, this);
    connectStarted_ = Clock::now();
    // Never spawn a server of our own: without one the agent is simply silent.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) disconnect();
}

void PulseAudioEngine::disconnect() {
    if (idleTimer_) {
        pa_threaded_mainloop_get_api(mainloop_)->time_free(idleTimer_);
        idleTimer_ = nullptr;
    }
    if (unanswered_) {
        pa_operation_unref(unanswered_);
        unanswered_ = nullptr;
    }
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pending_.reset();
    corked_ = true;
}

void PulseAudioEngine::openStream() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate_), 1};
    stream_ = pa_stream_new(context_, "Click sounds", &spec, nullptr);
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, &PulseAudioEngine::onStreamState, this);
    // Prebuffering a single frame: a click starts the moment it arrives, and a stream that has
    // run dry stops instead of playing silence (which would have the server asking us for data
    // hundreds of times a second).
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetLatency, &spec));
    attributes.prebuf = sizeof(float);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr);
}

void PulseAudioEngine::write(const AudioBuffer& buffer, bool interrupts) {
    if (interrupts) track(pa_stream_flush(stream_, nullptr, nullptr));
    // An interrupting sound goes where the server reads next; others after what is still queued.
    const auto seek = interrupts ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE_END;
    pa_stream_write(stream_, buffer.frames.data(), buffer.frames.size() * sizeof(float), keepBuffer, 0, seek);
    corkWhenIdleAfter(buffer);
}

void PulseAudioEngine::setCorked(bool corked) {
    corked_ = corked;
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        track(pa_stream_cork(stream_, corked, nullptr, nullptr));
}

void PulseAudioEngine::track(pa_operation* operation) {
    if (!operation) return;
    if (unanswered_ && pa_operation_get_state(unanswered_) == PA_OPERATION_RUNNING) {
        pa_operation_unref(operation);
        return;
    }
    if (unanswered_) pa_operation_unref(unanswered_);
    unanswered_ = operation;
    unansweredSince_ = Clock::now();
}

void PulseAudioEngine::corkWhenIdleAfter(const AudioBuffer& buffer) {
    const auto duration = static_cast<pa_usec_t>(buffer.frames.size() * PA_USEC_PER_SEC / buffer.sampleRate);
    const pa_usec_t when = pa_rtclock_now() + duration + targetLatency + idleAfterSound;
    if (idleTimer_) {
        pa_context_rttime_restart(context_, idleTimer_, when);
    } else {
        idleTimer_ = pa_context_rttime_new(context_, when, &PulseAudioEngine::onIdle, this);
    }
}

void PulseAudioEngine::onContextState(pa_context* context, void* self) {
    auto& engine = *static_cast<PulseAudioEngine*>(self);
    if (pa_context_get_state(context) == PA_CONTEXT_READY && !engine.stream_) engine.openStream();
}

void PulseAudioEngine::onStreamState(pa_stream* stream, void* self) {
    auto& engine = *static_cast<PulseAudioEngine*>(self);
    if (pa_stream_get_state(stream) != PA_STREAM_READY) return;
    if (engine.pending_) {
        engine.write(*engine.pending_, engine.pendingInterrupts_);
        engine.pending_.reset();
    }
    if (!engine.corked_) engine.setCorked(false);
}

void PulseAudioEngine::onIdle(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    static_cast<PulseAudioEngine*>(self)->setCorked(true);
}

}  // namespace tavi
