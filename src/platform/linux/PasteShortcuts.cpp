#include "platform/linux/PasteShortcuts.h"

#include <algorithm>
#include <array>

namespace tavi {
namespace {

constexpr PasteShortcut controlShiftV{KeyCode::V, KeyFlag::Command | KeyFlag::Shift, false};
// xterm and rxvt-unicode paste the primary selection on Shift+Insert. rxvt-unicode takes
// Ctrl+Shift for typing a character by its code, and xterm has no clipboard shortcut at all.
constexpr PasteShortcut shiftInsert{KeyCode::Insert, KeyFlag::Shift, true};

struct Terminal {
    std::string_view windowClass;
    PasteShortcut shortcut;
};

constexpr std::array terminals{
    // VTE's terminals
    Terminal{"Gnome-terminal", controlShiftV},
    Terminal{"Xfce4-terminal", controlShiftV},
    Terminal{"Lxterminal", controlShiftV},
    Terminal{"Mate-terminal", controlShiftV},
    Terminal{"Tilix", controlShiftV},
    Terminal{"Terminator", controlShiftV},
    Terminal{"Guake", controlShiftV},
    Terminal{"Sakura", controlShiftV},
    // Qt's, EFL's and the GPU-drawn ones
    Terminal{"konsole", controlShiftV},
    Terminal{"yakuake", controlShiftV},
    Terminal{"qterminal", controlShiftV},
    Terminal{"terminology", controlShiftV},
    Terminal{"kitty", controlShiftV},
    Terminal{"Alacritty", controlShiftV},
    Terminal{"org.wezfurlong.wezterm", controlShiftV},
    // Native Wayland windows by their app ids, where these differ from the X11 classes; foot
    // draws only on Wayland.
    Terminal{"org.gnome.Terminal", controlShiftV},
    Terminal{"org.gnome.Console", controlShiftV},
    Terminal{"org.gnome.Ptyxis", controlShiftV},
    Terminal{"com.gexperts.Tilix", controlShiftV},
    Terminal{"org.kde.konsole", controlShiftV},
    Terminal{"org.kde.yakuake", controlShiftV},
    Terminal{"foot", controlShiftV},
    Terminal{"footclient", controlShiftV},
    // st names its class after its terminfo entry; older versions used "St".
    Terminal{"st-256color", controlShiftV},
    Terminal{"St", controlShiftV},
    Terminal{"XTerm", shiftInsert},
    Terminal{"UXTerm", shiftInsert},
    Terminal{"URxvt", shiftInsert},
};

// Class names are ASCII; the locale's case rules do not apply to them.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace

std::optional<PasteKeys> pasteKeysOf(int virtualKey, std::uint64_t flags) {
    const auto is = [&](const PasteShortcut& shortcut) {
        return virtualKey == shortcut.virtualKey && flags == shortcut.flags;
    };
    if (is(PasteShortcut{})) return PasteKeys::ControlV;
    if (is(controlShiftV)) return PasteKeys::ControlShiftV;
    if (is(shiftInsert)) return PasteKeys::ShiftInsert;
    return std::nullopt;
}

PasteShortcut pasteShortcutForWindowClass(std::string_view windowClass) {
    for (const Terminal& terminal : terminals)
        if (equalIgnoringCase(terminal.windowClass, windowClass)) return terminal.shortcut;
    return {};
}

}  // namespace tavi
