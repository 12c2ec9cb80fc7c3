#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Point.h"

class QSocketNotifier;
struct _XDisplay;

namespace tavi {

// Every pointer motion on the X server, read from the RECORD extension on a connection of its
// own: it sees moves over every window and during grabs, carries root coordinates (so no round
// trip per event), and costs nothing while the pointer is still. Read on the main thread.
class X11PointerStream {
public:
    // `onMove` receives root-window pixel positions, top-left origin.
    explicit X11PointerStream(std::function<void(int x, int y)> onMove);
    ~X11PointerStream();
    X11PointerStream(const X11PointerStream&) = delete;
    X11PointerStream& operator=(const X11PointerStream&) = delete;

    bool isRunning() const { return running_; }
    // Asks the server where the pointer is (one round trip).
    std::optional<Point> queryPointer() const;
    // Whether this display lets a client record input and inject keys.
    static bool displayAllowsRecordAndTest();

private:
    void readReplies();
    void discardEvents() const;

    std::function<void(int, int)> onMove_;
    _XDisplay* control_ = nullptr;
    _XDisplay* data_ = nullptr;
    unsigned long context_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> flushTrigger_;
    bool running_ = false;
};

}  // namespace tavi
