#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/DialUserTest.h"
#include "support/PasteTarget.h"

namespace tavi::test {

// The start the paste roads share, so that a test states only its files and what it does: a
// paste target in front, noted as the window the dial must hand back to, and the agent started
// over it. Fill Downloads first (agent.addDownloads); anything to start behind the target (a
// bystander window) goes before too.
class PasteRoadTest : public DialUserTest {
protected:
    void startAgentOverTarget() {
        target.emplace();
        ASSERT_TRUE(target->started()) << "the paste target did not come to the front";
        // The window has the focus before the window manager names it the active one.
        const Window window = target->windowId().toULong();
        ASSERT_TRUE(processEventsUntil([&] { return display.activeWindow() == window; }, 3000))
            << "the window manager does not name the paste target the active window";
        targetWindow = window;
        ASSERT_TRUE(agent.start(display)) << "the agent did not start";
    }

    std::optional<PasteTarget> target;
    Window targetWindow = None;
};

}  // namespace tavi::test
