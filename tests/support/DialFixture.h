/*
 * Drives a dial view directly through its event handlers and keeps what it reports, so tests can
 * compare input with outcome. Pointer and key helpers build an event and hand it to the view
 * without passing through the panel. Time moves only when a test runs the simulated queue, and
 * drawing is captured on request.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dial/DialView.h"
#include "platform/sim/RecordingCanvas.h"
#include "platform/sim/SimPanel.h"
#include "platform/sim/SimPlatform.h"
#include "sound/Sound.h"
#include "support/SoundsPlayed.h"

namespace tavi {

// A 320 x 320 dial in a simulated panel, with its callbacks recorded.
class DialFixture : public ::testing::Test {
protected:
    DialFixture() {
        panel.setContentView(view);
        view->onCommit = [this](std::int64_t n) { commits.push_back(n); };
        view->onCancel = [this] { ++cancels; };
        view->onSwitchSource = [this](std::int64_t tab) { switches.push_back(tab); };
    }

    static constexpr Point c{160, 160};

    // The point at `degrees` clockwise from straight up and `distance` from the centre.
    static Point at(double degrees, double distance) {
        const double a = degrees * std::numbers::pi / 180;
        // The y axis points up, so the cosine is added: 0 degrees at distance 100 gives (160,
        // 260), and 90 degrees gives (260, 160).
        return {c.x + distance * std::sin(a), c.y + distance * std::cos(a)};
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) sim.queue.runFor(1.0 / 60);
    }
    static Event pointer(EventType type, Point p) {
        Event event;
        event.type = type;
        event.location = p;
        return event;
    }
    void moveTo(Point p) { view->mouseMoved(pointer(EventType::MouseMoved, p)); }
    void click(Point p) { view->mouseDown(pointer(EventType::LeftMouseDown, p)); }
    void exitView() { view->mouseExited(pointer(EventType::MouseExited, {400, 400})); }
    void press(const std::string& characters, int keyCode = 0) {
        view->keyDown({EventType::KeyDown, {}, keyCode, characters});
    }

    // Clears the recorded sounds and haptics, so later checks see only what follows.
    void forgetFeedback() {
        sim.sound.scheduled.clear();
        sim.haptic.performed.clear();
    }

    RecordingCanvas frame() {
        RecordingCanvas canvas;
        view->draw(canvas);
        return canvas;
    }

    // Declared first so that the platform exists before the panel and view are built and outlives
    // them.
    SimPlatform sim;
    SimPanel panel{{0, 0, 320, 320}, {}};
    std::shared_ptr<DialView> view = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    std::vector<std::int64_t> commits;
    std::vector<std::int64_t> switches;
    int cancels = 0;
};

}  // namespace tavi
