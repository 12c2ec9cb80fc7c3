// The shell's side of Tavi: what an X11 client under XWayland cannot see or do on GNOME, offered
// to the one agent that holds Tavi's bus name, and to no one else.
//
// Given to the agent, and only while it is connected:
//  - PointerMoved signals as the pointer moves, in global coordinates, sent to the agent alone;
//  - the pointer's position, the focused window's id and the re-activation of a window by id;
//  - the focused window's class (a Wayland app id or an X11 WM_CLASS), so the agent can tell a
//    terminal from other applications;
//  - Paste: one of the three paste shortcuts (Ctrl+V, Ctrl+Shift+V for terminals, Shift+Insert
//    for xterm's kind) typed on a virtual keyboard: the only keys this extension ever types;
//  - while the agent asks for them (a dial is open): the digit keys and Escape, taken from the
//    focused application and handed to the agent as DialKey signals with the text they type.
// Calls from any other sender are refused. With no agent, nothing is watched or grabbed.
//
// This file holds no imports: the entry file of each shell generation (extension.js) puts the
// shell's modules in scope for it, so one source serves both module systems.

const AGENT_BUS_NAME = 'io.github.tavi.Agent';
const OBJECT_PATH = '/io/github/tavi/Shell';
const INTERFACE_NAME = 'io.github.tavi.Shell1';
const PROTOCOL_VERSION = 2;
// The least time between two pointer signals: at most about 166 a second.
const POINTER_GAP_MS = 6;
const POINTER_MERGING_GAP_MS = 7;

const INTERFACE_XML = `<node>
  <interface name="${INTERFACE_NAME}">
    <method name="Ping"><arg name="version" type="u" direction="out"/></method>
    <method name="PointerPosition">
      <arg name="x" type="i" direction="out"/><arg name="y" type="i" direction="out"/>
    </method>
    <method name="FrontWindow"><arg name="window" type="t" direction="out"/></method>
    <method name="FrontWindowClass"><arg name="class" type="s" direction="out"/></method>
    <method name="Activate"><arg name="window" type="t" direction="in"/></method>
    <method name="HasWindow">
      <arg name="window" type="t" direction="in"/><arg name="open" type="b" direction="out"/>
    </method>
    <method name="Paste"><arg name="shortcut" type="s" direction="in"/></method>
    <method name="CaptureDialKeys"><arg name="capture" type="b" direction="in"/></method>
    <signal name="PointerMoved"><arg name="x" type="i"/><arg name="y" type="i"/></signal>
    <signal name="DialKey"><arg name="text" type="s"/></signal>
  </interface>
</node>`;

// What each key the dial takes types: digits on the main row and the keypad, and Escape.
const DIAL_KEYS = [
    ...'0123456789'.split('').map(digit => [digit, digit]),
    ...'0123456789'.split('').map(digit => [`KP_${digit}`, digit]),
    ['Escape', '\u001b'],
];

// The keys of each paste shortcut the agent may ask for, by the name it asks with; the modifiers
// first. Nothing else can be typed through Paste.
const PASTE_SHORTCUTS = new Map([
    ['ctrl+v', ['Control_L', 'v']],
    ['ctrl+shift+v', ['Control_L', 'Shift_L', 'v']],
    ['shift+insert', ['Shift_L', 'Insert']],
]);

class TaviShellService {
    // `shell` holds what the entry file imported: Gio, GLib, Clutter, Meta, Shell, Main, global.
    constructor(shell) {
        this._shell = shell;
        this._agent = null;  // the unique bus name of the connected agent
        this._dialKeys = new Map();  // grabbed accelerator action -> the text it types
        this._trackerHandler = 0;
        this._acceleratorHandler = 0;
    }

    enable() {
        const {Gio, Clutter, global} = this._shell;
        // The stage's context reaches the Clutter backend from mutter 47 on; before it only the
        // global default backend did, which mutter 51 removed.
        const backend = global.stage.context?.get_backend() ?? Clutter.get_default_backend();
        // Made once: the first key after making a virtual keyboard is lost.
        this._keyboard = backend.get_default_seat()
            .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._bus = Gio.DBus.session;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(this._bus, OBJECT_PATH);
        this._watch = Gio.bus_watch_name_on_connection(this._bus, AGENT_BUS_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (_bus, _name, owner) => this._agentAppeared(owner),
            () => this._agentVanished());
    }

    disable() {
        const {Gio} = this._shell;
        Gio.bus_unwatch_name(this._watch);
        this._agentVanished();
        this._exported.unexport();
        this._exported = null;
        this._keyboard = null;
        this._bus = null;
    }

    _agentAppeared(owner) {
        this._agentVanished();
        this._agent = owner;
        const tracker = this._cursorTracker();
        this._trackerHandler = tracker.connect('position-invalidated', () => this._pointerMoved());
    }

    _agentVanished() {
        if (this._trackerHandler)
            this._cursorTracker().disconnect(this._trackerHandler);
        this._trackerHandler = 0;
        this._releaseDialKeys();
        this._agent = null;
    }

    _cursorTracker() {
        const {Meta, global} = this._shell;
        return global.backend.get_cursor_tracker?.() ?? Meta.CursorTracker.get_for_display(global.display);
    }

