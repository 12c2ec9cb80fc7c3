// GNOME Shell 45 and later: an ES module with a default-exported extension class.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Clutter from 'gi://Clutter';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as KeyboardManager from 'resource:///org/gnome/shell/misc/keyboardManager.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// @SERVICE@

export default class TaviExtension extends Extension {
    enable() {
        this._service = new TaviShellService({Gio, GLib, Clutter, Meta, Shell, Main, global, KeyboardManager});
        this._service.enable();
    }

    disable() {
        this._service.disable();
        this._service = null;
    }
}
