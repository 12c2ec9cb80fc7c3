// The whole road on a wlroots compositor: sway (or labwc) of the test's own on its X11 backend
// inside a private Xvfb (tests/wlroots/wlroots-session), the agent binary with its own Wayland connection, a
// native Wayland window as the paste target, and the pointer and keys through XTest on the outer
// Xvfb, which the compositor reads as its seat's input. Where it lacks cursor sessions (before wlroots
// 0.19) the road is skipped and only the alert case runs.
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wlroots/VirtualKeyboardKeyEvents.h"
#include "support/Agent.h"
#include "support/BareCompositor.h"
#include "support/DesktopTest.h"
#include "support/LayerPanelRoad.h"
#include "support/WaylandPasteTarget.h"
#include "support/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tavi::test {
namespace {

// The globals the compositor offers to a plain client, asked once.
bool compositorOffers(const char* interface) {
    static const std::set<std::string> offered = [] {
        std::set<std::string> names;
        wl_display* display = wl_display_connect(nullptr);
        if (!display) return names;
        wl_registry* registry = wl_display_get_registry(display);
        static const wl_registry_listener listener = {
            .global = [](void* data, wl_registry*, std::uint32_t, const char* name,
                         std::uint32_t) { static_cast<std::set<std::string>*>(data)->insert(name); },
            .global_remove = [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, &names);
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return names;
    }();
    return offered.count(interface) > 0;
}

bool hasCursorSessions() {
    return compositorOffers("ext_image_copy_capture_manager_v1") &&
           compositorOffers("ext_output_image_capture_source_manager_v1");
}

// The compositor's seat, through XTest on the Xvfb its X11 backend's window lives in: that
// window fills the outer screen at its origin, so the outer display's pixels are the output's.
class OuterInput {
public:
    OuterInput() : display_(XOpenDisplay(qgetenv("TAVI_OUTER_DISPLAY").constData())) {}
    ~OuterInput() {
        if (display_) XCloseDisplay(display_);
    }
    OuterInput(const OuterInput&) = delete;
    OuterInput& operator=(const OuterInput&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    void moveTo(int x, int y) {
        at_ = {x, y};
        XTestFakeMotionEvent(display_, 0, x, y, 0);
        XSync(display_, False);
    }
    void click() {
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XSync(display_, False);
    }
    // A key by its Linux code: the X11 backend hands the compositor the X key code less 8.
    void key(unsigned code) {
        press(code, true);
        press(code, false);
    }
    void press(unsigned code, bool down) {
        XTestFakeKeyEvent(display_, code + 8, down ? True : False, 0);
        XSync(display_, False);
    }
    QPoint at() const { return at_; }

    // The output's pixels in `area`.
    std::optional<QImage> screenshot(QRect area) const {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x(), area.y(), area.width(),
                                  area.height(), AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        QImage copy(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) copy.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
        XDestroyImage(image);
        return copy;
    }

    // The output's pixels, and their centre, where sway's tiled and labwc's centred windows lie.
    static QSize screen() {
        const QList<QByteArray> size = qgetenv("TAVI_OUTPUT_SIZE").split('x');
        return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize(1280, 720);
    }
    static QPoint centre() { return {screen().width() / 2, screen().height() / 2}; }

private:
    Display* display_;
    QPoint at_;
};

bool swaymsg(const QStringList& arguments) {
    QProcess process;
    process.start("swaymsg", arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

// The same, and the UTF-8 text is offered under one of its own types too (this Qt lists one).
void expectPastedFilesWithUtf8Type(const std::vector<WaylandPasteTarget::Paste>& pastes,
                                   const std::vector<std::string>& urls) {
    expectPastedFiles(pastes, urls);
    for (std::size_t i = 0; i < pastes.size(); ++i)
        EXPECT_TRUE(pastes[i].body("text/plain;charset=utf-8") != "-" || pastes[i].body("UTF8_STRING") != "-") << i;
}

// The output's scale: the outer display's pixels are that many times the layout's points.
int outputScale() { return std::max(1, qEnvironmentVariableIntValue("TAVI_OUTPUT_SCALE")); }

class WlrootsShakeToPaste : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override {
        ASSERT_TRUE(input.isOpen()) << "no outer X display: run under tests/wlroots/wlroots-session";
        if (!hasCursorSessions()) GTEST_SKIP() << "this compositor has no cursor sessions (wlroots 0.19 and later)";
        display.emplace();
        ASSERT_TRUE(display->isOpen()) << "no XWayland display";
        qputenv("TAVI_TEST_PANEL_GEOMETRY_FILE", placements_.toLocal8Bit());
        ASSERT_TRUE(startTarget()) << target.state().toStdString();
        // The pointer over the target once it is mapped, then a click, as a user starts.
        bool over = false;
        for (int nudge = 0; nudge < 100 && !over; ++nudge) {
            input.moveTo(OuterInput::centre().x() + nudge % 2, OuterInput::centre().y());
            over = processEventsUntil([&] { return target.count("pointer") > 0; }, 50);
        }
        ASSERT_TRUE(over) << target.state().toStdString();
        input.moveTo(OuterInput::centre().x(), OuterInput::centre().y());
        input.click();
        ASSERT_TRUE(target.waitForActive(1)) << target.state().toStdString();
    }
    void TearDown() override { qunsetenv("TAVI_TEST_PANEL_GEOMETRY_FILE"); }

    virtual bool startTarget() { return target.start(); }

    std::vector<Placement> placements() const { return placementsIn(placements_); }
    std::optional<Placement> waitForDial(std::size_t count = 1) {
        processEventsUntil([&] { return placements().size() >= count; }, 5000);
        const auto all = placements();
        if (all.size() < count) return std::nullopt;
        return all.back();
    }
    bool waitForFocusBack() {
        return processEventsUntil([&] { return target.count("deactivated") >= 1 && target.isActive(); }, 5000);
    }
    std::size_t agentWindowsShown() const {
        std::size_t shown = 0;
        for (const auto& window : display->windowsOfClass("tavi")) shown += window.viewable;
        return shown;
    }

    QTemporaryDir scratch_;
    QString placements_ = scratch_.filePath("placements");
    OuterInput input;
    std::optional<X11Display> display;
    WaylandPasteTarget target;
    Agent agent;
};

TEST_F(WlrootsShakeToPaste, ShakeOverNativeWindowOpensDialAtPointerAndDigitPastesTwoNewestOldestFirst) {
    const auto urls = agent.addDownloads({"old.txt", "สอง two.txt", "newest.png"});
    ASSERT_TRUE(agent.start(*display));
    const int scale = outputScale();
    const QRect around(QPoint(0, 0), OuterInput::screen());
    const auto before = input.screenshot(around);
    ASSERT_TRUE(before);
    const auto passed = shake(input);
    const auto dial = waitForDial();
    ASSERT_TRUE(dial) << "no dial after a shake over the native window";
    EXPECT_EQ(dial->width, 320);
    EXPECT_EQ(dial->height, 320);
    EXPECT_EQ(dial->anchors, anchorTop | anchorLeft);
    // Centred on the pointer where the shake completed, one of the points it passed through, in
    // the layout's points (a pixel between two points rounds to either).
    EXPECT_TRUE(std::any_of(passed.begin(), passed.end(),
                            [&](const std::pair<int, int>& point) {
                                return std::abs(point.first - dial->centre().x() * scale) < scale &&
                                       std::abs(point.second - dial->centre().y() * scale) < scale;
                            }))
        << "centre " << dial->centre().x() << "," << dial->centre().y() << " at scale " << scale;
    // The dial took the keyboard from the target.
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000)) << target.state().toStdString();
    // On screen where it was committed, and nothing changed around its square.
    processEventsFor(400);  // the opening animation
    const auto after = input.screenshot(around);
    ASSERT_TRUE(after);
    const QRect square = QRect(QPoint(dial->left, dial->top) * scale, QSize(dial->width, dial->height) * scale)
                             .translated(-around.topLeft());
    const QRect middle(square.center() - QPoint(80, 80) * scale, QSize(160, 160) * scale);
    EXPECT_GT(changedShare(*before, *after, middle), 0.9);
    for (const QRect& outside :
         {QRect(0, 0, around.width(), square.top() - 2), QRect(0, square.bottom() + 3, around.width(), around.height()),
          QRect(0, 0, square.left() - 2, around.height()),
          QRect(square.right() + 3, 0, around.width(), around.height())})
        EXPECT_LT(changedShare(*before, *after, outside), 0.01) << "changed beside the dial's square";

    input.key(KEY_2);
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000)) << target.state().toStdString();
    processEventsFor(800);
    expectPastedFilesWithUtf8Type(target.pastes(), {urls[1], urls[2]});
    EXPECT_EQ(target.count("key"), 0u) << "a key reached the application in front: " << target.state().toStdString();
    EXPECT_TRUE(target.isActive()) << "the target did not get the focus back";
    EXPECT_EQ(target.count("deactivated"), 1u) << target.state().toStdString();
    EXPECT_EQ(agentWindowsShown(), 0u);
    EXPECT_EQ(placements().size(), 1u) << "another panel opened";

