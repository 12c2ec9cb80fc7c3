#include "platform/sim/SimThumbnailGenerator.h"

#include <thread>

namespace tavi {

void SimThumbnailGenerator::answer(std::size_t index, std::optional<Image> image) {
    std::function<void(std::optional<Image>)> handler;
    {
        std::lock_guard lock(mutex_);
        if (index >= pending_.size() || !pending_[index].handler) return;
        handler = std::move(pending_[index].handler);
        pending_[index].handler = nullptr;
    }
    std::thread worker([&] { handler(std::move(image)); });
    worker.join();
}

std::size_t SimThumbnailGenerator::pendingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& p : pending_)
        if (p.handler) ++n;
    return n;
}

}  // namespace tavi
