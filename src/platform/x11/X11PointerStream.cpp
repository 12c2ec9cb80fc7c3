#include "platform/x11/X11PointerStream.h"

#include <QSocketNotifier>
#include <poll.h>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>

namespace tavi {
namespace {

// How long the raw stream must be quiet before a lagging recording is flushed.
constexpr std::chrono::milliseconds settleTime{16};
// Least time between two reads of the recording. A read costs a wake-up whatever it brings, so
// while moves stream in faster than this they are read in batches: a 1,000 Hz mouse costs a
// quarter of the wake-ups, and a flood can never outrun us. Detection works on strokes of tens
// of milliseconds and windows of half a second; a shake is seen at most this much later.
constexpr std::chrono::milliseconds readInterval{4};

bool hasExtension(Display* display, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error);
}

void selectRawMotion(Display* display) {
    if (!hasExtension(display, "XInputExtension")) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
}

}  // namespace

X11PointerStream::X11PointerStream(std::function<void(int, int)> onMove) : onMove_(std::move(onMove)) {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    if (!control_ || !data_ || !hasExtension(control_, "RECORD") || !enableRecording()) return;

    recordingNotifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(data_), QSocketNotifier::Read);
    QObject::connect(recordingNotifier_.get(), &QSocketNotifier::activated, [this] { readRecording(); });

    // An unmapped window of our own whose property changes come back as events.
    kickWindow_ = XCreateSimpleWindow(control_, DefaultRootWindow(control_), -1, -1, 1, 1, 0, 0, 0);
    XSelectInput(control_, kickWindow_, PropertyChangeMask);
    kickAtom_ = XInternAtom(control_, "_TAVI_POINTER_FLUSH", False);
    selectRawMotion(control_);
    XFlush(control_);
    controlNotifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(control_), QSocketNotifier::Read);
    QObject::connect(controlNotifier_.get(), &QSocketNotifier::activated, [this] { readControlEvents(); });

    settle_.setSingleShot(true);
    settle_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&settle_, &QTimer::timeout, [this] { settled(); });
    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    pace_.setInterval(readInterval);
    QObject::connect(&pace_, &QTimer::timeout, [this] { recordingNotifier_->setEnabled(true); });
    running_ = true;
    readRecording();
}

// Closing a connection reads what the server still sends, recorded moves included: they must not
// reach a handler whose owner may be half gone by now.
X11PointerStream::~X11PointerStream() {
    onMove_ = nullptr;
    recordingNotifier_.reset();
    controlNotifier_.reset();
    if (context_ && control_) {
        XRecordDisableContext(control_, context_);
        XRecordFreeContext(control_, context_);
        XSync(control_, False);
    }
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
}

bool X11PointerStream::enableRecording() {
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->device_events.first = MotionNotify;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context_) return false;
    XSync(control_, False);
    XRecordInterceptProc proc = [](XPointer closure, XRecordInterceptData* data) { onRecorded(closure, data); };
    return XRecordEnableContextAsync(data_, context_, proc, reinterpret_cast<XPointer>(this)) && waitForStart();
}

// The enable request travels on its own connection: until the server answers it, moves made
// by other clients would go unseen. Waits for that answer, once, at start.
bool X11PointerStream::waitForStart() {
    XFlush(data_);
    pollfd fd{ConnectionNumber(data_), POLLIN, 0};
    for (int waited = 0; !started_ && waited < 2000; waited += 10)
        if (poll(&fd, 1, 10) > 0) XRecordProcessReplies(data_);
    return started_;
}

void X11PointerStream::onRecorded(char* closure, void* interceptData) {
    auto* self = reinterpret_cast<X11PointerStream*>(closure);
    auto* data = static_cast<XRecordInterceptData*>(interceptData);
    if (data->category == XRecordStartOfData) self->started_ = true;
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        if ((event->u.u.type & 0x7f) == MotionNotify) {
            ++self->recordedMoves_;
            if (self->onMove_) self->onMove_(event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY);
        }
    }
    XRecordFreeData(data);
}

// While the pointer moves, the raw events that came with this recording are read here too, so a
// move wakes us once rather than once per connection.
void X11PointerStream::readRecording() {
    XRecordProcessReplies(data_);
    if (settle_.isActive()) readControlEvents();
    recordingNotifier_->setEnabled(false);
    pace_.start();
}

void X11PointerStream::readControlEvents() {
    // One read from the socket, then only what it brought: a second read would just say "nothing".
    XEvent event;
    bool raw = false;
    for (int queued = XEventsQueued(control_, QueuedAfterReading); queued > 0;
         queued = XEventsQueued(control_, QueuedAlready)) {
        XNextEvent(control_, &event);
        if (event.type == GenericEvent) {
            ++rawMoves_;
            raw = true;
        }
    }
    if (!raw) return;
    lastRaw_ = std::chrono::steady_clock::now();
    // Armed once per spell of movement, not once per move: re-arming a timer on every move costs
    // more than the rest of the move's handling.
    if (!settle_.isActive()) {
        settle_.start(settleTime);
        controlNotifier_->setEnabled(false);
    }
}

void X11PointerStream::settled() {
    XRecordProcessReplies(data_);
    readControlEvents();
    if (settle_.isActive()) return;  // it moved again: still a spell of movement
    const auto quiet = std::chrono::steady_clock::now() - lastRaw_;
    if (quiet < settleTime) {
        settle_.start(std::chrono::duration_cast<std::chrono::milliseconds>(settleTime - quiet) +
                      std::chrono::milliseconds(1));
        return;
    }
    if (recordedMoves_ < rawMoves_) {
        XChangeProperty(control_, kickWindow_, kickAtom_, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
        XFlush(control_);
    }
    // Raw moves without a motion (the pointer pushed against a screen edge) must not keep us kicking.
    recordedMoves_ = rawMoves_;
    controlNotifier_->setEnabled(true);
}

std::optional<Point> X11PointerStream::queryPointer() {
    if (!control_) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    const bool found =
        XQueryPointer(control_, DefaultRootWindow(control_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    readControlEvents();  // the reply may have brought events along, which the notifier won't see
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
