// Latency from Sound::play("tick") to the first non-silent sample recorded from the null sink,
// against a plain libpulse "simple" playback stream at the same target latency through the
// same server and recorder. Run inside scripts/test-session.
#include <pulse/simple.h>
#include <pulse/timeval.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/PlatformWithPulseAudio.h"
#include "../tests/support/SinkMonitor.h"
#include "sound/Sound.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

struct Figures {
    double median;
    double worst;
    int missed;
    double callMedianUs;
};

// Plays `runs` times, `gap` apart, timing each from the request to the first sample heard.
Figures measure(SinkMonitor& monitor, int runs, std::chrono::milliseconds gap, const std::function<void()>& play) {
    std::vector<double> ms, callUs;
    int missed = 0;
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(gap);
        const std::size_t from = monitor.frames();
        const auto requested = SinkMonitor::Clock::now();
        play();
        callUs.push_back(std::chrono::duration<double, std::micro>(SinkMonitor::Clock::now() - requested).count());
        std::optional<SinkMonitor::Clock::time_point> heard;
        while (!(heard = monitor.firstLoud(from, 1e-6f)) && SinkMonitor::Clock::now() - requested < 1s)
            std::this_thread::sleep_for(200us);
        if (heard) {
            ms.push_back(std::chrono::duration<double, std::milli>(*heard - requested).count());
        } else {
            ++missed;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(callUs.begin(), callUs.end());
    const double call = callUs[callUs.size() / 2];
    if (ms.empty()) return {0, 0, missed, call};
    return {ms[ms.size() / 2], ms.back(), missed, call};
}

// Voluntary context switches of every thread of this process: how often it woke up.
long wakeups() {
    long total = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
        }
    }
    closedir(tasks);
    return total;
}

// Wakeups per second of the process over `seconds` after `before`.
double wakeupRate(const std::function<void()>& before, double seconds) {
    before();
    const long start = wakeups();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (wakeups() - start) / seconds;
}

void print(const char* what, const Figures& f) {
    std::printf("%-58s median %6.2f ms  worst %6.2f ms  missed %d  (the call itself: median %.0f us)\n", what, f.median,
                f.worst, f.missed, f.callMedianUs);
}

}  // namespace
}  // namespace tavi

int main() {
    using namespace tavi;
    PlatformWithPulseAudio desktop;
    Sound& sound = Sound::shared();
    std::this_thread::sleep_for(300ms);  // let the engine connect

    // Before the recorder exists, so that only the engine's own thread can wake the process.
    const double afterClick = wakeupRate([&] { sound.play("tick"); }, 0.5);
    const double idleCorked = wakeupRate([] { std::this_thread::sleep_for(1s); }, 3);

    SinkMonitor monitor;
    const Figures warm = measure(monitor, 50, 200ms, [&] { sound.play("tick"); });
    const Figures idle = measure(monitor, 10, 1500ms, [&] { sound.play("tick"); });

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 44100, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.prebuf = attributes.minreq = attributes.fragsize = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &spec));
    pa_simple* reference = pa_simple_new(nullptr, "tavi-bench", PA_STREAM_PLAYBACK, nullptr, "reference", &spec,
                                         nullptr, &attributes, nullptr);
    if (!reference) {
        std::fprintf(stderr, "sound_latency: no sound server (run inside scripts/test-session)\n");
        return 1;
    }
    const auto& tick = sound.buffers().at("tick")->frames;
    const Figures plain = measure(
        monitor, 50, 200ms, [&] { pa_simple_write(reference, tick.data(), tick.size() * sizeof(float), nullptr); });
    pa_simple_free(reference);

    print("Sound::play(\"tick\"), 200 ms apart (stream uncorked)", warm);
    print("Sound::play(\"tick\"), 1.5 s apart (stream corked when idle)", idle);
    print("reference: pa_simple_write, 10 ms target latency", plain);
    std::printf("ratio Sound / reference (medians): %.2f; goal: median below 30 ms\n", warm.median / plain.median);
    std::printf("process wakeups per second: for 0.5 s after a click %.0f, idle (corked) %.1f\n", afterClick,
                idleCorked);
    return 0;
}
