#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QStringList>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/Agent.h"
#include "support/ExternalCommand.h"
#include "support/PasteTarget.h"
#include "support/X11Display.h"

namespace tavi::test {

// What the e2e suites share as a user of the dial: the agent with a home of its own on the test
// session's display, xdotool for the pointer and the keys, where the dial shows, and what a paste
// target received. The suites' shakes end at the centre, so the dial is centred there.
class DialUserTest : public ::testing::Test {
protected:
    static constexpr int centreX = 640;
    static constexpr int centreY = 400;
    static constexpr int side = 320;

    static void SetUpTestSuite() { ensureApplication(); }

    // Screen position of dial position k (1..10), on the ring around the centre.
    static QPoint dialPosition(int k) {
        const double angle = (k - 1) * 36.0 * M_PI / 180.0;
        return {int(std::lround(centreX + 112 * std::sin(angle))), int(std::lround(centreY - 112 * std::cos(angle)))};
    }

    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(runCommand("xdotool", arguments).exitCode, 0) << arguments.join(' ').toStdString();
    }

    void shake() { ASSERT_TRUE(shakeAt(centreX, centreY)) << "xdotool failed"; }

    std::optional<X11Display::WindowInfo> dial() const { return display.shownPopup("tavi", side, side); }
    bool waitForDial() {
        return processEventsUntil([&] { return dial().has_value(); }, 3000);
    }
    bool waitForNoDial() {
        return processEventsUntil([&] { return !dial(); }, 3000);
    }

    bool waitForPastes(const PasteTarget& target, std::size_t count, int timeoutMs = 8000) {
        return processEventsUntil([&] { return target.pastes().size() >= count; }, timeoutMs);
    }

    static std::vector<std::string> urlsOf(const std::vector<PasteTarget::Paste>& pastes) {
        std::vector<std::string> urls;
        for (const auto& paste : pastes) urls.insert(urls.end(), paste.urls.begin(), paste.urls.end());
        return urls;
    }

    X11Display display;
    Agent agent;
};

}  // namespace tavi::test
