#include "platform/x11/X11PointerStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>

namespace tavi {
namespace {

// How long the raw stream must be quiet before a lagging recording is flushed.
constexpr std::chrono::milliseconds settleTime{16};
// Least time between two hand-overs of recorded moves. Each costs a wake-up of the main thread
// whatever it brings, so while moves stream in faster than this they are handed on in batches:
// a 1,000 Hz mouse costs a quarter of the wake-ups, and a flood can never outrun us. Detection
// works on strokes of tens of milliseconds and windows of half a second; a shake is seen at most
// this much later.
constexpr std::chrono::milliseconds handOverInterval{4};
// Moves kept for the main thread while it is busy elsewhere: a second of a 1,000 Hz mouse. Older
// ones give way; a stroke that old no longer counts.
constexpr std::size_t mostWaitingMoves = 1000;

bool hasExtension(Display* display, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error);
}

// The client Qt talks to the server through: what the server delivers to it reaches us.
std::uint32_t ownClient() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() ? xcb_get_setup(x11->connection())->resource_id_base : 0;
}

// Drags with the middle or right button are someone else's gesture (a pan, a context drag).
constexpr std::uint16_t otherButtons = XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;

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
    if (control_) XSetEventQueueOwner(control_, XCBOwnsEventQueue);
    data_ = xcb_connect(nullptr, nullptr);
    ownClient_ = ownClient();
    if (!control_ || xcb_connection_has_error(data_) || !hasExtension(control_, "RECORD") || !openMotionConnection())
        return;
    const auto enabled = enableRecording();
    if (!enabled) return;

    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    pace_.setInterval(handOverInterval);
    QObject::connect(&pace_, &QTimer::timeout, [this] { handOverMoves(); });
    // Answered on the reader thread like every later reply: the server records from the moment
    // it handles the request, and the main thread never waits for it.
    reader_ = std::thread([this, request = *enabled] { read(request); });
    running_ = true;
}

// Ending the recording ends the reader; what it still held reaches no handler, whose owner may
// be half gone by now.
X11PointerStream::~X11PointerStream() {
    if (context_ && control_) {
        XRecordDisableContext(control_, context_);
        XRecordFreeContext(control_, context_);
        XSync(control_, False);
    }
    if (data_) {
        // Should the server not end the recording, the reader's wait ends here.
        shutdown(xcb_get_file_descriptor(data_), SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        xcb_disconnect(data_);
    }
    if (motion_) XCloseDisplay(motion_);
    if (control_) XCloseDisplay(control_);
}

// Raw motion on the root, and an unmapped window of our own whose property changes come back as
// events; set up here, read and kicked by the reader alone from its start.
bool X11PointerStream::openMotionConnection() {
    motion_ = XOpenDisplay(nullptr);
    if (!motion_) return false;
    XSetEventQueueOwner(motion_, XCBOwnsEventQueue);
    kickWindow_ = XCreateSimpleWindow(motion_, DefaultRootWindow(motion_), -1, -1, 1, 1, 0, 0, 0);
    XSelectInput(motion_, kickWindow_, PropertyChangeMask);
    kickAtom_ = XInternAtom(motion_, "_TAVI_POINTER_FLUSH", False);
    selectRawMotion(motion_);
    XFlush(motion_);
    return true;
}

// Device events are recorded whichever clients the context names; naming our Qt connection adds
// the XInput 2 events the server delivers to it (Qt 6 takes the pointer, its grabs included,
// through XInput 2 only). One range only: given two, Xorg's servers recorded no delivered events
// at all. Gives the enabling request's sequence number.
std::optional<unsigned int> X11PointerStream::enableRecording() {
    XRecordRange* range = XRecordAllocRange();
    if (!range) return std::nullopt;
    range->device_events = {MotionNotify, MotionNotify};
    int event = 0, error = 0;
    if (ownClient_ && XQueryExtension(control_, "XInputExtension", &inputOpcode_, &event, &error))
        range->delivered_events = {GenericEvent, GenericEvent};
    XRecordClientSpec clients = ownClient_ ? ownClient_ : XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context_) return std::nullopt;
    XSync(control_, False);
    const xcb_record_enable_context_cookie_t enabled = xcb_record_enable_context(data_, context_);
    xcb_flush(data_);
    return enabled.sequence;
}

