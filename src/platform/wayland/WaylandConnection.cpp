#include "platform/wayland/WaylandConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavi {
namespace {

// Whether the compositor has closed the socket and nothing it sent is left unread. libwayland
// (1.22 and later) waits for the rest of a message forever when the compositor hangs up in the
// middle of one, as a compositor does when it drops a client whose buffer filled: without this
// the agent would spin on the dead socket instead of ending.
bool hungUp(int fd, short revents) {
    if (!(revents & (POLLHUP | POLLERR))) return false;
    int unread = 0;
    return ioctl(fd, FIONREAD, &unread) < 0 || unread == 0;
}

// Waits until one of `fds` is ready, through signals.
template <std::size_t count> void waitFor(pollfd (&fds)[count]) {
    while (poll(fds, count, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::connect(OnLoss onLoss) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return nullptr;
    wl_display* display = wl_display_connect(name);
    if (!display) return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display, onLoss));
    // The first round trip brings the globals; a compositor that fails it is not one to use.
    if (connection->awaitAnswer()) return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display, OnLoss onLoss)
    : display_(display),
      onLoss_(onLoss),
      stopReading_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      eventsRead_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    static const wl_registry_listener listener = {.global = onGlobal, .global_remove = onGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    readerQueue_ = wl_display_create_queue(display_);
    drainQueue_ = wl_display_create_queue(display_);

    woken_ = std::make_unique<QSocketNotifier>(eventsRead_.get(), QSocketNotifier::Read);
    QObject::connect(woken_.get(), &QSocketNotifier::activated, woken_.get(), [this] {
        std::uint64_t count = 0;
        if (read(eventsRead_.get(), &count, sizeof count) < 0 && errno != EAGAIN) return lose("wake-up");
        if (readFailed_) return lose("read", readError_);
        dispatchPendingAndFlush();
    });
    writable_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(), [this] { flush(); });
    // Requests made on the main thread go out before it next sleeps at the latest; what must go
    // at once (a keystroke, a cleared selection) its caller flushes. Events a round trip has
    // read for others are dispatched then too.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, woken_.get(),
                         [this] { dispatchPendingAndFlush(); });
    reader_ = std::thread([this] { readEvents(); });
}

WaylandConnection::~WaylandConnection() {
    const std::uint64_t one = 1;
    if (write(stopReading_.get(), &one, sizeof one) < 0) std::perror("tavi: stopping the Wayland reader");
    reader_.join();
    woken_.reset();
    writable_.reset();
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_event_queue_destroy(readerQueue_);
    wl_event_queue_destroy(drainQueue_);
    wl_display_disconnect(display_);
}

void WaylandConnection::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                                 std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    std::erase_if(globals, [name](const Global& global) { return global.name == name; });
}

const WaylandConnection::Global* WaylandConnection::find(std::string_view interfaceName) const {
    const auto it = std::find_if(globals_.begin(), globals_.end(),
                                 [interfaceName](const Global& global) { return global.interface == interfaceName; });
    return it == globals_.end() ? nullptr : &*it;
}

bool WaylandConnection::has(std::string_view interfaceName) const { return find(interfaceName) != nullptr; }

void* WaylandConnection::bindGlobal(const wl_interface& interface, std::uint32_t maxVersion) {
    const Global* global = find(interface.name);
    if (!global || lost_) return nullptr;
    const auto version = std::min({global->version, maxVersion, static_cast<std::uint32_t>(interface.version)});
    return wl_registry_bind(registry_, global->name, &interface, version);
}

wl_seat* WaylandConnection::seat() {
    if (!seat_) seat_ = bind<wl_seat>(wl_seat_interface, seatVersion);
    return seat_;
}

bool WaylandConnection::roundtrip() {
    if (lost_) return false;
    if (const char* failure = awaitAnswer()) {
        lose(failure);
        return false;
    }
    // What the compositor sent before its answer has been read; the reading thread may not have
    // handled its share of it yet.
    if (!dispatchReaderQueue()) lose("dispatch");
    return !lost_;
}

// Waits for the compositor to answer a sync, dispatching the main queue meanwhile: what failed
// (errno says why), or null.
const char* WaylandConnection::awaitAnswer() {
    static const wl_callback_listener answered = {
        .done = [](void* done, wl_callback*, std::uint32_t) { *static_cast<bool*>(done) = true; }};
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &answered, &done);
    const char* failure = nullptr;
    while (!done && !(failure = awaitEvents())) {
    }
    const int error = errno;
    wl_callback_destroy(callback);
    errno = error;
    return done ? nullptr : failure;
}

// One wait of the main thread for the compositor, as libwayland's own dispatch makes it, but
// ending when the compositor hangs up: what failed, or null.
const char* WaylandConnection::awaitEvents() {
    if (wl_display_prepare_read(display_) != 0) return wl_display_dispatch_pending(display_) < 0 ? "dispatch" : nullptr;
    pollfd socket[] = {{.fd = wl_display_get_fd(display_), .events = POLLIN | POLLOUT, .revents = 0}};
    // What is still to go is written as the compositor takes it, unless it has something to say
    // first. A broken pipe still reads on, for the protocol error that may have caused it.
    while (wl_display_flush(display_) < 0 && errno == EAGAIN) {
        waitFor(socket);
        if (socket[0].revents & ~POLLOUT) break;
    }
    socket[0].events = POLLIN;
    waitFor(socket);
    if (wl_display_read_events(display_) < 0) return "read";
    if (wl_display_dispatch_pending(display_) < 0) return "dispatch";
    if (hungUp(socket[0].fd, socket[0].revents)) {
        errno = EPIPE;
        return "read";
    }
    return nullptr;
}

