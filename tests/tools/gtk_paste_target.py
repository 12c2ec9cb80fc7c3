#!/usr/bin/python3
# A native GTK 4 window for the GNOME tests that records the text each paste gives it, as a GTK
# application reads it (GTK picks the clipboard type itself). Run it with GDK_BACKEND=wayland.
#
# Usage: gtk_paste_target LOG
#
# Appends to LOG, one line each, flushed at once:
#   active                 whenever the window becomes the active one
#   deactivated            whenever it stops being the active one
#   paste text BODY        for every Ctrl+V: the clipboard's text, percent-encoded as UTF-8
#   paste-failed MESSAGE   when the clipboard gave no text
#   key NAME               for any other key press
import sys
import urllib.parse

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

MODIFIER_KEYS = {"Control_L", "Control_R", "Shift_L", "Shift_R", "Alt_L", "Alt_R", "Super_L", "Super_R",
                 "ISO_Level3_Shift", "Caps_Lock", "Num_Lock"}


def main():
    if len(sys.argv) != 2:
        return 2
    log = open(sys.argv[1], "a", encoding="utf-8")

    def write(line):
        log.write(line + "\n")
        log.flush()

    app = Gtk.Application(application_id="io.github.tavi.GtkPasteTarget")

    def text_read(clipboard, result):
        try:
            text = clipboard.read_text_finish(result)
        except GLib.Error as error:
            write("paste-failed " + urllib.parse.quote(error.message, safe=""))
            return
        if text is None:
            write("paste-failed no-text")
        else:
            write("paste text " + urllib.parse.quote(text, safe=""))

    def key_pressed(_controller, keyval, _keycode, state):
        name = Gdk.keyval_name(keyval) or str(keyval)
        if name in MODIFIER_KEYS:
            return False
        if name in ("v", "V") and state & Gdk.ModifierType.CONTROL_MASK:
            window.get_clipboard().read_text_async(None, text_read)
        else:
            write("key " + name)
        return True

    def activate(application):
        nonlocal window
        window = Gtk.ApplicationWindow(application=application, title="gtk paste target")
        window.set_default_size(400, 300)
        window.set_child(Gtk.Label(label="Paste here (Ctrl+V)"))
        keys = Gtk.EventControllerKey()
        keys.connect("key-pressed", key_pressed)
        window.add_controller(keys)
        window.connect("notify::is-active",
                       lambda w, _param: write("active" if w.is_active() else "deactivated"))
        window.present()

    window = None
    app.connect("activate", activate)
    return app.run([sys.argv[0]])


if __name__ == "__main__":
    sys.exit(main())
