#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/sim/SimPlatform.h"
#include "sound/Sound.h"
#include "support/SoundsPlayed.h"

namespace tavi {

// A launched agent on the simulated platform, with helpers to fill its folders.
class AppFixture : public ::testing::Test {
protected:
    inline static const std::filesystem::path downloads = "/home/me/Downloads";
    inline static const std::filesystem::path desktop = "/home/me/Desktop";

    void launch() { app->applicationDidFinishLaunching(); }

    // `count` regular files named prefix0 (oldest) .. prefix<count-1> (newest).
    void fill(const std::filesystem::path& folder, int count, const std::string& prefix = "f") {
        auto& entries = sim.files.folders[folder];
        entries.clear();
        for (int i = 0; i < count; ++i) {
            const FileDate added = 1000 + i;
            entries.push_back({prefix + std::to_string(i), added, added, true, false});
        }
    }

    SimStatusItem& statusItem() { return *sim.bar.item; }

    SimPlatform sim;
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>();
};

}  // namespace tavi
