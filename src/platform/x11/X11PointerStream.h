#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Geometry.h"

class QSocketNotifier;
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
// events, sent to us as each move is queued, make it write on every move; they run one move
// ahead of the recording, so when the raw stream settles a cheap property change makes the
// server write once more and the last move arrives too. While the pointer moves, the raw events
// are read along with the recorded moves, and moves are handed on in paced batches, at most one
// position per millisecond, so however fast they come the main thread's work stays bounded.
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
    // Whether this display lets a client record input and inject keys.
    static bool displayAllowsRecordAndTest();

private:
    struct Position {
        int x, y;
        unsigned long time;  // server milliseconds
    };

    bool enableRecording();
    void readRecording(unsigned int enableRequest);
    void takeReply(const xcb_record_enable_context_reply_t& reply);
    void takeRecordedMoves(const std::uint8_t* data, int length);
    void dropMovesDeliveredToUs(const std::uint8_t* data, int length);
    void movesWaiting();
    void handOverMoves();
    void readControlEvents();
    void settled();

    std::function<void(int, int)> onMove_;
    _XDisplay* control_ = nullptr;
    xcb_connection_t* data_ = nullptr;
    unsigned long context_ = 0;
    std::uint32_t ownClient_ = 0;  // resource-id base of our Qt connection; 0 when there is none
    int inputOpcode_ = -1;         // XInput's major opcode, which tags its events to us
    unsigned long kickWindow_ = 0;
    unsigned long kickAtom_ = 0;
    std::unique_ptr<QSocketNotifier> controlNotifier_;
    QTimer settle_;
    QTimer pace_;
    QObject wakeTarget_;  // what the reader's wake-ups are posted to, on the main thread
    unsigned long rawMoves_ = 0;
    std::atomic<unsigned long> recordedMoves_ = 0;
    std::chrono::steady_clock::time_point lastRaw_;
    bool running_ = false;

    // Shared with the reader, under the lock.
    std::mutex movesLock_;
    std::deque<Position> waitingMoves_;
    bool wakePosted_ = false;
    std::thread reader_;  // last: joined before the rest goes
};

}  // namespace tavi