    // The digits are the target's own again.
    input.key(KEY_5);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 5") == 1; }, 3000)) << target.state().toStdString();
    EXPECT_TRUE(agent.isRunning());
}

TEST_F(WlrootsShakeToPaste, EscapeClosesTheDialAndPastesNothing) {
    agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake(input);
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    input.key(KEY_ESC);
    ASSERT_TRUE(waitForFocusBack()) << target.state().toStdString();
    processEventsFor(1000);
    EXPECT_TRUE(target.pastes().empty());
    EXPECT_EQ(target.count("key"), 0u) << "Escape reached the application in front";
    input.key(KEY_2);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 2") == 1; }, 3000)) << target.state().toStdString();
    // The next shake opens the dial again.
    shake(input);
    ASSERT_TRUE(waitForDial(2)) << "no second dial";
    input.key(KEY_ESC);
    EXPECT_TRUE(processEventsUntil([&] { return target.isActive(); }, 5000));
    EXPECT_TRUE(agent.isRunning());
}

// A user layout that moves the V key (dvorak types "k" there) still gets Ctrl+V from the agent,
// whose keyboard has a keymap of its own; the user's own keys go through the layout as before.
TEST_F(WlrootsShakeToPaste, DvorakLayoutStillGetsCtrlV) {
    ASSERT_TRUE(swaymsg({"input", "type:keyboard", "xkb_layout", "us"}));
    ASSERT_TRUE(swaymsg({"input", "type:keyboard", "xkb_variant", "dvorak"}));
    input.key(KEY_V);
    ASSERT_TRUE(processEventsUntil([&] { return target.count("key K") == 1; }, 3000))
        << "dvorak is not the layout: " << target.state().toStdString();
    const auto urls = agent.addDownloads({"one.txt", "two.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake(input);
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    input.key(KEY_2);
    const bool pasted = processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000);
    processEventsFor(500);
    // The user's keyboard is read through their layout again.
    input.key(KEY_V);
    const bool userLayout = processEventsUntil([&] { return target.count("key K") == 2; }, 3000);
    swaymsg({"input", "type:keyboard", "xkb_variant", ""});
    ASSERT_TRUE(pasted) << target.state().toStdString();
    expectPastedFilesWithUtf8Type(target.pastes(), urls);
    EXPECT_EQ(target.count("key Ctrl+K"), 0u) << target.state().toStdString();
    EXPECT_TRUE(userLayout) << target.state().toStdString();
}

// A modifier the user holds on their keyboard while the agent types is not added to its
// shortcut: the target gets Ctrl+V, not Ctrl+Shift+V (which it would log as a key).
TEST_F(WlrootsShakeToPaste, AHeldShiftIsNotAddedToThePasteShortcut) {
    const auto urls = agent.addDownloads({"one.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake(input);
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    input.key(KEY_1);
    processEventsFor(40);
    input.press(KEY_LEFTSHIFT, true);
    const bool pasted = processEventsUntil([&] { return target.pastes().size() >= 1; }, 5000);
    input.press(KEY_LEFTSHIFT, false);
    ASSERT_TRUE(pasted) << target.state().toStdString();
    processEventsFor(300);
    expectPastedFilesWithUtf8Type(target.pastes(), urls);
    EXPECT_EQ(target.count("key"), 0u) << target.state().toStdString();
    // The Shift the user held is theirs: with it, their keys are shifted as before.
    input.press(KEY_LEFTSHIFT, true);
    input.key(KEY_2);
    input.press(KEY_LEFTSHIFT, false);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key Shift+@") == 1; }, 3000))
        << target.state().toStdString();
}

// The agent's keymap holds exactly the keys it types, so no layout and no other key can come of
// it: compiled as a compositor compiles it, each of its keys gives the one symbol it names.
TEST(VirtualKeyboardKeymap, HoldsExactlyCtrlShiftVAndInsert) {
    const std::string_view text = VirtualKeyboardKeyEvents::keymap();
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_TRUE(context);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_TRUE(keymap) << "the compositor would refuse the keymap";
    const std::vector<std::pair<unsigned, std::vector<xkb_keysym_t>>> expected = {
        {KEY_LEFTCTRL, {XKB_KEY_Control_L}},
        {KEY_LEFTSHIFT, {XKB_KEY_Shift_L}},
        {KEY_V, {XKB_KEY_v, XKB_KEY_V}},
        {KEY_INSERT, {XKB_KEY_Insert}},
    };
    std::size_t keysWithSymbols = 0;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        std::vector<xkb_keysym_t> symbols;
        for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, code, 0); ++level) {
            const xkb_keysym_t* found = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &found);
            symbols.insert(symbols.end(), found, found + count);
        }
        if (symbols.empty()) continue;
        ++keysWithSymbols;
        const auto key =
            std::find_if(expected.begin(), expected.end(), [code](const auto& each) { return each.first + 8 == code; });
        ASSERT_NE(key, expected.end()) << "a key of its own at " << code;
        EXPECT_EQ(symbols, key->second) << code;
    }
    EXPECT_EQ(keysWithSymbols, expected.size());
    // Ctrl and Shift are the modifiers of those names, so the application reads them as such.
    xkb_state* state = xkb_state_new(keymap);
    xkb_state_update_key(state, KEY_LEFTCTRL + 8, XKB_KEY_DOWN);
    xkb_state_update_key(state, KEY_LEFTSHIFT + 8, XKB_KEY_DOWN);
    EXPECT_EQ(xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_DEPRESSED), 1);
    EXPECT_EQ(xkb_state_mod_name_is_active(state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_DEPRESSED), 1);
    EXPECT_EQ(xkb_state_key_get_one_sym(state, KEY_V + 8), xkb_keysym_t(XKB_KEY_V));
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

