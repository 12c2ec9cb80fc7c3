// A source folder that becomes unreadable while the dial is open, on the real Linux file
// system. Root reads any folder whatever its mode, so under root the session runs in a child
// process that has dropped to an unprivileged user and owns the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/AppDelegate.h"
#include "dial/DialView.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/sim/SimPlatform.h"
#include "support/Unprivileged.h"

namespace tavi {
namespace {

class RealFolderPlatform : public SimPlatform {
public:
    FileSystem& fileSystem() override { return linuxFiles; }
    LinuxFileSystem linuxFiles;
};

// Runs `check` as an unprivileged user that owns `folder` (when this process is root); the
// check's exit status is the result, nothing when privileges cannot be dropped.
std::optional<int> runAsOwnerOf(const std::filesystem::path& folder, const std::function<int()>& check) {
    if (geteuid() != 0) return check();
    const test::UnprivilegedUser user = test::unprivilegedUser();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (lchown(entry.path().c_str(), user.uid, user.gid) != 0) return std::nullopt;
    if (chown(folder.c_str(), user.uid, user.gid) != 0) return std::nullopt;
    return test::runUnprivileged(check);
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UnreadableFolderSession, FolderClosedWhileTheDialIsOpenPastesNothingAndTheNextShakeAlerts) {
    char pattern[] = "/tmp/tavi-unreadable.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    const auto downloads = home / "Downloads";
    std::filesystem::create_directory(downloads);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(downloads / name) << name;
    const ScopedVariable homeVariable("HOME", home.string());
    const ScopedVariable config("XDG_CONFIG_HOME", (home / "config").string());

    // Bits of the result: 1 no dial at first, 2 something pasted, 4 the dial stayed open,
    // 8 no alert on the next shake.
    const auto result = runAsOwnerOf(downloads, [&] {
        RealFolderPlatform sim;
        auto app = std::make_shared<AppDelegate>();
        app->applicationDidFinishLaunching();
        app->showDial();
        if (!app->dial || app->dial->available != 3) return 1;
        sim.queue.runFor(0.4);
        chmod(downloads.c_str(), 0);
        sim.monitors.pressKey(-1, "2");
        sim.queue.runFor(10);
        int failures = 0;
        if (!sim.paste.writes.empty()) failures |= 2;
        if (app->panel) failures |= 4;
        app->showDial();
        if (sim.alert.shown.empty() || app->panel) failures |= 8;
        chmod(downloads.c_str(), 0755);
        return failures;
    });
    chmod(downloads.c_str(), 0755);
    std::filesystem::remove_all(home);
    if (!result) GTEST_SKIP() << "cannot drop root privileges to an unprivileged user here";
    EXPECT_EQ(*result, 0) << "bit 1: no dial at first, 2: pasted, 4: the dial stayed open, 8: no alert next";
}

}  // namespace
}  // namespace tavi
