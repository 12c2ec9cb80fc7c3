/*
 * Decides whether this session can serve the agent and explains refusals on standard error. The
 * checks go from the outside in: a live connection, the protocols the compositor offers, the
 * cursor sessions, a pointer on the seat, and at last a session that has seen the cursor. The
 * later ones rely on those before them, so their order matters.
 */
#include "platform/wlroots/WlrootsAccessibility.h"

#include <cstdio>
#include <cstdlib>

#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/WlrootsCursorSessions.h"

namespace tavi {
namespace {

// A hardware cursor reports itself at once; one second leaves room for a busy compositor.
constexpr int firstEnterTimeoutMs = 1000;

void say(const std::string& line) { std::fputs(("tavi: " + line + "\n").c_str(), stderr); }

}  // namespace

// Builds the lines from a fixed table, in its order; an empty result means that nothing in the
// table is lacking.
std::vector<std::string> WlrootsAccessibility::missing(const WaylandConnection& connection) {
    struct Need {
        std::vector<const char*> names;
        bool anyOne;  // one of the names will do; else every one is needed
        const char* what;
    };
    static const Need needs[] = {
        {{"ext_image_copy_capture_manager_v1", "ext_output_image_capture_source_manager_v1"},
         false,
         "the pointer's position (cursor sessions of outputs, in wlroots 0.19 and later)"},
        {{"zwp_virtual_keyboard_manager_v1"}, true, "the paste keystroke (a virtual keyboard)"},
        {{"ext_data_control_manager_v1", "zwlr_data_control_manager_v1"},
         true,
         "the clipboard without a window (data control)"},
        {{"zwlr_foreign_toplevel_manager_v1"}, true, "the window in front (foreign toplevel management)"},
        {{"zwlr_layer_shell_v1"}, true, "the dial over other windows (the layer shell)"},
    };
    std::vector<std::string> lines;
    for (const Need& need : needs) {
        std::vector<std::string> absent;
        for (const char* name : need.names)
            if (!connection.has(name)) absent.emplace_back(name);
        // Two absent names out of two fail an anyOne need, one of two does not (1 < 2). A need for
        // all its names fails with a single one absent, and the line then lists just the absent
        // ones.
        if (absent.empty() || (need.anyOne && absent.size() < need.names.size())) continue;
        std::string names;
        for (const std::string& name : absent) names += (names.empty() ? "" : need.anyOne ? " or " : " and ") + name;
        lines.push_back("the compositor offers no " + names + " to this program, so the agent lacks " + need.what);
    }
    return lines;
}

bool WlrootsAccessibility::isProcessTrusted(bool) {
    if (!connection_ || connection_->isLost()) {
        say("no Wayland compositor answers at WAYLAND_DISPLAY: the agent sees neither the pointer nor the "
            "native windows of this session");
        return false;
    }
    const auto lines = missing(*connection_);
    for (const std::string& line : lines) say(line);
    // Every lack has been reported by now, not just the first.
    if (!lines.empty()) return false;
    if (!sessions_) return false;
    // The wait can block for what is left of the timeout. When it fails although the seat has a
    // pointer, the next check gives the more fitting message.
    if (!sessions_->waitForEnter(firstEnterTimeoutMs) && !sessions_->hasPointer()) {
        say("the compositor's seat has no pointer: there is nothing to shake");
        return false;
    }
    if (!sessions_->hasEntered()) {
        const char* software = std::getenv("WLR_NO_HARDWARE_CURSORS");
        say(std::string("no output's cursor session saw the pointer within a second of the start: the compositor "
                        "draws the cursor in software (") +
            (software && *software ? "WLR_NO_HARDWARE_CURSORS is set here"
                                   : "WLR_NO_HARDWARE_CURSORS=1, or an output "
                                     "without a cursor plane") +
            "), and then it tells no client where the pointer is; shakes go unseen. Start the compositor without "
            "WLR_NO_HARDWARE_CURSORS.");
        return false;
    }
    return true;
}

}  // namespace tavi
