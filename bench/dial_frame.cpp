// One full dial frame on the desktop canvas: 320 x 320 points at device pixel ratio 2, position
// 8 hovered with six thumbnails and "+2" in the strip, the discs bobbing and the hovered one
// pulsing from frame to frame, as while the pointer rests on a position.
//
// Prints the median time per frame against the 16.7 ms budget of a 60 Hz display, against the
// same frames drawn afresh on a cleared image (the reference, measured in the same run), and
// the heap calls and bytes in use over 10,000 frames. Every malloc of the process is counted,
// Qt's included.

#include <malloc.h>
#include <time.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "dial/DialView.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtPainterCanvas.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/sim/SimPlatform.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long> heapCalls{0};
}

// Interposed for the whole process, so allocations inside the Qt libraries count too.
extern "C" void* malloc(size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
    heapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}

namespace {

constexpr int frames = 10000;
constexpr int referenceFrames = 1000;
constexpr double budgetMs = 1000.0 / 60;

std::vector<tavi::Image> thumbnails(int count) {
    std::vector<tavi::Image> images;
    for (int i = 0; i < count; ++i) {
        QImage image(88, 88, QImage::Format_ARGB32_Premultiplied);  // a 44-point thumbnail at scale 2
        image.fill(QColor::fromHsvF(static_cast<float>(i) / static_cast<float>(count), 0.55f, 0.9f));
        images.push_back(tavi::QtImageData::make(image));
    }
    return images;
}

std::shared_ptr<tavi::DialView> hoveredDial() {
    auto view = std::make_shared<tavi::DialView>(tavi::Rect{0, 0, 320, 320});
    view->thumbs = thumbnails(10);
    view->t = 1;
    view->hovered = 8;
    return view;
}

std::size_t bytesInUse() { return mallinfo2().uordblks; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds per frame, each frame one tick of the dial's clock and one drawing.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;  // of every thread: Qt spreads large fills over its thread pool
};

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Milliseconds per frame, each frame one tick of the dial's clock and one drawing.
Times time(
    int count, tavi::DialView& view, const std::function<void()>& draw,
    const std::function<void(int)>& afterFrame = [](int) {}) {
    Times times{std::vector<double>(count), std::vector<double>(count)};
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        view.tick();
        draw();
        times.cpu[i] = processCpuMs() - cpuStart;
        times.wall[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        afterFrame(i);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tavi::SimPlatform sim;

    // Reference: every frame drawn whole on a cleared image.
    auto fresh = hoveredDial();
    QImage image(640, 640, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const Times afresh = time(referenceFrames, *fresh, [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        tavi::QtPainterCanvas canvas(painter, 320);
        fresh->draw(canvas);
    });
    const double afreshMs = median(afresh.wall);

    auto view = hoveredDial();
    tavi::QtViewRenderer renderer(2);
    std::vector<long> calls(frames);
    std::vector<std::size_t> bytes(frames);
    long callsBefore = heapCalls.load();
    const Times times = time(
        frames, *view, [&] { renderer.render(*view); },
        [&](int i) {
            calls[i] = heapCalls.load() - callsBefore;
            bytes[i] = bytesInUse();
            callsBefore = heapCalls.load();
        });

    const double frameMs = median(times.wall);
    std::vector<double> sorted = times.wall;
    std::sort(sorted.begin(), sorted.end());
    auto meanCalls = [&](int from, int to) {
        long sum = 0;
        for (int i = from; i < to; ++i) sum += calls[i];
        return static_cast<double>(sum) / (to - from);
    };
    // Lowest bytes in use within a window: Qt's pool threads may still hold a finished fill's task
    // when a frame is sampled, but a leak raises the floor.
    auto floor = [&](int from, int to) { return *std::min_element(bytes.begin() + from, bytes.begin() + to); };

    std::printf("dial frame, 320 x 320 pt at DPR 2, position 8 hovered, 6-image strip, %d frames\n", frames);
    std::printf("  median %.3f ms per frame = %.1f %% of the %.1f ms frame budget (p95 %.3f ms)\n", frameMs,
                100 * frameMs / budgetMs, budgetMs, sorted[frames * 95 / 100]);
    std::printf("  CPU time of all threads per frame: median %.3f ms\n", median(times.cpu));
    std::printf("  reference, drawn afresh on a cleared image: median %.3f ms, CPU %.3f ms (%d frames); ratio %.2f\n",
                afreshMs, median(afresh.cpu), referenceFrames, frameMs / afreshMs);
    std::printf("  heap calls per frame: %.1f in frames 1-1000, %.1f in frames 9001-10000\n", meanCalls(0, 1000),
                meanCalls(frames - 1000, frames));
    const std::size_t early = floor(1000, 2000), late = floor(frames - 1000, frames);
    std::printf("  heap in use, lowest in frames 1001-2000: %zu bytes, in frames 9001-10000: %zu (growth %lld)\n",
                early, late, static_cast<long long>(late) - static_cast<long long>(early));
    return 0;
}
