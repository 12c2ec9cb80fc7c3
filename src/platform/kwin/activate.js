// Brings one window forward, once: the agent loads this script for each activation it asks
// for (@WINDOW@ is the window's internal id) and unloads it when it reports back.
const wanted = "@WINDOW@";
const windows = workspace.clientList();
for (let i = 0; i < windows.length; ++i) {
    if (windows[i].internalId.toString() === wanted) {
        workspace.activeClient = windows[i];
        break;
    }
}
callDBus("@AGENT@", "/io/github/tavi/KWin", "io.github.tavi.KWin1", "Done", "@PLUGIN@");
