// The shell's side of Tavi: what an X11 client under XWayland cannot see or do on GNOME, offered
// to the one agent that holds Tavi's bus name and runs the Tavi program installed with this
// extension, and to no one else.
//
// Given to the agent, and only while it is connected:
//  - PointerMoved signals as the pointer moves, in global coordinates, sent to the agent alone;
//  - the pointer's position, the focused window's id and the re-activation of a window by id;
//  - the focused window's class (a Wayland app id or an X11 WM_CLASS), so the agent can tell a
//    terminal from other applications;
//  - Paste: one of the three paste shortcuts (Ctrl+V, Ctrl+Shift+V for terminals, Shift+Insert
//    for xterm's kind) typed on a virtual keyboard: the modifiers by name, and the key that
//    types V or Insert by the code the agent found in the layout's groups, the only keys this
//    extension ever types;
//  - while the agent asks for them (a dial is open): every key, taken from the focused
//    application; the digits and Escape go to the agent as DialKey signals, the rest nowhere.
// Calls from any other sender are refused. With no agent, nothing is watched or grabbed.
//
// This file holds no imports: the entry file of each shell generation (extension.js) puts the
// shell's modules in scope for it, so one source serves both module systems. The build writes
// the agent's path in place of @TAVI_AGENT_PROGRAM@: the installed program for an install, the
// build tree's own for the extension the tests load from there.

const AGENT_BUS_NAME = 'io.github.tavi.Agent';
const AGENT_PROGRAM = '@TAVI_AGENT_PROGRAM@';
const OBJECT_PATH = '/io/github/tavi/Shell';
const INTERFACE_NAME = 'io.github.tavi.Shell1';
const PROTOCOL_VERSION = 3;
// The least time between two pointer signals; see _pointerMoved.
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
    <method name="Paste">
      <arg name="shortcut" type="s" direction="in"/><arg name="keys" type="au" direction="in"/>
    </method>
    <method name="CaptureDialKeys"><arg name="capture" type="b" direction="in"/></method>
    <signal name="PointerMoved"><arg name="x" type="i"/><arg name="y" type="i"/></signal>
    <signal name="DialKey"><arg name="text" type="s"/></signal>
  </interface>
