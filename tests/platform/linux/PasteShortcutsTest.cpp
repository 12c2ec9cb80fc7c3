#include "platform/linux/PasteShortcuts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

// The only keys a compositor-side backend types: exactly the three shortcuts, nothing near them.
TEST(PasteShortcuts, OnlyTheThreePasteShortcutsAreKeysToType) {
    struct Case {
        int virtualKey;
        std::uint64_t flags;
        std::optional<PasteKeys> keys;
    };
    const Case cases[] = {
        {KeyCode::V, KeyFlag::Command, PasteKeys::ControlV},
        {KeyCode::V, KeyFlag::Command | KeyFlag::Shift, PasteKeys::ControlShiftV},
        {KeyCode::Insert, KeyFlag::Shift, PasteKeys::ShiftInsert},
        {KeyCode::V, 0, std::nullopt},
        {KeyCode::V, KeyFlag::Shift, std::nullopt},
        {KeyCode::Insert, 0, std::nullopt},
        {KeyCode::Insert, KeyFlag::Command, std::nullopt},
        {KeyCode::Escape, KeyFlag::Command, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.virtualKey << " flags " << c.flags);
        EXPECT_EQ(pasteKeysOf(c.virtualKey, c.flags), c.keys);
    }
}

}  // namespace
}  // namespace tavi
