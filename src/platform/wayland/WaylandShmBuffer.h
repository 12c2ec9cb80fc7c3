#pragma once

#include <QImage>
#include <functional>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace tavi {

// One ARGB picture in shared memory that the compositor reads: a wl_shm buffer of its own pool,
// with a QImage over the same pixels. The compositor holds it from its attaching commit until it
// sends release; the agent must not write into it meanwhile.
class WaylandShmBuffer {
public:
    // Null when the shared memory cannot be made.
    static std::unique_ptr<WaylandShmBuffer> create(wl_shm* shm, QSize pixels);
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    QSize size() const { return image_.size(); }
    bool isBusy() const { return busy_; }
    // The buffer for wl_surface.attach; from now on busy until the compositor releases it.
    wl_buffer* handOver();
    // The pixels, to draw on only while the buffer is not busy.
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    // Called when the compositor gives the buffer back.
    std::function<void()> onReleased;

private:
    WaylandShmBuffer(wl_buffer* buffer, void* pixels, std::size_t bytes, QSize size);
    static void onRelease(void* data, wl_buffer* buffer);

    wl_buffer* buffer_;
    void* pixels_;
    std::size_t bytes_;
    QImage image_;
    bool busy_ = false;
};

}  // namespace tavi
