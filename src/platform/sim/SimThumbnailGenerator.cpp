/*
 * Answers stored thumbnail requests on worker threads and joins them before returning, so the
 * handlers have finished when a call ends. Handlers are taken out under the mutex but run without
 * it, so one may issue a new request without deadlock. An answered request keeps its slot, so
 * later indexes do not shift.
 */
#include "platform/sim/SimThumbnailGenerator.h"

#include <thread>

namespace tavi {

void SimThumbnailGenerator::answer(std::size_t index, std::optional<Image> image) {
    std::function<void(std::optional<Image>)> handler;
    {
        std::lock_guard lock(mutex_);
        if (index >= pending_.size() || !pending_[index].handler) return;
        handler = std::move(pending_[index].handler);
        // A moved-from std::function is unspecified; null marks the request as answered.
        pending_[index].handler = nullptr;
    }
    std::thread worker([&] { handler(std::move(image)); });
    worker.join();
}

void SimThumbnailGenerator::answerAllAtOnce(
    const std::function<std::optional<Image>(const ThumbnailRequest&)>& answerFor) {
    std::vector<std::pair<ThumbnailRequest, std::function<void(std::optional<Image>)>>> open;
    {
        std::lock_guard lock(mutex_);
        for (auto& p : pending_) {
            if (!p.handler) continue;
            open.emplace_back(p.request, std::move(p.handler));
            p.handler = nullptr;
        }
    }
    std::vector<std::thread> workers;
    // Workers hold pointers into `open`, which must not change until they are joined.
    for (auto& [request, handler] : open)
        workers.emplace_back([run = &handler, image = answerFor(request)]() mutable { (*run)(std::move(image)); });
    for (auto& worker : workers) worker.join();
}

std::size_t SimThumbnailGenerator::pendingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& p : pending_)
        if (p.handler) ++n;
    return n;
}

}  // namespace tavi
