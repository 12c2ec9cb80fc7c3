#pragma once

#include <memory>

#include "platform/qt/PointerSource.h"

namespace tavi {

class WlrootsCursorSessions;

// The pointer as the cursor sessions report it, in the compositor's logical pixels (Qt's under
// XWayland). Without cursor sessions (`sessions` null) it cannot start.
class WlrootsPointerSource : public PointerSource {
public:
    explicit WlrootsPointerSource(std::shared_ptr<WlrootsCursorSessions> sessions) : sessions_(std::move(sessions)) {}

    bool start(std::function<void(QPointF)> onMove) override;
    void stop() override;
    // Where a session last saw the pointer.
    std::optional<QPointF> location() override;

private:
    std::shared_ptr<WlrootsCursorSessions> sessions_;
};

}  // namespace tavi