</node>`;

// The keys of each paste shortcut the agent may ask for, by the name it asks with: the modifiers
// by their symbols, then the key, whose code the agent gives per layout group (the key typing V
// or Insert at the first level of each group, or 0 where a group has none). Where no group has
// it, the key stands where a US keyboard has it, as the user's own Ctrl+V would. Nothing else
// can be typed through Paste.
const KEY_V = 47;
const KEY_INSERT = 110;
const PASTE_SHORTCUTS = new Map([
    ['ctrl+v', {modifiers: ['Control_L'], fallbackKey: KEY_V}],
    ['ctrl+shift+v', {modifiers: ['Control_L', 'Shift_L'], fallbackKey: KEY_V}],
    ['shift+insert', {modifiers: ['Shift_L'], fallbackKey: KEY_INSERT}],
]);
// XKB keymaps have at most four groups; Linux key codes end at KEY_MAX.
const MAX_GROUPS = 4;
const MAX_KEY = 0x2ff;

// A virtual keyboard cannot release a key another device holds: the seat counts each key per
// device. So a paste waits for the user to let go of the modifiers they hold (Shift after a
// Shift+digit on AZERTY, say), which would otherwise join the shortcut; a key held longer than
// this is held on purpose, and that keystroke is left out.
const MODIFIER_WAIT_MS = 2000;
const MODIFIER_POLL_MS = 20;
// The seat reports a group change to clients at once and the keystroke after it has gone
// through the input thread, so the user's group is put back only once the keystroke has
// surely reached the client under the group it was typed in.
const GROUP_RESTORE_MS = 150;
const GROUP_CHANGE_TIMEOUT_MS = 500;
// Calls from the name's new owner while its program is being looked up wait for the verdict.
const MAX_WAITING_CALLS = 64;

class TaviShellService {
    // `shell` holds what the entry file imported: Gio, GLib, Clutter, Meta, Shell, Main, global,
    // KeyboardManager.
    constructor(shell) {
        this._shell = shell;
        this._agent = null;  // the unique bus name of the verified agent
        this._claimant = null;  // the name's owner while its program is being looked up
        this._waiting = [];  // the claimant's calls, answered on the verdict
        this._trackerHandler = 0;
        this._keyCatcher = null;
        this._keyFocusHandler = 0;
        this._keyFocusIdle = 0;
        this._typing = false;
        this._groupWaiters = new Set();

        const {Clutter} = shell;
        this._dialKeyTexts = new Map([
            ...'0123456789'.split('').map(digit => [Clutter[`KEY_${digit}`], digit]),
            ...'0123456789'.split('').map(digit => [Clutter[`KEY_KP_${digit}`], digit]),
            [Clutter.KEY_Escape, '\u001b'],
        ]);
        const types = Clutter.ModifierType;
        this._heldModifiers = types.SHIFT_MASK | types.CONTROL_MASK | types.MOD1_MASK | types.MOD3_MASK |
            types.MOD4_MASK | types.MOD5_MASK | types.SUPER_MASK | types.HYPER_MASK | types.META_MASK;
    }

    enable() {
        const {Gio, Clutter, global} = this._shell;
        // The stage's context reaches the Clutter backend from mutter 47 on; before it only the
        // global default backend did, which mutter 51 removed.
        const backend = global.stage.context?.get_backend() ?? Clutter.get_default_backend();
        // Made once: the first key after making a virtual keyboard is lost.
        this._keyboard = backend.get_default_seat()
            .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._layoutGroup = this._shell.KeyboardManager?.getKeyboardManager().currentLayout?.groupIndex ?? 0;
        this._groupHandler = global.backend.connect('keymap-layout-group-changed',
            (_backend, group) => this._layoutGroupChanged(group));
        this._bus = Gio.DBus.session;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(this._bus, OBJECT_PATH);
        this._watch = Gio.bus_watch_name_on_connection(this._bus, AGENT_BUS_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (_bus, _name, owner) => this._ownerAppeared(owner),
            () => this._ownerVanished());
    }

    disable() {
        const {Gio, global} = this._shell;
        Gio.bus_unwatch_name(this._watch);
        this._ownerVanished();
        global.backend.disconnect(this._groupHandler);
        for (const waiter of [...this._groupWaiters])
            waiter();
        this._exported.unexport();
        this._exported = null;
        this._keyboard = null;
        this._bus = null;
    }

    // A new owner of the name is served once the bus has said which process it is and that
    // process runs the installed agent; anyone may own a name on the session bus.
    _ownerAppeared(owner) {
        this._ownerVanished();
        this._claimant = owner;
        this._runsInstalledAgent(owner).then(installed => {
            if (this._claimant !== owner)
                return;
            this._claimant = null;
            if (installed)
                this._admit(owner);
            const waiting = this._waiting;
            this._waiting = [];
            for (const answer of waiting)
                answer();
        });
    }

    _admit(agent) {
        this._agent = agent;
        const tracker = this._cursorTracker();
        this._trackerHandler = tracker.connect('position-invalidated', () => this._pointerMoved());
    }

    _ownerVanished() {
        if (this._trackerHandler)
            this._cursorTracker().disconnect(this._trackerHandler);
        this._trackerHandler = 0;
        this._releaseDialKeys();
        this._agent = null;
        this._claimant = null;
        const waiting = this._waiting;
        this._waiting = [];
        for (const answer of waiting)
            answer();
    }

    // Whether the connection's process runs the very file installed as the agent: the same
    // file (device and inode) behind /proc/PID/exe as behind the installed path, so neither a
    // copy elsewhere nor a program of the same name passes. The file lookups run off the
    // shell's thread: a program may run from a file system that is slow to answer.
    async _runsInstalledAgent(owner) {
        const {Gio, GLib} = this._shell;
        try {
            const reply = await new Promise((resolve, reject) => {
                this._bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                    'GetConnectionUnixProcessID', new GLib.Variant('(s)', [owner]),
                    new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 5000, null, (bus, result) => {
                        try {
                            resolve(bus.call_finish(result));
                        } catch (error) {
                            reject(error);
                        }
                    });
            });
            const [pid] = reply.deepUnpack();
            const [running, installed] = await Promise.all([
                this._fileIdentity(`/proc/${pid}/exe`), this._fileIdentity(AGENT_PROGRAM)]);
            return running !== null && running === installed;
        } catch (_error) {
            return false;
        }
    }

    _fileIdentity(path) {
        const {Gio, GLib} = this._shell;
        return new Promise(resolve => {
            Gio.File.new_for_path(path).query_info_async('id::file,standard::type', Gio.FileQueryInfoFlags.NONE,
                GLib.PRIORITY_DEFAULT, null, (file, result) => {
                    try {
                        const info = file.query_info_finish(result);
                        const regular = info.get_file_type() === Gio.FileType.REGULAR;
                        resolve(regular ? info.get_attribute_string('id::file') : null);
                    } catch (_error) {
                        resolve(null);
                    }
                });
        });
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

    // Every method goes through here: only the agent is answered. `reply` gives the reply's
    // value, or a promise of it.
    _answer(invocation, reply) {
        const {Gio} = this._shell;
        const sender = invocation.get_sender();
        if (this._claimant && sender === this._claimant && this._waiting.length < MAX_WAITING_CALLS) {
            this._waiting.push(() => this._answer(invocation, reply));
            return;
        }
        if (!this._agent || sender !== this._agent) {
            invocation.return_error_literal(Gio.DBusError, Gio.DBusError.ACCESS_DENIED,
                `Only the installed Tavi holding ${AGENT_BUS_NAME} may call this`);
            return;
        }
        const fail = error => invocation.return_error_literal(Gio.DBusError, Gio.DBusError.FAILED, String(error));
        try {
            Promise.resolve(reply()).then(value => invocation.return_value(value), fail);
        } catch (error) {
            fail(error);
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

    PasteAsync([shortcut, keys], invocation) {
        this._answer(invocation, () => this._paste(shortcut, keys));
    }

    // The key of the group in force; where that group has none, the first other group that
    // has one is locked for the keystroke, and the user's group put back after it.
    async _paste(shortcut, keys) {
        const paste = PASTE_SHORTCUTS.get(shortcut);
        if (!paste)
            throw new Error(`No paste shortcut named ${shortcut}`);
        if (keys.length > MAX_GROUPS || keys.some(key => !Number.isInteger(key) || key < 0 || key > MAX_KEY))
            throw new Error('Key codes out of range');
        if (this._typing)
            throw new Error('A paste shortcut is being typed');
        this._typing = true;
        try {
            if (!await this._heldModifiersLetGo())
                throw new Error('A modifier key is held down');
            const userGroup = this._layoutGroup;
            let group = userGroup;
            let key = keys[userGroup] ?? 0;
            if (!key) {
                const other = keys.findIndex(code => code > 0);
                if (other >= 0)
                    [group, key] = [other, keys[other]];
            }
            if (!key)
                key = paste.fallbackKey;
            if (group !== userGroup)
                await this._lockGroup(group);
            try {
                this._typeKeys(paste.modifiers, key);
            } finally {
                if (group !== userGroup) {
                    await this._delay(GROUP_RESTORE_MS);
                    await this._lockGroup(userGroup);
                }
            }
        } finally {
            this._typing = false;
        }
        return null;
    }

    _typeKeys(modifiers, key) {
        const {Clutter, GLib} = this._shell;
        if (!this._keyboard)
            return;  // disabled meanwhile
        const time = GLib.get_monotonic_time();
        const keyvals = modifiers.map(name => Clutter[`KEY_${name}`]);
        for (const keyval of keyvals)
            this._keyboard.notify_keyval(time, keyval, Clutter.KeyState.PRESSED);
        this._keyboard.notify_key(time, key, Clutter.KeyState.PRESSED);
        this._keyboard.notify_key(time, key, Clutter.KeyState.RELEASED);
        for (const keyval of keyvals.reverse())
            this._keyboard.notify_keyval(time, keyval, Clutter.KeyState.RELEASED);
    }

    _heldModifiersLetGo() {
        const {GLib, global} = this._shell;
        const held = () => (global.get_pointer()[2] & this._heldModifiers) !== 0;
        if (!held())
            return Promise.resolve(true);
        return new Promise(resolve => {
            let waited = 0;
            GLib.timeout_add(GLib.PRIORITY_DEFAULT, MODIFIER_POLL_MS, () => {
                waited += MODIFIER_POLL_MS;
                const letGo = !held();
                if (letGo || waited >= MODIFIER_WAIT_MS) {
                    resolve(letGo);
                    return GLib.SOURCE_REMOVE;
                }
                return GLib.SOURCE_CONTINUE;
            });
        });
    }

    _delay(ms) {
        const {GLib} = this._shell;
        return new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
            resolve();
            return GLib.SOURCE_REMOVE;
        }));
    }

    _layoutGroupChanged(group) {
        this._layoutGroup = group;
        for (const waiter of [...this._groupWaiters])
            waiter();
    }

    // Locks `group` and resolves once the shell has told its clients (mutter 43 to 48 lock at
    // once, 49 and later set the keymap's group asynchronously).
    _lockGroup(group) {
        const {GLib, global} = this._shell;
        if (this._layoutGroup === group)
            return Promise.resolve();
        return new Promise(resolve => {
            let timeout = 0;
            const waiter = () => {
                if (this._layoutGroup !== group && timeout)
                    return;
                this._groupWaiters.delete(waiter);
                if (timeout)
                    GLib.source_remove(timeout);
                timeout = 0;
                resolve();
            };
            timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, GROUP_CHANGE_TIMEOUT_MS, () => {
                timeout = 0;
                waiter();
                return GLib.SOURCE_REMOVE;
            });
            this._groupWaiters.add(waiter);
            const backend = global.backend;
            const finish = method => (source, result) => {
                try {
                    source[method](result);
                } catch (error) {
                    logError(error, 'Tavi: the layout group did not change');
                }
            };
            if (backend.lock_layout_group)
                backend.lock_layout_group(group);
            else if (backend.set_keymap_layout_group_async)
                backend.set_keymap_layout_group_async(group, null, finish('set_keymap_layout_group_finish'));
            else
                backend.set_keymap_async(backend.get_keymap_description(), group, null, finish('set_keymap_finish'));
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

    // The stage's key focus on an actor of the extension's: mutter then hands no key to any
    // window, and the shell takes the focus from the window in front (which gets it back when
    // the focus is dropped). Key bindings of the shell still work.
    _grabDialKeys() {
        const {Clutter, Main, global} = this._shell;
        if (this._keyCatcher)
            return;
        const catcher = new Clutter.Actor({reactive: true});
        catcher.connect('key-press-event', (_actor, event) => {
            this._dialKeyPressed(event);
            return Clutter.EVENT_STOP;
        });
        catcher.connect('key-release-event', () => Clutter.EVENT_STOP);
        Main.layoutManager.uiGroup.add_child(catcher);
        this._keyCatcher = catcher;
        this._keyFocusHandler = global.stage.connect('notify::key-focus', () => this._keepKeyFocus());
        global.stage.set_key_focus(catcher);
    }

    // A window focused meanwhile (a click, a window that asks for it) drops the stage's key
    // focus: the dial takes it back while it is open. A modal of the shell's own (the overview,
    // a menu) has the keys for its while and gives them back.
    _keepKeyFocus() {
        const {GLib, global} = this._shell;
        if (this._keyFocusIdle)
            return;
        this._keyFocusIdle = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._keyFocusIdle = 0;
            const focus = global.stage.get_key_focus();
            if (this._keyCatcher && (focus === null || focus === global.stage))
                global.stage.set_key_focus(this._keyCatcher);
            return GLib.SOURCE_REMOVE;
        });
    }

    _dialKeyPressed(event) {
        const {Clutter} = this._shell;
        if (event.get_flags() & Clutter.EventFlags.FLAG_REPEATED)
            return;
        const text = this._dialKeyTexts.get(event.get_key_symbol());
        if (text !== undefined)
            this._emitToAgent('DialKey', '(s)', [text]);
    }

    _releaseDialKeys() {
        const {GLib, global} = this._shell;
        if (!this._keyCatcher)
            return;
        global.stage.disconnect(this._keyFocusHandler);
        this._keyFocusHandler = 0;
        if (this._keyFocusIdle)
            GLib.source_remove(this._keyFocusIdle);
        this._keyFocusIdle = 0;
        if (global.stage.get_key_focus() === this._keyCatcher)
            global.stage.set_key_focus(null);
        this._keyCatcher.destroy();
        this._keyCatcher = null;
    }
}
