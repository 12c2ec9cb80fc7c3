// Tavi's part inside KWin: tells the agent where the pointer is and which window is in front.
// A KWin script can make D-Bus calls but take none, so everything goes one way, to the bus
// connection of the agent that loaded it (@AGENT@ is replaced by its unique name).
const agent = "@AGENT@";
const path = "/io/github/tavi/KWin";
const iface = "io.github.tavi.KWin1";

function pointerMoved() {
    const position = workspace.cursorPos;
    callDBus(agent, path, iface, "PointerMoved", position.x, position.y);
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
pointerMoved();