// The reader never waits for the main thread, so the server's buffers for the recording and the
// raw moves never fill, whatever the main thread is doing: a round trip of Qt's, say, while a
// flood keeps the server busy, which would otherwise wait on the server while the server waited
// on us. Each wake-up reads once from each connection, so neither can starve the other.
void X11PointerStream::read(unsigned int enableRequest) {
    using Clock = std::chrono::steady_clock;
    pollfd connections[2] = {{xcb_get_file_descriptor(data_), POLLIN, 0}, {ConnectionNumber(motion_), POLLIN, 0}};
    std::optional<Clock::time_point> settleAt;  // while the pointer moves
    for (;;) {
        int timeout = -1;
        if (settleAt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*settleAt - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        if (poll(connections, 2, timeout) < 0 && errno != EINTR) return;
        if (!takeRecording(enableRequest)) return;
        const bool raw = takeRawEvents();
        // A lost raw stream leaves the recording, which then lags by a move.
        if (xcb_connection_has_error(XGetXCBConnection(motion_))) connections[1].fd = -1;
        const auto now = Clock::now();
        if (raw) {
            settleAt = now + settleTime;
        } else if (settleAt && now >= *settleAt) {
            // Once per spell of movement: raw moves without a motion (the pointer pushed against a
            // screen edge) cost one kick, never a stream of them.
            settleAt.reset();
            if (connections[1].fd >= 0) kick();
        }
    }
}

// What the recording brought, with the main thread woken once for it; false once it has ended.
//
// A move delivered to us comes right after the move itself, in the same write of the server's:
// everything already read is taken before the main thread hears of it, so that it never sees a
// move that was ours.
bool X11PointerStream::takeRecording(unsigned int enableRequest) {
    // Looking for an event is what reads the socket; this connection gets none but errors.
    while (xcb_generic_event_t* event = xcb_poll_for_event(data_)) std::free(event);
    if (xcb_connection_has_error(data_)) return false;
    std::lock_guard lock(movesLock_);
    bool ended = false;
    void* reply = nullptr;
    while (!ended && xcb_poll_for_reply(data_, enableRequest, &reply, nullptr)) {
        if (!reply) {
            ended = true;
            break;
        }
        const auto& recorded = *static_cast<xcb_record_enable_context_reply_t*>(reply);
        constexpr std::uint8_t endOfData = 5;
        ended = recorded.category == endOfData;
        takeReply(recorded);
        std::free(reply);
        reply = nullptr;
    }
    if (!waitingMoves_.empty() && !wakePosted_) {
        wakePosted_ = true;
        QMetaObject::invokeMethod(
            &wakeTarget_, [this] { movesWaiting(); }, Qt::QueuedConnection);
    }
    return !ended;
}

// Whether raw moves came: what one read brings, and what is already queued.
bool X11PointerStream::takeRawEvents() {
    xcb_connection_t* connection = XGetXCBConnection(motion_);
    bool raw = false;
    for (xcb_generic_event_t* event = xcb_poll_for_event(connection); event;
         event = xcb_poll_for_queued_event(connection)) {
        raw |= (event->response_type & 0x7f) == XCB_GE_GENERIC;
        std::free(event);
    }
    return raw;
}

// Makes the server write to us once more, and with that flush what it still holds recorded.
void X11PointerStream::kick() {
    xcb_connection_t* connection = XGetXCBConnection(motion_);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, kickWindow_, kickAtom_, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(connection);
}

// The server's events come as they were sent to their clients, 32 bytes each: device events
// under no client, the events delivered to our Qt connection under its resource-id base.
void X11PointerStream::takeReply(const xcb_record_enable_context_reply_t& reply) {
    constexpr std::uint8_t fromServer = 0;
    if (reply.category != fromServer) return;
    const std::uint8_t* data = xcb_record_enable_context_data(&reply);
    const int length = xcb_record_enable_context_data_length(&reply);
    if (reply.xid_base == 0) takeRecordedMoves(data, length);
    else if (reply.xid_base == ownClient_) dropMovesDeliveredToUs(data, length);
}

// A flood brings hundreds of moves per millisecond; the last position of each millisecond of
// server time is kept (a 1,000 Hz mouse loses nothing), so the handlers' work is bounded too.
void X11PointerStream::takeRecordedMoves(const std::uint8_t* data, int length) {
    for (int at = 0; at + 32 <= length; at += 32) {
        const auto* event = reinterpret_cast<const xcb_motion_notify_event_t*>(data + at);
        if ((event->response_type & 0x7f) != XCB_MOTION_NOTIFY) continue;
        if (event->state & otherButtons) continue;
        const Position position{event->root_x, event->root_y, event->time};
        if (!waitingMoves_.empty() && waitingMoves_.back().time == position.time) waitingMoves_.back() = position;
        else waitingMoves_.push_back(position);
        if (waitingMoves_.size() > mostWaitingMoves) waitingMoves_.pop_front();
    }
}

// The delivered copy carries the move's server time; the move is the newest one of that time.
void X11PointerStream::dropMovesDeliveredToUs(const std::uint8_t* data, int length) {
    for (int at = 0; at + 32 <= length; at += 32) {
        const auto* event = reinterpret_cast<const xcb_ge_generic_event_t*>(data + at);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC || event->extension != inputOpcode_ ||
            event->event_type != XI_Motion)
            continue;
        // XInput 2's device events share this head: extension, event type, device, then the time.
        std::uint32_t time = 0;
        std::memcpy(&time, data + at + 12, sizeof time);
        for (auto move = waitingMoves_.rbegin(); move != waitingMoves_.rend(); ++move) {
            if (move->time != time) continue;
            waitingMoves_.erase(std::next(move).base());
            break;
        }
    }
}

void X11PointerStream::movesWaiting() {
    if (!pace_.isActive()) handOverMoves();
}

void X11PointerStream::handOverMoves() {
    std::deque<Position> moves;
    {
        std::lock_guard lock(movesLock_);
        moves.swap(waitingMoves_);
        wakePosted_ = false;
    }
    if (moves.empty()) return;
    for (const Position& move : moves) onMove_(move.x, move.y);
    pace_.start();
}

std::optional<Point> X11PointerStream::queryPointer() {
    if (!control_) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    const bool found =
        XQueryPointer(control_, DefaultRootWindow(control_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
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