    // The pointer paced as a 125 Hz mouse gives it, whatever the device's rate, so that neither
    // the shell nor the agent pays per device event: a move at least POINTER_GAP_MS after the
    // last signal goes at once (POINTER_MERGING_GAP_MS while a sooner one is held back, so a fast
    // mouse makes about 140 signals a second); a sooner one is held back, and the latest position goes once the
    // pointer has been still for POINTER_GAP_MS. One timeout, added for the first held-back move
    // only; fired early for a later one, it waits out the rest. None while the pointer rests.
    _pointerMoved() {
        const {GLib} = this._shell;
        const now = GLib.get_monotonic_time() / 1000;
        const gap = this._pointerHeldSince ? POINTER_MERGING_GAP_MS : POINTER_GAP_MS;
        if (this._pointerSentAt === undefined || now - this._pointerSentAt >= gap) {
            this._pointerHeldSince = null;
            this._sendPointer(now);
            return;
        }
        this._pointerHeldSince = now;
        if (!this._pointerTimeout)
            this._pointerTimeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_GAP_MS, () => this._pointerDue());
    }

    _pointerDue() {
        const {GLib} = this._shell;
        this._pointerTimeout = 0;
        if (this._pointerHeldSince === null || !this._agent)
            return GLib.SOURCE_REMOVE;
        const now = GLib.get_monotonic_time() / 1000;
        const still = now - this._pointerHeldSince;
        if (still < POINTER_GAP_MS) {
            this._pointerTimeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.ceil(POINTER_GAP_MS - still),
                () => this._pointerDue());
        } else {
            this._pointerHeldSince = null;
            this._sendPointer(now);
        }
        return GLib.SOURCE_REMOVE;
    }

    _sendPointer(now) {
        this._pointerSentAt = now;
        const [x, y] = this._shell.global.get_pointer();
        this._emitToAgent('PointerMoved', '(ii)', [x, y]);
    }

    _emitToAgent(signal, signature, values) {
        const {GLib} = this._shell;
        if (!this._agent)
            return;
        this._bus.emit_signal(this._agent, OBJECT_PATH, INTERFACE_NAME, signal,
            new GLib.Variant(signature, values));
    }

    // Every method goes through here: only the agent is answered.
    _answer(invocation, reply) {
        const {Gio} = this._shell;
        if (!this._agent || invocation.get_sender() !== this._agent) {
            invocation.return_error_literal(Gio.DBusError, Gio.DBusError.ACCESS_DENIED,
                `Only the client holding ${AGENT_BUS_NAME} may call this`);
            return;
        }
        try {
            invocation.return_value(reply());
        } catch (error) {
            invocation.return_error_literal(Gio.DBusError, Gio.DBusError.FAILED, String(error));
        }
    }

    PingAsync(_params, invocation) {
        const {GLib} = this._shell;
        this._answer(invocation, () => new GLib.Variant('(u)', [PROTOCOL_VERSION]));
    }

    PointerPositionAsync(_params, invocation) {
        const {GLib, global} = this._shell;
        this._answer(invocation, () => {
            const [x, y] = global.get_pointer();
            return new GLib.Variant('(ii)', [x, y]);
        });
    }

    FrontWindowAsync(_params, invocation) {
        const {GLib, global} = this._shell;
        this._answer(invocation, () => {
            const window = global.display.focus_window;
            return new GLib.Variant('(t)', [window ? window.get_id() : 0]);
        });
    }

    FrontWindowClassAsync(_params, invocation) {
        const {GLib, global} = this._shell;
        this._answer(invocation, () => {
            const window = global.display.focus_window;
            return new GLib.Variant('(s)', [window?.get_wm_class() ?? '']);
        });
    }

    ActivateAsync([id], invocation) {
        const {Main} = this._shell;
        this._answer(invocation, () => {
            const window = this._window(id);
            if (window)
                Main.activateWindow(window);
            return null;
        });
    }

    HasWindowAsync([id], invocation) {
        const {GLib} = this._shell;
        this._answer(invocation, () => new GLib.Variant('(b)', [this._window(id) !== undefined]));
    }

    _window(id) {
        return this._shell.global.get_window_actors()
            .map(actor => actor.meta_window)
            .find(candidate => candidate.get_id() === id);
    }

    PasteAsync([shortcut], invocation) {
        const {Clutter, GLib} = this._shell;
        this._answer(invocation, () => {
            const names = PASTE_SHORTCUTS.get(shortcut);
            if (!names)
                throw new Error(`No paste shortcut named ${shortcut}`);
            const keys = names.map(name => Clutter[`KEY_${name}`]);
            const time = GLib.get_monotonic_time();
            for (const key of keys)
                this._keyboard.notify_keyval(time, key, Clutter.KeyState.PRESSED);
            for (const key of keys.reverse())
                this._keyboard.notify_keyval(time, key, Clutter.KeyState.RELEASED);
            return null;
        });
    }

    CaptureDialKeysAsync([capture], invocation) {
        this._answer(invocation, () => {
            if (capture)
                this._grabDialKeys();
            else
                this._releaseDialKeys();
            return null;
        });
    }

    _grabDialKeys() {
        const {Meta, Shell, Main, global} = this._shell;
        if (this._dialKeys.size)
            return;
        for (const [accelerator, text] of DIAL_KEYS) {
            const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
            if (action === Meta.KeyBindingAction.NONE)
                continue;
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.ALL);
            this._dialKeys.set(action, text);
        }
        this._acceleratorHandler = global.display.connect('accelerator-activated', (_display, action) => {
            const text = this._dialKeys.get(action);
            if (text !== undefined)
                this._emitToAgent('DialKey', '(s)', [text]);
        });
    }

    _releaseDialKeys() {
        const {Main, Meta, Shell, global} = this._shell;
        if (this._acceleratorHandler)
            global.display.disconnect(this._acceleratorHandler);
        this._acceleratorHandler = 0;
        for (const action of this._dialKeys.keys()) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
            global.display.ungrab_accelerator(action);
        }
        this._dialKeys.clear();
    }
}