// A terminal pastes on its own shortcut: the agent types the one its app id names (foot's
// Ctrl+Shift+V); the target pastes on that alone and logs any other key.
class WlrootsShakeToPasteTerminal : public WlrootsShakeToPaste {
protected:
    bool startTarget() override { return target.startPosingAs("foot", "Ctrl+Shift+V"); }
};

TEST_F(WlrootsShakeToPasteTerminal, PasteShortcutFollowsTheAppId) {
    const auto urls = agent.addDownloads({"one.txt", "two.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake(input);
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    input.key(KEY_2);
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000)) << target.state().toStdString();
    processEventsFor(500);
    expectPastedFilesWithUtf8Type(target.pastes(), urls);
    EXPECT_EQ(target.count("key"), 0u) << "another shortcut was typed: " << target.state().toStdString();
}

// The agent is the session's first X11 client: the compositor starts XWayland for it, and it runs.
TEST(WlrootsStart, AsTheFirstX11ClientTheAgentRunsAndADialOpens) {
    ensureCoreApplication();
    OuterInput input;
    ASSERT_TRUE(input.isOpen()) << "no outer X display: run under tests/wlroots/wlroots-session";
    if (!hasCursorSessions()) GTEST_SKIP() << "this compositor has no cursor sessions (wlroots 0.19 and later)";
    QTemporaryDir scratch;
    const QString placements = scratch.filePath("placements");
    qputenv("TAVI_TEST_PANEL_GEOMETRY_FILE", placements.toLocal8Bit());
    Agent agent;
    agent.addDownloads({"a.txt"});
    input.moveTo(OuterInput::centre().x(), OuterInput::centre().y());
    ASSERT_TRUE(agent.launch());
    // Up once it has claimed its display's agent selection (the first look starts no XWayland:
    // the agent's own connection already did).
    processEventsFor(1500);
    ASSERT_TRUE(agent.isRunning()) << "the agent left as the first X11 client";
    X11Display display;
    ASSERT_TRUE(display.isOpen());
    ASSERT_TRUE(processEventsUntil([&] { return display.screenSelectionOwner(Agent::agentSelection) != None; }, 10000))
        << "the agent never claimed its display";
    shake(input);
    EXPECT_TRUE(processEventsUntil([&] { return !placementsIn(placements).empty(); }, 5000)) << "no dial";
    EXPECT_TRUE(agent.isRunning());
    qunsetenv("TAVI_TEST_PANEL_GEOMETRY_FILE");
}

