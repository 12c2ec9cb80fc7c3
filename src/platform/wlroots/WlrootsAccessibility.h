#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

class WaylandConnection;
class WlrootsCursorSessions;

// Trusted when the compositor offers every protocol the road needs (what `missing` lists) and
// a cursor session has seen the pointer within a second of the start. Each failed check says on
// standard error what is missing; nothing needs granting, so there is no prompt.
class WlrootsAccessibility : public Accessibility {
public:
    // `connection` null: no compositor could be reached. `sessions` null: no cursor sessions.
    WlrootsAccessibility(std::shared_ptr<WaylandConnection> connection, std::shared_ptr<WlrootsCursorSessions> sessions)
        : connection_(std::move(connection)), sessions_(std::move(sessions)) {}
    bool isProcessTrusted(bool prompt) override;

    // One line for each protocol the road needs that the compositor does not offer to this client.
    static std::vector<std::string> missing(const WaylandConnection& connection);

private:
    std::shared_ptr<WaylandConnection> connection_;
    std::shared_ptr<WlrootsCursorSessions> sessions_;
};

}  // namespace tavi
