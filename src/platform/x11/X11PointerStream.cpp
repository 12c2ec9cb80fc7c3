#include "platform/x11/X11PointerStream.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>

namespace tavi {
namespace {

void onRecorded(XPointer closure, XRecordInterceptData* data) {
    auto* onMove = reinterpret_cast<std::function<void(int, int)>*>(closure);
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        if ((event->u.u.type & 0x7f) == MotionNotify)
            (*onMove)(event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY);
    }
    XRecordFreeData(data);
}

// The server keeps recorded events in a buffer until it next flushes output to some client. Raw
// motion events sent to us make it flush on every move, so recorded moves arrive at once.
void selectRawMotion(Display* display) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
}

bool hasExtension(Display* display, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error);
}

}  // namespace

X11PointerStream::X11PointerStream(std::function<void(int, int)> onMove) : onMove_(std::move(onMove)) {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    if (!control_ || !data_ || !hasExtension(control_, "RECORD")) return;

    XRecordRange* range = XRecordAllocRange();
    if (!range) return;
    range->device_events.first = MotionNotify;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context_) return;
    XSync(control_, False);

    if (!XRecordEnableContextAsync(data_, context_, onRecorded, reinterpret_cast<XPointer>(&onMove_))) return;
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(data_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readReplies(); });

    selectRawMotion(control_);
    XFlush(control_);
    flushTrigger_ = std::make_unique<QSocketNotifier>(ConnectionNumber(control_), QSocketNotifier::Read);
    QObject::connect(flushTrigger_.get(), &QSocketNotifier::activated, [this] { discardEvents(); });
    running_ = true;
    readReplies();
}

X11PointerStream::~X11PointerStream() {
    notifier_.reset();
    flushTrigger_.reset();
    if (context_ && control_) {
        XRecordDisableContext(control_, context_);
        XRecordFreeContext(control_, context_);
        XSync(control_, False);
    }
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
}

void X11PointerStream::readReplies() { XRecordProcessReplies(data_); }

void X11PointerStream::discardEvents() const {
    XEvent event;
    while (XPending(control_)) XNextEvent(control_, &event);
}

std::optional<Point> X11PointerStream::queryPointer() const {
    if (!control_) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    const bool found =
        XQueryPointer(control_, DefaultRootWindow(control_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    discardEvents();  // the reply may have brought events along
    if (!found) return std::nullopt;
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

bool X11PointerStream::displayAllowsRecordAndTest() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool allowed = hasExtension(display, "RECORD") && hasExtension(display, "XTEST");
    XCloseDisplay(display);
    return allowed;
}

}  // namespace tavi
