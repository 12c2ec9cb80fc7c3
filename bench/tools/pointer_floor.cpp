// The floor for the agent's pointer cost: a bare Xlib client that receives the same pointer
// events the agent's monitor does (recorded motion plus the raw-motion flush trigger) and does
// nothing with them. Prints the number of moves it saw when it gets SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stop = 0;
long moves = 0;

void onRecorded(XPointer, XRecordInterceptData* data) {
    if (data->category == XRecordFromServer) ++moves;
    XRecordFreeData(data);
}

}  // namespace

int main() {
    std::signal(SIGTERM, [](int) { stop = 1; });
    Display* control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    if (!control || !data) return 1;
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = MotionNotify;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XSync(control, False);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(control, DefaultRootWindow(control), &mask, 1);
    XFlush(control);
    XRecordEnableContextAsync(data, context, onRecorded, nullptr);
    XFlush(data);  // the recording is asked for before "ready"

    pollfd fds[2] = {{ConnectionNumber(data), POLLIN, 0}, {ConnectionNumber(control), POLLIN, 0}};
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stop) {
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) XRecordProcessReplies(data);
        XEvent event;
        while (XPending(control)) XNextEvent(control, &event);
    }
    std::printf("%ld\n", moves);
    return 0;
}
