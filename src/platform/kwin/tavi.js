// Tavi's part inside KWin: tells the agent where the pointer is and which window is in front.
// A KWin script can make D-Bus calls but take none, so everything goes one way, to the bus
// connection of the agent that loaded it (@AGENT@ is replaced by its unique name).
const agent = "@AGENT@";
const path = "/io/github/tavi/KWin";
const iface = "io.github.tavi.KWin1";

// The pointer paced as a 125 Hz mouse gives it, whatever the device's rate, so that neither KWin
// nor the agent pays per device event: a move at least minGapMs after the last call is sent at
// once (mergingGapMs while a sooner one is held back, so a fast mouse makes about 140 calls a
// second); a sooner one is held back, and the latest held-back position is sent once the pointer
// has been still for minGapMs. One timer, started for the first held-back move only: when it
// fires early for a later one, it waits out the rest. Nothing runs while the pointer rests.
const minGapMs = 6;
const mergingGapMs = 7;
let lastSent = -Infinity;
let heldSince = null;  // when the pointer last moved, while a move is held back
const heldBack = new QTimer();
heldBack.singleShot = true;
heldBack.timeout.connect(sendHeldBack);

function sendPointer(now) {
    lastSent = now;
    const position = workspace.cursorPos;
    callDBus(agent, path, iface, "PointerMoved", position.x, position.y);
}

function pointerMoved() {
    const now = Date.now();
    // A clock set back starts afresh.
    if (now - lastSent >= (heldSince === null ? minGapMs : mergingGapMs) || now < lastSent) {
        heldSince = null;
        sendPointer(now);
        return;
    }
    heldSince = now;
    if (!heldBack.active)
        heldBack.start(minGapMs);
}

function sendHeldBack() {
    if (heldSince === null)
        return;
    const now = Date.now();
    const still = now - heldSince;
    if (still >= 0 && still < minGapMs) {
        heldBack.start(minGapMs - still);
        return;
    }
    heldSince = null;
    sendPointer(now);
}

// D-Bus carries neither a QUuid nor a byte array: both go as strings. No window is "".
function windowActivated(window) {
    if (window)
        callDBus(agent, path, iface, "WindowActivated", window.internalId.toString(), String(window.resourceClass));
    else
        callDBus(agent, path, iface, "WindowActivated", "", "");
}

function windowRemoved(window) {
    callDBus(agent, path, iface, "WindowRemoved", window.internalId.toString());
}

// KWin 6 calls clients windows: windowActivated, windowRemoved and activeWindow.
workspace.cursorPosChanged.connect(pointerMoved);
(workspace.windowActivated || workspace.clientActivated).connect(windowActivated);
(workspace.windowRemoved || workspace.clientRemoved).connect(windowRemoved);
windowActivated(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient);
sendPointer(Date.now());
