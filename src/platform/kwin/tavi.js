// Tavi's part inside KWin: tells the agent where the pointer is and which window is in front.
// A KWin script can make D-Bus calls but take none, so everything goes one way, to the bus
// connection of the agent that loaded it (@AGENT@ is replaced by its unique name).
const agent = "@AGENT@";
const path = "/io/github/tavi/KWin";
const iface = "io.github.tavi.KWin1";

// The pointer paced as a 125 Hz mouse gives it, whatever the device's rate, so that neither KWin
// nor the agent pays per device event. The first move after a rest is sent at once (or once
// minGapMs have passed since the last call); then the cursor is no longer listened to, and it is
// read instead, minGapMs after that call and then every mergingGapMs: a reading that finds it
// elsewhere than the last call put it sends the new position, the first that finds it there
// listens to the cursor again and ends the readings. So each move of a 125 Hz mouse is sent as
// it comes, a faster mouse gives about 140 calls a second and costs KWin one call here per call
// sent rather than one per device event, the last position is sent within mergingGapMs of the
// stop, and nothing runs while the pointer rests.
const minGapMs = 6;
const mergingGapMs = 7;
let lastSent = -Infinity;
let sentX = null;
let sentY = null;
const reading = new QTimer();
reading.singleShot = true;
reading.timeout.connect(readPointer);

function sendPointer(now, position) {
    lastSent = now;
    sentX = position.x;
    sentY = position.y;
    callDBus(agent, path, iface, "PointerMoved", position.x, position.y);
}

function pointerMoved() {
    workspace.cursorPosChanged.disconnect(pointerMoved);
    const now = Date.now();
    const since = now - lastSent;
    // A clock set back starts afresh.
    if (since >= minGapMs || since < 0) {
        sendPointer(now, workspace.cursorPos);
        reading.start(minGapMs);
    } else {
        reading.start(minGapMs - since);
    }
}

function readPointer() {
    const position = workspace.cursorPos;
    if (position.x !== sentX || position.y !== sentY) {
        sendPointer(Date.now(), position);
        reading.start(mergingGapMs);
    } else {
        workspace.cursorPosChanged.connect(pointerMoved);
    }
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
sendPointer(Date.now(), workspace.cursorPos);
