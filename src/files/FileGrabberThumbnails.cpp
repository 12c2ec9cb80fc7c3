#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "files/FileGrabber.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"

namespace tavi {
namespace {

// One image slot per previewed file, made at full size before the first request, so each
// handler writes only its own element; all of them share the one lock.
struct ThumbnailSlots {
    explicit ThumbnailSlots(std::size_t count) : images(count) {}

    void store(std::size_t index, Image image) {
        std::lock_guard lock(mutex);
        images[index] = std::move(image);
    }

    std::vector<Image> collect() {
        std::lock_guard lock(mutex);
        std::vector<Image> result;
        result.reserve(images.size());
        for (const auto& image : images) result.push_back(image.value_or(Image()));
        return result;
    }

    std::mutex mutex;
    std::vector<std::optional<Image>> images;
};

}  // namespace

void FileGrabber::loadThumbnails(std::int64_t count, double px, std::function<void(std::vector<Image>)> completion) {
    loadThumbnails(recentFiles(count).paths(), px, std::move(completion), {});
}

void FileGrabber::loadThumbnails(std::vector<std::filesystem::path> files, double px,
                                 std::function<void(std::vector<Image>)> completion, std::stop_token stop) {
    std::reverse(files.begin(), files.end());
    if (files.empty()) {
        completion({});
        return;
    }

    Platform& desktop = platform();
    Workspace& workspace = desktop.workspace();
    auto slots = std::make_shared<ThumbnailSlots>(files.size());
    auto group = std::make_shared<DispatchGroup>(desktop.mainQueue());
    const double scale = desktop.screen().mainScreenBackingScaleFactor().value_or(2.0);

    for (std::size_t i = 0; i < files.size(); ++i) {
        group->enter();
        desktop.thumbnailGenerator().generateBestRepresentation(
            {files[i], {px, px}, scale, stop},
            [slots, group, &workspace, i, file = files[i], stop](std::optional<Image> image) {
                if (image && !image->isEmpty()) {
                    slots->store(i, *image);
                } else if (!stop.stop_requested()) {
                    slots->store(i, workspace.iconForFile(file));
                }
                group->leave();
            });
    }
    // The notify block holds the slots but not the group, so a request that is never answered
    // leaves no reference cycle behind.
    group->notify([slots, completion = std::move(completion)] { completion(slots->collect()); });
}

}  // namespace tavi
