#include "platform/x11/X11PointerStream.h"

#include <poll.h>
#include <sys/ioctl.h>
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

// Raw moves a rest may bring from a mouse: 6 ms of a 4,000 Hz one, with room to spare.
constexpr int mostMovesInARest = 32;
// Bytes waiting right after a read that no mouse would have sent meanwhile: a kB is some dozen
// raw and recorded moves.
constexpr int floodBytes = 1024;
constexpr std::int64_t floodHold = 100;  // ms

bool flooding(int recording, int motion) {
    int waiting = 0, more = 0;
    if (ioctl(recording, FIONREAD, &waiting) != 0) waiting = 0;
    if (motion >= 0 && ioctl(motion, FIONREAD, &more) == 0) waiting += more;
    return waiting > floodBytes;
}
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

namespace {

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The reader never waits for the main thread, so the server's buffers for the recording and the
// raw moves never fill, whatever the main thread is doing: a round trip of Qt's, say, while a
// flood keeps the server busy, which would otherwise wait on the server while the server waited
// on us. Each wake-up reads once from each connection, so neither can starve the other.
//
// Moves that come 6 ms apart or more (a 125 Hz mouse) are read as they come, each with a kick
// whose echo brings its recording at once. Moves that come sooner (a faster mouse) are read 6 ms
// at a time, with no kick: what is read then holds the recording up to the move before the
// newest. A read after such a rest that finds no new move means the pointer stopped: one kick
// brings the last move. So a fast mouse costs no more wake-ups than a 125 Hz one, and the last
// position is never more than about 6 ms late. A held-back position is handed on when due; with
// nothing moving, the reader waits without a timeout.
void X11PointerStream::read(unsigned int enableRequest) {
    constexpr auto gap = static_cast<std::int64_t>(PointerSampler::minGapMs);
    const int recording = xcb_get_file_descriptor(data_);
    int motion = ConnectionNumber(motion_);
    std::int64_t restUntil = 0;
    std::int64_t lastKick = 0;
    bool awaitingKick = false;
    bool fast = false;
    std::int64_t floodUntil = 0;
    std::optional<std::uint32_t> lastRawTime;
    const auto sendKick = [&](std::int64_t now) {
        kick();
        lastKick = now;
        awaitingKick = true;
    };
    for (;;) {
        std::int64_t now = steadyMs();
        const bool resting = now < restUntil;
        std::int64_t wakeAt = resting ? restUntil : -1;
        if (auto due = sampler_.heldBackDue(); due && serverOffsetMs_) {
            const std::int64_t dueLocal = static_cast<std::int64_t>(*due) + *serverOffsetMs_;
            wakeAt = wakeAt < 0 ? dueLocal : std::min(wakeAt, dueLocal);
        }
        const int timeout = wakeAt < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, wakeAt - now));
        pollfd connections[2] = {{resting ? -1 : recording, POLLIN, 0}, {resting ? -1 : motion, POLLIN, 0}};
        if (poll(connections, 2, timeout) < 0 && errno != EINTR) return;
        now = steadyMs();
        if (!resting || now >= restUntil) {
            if (!takeRecording(enableRequest)) return;
            const RawRead raw = takeRawEvents(now);
            // A lost raw stream leaves the recording, which then lags by a move.
            if (xcb_connection_has_error(XGetXCBConnection(motion_))) motion = -1;
            if (raw.kicked && awaitingKick) {
                // What the kick flushed may come a moment after its echo, on the other connection.
                if (!takeRecording(enableRequest)) return;
                awaitingKick = false;
                restUntil = lastKick + gap;
            }
            if (raw.moves > 0 && motion >= 0) {
                const bool soon = raw.moves > 1 || (lastRawTime && raw.newestTime - *lastRawTime < gap);
                lastRawTime = raw.newestTime;
                if (soon) {
                    fast = true;
                    // More waiting already than a mouse gives in a rest is a flood (a program's,
                    // a stuck device): read on at once then, so that no connection of ours fills.
                    // A flood comes in bursts as the server gets to it: it stays one for a while.
                    if (raw.moves > mostMovesInARest || flooding(recording, motion)) floodUntil = now + floodHold;
                    restUntil = now < floodUntil ? now : now + gap;
                } else if (!awaitingKick || now - lastKick >= gap) {
                    // Moves that come before the echo wait for it; an echo that never came, a new kick.
                    fast = false;
                    sendKick(now);
                }
            } else if (fast && motion >= 0) {
                fast = false;
                sendKick(now);
            }
        }
        flushHeldBack(steadyMs());
    }
}

// What the recording brought, sampled, with the main thread woken once for it; false once the
// recording has ended.
//
// A move delivered to us comes right after the move itself, in the same write of the server's:
// everything already read is taken before it is sampled, so that the main thread never sees a
// move that was ours.
bool X11PointerStream::takeRecording(unsigned int enableRequest) {
    // Looking for an event is what reads the socket; this connection gets none but errors.
    while (xcb_generic_event_t* event = xcb_poll_for_event(data_)) std::free(event);
    if (xcb_connection_has_error(data_)) return false;
    bool ended = false;
    void* reply = nullptr;
    const std::int64_t now = steadyMs();
    std::optional<Point> latest;
    while (!ended && xcb_poll_for_reply(data_, enableRequest, &reply, nullptr)) {
        if (!reply) {
            ended = true;
            break;
        }
        const auto& recorded = *static_cast<xcb_record_enable_context_reply_t*>(reply);
        constexpr std::uint8_t endOfData = 5;
        ended = recorded.category == endOfData;
        takeReply(recorded, now, latest);
        std::free(reply);
        reply = nullptr;
    }
    if (latest) {
        std::lock_guard lock(movesLock_);
        latest_ = latest;
    }
    sampleFreshMoves();
    return !ended;
}

