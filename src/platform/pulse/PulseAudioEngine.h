#pragma once

#include <chrono>
#include <memory>

#include "platform/Audio.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace tavi {

// Plays buffers into one long-lived playback stream of the PulseAudio server (or PipeWire's
// PulseAudio service). libpulse runs on a thread of its own; the calls here only take its lock,
// so a missing, broken or frozen server never blocks the caller: the engine just goes quiet,
// gives up on an unanswered server after a timeout and reconnects on the next start().
class PulseAudioEngine : public AudioEngine {
public:
    explicit PulseAudioEngine(double sampleRate);
    ~PulseAudioEngine() override;

    // Begins connecting when not connected; a request made while connecting plays once ready.
    bool start() override;
    // Connected, or connecting for less than the timeout, and the server still answers.
    bool isRunning() const override;
    void scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupts) override;
    // The stream is uncorked; it corks itself shortly after the last sound has played out.
    bool isPlaying() const override;
    void play() override;

private:
    using Clock = std::chrono::steady_clock;
    class Lock;

    bool isRunningLocked() const;
    void connect();
    void disconnect();
    void openStream();
    void write(const AudioBuffer& buffer, bool interrupts);
    void setCorked(bool corked);
    void track(pa_operation* operation);
    void corkWhenIdleAfter(const AudioBuffer& buffer);

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onIdle(pa_mainloop_api*, pa_time_event*, const timeval*, void* self);

    const double sampleRate_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* idleTimer_ = nullptr;
    Clock::time_point connectStarted_;
    // The oldest request the server has not answered yet: when it stays unanswered too long
    // the server is taken to be frozen.
    pa_operation* unanswered_ = nullptr;
    Clock::time_point unansweredSince_;
    std::shared_ptr<const AudioBuffer> pending_;
    bool pendingInterrupts_ = false;
    bool corked_ = true;
};

}  // namespace tavi
