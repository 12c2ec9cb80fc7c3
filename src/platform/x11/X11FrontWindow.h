#pragma once

#include "platform/qt/FrontWindowSource.h"

namespace tavi {

// The window in front as the window manager tells it (EWMH): the active window, by its id.
class X11FrontWindow : public FrontWindowSource {
public:
    std::optional<std::uint64_t> frontWindow() override;
    std::optional<std::string> frontWindowClass() override;
    void activate(std::uint64_t window) override;
    // Whether it exists and the window manager still manages it.
    bool hasWindow(std::uint64_t window) override;
};

}  // namespace tavi
