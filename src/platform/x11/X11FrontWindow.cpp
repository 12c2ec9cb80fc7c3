/*
 * Passes each front-window request to the X11Windows object it asks for on that call and keeps no
 * state of its own; without one, queries come back empty or false and activation does nothing.
 */
#include "platform/x11/X11FrontWindow.h"

#include "platform/x11/X11Windows.h"

namespace tavi {

std::optional<std::uint64_t> X11FrontWindow::frontWindow() {
    auto windows = X11Windows::forApplication();
    if (!windows) return std::nullopt;
    return windows->activeWindow();
}

std::optional<std::string> X11FrontWindow::frontWindowClass() {
    auto windows = X11Windows::forApplication();
    const auto active = windows ? windows->activeWindow() : std::nullopt;
    return active ? windows->windowClass(*active) : std::nullopt;
}

void X11FrontWindow::activate(std::uint64_t window) {
    // X window ids fit in 32 bits, so an id obtained from frontWindow survives the narrowing.
    if (auto windows = X11Windows::forApplication()) windows->activate(static_cast<std::uint32_t>(window));
}

bool X11FrontWindow::hasWindow(std::uint64_t window) {
    auto windows = X11Windows::forApplication();
    return windows && windows->isOpenClient(static_cast<std::uint32_t>(window));
}

}  // namespace tavi
