#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <functional>
#include <string>

#include "support/Agent.h"
#include "support/EventLoop.h"

namespace tavi::test {

// The same physical shake (six strokes of 72 px at 1,500 px/s) opens the dial in every mode at
// 125 Hz and at 1,000 Hz, and in firm mode slow strokes of 200 px/s open nothing at either rate.
// `start` starts the agent; `opensDial(speed, rate)` makes the strokes and tells whether a dial
// showed, closing it again.
inline void expectTheSameShakeAtEveryRate(Agent& agent, const std::function<bool()>& start,
                                          const std::function<bool(double speed, double rate)>& opensDial) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_TRUE(agent.writeSettings("shakeMode=" + QByteArray::number(mode) + "\n"));
        ASSERT_TRUE(start());
        processEventsFor(500);
        for (double rate : {125.0, 1000.0}) {
            EXPECT_TRUE(opensDial(1500, rate)) << rate << " Hz";
            if (mode == 2) {
                EXPECT_FALSE(opensDial(200, rate)) << "slow strokes at " << rate << " Hz";
            }
        }
        agent.stop();
    }
}

}  // namespace tavi::test
