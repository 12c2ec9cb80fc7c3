// An agent started with few descriptors (a low hard limit it cannot raise) still opens the dial
// and pastes: a missing descriptor may cost a thumbnail, never the process or its X connection.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/PasteRoadTest.h"

namespace tavi::test {
namespace {

class DescriptorLimit : public PasteRoadTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { ASSERT_TRUE(display.isOpen()); }
};

TEST_P(DescriptorLimit, TheAgentStillOpensTheDialAndPastes) {
    const auto urls = agent.addDownloads(
        {"a.png", "b.txt", "c.jpg", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt", "j.txt", "k.txt"});
    agent.limitDescriptors(GetParam());
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t before = target->pastes().size();
        shake();
        ASSERT_TRUE(waitForDial()) << "no dial";
        processEventsFor(500);  // ten thumbnails asked for at once
        xdotool({"key", "3"});
        ASSERT_TRUE(waitForNoDial());
        ASSERT_TRUE(waitForPastes(*target, before + 3));
        processEventsFor(1300);  // past the detector's cooldown
        ASSERT_TRUE(agent.isRunning());
    }
    const std::vector<std::string> newestThree(urls.end() - 3, urls.end());
    std::vector<std::string> twice = newestThree;
    twice.insert(twice.end(), newestThree.begin(), newestThree.end());
    EXPECT_EQ(urlsOf(target->pastes()), twice);
    EXPECT_TRUE(agent.endBySignal(SIGTERM, 3000));
    EXPECT_TRUE(agent.endedNormally());
}

INSTANTIATE_TEST_SUITE_P(E2e, DescriptorLimit, ::testing::Values(32),
                         [](const auto& limit) { return std::to_string(limit.param) + "Descriptors"; });

}  // namespace
}  // namespace tavi::test
