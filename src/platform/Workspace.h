#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ApplicationHandle.h"
#include "platform/Image.h"

namespace tavi {

// The other applications and the desktop around the agent.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::optional<ApplicationHandle> frontmostApplication() = 0;
    // Brings that application forward; nothing happens when it has quit.
    virtual void activate(const ApplicationHandle& application) = 0;
    // Whether that application is still there to receive keys, asked of the system now.
    virtual bool isRunning(const ApplicationHandle& application) = 0;
    // The icon of the file's type; callable from any thread.
    virtual Image iconForFile(const std::filesystem::path& file) = 0;
    virtual void openURL(const std::string& url) = 0;
};

}  // namespace tavi
