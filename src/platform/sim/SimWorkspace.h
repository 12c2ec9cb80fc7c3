#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopServices.h"
#include "platform/sim/SimImage.h"

namespace tavi {

class SimWorkspace : public Workspace {
public:
    std::optional<ApplicationHandle> frontmostApplication() override { return frontmost; }
    void activate(const ApplicationHandle& application) override {
        activations.push_back(application);
        if (isRunning(application)) frontmost = application;
    }
    bool isRunning(const ApplicationHandle& application) override {
        return std::find(quit.begin(), quit.end(), application) == quit.end();
    }
    // The frontmost application's entry in `pasteShortcuts`, else Command+V.
    PasteShortcut frontmostPasteShortcut() override {
        const auto entry = frontmost ? pasteShortcuts.find(frontmost->id) : pasteShortcuts.end();
        return entry == pasteShortcuts.end() ? PasteShortcut{} : entry->second;
    }
    // "icon:" followed by the path, made on any thread.
    Image iconForFile(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        ++iconRequests;
        return SimImage::make("icon:" + file.string(), {64, 64});
    }
    void openURL(const std::string& url) override { openedURLs.push_back(url); }

    std::optional<ApplicationHandle> frontmost;
    std::vector<ApplicationHandle> activations;
    // Applications that have quit.
    std::vector<ApplicationHandle> quit;
    // Paste shortcuts by application id, for those whose shortcut is not Command+V.
    std::map<std::uint64_t, PasteShortcut> pasteShortcuts;
    std::vector<std::string> openedURLs;
    int iconRequests = 0;

private:
    std::mutex mutex_;
};

}  // namespace tavi
