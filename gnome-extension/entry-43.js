// GNOME Shell 43 and 44: a script loaded through the shell's imports.
const {Gio, GLib, Clutter, Meta, Shell} = imports.gi;
const Main = imports.ui.main;
const KeyboardManager = imports.misc.keyboardManager;

// @SERVICE@

function init() {
    return new TaviShellService({Gio, GLib, Clutter, Meta, Shell, Main, global, KeyboardManager});
}
