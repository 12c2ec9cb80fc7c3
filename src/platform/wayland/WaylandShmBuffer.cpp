#include "platform/wayland/WaylandShmBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/linux/FileDescriptor.h"

namespace tavi {

std::unique_ptr<WaylandShmBuffer> WaylandShmBuffer::create(wl_shm* shm, QSize pixels) {
    const int stride = pixels.width() * 4;
    const std::size_t bytes = std::size_t(stride) * pixels.height();
    FileDescriptor memory(memfd_create("tavi-panel", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory.isOpen() || ftruncate(memory.get(), off_t(bytes)) != 0) return nullptr;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) return nullptr;
    // The compositor maps the pool too; sealing its size keeps a shrink from faulting it.
    fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(shm, memory.get(), int(bytes));
    // Premultiplied ARGB in the machine's byte order is what wl_shm calls ARGB8888.
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    return std::unique_ptr<WaylandShmBuffer>(new WaylandShmBuffer(buffer, mapped, bytes, pixels));
}

WaylandShmBuffer::WaylandShmBuffer(wl_buffer* buffer, void* pixels, std::size_t bytes, QSize size)
    : buffer_(buffer),
      pixels_(pixels),
      bytes_(bytes),
      image_(static_cast<uchar*>(pixels), size.width(), size.height(), size.width() * 4,
             QImage::Format_ARGB32_Premultiplied) {
    static const wl_buffer_listener listener = {.release = onRelease};
    wl_buffer_add_listener(buffer_, &listener, this);
}

// A buffer the compositor still shows may go: it keeps its own mapping of the pool.
WaylandShmBuffer::~WaylandShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(pixels_, bytes_);
}

wl_buffer* WaylandShmBuffer::handOver() {
    busy_ = true;
    return buffer_;
}

void WaylandShmBuffer::onRelease(void* data, wl_buffer*) {
    auto* buffer = static_cast<WaylandShmBuffer*>(data);
    buffer->busy_ = false;
    if (buffer->onReleased) buffer->onReleased();
}

}  // namespace tavi
