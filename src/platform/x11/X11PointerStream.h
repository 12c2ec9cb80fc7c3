#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Point.h"

class QSocketNotifier;
struct _XDisplay;
struct xcb_connection_t;
struct xcb_record_enable_context_reply_t;

namespace tavi {

// Every pointer motion on the X server, read from the RECORD extension on a connection of its
// own: it sees moves over every window and during grabs, carries root coordinates (so no round
// trip per event), and costs nothing while the pointer is still. Read on the main thread.
//
// The server holds recorded events in a buffer until it next writes to some client. Raw-motion
// events, sent to us as each move is queued, make it write on every move; they run one move
// ahead of the recording, so when the raw stream settles a cheap property change makes the
// server write once more and the last move arrives too. While the pointer moves, the raw events
// are read along with the recording, and reads are paced, so a batch of moves costs one wake-up.
// Each read is bounded in time and hands on at most one position per millisecond, so however
// fast moves come, the main thread keeps its turns and what waits stays in the server's hands.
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

    void handleReply(const xcb_record_enable_context_reply_t& reply);
    void coalesce(Position position);
    void deliver(Position position);
    void processRecording();
    bool enableRecording();
    bool waitForStart();
    void readRecording();
    void readControlEvents();
    void settled();

    std::function<void(int, int)> onMove_;
    std::optional<Position> pending_;  // the latest move of the read under way
    _XDisplay* control_ = nullptr;
    xcb_connection_t* data_ = nullptr;
    unsigned int enableRequest_ = 0;
    bool backlog_ = false;  // the last read left replies queued
    unsigned long context_ = 0;
    unsigned long kickWindow_ = 0;
    unsigned long kickAtom_ = 0;
    std::unique_ptr<QSocketNotifier> recordingNotifier_;
    std::unique_ptr<QSocketNotifier> controlNotifier_;
    QTimer settle_;
    QTimer pace_;
    unsigned long rawMoves_ = 0;
    unsigned long recordedMoves_ = 0;
    std::chrono::steady_clock::time_point lastRaw_;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace tavi
