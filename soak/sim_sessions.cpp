// Ten thousand dial sessions on the simulated platform, built with AddressSanitizer: each opens
// the dial, hovers, then commits by click or digit, dismisses, or presses Escape, and runs the
// paste to its end. The platform's own logs are emptied after every session, so what stays
// allocated is what the agent keeps. Live allocations (blocks and bytes, counted by the
// sanitizer's allocation hooks) at the 1,000th and the last session must match; leaks at exit
// are LeakSanitizer's to report.
// Usage: sim_sessions [SESSIONS]
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "dial/DialView.h"
#include "platform/Events.h"
#include "platform/sim/SimImage.h"
#include "platform/sim/SimPlatform.h"

// The sanitizer runtime's allocation statistics and hooks (its public interface; GCC ships the
// runtime without the header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

std::atomic<long> liveBlocks{0};

extern "C" void countMalloc(const volatile void*, std::size_t) { liveBlocks.fetch_add(1, std::memory_order_relaxed); }
extern "C" void countFree(const volatile void*) { liveBlocks.fetch_sub(1, std::memory_order_relaxed); }

// Answers every request from worker threads, as the desktop's generator does, and keeps
// nothing once answered.
class AnsweringThumbnails : public tavi::ThumbnailGenerator {
public:
    void generateBestRepresentation(const tavi::ThumbnailRequest& request,
                                    std::function<void(std::optional<tavi::Image>)> handler) override {
        std::lock_guard lock(mutex_);
        open_.push_back({request, std::move(handler)});
    }
    void answerAll() {
        std::vector<Open> open;
        {
            std::lock_guard lock(mutex_);
            open.swap(open_);
        }
        std::vector<std::thread> workers;
        for (auto& each : open)
            workers.emplace_back(
                [&each] { each.handler(tavi::SimImage::make(each.request.file.filename().string())); });
        for (auto& worker : workers) worker.join();
    }

private:
    struct Open {
        tavi::ThumbnailRequest request;
        std::function<void(std::optional<tavi::Image>)> handler;
    };
    std::mutex mutex_;
    std::vector<Open> open_;
};

class SoakPlatform : public tavi::SimPlatform {
public:
    tavi::ThumbnailGenerator& thumbnailGenerator() override { return answering; }
    AnsweringThumbnails answering;

    void forgetRecordings() {
        app.calls.clear();
        sound.scheduled.clear();
        haptic.performed.clear();
        keys.posted.clear();
        paste.writes.clear();
        work.activations.clear();
        alert.shown.clear();
    }
};

tavi::Point position(int k) {
    const double angle = (k - 1) * 36.0 * M_PI / 180.0;
    return {160 + 112 * std::sin(angle), 160 + 112 * std::cos(angle)};
}

struct Live {
    long blocks;
    std::size_t bytes;
};

Live live() { return {liveBlocks.load(), __sanitizer_get_current_allocated_bytes()}; }

}  // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 10000;
    __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
    {
        SoakPlatform sim;
        sim.work.frontmost = tavi::ApplicationHandle{42};
        sim.monitors.pointer = {600, 400};
        for (const auto& folder : {"/home/me/Downloads", "/home/me/Desktop"}) {
            auto& entries = sim.files.folders[folder];
            for (int i = 0; i < 25; ++i)
                entries.push_back({"file " + std::to_string(i) + ".png", 1000.0 + i, 1000.0 + i, true, false});
        }
        auto app = std::make_shared<tavi::AppDelegate>();
        app->applicationDidFinishLaunching();

        Live atThousand{};
        for (int session = 1; session <= sessions; ++session) {
            app->showDial();
            if (!app->dial) {
                std::fprintf(stderr, "sim_sessions: session %d: no dial\n", session);
                return 1;
            }
            sim.answering.answerAll();
            sim.queue.runFor(0.4);
            for (int k = 1; k <= 4; ++k) {
                app->dial->mouseMoved({tavi::EventType::MouseMoved, position(k), -1, {}});
                sim.queue.runFor(0.05);
            }
            if (session % 16 == 0) {  // a tab switch and back
                app->dial->onSwitchSource(1);
                sim.answering.answerAll();
                app->dial->onSwitchSource(0);
                sim.answering.answerAll();
            }
            switch (session % 4) {
                case 0:
                    app->dial->mouseDown({tavi::EventType::LeftMouseDown, position(1 + session % 10), -1, {}});
                    break;
                case 1: sim.monitors.pressKey(-1, std::to_string(session % 10)); break;
                case 2: app->dial->mouseMoved({tavi::EventType::MouseMoved, {160, 320}, -1, {}}); break;
                default: sim.monitors.pressKey(tavi::KeyCode::Escape); break;
            }
            sim.queue.runFor(8);  // the close animation and a paste run of up to ten files
            if (app->panel) {
                std::fprintf(stderr, "sim_sessions: session %d: the dial stays open\n", session);
                return 1;
            }
            sim.forgetRecordings();
            if (session == 1000) atThousand = live();
        }
        const Live atEnd = live();
        std::printf("sessions %d: live blocks %ld at the 1000th, %ld at the last (%+ld); live bytes %zu, %zu (%+ld)\n",
                    sessions, atThousand.blocks, atEnd.blocks, atEnd.blocks - atThousand.blocks, atThousand.bytes,
                    atEnd.bytes, static_cast<long>(atEnd.bytes) - static_cast<long>(atThousand.bytes));
        if (sessions >= 1000 && (atEnd.blocks > atThousand.blocks || atEnd.bytes > atThousand.bytes)) {
            std::fprintf(stderr, "sim_sessions: live allocations grew\n");
            return 1;
        }
    }
    return 0;
}
