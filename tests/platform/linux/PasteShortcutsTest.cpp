#include "platform/linux/PasteShortcuts.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi {
namespace {

constexpr PasteShortcut controlV{KeyCode::V, KeyFlag::Command, false};
constexpr PasteShortcut controlShiftV{KeyCode::V, KeyFlag::Command | KeyFlag::Shift, false};
constexpr PasteShortcut shiftInsertFromPrimary{KeyCode::Insert, KeyFlag::Shift, true};

// The classes as each program sets them in WM_CLASS, and native Wayland windows' app ids.
TEST(PasteShortcuts, EachTerminalGetsItsOwnPasteAndEverythingElseCtrlV) {
    struct Case {
        std::string windowClass;
        PasteShortcut shortcut;
    };
    const Case cases[] = {
        {"Gnome-terminal", controlShiftV},
        {"Xfce4-terminal", controlShiftV},
        {"Lxterminal", controlShiftV},
        {"Tilix", controlShiftV},
        {"Terminator", controlShiftV},
        {"konsole", controlShiftV},
        {"kitty", controlShiftV},
        {"Alacritty", controlShiftV},
        {"org.wezfurlong.wezterm", controlShiftV},
        {"foot", controlShiftV},
        {"st-256color", controlShiftV},
        // native Wayland windows, by application id
        {"org.kde.konsole", controlShiftV},
        {"org.gnome.Terminal", controlShiftV},
        {"org.gnome.Console", controlShiftV},
        {"XTerm", shiftInsertFromPrimary},
        {"UXTerm", shiftInsertFromPrimary},
        {"URxvt", shiftInsertFromPrimary},
        // case does not matter, as classes are spelled differently across versions
        {"xterm", shiftInsertFromPrimary},
        {"ALACRITTY", controlShiftV},
        {"st", controlShiftV},
        // everything else pastes the clipboard on Ctrl+V
        {"Mousepad", controlV},
        {"pcmanfm", controlV},
        {"firefox-esr", controlV},
        {"", controlV},
        // only the whole class counts
        {"XTerm2", controlV},
        {"Term", controlV},
        {"st-256color ", controlV},
        {std::string("XTerm\0x", 7), controlV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        const PasteShortcut shortcut = pasteShortcutForWindowClass(c.windowClass);
        EXPECT_EQ(shortcut.virtualKey, c.shortcut.virtualKey);
        EXPECT_EQ(shortcut.flags, c.shortcut.flags);
        EXPECT_EQ(shortcut.pastesPrimarySelection, c.shortcut.pastesPrimarySelection);
    }
}

}  // namespace
}  // namespace tavi