// Where the agent cannot watch the pointer (a sway without cursor sessions, or one that draws
// the cursor in software), the alert shows at start, standard error names what is missing, and
// the agent runs on.
TEST(WlrootsAlert, WithoutThePointerTheAlertShowsNamesWhatIsMissingAndTheAgentKeepsRunning) {
    ensureCoreApplication();
    const bool softwareCursor = qgetenv("TAVI_SOFTWARE_CURSOR") == "1";
    if (hasCursorSessions() && !softwareCursor)
        GTEST_SKIP()
            << "this compositor reports the pointer: the alert case runs under wlroots-session --software-cursor";
    X11Display display;
    ASSERT_TRUE(display.isOpen()) << "no XWayland display";
    Agent agent;
    agent.keepErrors();
    ASSERT_TRUE(agent.launch());
    EXPECT_TRUE(processEventsUntil([&] { return display.shownWindowTitled("tavi", "Tavi").has_value(); }, 10000))
        << "no alert; standard error: " << agent.errors().toStdString();
    const char* named = hasCursorSessions() ? "WLR_NO_HARDWARE_CURSORS" : "ext_image_copy_capture_manager_v1";
    EXPECT_TRUE(agent.errors().contains(named)) << agent.errors().toStdString();
    std::cout << "the agent's standard error:\n" << agent.errors().toStdString();
    processEventsFor(500);
    EXPECT_TRUE(agent.isRunning());
}

