#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Files.h"

namespace tavi {

// Keeps every request until the test answers it, in any order, from a worker thread.
class SimThumbnailGenerator : public ThumbnailGenerator {
public:
    void generateBestRepresentation(const ThumbnailRequest& request,
                                    std::function<void(std::optional<Image>)> handler) override {
        std::lock_guard lock(mutex_);
        pending_.push_back({request, std::move(handler)});
        requests.push_back(request);
    }

    // Answers request `index` (in issue order) on a new thread and waits for it.
    void answer(std::size_t index, std::optional<Image> image);
    // Answers every open request at the same time, each on a thread of its own, and waits for all.
    void answerAllAtOnce(const std::function<std::optional<Image>(const ThumbnailRequest&)>& answerFor);
    std::size_t pendingCount() const;

    std::vector<ThumbnailRequest> requests;

private:
    struct Pending {
        ThumbnailRequest request;
        std::function<void(std::optional<Image>)> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
};

}  // namespace tavi
