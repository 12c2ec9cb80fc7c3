#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Geometry.h"
#include "platform/linux/PointerSampler.h"

struct _XDisplay;
struct xcb_connection_t;
struct xcb_record_enable_context_reply_t;

namespace tavi {

// Every pointer motion on the X server, read from the RECORD extension on a connection of its
// own: it sees moves over every window and during grabs, carries root coordinates (so no round
// trip per event), and costs nothing while the pointer is still. The recording is read on a
// thread of its own, which keeps the latest moves for the main thread; the handler runs there.
//
// The server holds recorded events in a buffer until it next writes to some client. Raw-motion
// events, sent to us as each move is queued, tell that the pointer moves; they run one move ahead
// of the recording, so a cheap property change of ours (a kick) makes the server write once more
// when the latest move is wanted. A fast mouse is read 6 ms at a time (see `read`), so it costs
// no more wake-ups than a 125 Hz one. The raw events come on a third connection, read by the same thread as the
// recording: the connection the main thread uses selects nothing, so no connection of ours fills
// while the main thread waits for something else (a server that cannot write to us may spin
// until it can).
//
// The reader paces the moves as a 125 Hz mouse gives them (PointerSampler): whatever the
// device's rate, the handler sees at most about 166 positions a second, each the latest, and the
// last position of a movement within `minGapMs` of its time.
//
// Left out are moves with the middle or right button held, and moves the server delivers to this
// process's own Qt connection: over its own windows, or anywhere while its menu grabs the pointer.
// The recording names the client of each delivered event, so this costs no round trip.
class X11PointerStream {
public:
    // `onMove` receives root-window pixel positions, top-left origin; never once destruction began.
    explicit X11PointerStream(std::function<void(int x, int y)> onMove);
    ~X11PointerStream();
    X11PointerStream(const X11PointerStream&) = delete;
    X11PointerStream& operator=(const X11PointerStream&) = delete;

    bool isRunning() const { return running_; }
    // Asks the server where the pointer is (one round trip).
    std::optional<Point> queryPointer();
    // The latest position recorded, moves over our own windows and with any button held included;
    // none before the first.
    std::optional<Point> latestPosition();
    // Whether this display lets a client record input and inject keys.
    static bool displayAllowsRecordAndTest();

private:
    struct Position {
        int x, y;
        unsigned long time;  // server milliseconds
    };

    bool openMotionConnection();
    std::optional<unsigned int> enableRecording();
    void read(unsigned int enableRequest);
    bool takeRecording(unsigned int enableRequest);
    struct RawRead {
        int moves = 0;                 // raw moves that came
        std::uint32_t newestTime = 0;  // the newest one's server time
        bool kicked = false;           // our own property change came back
    };
    RawRead takeRawEvents(std::int64_t nowMs);
    void noteServerTime(std::uint32_t serverMs, std::int64_t nowMs);
    void sampleFreshMoves();
    void flushHeldBack(std::int64_t nowMs);
    void postWake();
    void kick();
    void takeReply(const xcb_record_enable_context_reply_t& reply, std::int64_t nowMs, std::optional<Point>& latest);
    void takeRecordedMoves(const std::uint8_t* data, int length, std::int64_t nowMs, std::optional<Point>& latest);
    void dropMovesDeliveredToUs(const std::uint8_t* data, int length);
    void handOverMoves();

    std::function<void(int, int)> onMove_;
    // The main thread's: makes the recording context, asks where the pointer is, ends it all.
    _XDisplay* control_ = nullptr;
    // The reader's once it runs: the recording, and the raw moves with the kick window.
    xcb_connection_t* data_ = nullptr;
    _XDisplay* motion_ = nullptr;
    unsigned long context_ = 0;
    std::uint32_t ownClient_ = 0;  // resource-id base of our Qt connection; 0 when there is none
    int inputOpcode_ = -1;         // XInput's major opcode, which tags its events to us
    std::uint32_t kickWindow_ = 0;
    std::uint32_t kickAtom_ = 0;
    QObject wakeTarget_;  // what the reader's wake-ups are posted to, on the main thread
    bool running_ = false;

    // The reader's alone.
    std::deque<Position> freshMoves_;  // of the latest read, before sampling
    PointerSampler sampler_;
    std::optional<std::int64_t> serverOffsetMs_;  // local steady milliseconds less server time

    // Shared with the reader, under the lock.
    std::mutex movesLock_;
    std::deque<Position> waitingMoves_;
    std::optional<Point> latest_;
    bool wakePosted_ = false;
    std::thread reader_;  // last: joined before the rest goes
};

}  // namespace tavi
