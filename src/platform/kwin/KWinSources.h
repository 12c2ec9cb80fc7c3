#pragma once

#include <memory>

#include "platform/qt/FrontWindowSource.h"
#include "platform/qt/PointerSource.h"

namespace tavi {

class KWinScript;

// The pointer as the KWin script reports it, in KWin's logical pixels: Qt's logical pixels, on
// XWayland as on Wayland. Starting loads the script.
class KWinPointerSource : public PointerSource {
public:
    explicit KWinPointerSource(std::shared_ptr<KWinScript> script) : script_(std::move(script)) {}

    bool start(std::function<void(QPointF)> onMove) override;
    void stop() override;
    // Where the script last saw the pointer.
    std::optional<QPointF> location() override;

private:
    std::shared_ptr<KWinScript> script_;
};

// The window in front as the KWin script reports it, Wayland's and XWayland's alike; asking
// loads the script. Re-activation goes through a one-shot script and returns before KWin has
// done it.
class KWinFrontWindow : public FrontWindowSource {
public:
    explicit KWinFrontWindow(std::shared_ptr<KWinScript> script) : script_(std::move(script)) {}

    std::optional<std::uint64_t> frontWindow() override;
    std::optional<std::string> frontWindowClass() override;
    void activate(std::uint64_t window) override;
    // As far as the script has told.
    bool hasWindow(std::uint64_t window) override;

private:
    std::shared_ptr<KWinScript> script_;
};

}  // namespace tavi