void WaylandConnection::flush() {
    if (lost_) return;
    // Called on every wake-up of the main thread: the notifier is touched only when the socket
    // fills or drains, not each time.
    if (wl_display_flush(display_) >= 0) {
        if (writable_->isEnabled()) writable_->setEnabled(false);
    } else if (errno == EAGAIN) {
        if (!writable_->isEnabled()) writable_->setEnabled(true);  // full: go on once the compositor has read
    } else {
        lose("write");
    }
}

// The reading pattern libwayland asks of a thread that reads beside others (the main thread
// reads too during its round trips): prepare, wait for the socket, read, and handle the reader's
// queue at once. Only the reading thread ever waits on the socket outside a round trip.
void WaylandConnection::readEvents() {
    const std::uint64_t one = 1;
    for (;;) {
        while (wl_display_prepare_read_queue(display_, readerQueue_) != 0) {
            if (!dispatchReaderQueue()) return readerFailed();
        }
        pollfd fds[] = {{.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0},
                        {.fd = stopReading_.get(), .events = POLLIN, .revents = 0}};
        waitFor(fds);
        if (fds[1].revents) {
            wl_display_cancel_read(display_);
            return;
        }
        if (wl_display_read_events(display_) < 0 || !drain()) return readerFailed();
        if (!dispatchReaderQueue()) return readerFailed();
        // What its handlers asked for (an offer let go) goes at once, as a plain client's does;
        // a full socket is left to the main thread's flush.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) return readerFailed();
        if (hungUp(fds[0].fd, fds[0].revents)) return readerFailed(EPIPE);
        // The main thread is woken only when its queue has events: a flood of the reader's
        // costs it nothing. Preparing a read fails exactly when the queue has some.
        if (wl_display_prepare_read(display_) == 0) {
            wl_display_cancel_read(display_);
        } else if (write(eventsRead_.get(), &one, sizeof one) < 0 && errno != EAGAIN) {
            return readerFailed();
        }
    }
}

// One read takes in at most libwayland's buffer (4 KiB before libwayland 1.23), and a flood of
// another client's selections reaches the agent faster than a read per wake-up keeps up with on
// a busy machine: what the socket holds is read at once, up to what the compositor's buffer to
// the agent can hold. Each read's events are handled before the next read, as a request for the
// agent's body brings a descriptor that is closed only when handled: read ahead, a flood of
// requests had the agent take in some 1,800 at once, and each growth of a threaded process's
// descriptor table waits for an RCU grace period, tens of milliseconds on a busy machine, in
// which KWin's buffer to the agent filled (past the descriptor limit the kernel would drop them
// instead, and the connection fail). One read brings 28 descriptors at most (libwayland's limit
// per message). The queue prepared for is one that stays empty, so preparing never waits on the
// events just read.
bool WaylandConnection::drain() {
    for (int reads = 0; reads < maxReadsAtOnce; ++reads) {
        if (!dispatchReaderQueue()) return false;
        pollfd fd = {.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0};
        if (poll(&fd, 1, 0) <= 0) return true;
        if (wl_display_prepare_read_queue(display_, drainQueue_) != 0) return true;
        if (wl_display_read_events(display_) < 0) return false;
    }
    return true;
}

// The connection is broken or in error: the main thread ends the agent.
void WaylandConnection::readerFailed(int error) {
    readError_ = error;
    readFailed_ = true;
    const std::uint64_t one = 1;
    if (write(eventsRead_.get(), &one, sizeof one) < 0) std::perror("tavi: waking the main thread");
}

bool WaylandConnection::dispatchReaderQueue() {
    const std::lock_guard lock(readerMutex_);
    return wl_display_dispatch_queue_pending(display_, readerQueue_) >= 0;
}

void WaylandConnection::dispatchPendingAndFlush() {
    if (lost_) return;
    if (wl_display_dispatch_pending(display_) < 0) return lose("dispatch");
    flush();
}

// Ends the agent as a lost X server does, but through the event loop, so whatever the agent
// holds is let go in order; a connection the agent can make anew is only marked lost. Nothing
// more is sent or read on this connection.
void WaylandConnection::lose(const char* what, int error) {
    if (lost_) return;
    lost_ = true;
    woken_->setEnabled(false);
    writable_->setEnabled(false);
    const bool carryOn = onLoss_ == OnLoss::CarryOn;
    const int displayError = wl_display_get_error(display_);
    std::string message =
        carryOn ? "tavi: lost the clipboard's Wayland connection (" : "tavi: lost the Wayland compositor (";
    if (displayError == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        message += "protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "?") + "@" +
                   std::to_string(id);
    } else {
        message += std::string(what) + ": " + std::strerror(displayError ? displayError : error);
    }
    message += carryOn ? "); the next paste makes a new one\n" : ")\n";
    std::fputs(message.c_str(), stderr);
    if (carryOn) return;
    // Queued, so that a loss before the event loop runs (while the services are made) ends the
    // agent too once it starts: exit() alone does nothing then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

}  // namespace tavi
