// Which session's services the agent starts with: the first detected one that can start, or the
// one TAVI_SESSION names, which either starts or ends the agent saying why.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

class SessionChoice : public ::testing::Test {
protected:
    void SetUp() override { desktopPlatform(); }

    // Starts the agent in the test's X11 session with `variables` set (an empty value unsets).
    void launch(const std::vector<std::pair<QString, QString>>& variables) {
        QDir(home_.path()).mkpath("Downloads");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env.remove("WAYLAND_DISPLAY");
        for (const auto& [name, value] : variables) {
            if (value.isEmpty()) env.remove(name);
            else env.insert(name, value);
        }
        agent_.setProcessEnvironment(env);
        agent_.start(TAVI_BINARY_DIR "/tavi", {});
        ASSERT_TRUE(agent_.waitForStarted(5000));
    }

    // Whether the agent ended within `timeoutMs`, with what status, saying what.
    bool ended(int timeoutMs) { return agent_.waitForFinished(timeoutMs); }
    QString errors() { return QString::fromUtf8(agent_.readAllStandardError()); }

    // Whether the agent got as far as claiming the display: its services started.
    bool claimsTheDisplay() {
        X11Display display;
        return processEventsUntil([&] { return display.screenSelectionOwner(Agent::agentSelection) != None; }, 10000);
    }

    void TearDown() override {
        if (agent_.state() == QProcess::NotRunning) return;
        agent_.terminate();
        if (!agent_.waitForFinished(3000)) agent_.kill();
        agent_.waitForFinished();
    }

    QTemporaryDir home_;
    QProcess agent_;
};

TEST_F(SessionChoice, AnUnknownNameEndsTheAgentListingTheKnownOnes) {
    launch({{"TAVI_SESSION", "sway-ish"}});
    ASSERT_TRUE(ended(10000));
    EXPECT_EQ(agent_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent_.exitCode(), 1);
    EXPECT_EQ(errors().trimmed(),
              "tavi: TAVI_SESSION names no session Tavi knows: \"sway-ish\" (known: kde, gnome, x11)");
}

TEST_F(SessionChoice, AForcedSessionThatCannotStartSaysWhyAndEnds) {
    // No Wayland compositor here: KDE's services cannot be had, whatever the desktop says.
    launch({{"TAVI_SESSION", "kde"}, {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}});
    ASSERT_TRUE(ended(10000));
    EXPECT_EQ(agent_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent_.exitCode(), 1);
    EXPECT_EQ(errors().trimmed(),
              "tavi: the kde session (TAVI_SESSION) cannot start: no Wayland compositor answers (WAYLAND_DISPLAY)");
}

TEST_F(SessionChoice, AForcedSessionThatCanStartServes) {
    // X11 here; GNOME's services start on XWayland's side too, and their trust check tells the
    // user that no extension answers.
    for (const char* name : {"x11", "gnome"}) {
        SCOPED_TRACE(name);
        launch({{"TAVI_SESSION", name}});
        EXPECT_FALSE(ended(1500)) << errors().toStdString();
        TearDown();
    }
    launch({{"TAVI_SESSION", "x11"}});
    EXPECT_TRUE(claimsTheDisplay());
}

TEST_F(SessionChoice, ADetectedSessionThatCannotStartGivesWayToTheNext) {
    // A Plasma session as the login describes it, but no compositor: X11's services serve.
    launch({{"TAVI_SESSION", ""}, {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}});
    EXPECT_TRUE(claimsTheDisplay()) << errors().toStdString();
    EXPECT_EQ(agent_.state(), QProcess::Running);
}

}  // namespace
}  // namespace tavi::test
