#pragma once

#include "platform/Audio.h"
#include "platform/DesktopServices.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/MainQueue.h"
#include "platform/Menus.h"
#include "platform/Windowing.h"

namespace tavi {

// Every desktop service the core uses. One is installed per process: the desktop backend by
// main(), the simulated one by a test fixture.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Application& application() = 0;
    virtual MainQueue& mainQueue() = 0;
    virtual Settings& settings() = 0;
    virtual FileSystem& fileSystem() = 0;
    virtual Workspace& workspace() = 0;
    virtual Pasteboard& pasteboard() = 0;
    // The primary selection, for the applications whose paste shortcut reads it.
    virtual Pasteboard& primarySelection() = 0;
    virtual KeyEvents& keyEvents() = 0;
    virtual EventMonitors& eventMonitors() = 0;
    virtual Haptics& haptics() = 0;
    virtual Audio& audio() = 0;
    virtual ThumbnailGenerator& thumbnailGenerator() = 0;
    virtual Screen& screen() = 0;
    virtual Alerts& alerts() = 0;
    virtual Accessibility& accessibility() = 0;
    virtual StatusBar& statusBar() = 0;
    virtual Windowing& windowing() = 0;
};

namespace detail {
inline Platform* installedPlatform = nullptr;
inline unsigned installations = 0;
}  // namespace detail

inline void installPlatform(Platform* platform) {
    detail::installedPlatform = platform;
    ++detail::installations;
}
inline Platform& platform() { return *detail::installedPlatform; }
// Changes with every installation, so process-wide objects made on one platform (the shared
// sound player) can tell that a test has installed another.
inline unsigned platformGeneration() { return detail::installations; }

}  // namespace tavi
