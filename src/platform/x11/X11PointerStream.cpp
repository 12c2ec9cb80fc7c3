#include "platform/x11/X11PointerStream.h"

#include <sys/socket.h>
#include <QGuiApplication>
#include <QSocketNotifier>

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
    if (!control_ || xcb_connection_has_error(data_) || !hasExtension(control_, "RECORD") || !enableRecording()) return;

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
    pace_.setInterval(handOverInterval);
    QObject::connect(&pace_, &QTimer::timeout, [this] { handOverMoves(); });
    running_ = true;
}

// Ending the recording ends the reader; what it still held reaches no handler, whose owner may
// be half gone by now.
X11PointerStream::~X11PointerStream() {
    controlNotifier_.reset();
    if (context_ && control_) {
        XRecordDisableContext(control_, context_);
        XRecordFreeContext(control_, context_);
        XSync(control_, False);
    }
    if (data_) {
        // Should the server not end the recording, the reader's blocked read ends here.
        shutdown(xcb_get_file_descriptor(data_), SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        xcb_disconnect(data_);
    }
    if (control_) XCloseDisplay(control_);
}

// Device events are recorded whichever clients the context names; naming our Qt connection adds
// the XInput 2 events the server delivers to it (Qt 6 takes the pointer, its grabs included,
// through XInput 2 only). One range only: given two, Xorg's servers recorded no delivered events
// at all.
bool X11PointerStream::enableRecording() {
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->device_events = {MotionNotify, MotionNotify};
    int event = 0, error = 0;
    if (ownClient_ && XQueryExtension(control_, "XInputExtension", &inputOpcode_, &event, &error))
        range->delivered_events = {GenericEvent, GenericEvent};
    XRecordClientSpec clients = ownClient_ ? ownClient_ : XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context_) return false;
    XSync(control_, False);
    const xcb_record_enable_context_cookie_t enabled = xcb_record_enable_context(data_, context_);
    xcb_flush(data_);
    // Answered on the reader thread like every later reply: the server records from the moment
    // it handles the request, and the main thread never waits for it.
    reader_ = std::thread([this, enabled] { readRecording(enabled.sequence); });
    return true;
}

// The reader never waits for the main thread, so the server's buffer for us never fills,
// whatever the main thread is doing: a round trip of Qt's, say, while a flood keeps the server
// busy, which would otherwise wait on the server while the server waited on us.
//
// A move delivered to us comes right after the move itself, in the same write of the server's:
// everything already read is taken before the main thread hears of it, so that it never sees a
// move that was ours.
void X11PointerStream::readRecording(unsigned int enableRequest) {
    const xcb_record_enable_context_cookie_t enabled{enableRequest};
    while (void* reply = xcb_record_enable_context_reply(data_, enabled, nullptr)) {
        std::lock_guard lock(movesLock_);
        do {
            takeReply(*static_cast<xcb_record_enable_context_reply_t*>(reply));
            std::free(reply);
            reply = nullptr;
        } while (xcb_poll_for_reply(data_, enableRequest, &reply, nullptr) && reply);
        if (!waitingMoves_.empty() && !wakePosted_) {
            wakePosted_ = true;
            QMetaObject::invokeMethod(
                &wakeTarget_, [this] { movesWaiting(); }, Qt::QueuedConnection);
        }
    }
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
        ++recordedMoves_;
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

// While the pointer moves, the raw events that came with these moves are read here too, so a
// batch of moves wakes us once rather than once per connection.
void X11PointerStream::handOverMoves() {
    std::deque<Position> moves;
    {
        std::lock_guard lock(movesLock_);
        moves.swap(waitingMoves_);
        wakePosted_ = false;
    }
    if (settle_.isActive()) readControlEvents();
    if (moves.empty()) return;
    for (const Position& move : moves) onMove_(move.x, move.y);
    pace_.start();
}

void X11PointerStream::readControlEvents() {
    // Reads while there is something to read, for a millisecond at most: Xlib's own reading goes
    // on for as long as the server sends, and in a flood that is for ever. A flood's raw events
    // cost a tenth of a microsecond each here, so a millisecond per batch keeps up with any.
    xcb_connection_t* connection = XGetXCBConnection(control_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    bool raw = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            ++rawMoves_;
            raw = true;
        }
        std::free(event);
        if (std::chrono::steady_clock::now() >= deadline) break;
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
    handOverMoves();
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
