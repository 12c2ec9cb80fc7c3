/*
 * Delivers real files as a run of Ctrl+V keystrokes and checks what a separate target window
 * received. Each test starts the target, creates its files, sets up any held or locked key, then
 * delivers and waits. The target's log gives the pasted URLs, the times and any stray keys, while
 * the keyboard state shows whether the user's own keys were left as they were. The target has to
 * be started before delivery, since the keystrokes go to the window in front.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/FileURL.h"
#include "paste/Paster.h"
#include "support/ExternalCommand.h"
#include "support/KeyboardState.h"
#include "support/PasteTarget.h"

#include <X11/keysym.h>

namespace tavi {
namespace {

using std::filesystem::path;

class PasteDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(folder.isValid());
    }

    // The file is closed when out goes out of scope on return, so its contents are on disk before
    // it is delivered.
    path makeFile(const std::string& name) {
        path file = path(folder.path().toStdString()) / name;
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("contents of " + QByteArray::fromStdString(name));
        return file;
    }

    // Delivers with no target, so the keystrokes go to the window in front, and waits until
    // the run is over (its last paste and then a second of quiet).
    void deliverAndWait(const std::vector<path>& files, const test::PasteTarget& target) {
        // Taken just before delivery, in seconds, and later subtracted from the target's key
        // times, so both must come from the same clock.
        start = platform().mainQueue().now();
        Paster::deliver(files, std::nullopt);
        // Ends as soon as enough pastes have arrived. For three files the limit is 1000 + 1800 =
        // 2800 ms, while the third key is due at 1400 ms.
        test::processEventsUntil([&] { return target.pastes().size() >= files.size(); },
                                 static_cast<int>(1000 + 600 * files.size()));
        // Gives a surplus paste or stray key time to show up in the target's log.
        test::processEventsFor(1000);
    }

    QTemporaryDir folder;
    test::KeyboardState keyboard;
    TimePoint start = 0;
};

TEST_F(PasteDeliveryTest, PastesEachFileIntoTheFrontWindowOldestFirst) {
    test::PasteTarget target;
    ASSERT_TRUE(target.started());
    // Names with a space, URL-reserved characters and non-ASCII letters, which the URLs have to
    // carry intact.
    const std::vector<path> files = {makeFile("oldest.txt"), makeFile("a b%#?.txt"), makeFile("ใหม่สุด.png")};

    deliverAndWait(files, target);

    const auto pastes = target.pastes();
    // Has to stop the test on a mismatch, as the loop below indexes three pastes.
    ASSERT_EQ(pastes.size(), 3u) << target.lines().join('\n').toStdString();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pastes[i].urls, std::vector{fileURL(files[i])}) << i;
        // The keys are due 0.32, 0.86 and 1.40 s after the start.
        const double expected = 0.32 + 0.54 * static_cast<double>(i);
        const double late = pastes[i].keyTime - start - expected;
        std::printf("paste %zu: key at %.1f ms (%+.1f ms late), clipboard answered in %.1f ms\n", i,
                    (pastes[i].keyTime - start) * 1000, late * 1000, (pastes[i].dataTime - pastes[i].keyTime) * 1000);
        EXPECT_GE(late, -0.002);  // never early; how late depends on the machine and is reported
    }
    EXPECT_TRUE(target.otherKeys().isEmpty()) << target.otherKeys().join('\n').toStdString();
    // The last file stays on the clipboard once the run is over.
    EXPECT_EQ(test::readClipboard("text/uri-list").toStdString(), fileURL(files.back()) + "\r\n");
    EXPECT_EQ(keyboard.keysDown(), std::vector<int>{});
}

TEST_F(PasteDeliveryTest, AHeldShiftStillGivesAPlainCtrlVAndIsHeldAgainAfterwards) {
    test::PasteTarget target;
    ASSERT_TRUE(target.started());
    const int shift = keyboard.keycodeOf(XK_Shift_L);
    ASSERT_TRUE(test::runCommand("xdotool", {"keydown", "Shift_L"}).finished);
    // Releases Shift even when an assertion leaves the test early; otherwise it would stay down
    // for the tests that follow.
    struct ReleaseShift {
        ~ReleaseShift() { test::runCommand("xdotool", {"keyup", "Shift_L"}); }
    } releaseShift;
    ASSERT_EQ(keyboard.keysDown(), std::vector<int>{shift});
    const std::vector<path> files = {makeFile("one.txt"), makeFile("two.txt")};

    deliverAndWait(files, target);

    const auto pastes = target.pastes();
    ASSERT_EQ(pastes.size(), 2u) << target.lines().join('\n').toStdString();
    EXPECT_EQ(pastes[0].urls, std::vector{fileURL(files[0])});
    EXPECT_EQ(pastes[1].urls, std::vector{fileURL(files[1])});
    EXPECT_TRUE(target.otherKeys().isEmpty()) << target.otherKeys().join('\n').toStdString();
    // The held key is down again and no other was left pressed.
    EXPECT_EQ(keyboard.keysDown(), std::vector<int>{shift});
}

TEST_F(PasteDeliveryTest, ALockedCapsLockStillGivesCtrlVAndStaysLocked) {
    test::PasteTarget target;
    ASSERT_TRUE(target.started());
    // The key toggles the lock, so the same command locks it here and unlocks it in the guard
    // below. This relies on the lock being off at the start, which the assertion after the guard
    // checks.
    ASSERT_TRUE(test::runCommand("xdotool", {"key", "Caps_Lock"}).finished);
    struct UnlockCaps {
        ~UnlockCaps() { test::runCommand("xdotool", {"key", "Caps_Lock"}); }
    } unlockCaps;
    ASSERT_TRUE(keyboard.capsLocked());
    const std::vector<path> files = {makeFile("caps.txt")};

    deliverAndWait(files, target);

    ASSERT_EQ(target.pastes().size(), 1u) << target.lines().join('\n').toStdString();
    EXPECT_EQ(target.pastes()[0].urls, std::vector{fileURL(files[0])});
    EXPECT_TRUE(keyboard.capsLocked());
    EXPECT_EQ(keyboard.keysDown(), std::vector<int>{});
}

}  // namespace
}  // namespace tavi