// A Wayland session that neither GNOME, KDE nor the wlroots backend serves is never silent:
// under XWayland the X11 check would pass (RECORD and XTEST are there, though they see only X11
// windows), yet the alert shows and standard error names what the compositor lacks.
TEST(WlrootsAlert, AWaylandSessionNoBackendServesShowsTheAlertAndNamesWhatIsMissing) {
    ensureCoreApplication();
    X11Display display;
    ASSERT_TRUE(display.isOpen()) << "no XWayland display";
    QTemporaryDir folder;
    const std::string socketPath = folder.filePath("wayland-bare").toStdString();
    BareCompositor bare(socketPath);
    ASSERT_TRUE(bare.listening());
    const QByteArray compositor = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", QByteArray::fromStdString(socketPath));
    Agent agent;
    agent.keepErrors();
    const bool launched = agent.launch();
    qputenv("WAYLAND_DISPLAY", compositor);
    ASSERT_TRUE(launched);
    EXPECT_TRUE(processEventsUntil([&] { return display.shownWindowTitled("tavi", "Tavi").has_value(); }, 10000))
        << "no alert; standard error: " << agent.errors().toStdString();
    for (const char* named : {"ext_image_copy_capture_manager_v1", "zwp_virtual_keyboard_manager_v1",
                              "zwlr_foreign_toplevel_manager_v1", "zwlr_layer_shell_v1"})
        EXPECT_TRUE(agent.errors().contains(named)) << named << " in: " << agent.errors().toStdString();
    processEventsFor(500);
    EXPECT_TRUE(agent.isRunning());
}

}  // namespace
}  // namespace tavi::test