// The raw moves that came, and the kick's echo: what one read brings, and what is already queued.
X11PointerStream::RawRead X11PointerStream::takeRawEvents(std::int64_t nowMs) {
    xcb_connection_t* connection = XGetXCBConnection(motion_);
    RawRead read;
    for (xcb_generic_event_t* event = xcb_poll_for_event(connection); event;
         event = xcb_poll_for_queued_event(connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            ++read.moves;
            // Raw events are written as the move is queued: their time is the server's now.
            std::memcpy(&read.newestTime, reinterpret_cast<const std::uint8_t*>(event) + 12, sizeof read.newestTime);
            noteServerTime(read.newestTime, nowMs);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            read.kicked = true;
        }
        std::free(event);
    }
    return read;
}

// The server's clock against ours, for when a held-back position is due: the least difference
// seen, as a read comes after the time it carries. A difference far above it (the server's
// 32-bit clock wrapped) starts afresh.
void X11PointerStream::noteServerTime(std::uint32_t serverMs, std::int64_t nowMs) {
    const std::int64_t offset = nowMs - static_cast<std::int64_t>(serverMs);
    if (!serverOffsetMs_ || offset < *serverOffsetMs_ || offset > *serverOffsetMs_ + 1000) serverOffsetMs_ = offset;
}

void X11PointerStream::sampleFreshMoves() {
    if (freshMoves_.empty()) return;
    std::lock_guard lock(movesLock_);
    for (const Position& move : freshMoves_)
        if (auto sample = sampler_.add(move.x, move.y, move.time))
            waitingMoves_.push_back({sample->x, sample->y, static_cast<unsigned long>(sample->timeMs)});
    freshMoves_.clear();
    while (waitingMoves_.size() > mostWaitingMoves) waitingMoves_.pop_front();
    postWake();
}

void X11PointerStream::flushHeldBack(std::int64_t nowMs) {
    const auto due = sampler_.heldBackDue();
    if (!due || !serverOffsetMs_ || nowMs < static_cast<std::int64_t>(*due) + *serverOffsetMs_) return;
    const auto sample = sampler_.flush(*due);
    std::lock_guard lock(movesLock_);
    waitingMoves_.push_back({sample->x, sample->y, static_cast<unsigned long>(sample->timeMs)});
    postWake();
}

// Under the lock.
void X11PointerStream::postWake() {
    if (waitingMoves_.empty() || wakePosted_) return;
    wakePosted_ = true;
    QMetaObject::invokeMethod(
        &wakeTarget_, [this] { handOverMoves(); }, Qt::QueuedConnection);
}

// Makes the server write to us once more, and with that flush what it still holds recorded.
void X11PointerStream::kick() {
    xcb_connection_t* connection = XGetXCBConnection(motion_);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, kickWindow_, kickAtom_, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(connection);
}

// The server's events come as they were sent to their clients, 32 bytes each: device events
// under no client, the events delivered to our Qt connection under its resource-id base.
void X11PointerStream::takeReply(const xcb_record_enable_context_reply_t& reply, std::int64_t nowMs,
                                 std::optional<Point>& latest) {
    constexpr std::uint8_t fromServer = 0;
    if (reply.category != fromServer) return;
    const std::uint8_t* data = xcb_record_enable_context_data(&reply);
    const int length = xcb_record_enable_context_data_length(&reply);
    if (reply.xid_base == 0) takeRecordedMoves(data, length, nowMs, latest);
    else if (reply.xid_base == ownClient_) dropMovesDeliveredToUs(data, length);
}

// A flood brings hundreds of moves per millisecond; the last position of each millisecond of
// server time is kept (a 1,000 Hz mouse loses nothing), so the reader's work is bounded too.
// Every move counts for where the pointer is; the sampler gets the plain moves and left drags.
void X11PointerStream::takeRecordedMoves(const std::uint8_t* data, int length, std::int64_t nowMs,
                                         std::optional<Point>& latest) {
    for (int at = 0; at + 32 <= length; at += 32) {
        const auto* event = reinterpret_cast<const xcb_motion_notify_event_t*>(data + at);
        if ((event->response_type & 0x7f) != XCB_MOTION_NOTIFY) continue;
        latest = Point{static_cast<double>(event->root_x), static_cast<double>(event->root_y)};
        noteServerTime(event->time, nowMs);
        if (event->state & otherButtons) continue;
        const Position position{event->root_x, event->root_y, event->time};
        if (!freshMoves_.empty() && freshMoves_.back().time == position.time) freshMoves_.back() = position;
        else freshMoves_.push_back(position);
        if (freshMoves_.size() > mostWaitingMoves) freshMoves_.pop_front();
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
        for (auto move = freshMoves_.rbegin(); move != freshMoves_.rend(); ++move) {
            if (move->time != time) continue;
            freshMoves_.erase(std::next(move).base());
            break;
        }
    }
}

void X11PointerStream::handOverMoves() {
    std::deque<Position> moves;
    {
        std::lock_guard lock(movesLock_);
        moves.swap(waitingMoves_);
        wakePosted_ = false;
    }
    if (moves.empty()) return;
    // The reader's samples are 6 ms apart or more: a wake-up brings one, or a few after a wait.
    for (const Position& move : moves) onMove_(move.x, move.y);
}

std::optional<Point> X11PointerStream::latestPosition() {
    std::lock_guard lock(movesLock_);
    return latest_;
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
