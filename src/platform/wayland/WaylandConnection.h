#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/FileDescriptor.h"

struct wl_display;
struct wl_event_queue;
struct wl_interface;
struct wl_registry;
struct wl_seat;
class QSocketNotifier;

namespace tavi {

// The Wayland backend: the protocols KWin and wlroots compositors share, on the agent's own
// connection (this class). Implemented:
//  - the clipboard and the primary selection through data control, needing no window or focus:
//    ext-data-control-v1, else wlroots' (DataControl, WaylandPasteboard; wlroots' has the
//    primary selection from version 2);
//  - the dial's surface: a layer-shell overlay drawn by the Qt canvas into shared-memory buffers,
//    with the keyboard while shown, its keys read through xkbcommon (LayerShellWindowing);
//  - KDE's paste keystroke through KWin's fake input (FakeInputKeyEvents): the key that types V
//    or Insert in the keymap KWin gives the agent, in the layout in force or another; where no
//    layout has a V (a Russian layout alone), the key of V's place. A modifier the user holds is
//    released on KWin 5.27; on KWin 6, which ignores that, it is waited for as
//    x11/X11HeldModifiers sees it, a second at most, then the keystroke goes all the same;
//  - the outputs' logical layout (WaylandOutputs).
// Missing:
//  - the pointer and the window in front: kwin/ and wlroots/ serve them;
//  - GNOME, whose mutter offers no layer shell: the gnome session does without this backend;
//  - fake input for an executable that no installed desktop entry names: KWin refuses it.
//
// The agent's own connection to the Wayland compositor, beside Qt's (which stays on xcb under
// XWayland): the protocols Qt cannot reach for us (data control, fake input, layer shell) go
// through it. Made and used on the main thread; what the agent asked for is flushed before the
// thread sleeps. A thread of its own reads the socket the moment the compositor writes, so the
// compositor's buffer to the agent never fills, however busy the main thread is (a compositor
// drops a client that lets it fill): the events of the main queue wait in memory and the main
// thread is woken to dispatch them; those of the reader's queue (another client's selection
// flood) are handled on the reading thread as they come. When the compositor goes away (a
// broken socket, a protocol error) the agent ends through its event loop, as it does when the X
// server goes, unless the connection is one the agent can make anew (the clipboard's).
class WaylandConnection {
public:
    // The highest wl_seat version the agent's listeners handle.
    static constexpr std::uint32_t seatVersion = 7;

    enum class OnLoss { EndTheAgent, CarryOn };
    // Null when WAYLAND_DISPLAY is unset or the compositor cannot be reached.
    static std::unique_ptr<WaylandConnection> connect(OnLoss onLoss = OnLoss::EndTheAgent);

    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }

    // Whether the compositor offers a global of that interface (to this client: KWin offers some
    // only to executables it trusts).
    bool has(std::string_view interfaceName) const;
    // The first global of that interface bound at the lower of its offered version and
    // `maxVersion`; null when it is not offered. Each call binds a new object.
    template <class T> T* bind(const wl_interface& interface, std::uint32_t maxVersion) {
        return static_cast<T*>(bindGlobal(interface, maxVersion));
    }
    // The first seat, bound once and shared by everything on this connection; null without one.
    wl_seat* seat();

    // Waits until the compositor has handled every request sent so far, dispatching what it
    // sends meanwhile on both queues; false when the connection is lost.
    bool roundtrip();
    // Sends the requests made so far now rather than before the main thread next sleeps.
    void flush();
    // Whether the compositor is gone; the agent is then on its way out.
    bool isLost() const { return lost_; }

    // Proxies moved to this queue have their events handled on the reading thread, under
    // readerMutex(), which the main thread holds while it touches what those handlers touch.
    // New objects that such a proxy creates or announces land on the same queue.
    wl_event_queue* readerQueue() const { return readerQueue_; }
    std::mutex& readerMutex() { return readerMutex_; }

private:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    WaylandConnection(wl_display* display, OnLoss onLoss);
    const Global* find(std::string_view interfaceName) const;
    void* bindGlobal(const wl_interface& interface, std::uint32_t maxVersion);
    const char* awaitAnswer();
    const char* awaitEvents();
    void readEvents();
    bool drain();
    void readerFailed(int error = errno);
    bool dispatchReaderQueue();
    void dispatchPendingAndFlush();
    void lose(const char* what, int error = errno);

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_;
    OnLoss onLoss_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<Global> globals_;  // in the order offered
    wl_event_queue* readerQueue_ = nullptr;
    wl_event_queue* drainQueue_ = nullptr;  // no proxy is on it
    // Reads of 4 KiB in a row at most: more than a compositor's socket buffer holds.
    static constexpr int maxReadsAtOnce = 64;
    std::mutex readerMutex_;
    FileDescriptor stopReading_;  // an eventfd the reading thread polls beside the socket
    FileDescriptor eventsRead_;   // an eventfd: the reading thread has queued events
    std::atomic<bool> readFailed_{false};
    std::atomic<int> readError_{0};  // errno of the reading thread's failure
    std::thread reader_;
    std::unique_ptr<QSocketNotifier> woken_;
    std::unique_ptr<QSocketNotifier> writable_;  // on while the socket's buffer is full
    bool lost_ = false;
};

}  // namespace tavi
