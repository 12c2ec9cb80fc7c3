// Brings one window forward, once: the agent loads this script for each activation it asks
// for (@WINDOW@ is the window's internal id) and unloads it when it reports back.
const wanted = "@WINDOW@";
// KWin 6 calls clients windows: windowList and activeWindow.
const kwin6 = typeof workspace.windowList === "function";
const windows = kwin6 ? workspace.windowList() : workspace.clientList();
for (let i = 0; i < windows.length; ++i) {
    if (windows[i].internalId.toString() === wanted) {
        if (kwin6)
            workspace.activeWindow = windows[i];
        else
            workspace.activeClient = windows[i];
        break;
    }
}
callDBus("@AGENT@", "/io/github/tavi/KWin", "io.github.tavi.KWin1", "Done", "@PLUGIN@");
