// Another Wayland client for the pasteboard tests: it reads and sets the seat's selections
// through data control, as a clipboard manager does, so it needs no window and no focus; and it
// floods the compositor with requests and selections, as a hostile client of the session could.
//
// Usage: data_control_client [--primary] [--wlr] COMMAND [ARG...]
//   --primary    the primary selection rather than the clipboard
//   --wlr        wlroots' data control even where the compositor offers the standard one
//   protocol     prints the data control manager's interface in use
//   listen       reads every selection announced and lets it go unread, as a plain clipboard
//                listener does; prints "listening", then runs until killed or dropped. On each
//                line on standard input it makes a round trip and prints "connected": KWin 5.27
//                tells a client it has dropped for a full buffer only on that client's next
//                request, so a listener that only reads goes on looking connected
//   types        prints the offered types, one a line
//   read TYPE    prints that type's body as received
//   copy TEXT    takes the selection with TEXT as text, prints "copied" once the compositor has
//                it, serves it until another client takes over, then exits
//   hold TYPE    asks for that type's body, prints "holding", and never reads it (until killed, or the
//                compositor goes)
//   close TYPE   asks for that type's body and closes the pipe at once, unread
//   flood-requests COUNT TYPE
//                asks COUNT times for that type's body, each into a pipe it never reads, prints
//                "flooded" once the compositor has them all, and holds the pipes until killed
//   flood-selections COUNT TYPES
//                takes the selection COUNT times, each with a new source of TYPES types, prints
//                "flooded" once the compositor has them all, then exits
// A flood prints "ready" when connected and starts on a line on standard input (or its end). It
// goes as fast as the compositor handles it, its requests sent as libwayland batches them, and
// waits for the compositor after each selection and each 500 requests: sent one by one in a
// single burst, KWin 5.27 (libwayland 1.21, whose buffer to a client is fixed) forwards each in
// a message of its own and drops whichever client it forwards them to, even a plain one.
// Exits 3 when there is no selection or it lacks the type, 1 on any other failure.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/wayland/DataControlProtocols.h"

namespace {

using tavi::ExtProtocol;
using tavi::WlrProtocol;

struct Globals {
    wl_seat* seat = nullptr;
    std::uint32_t ext = 0;
    std::uint32_t wlr = 0;
    std::uint32_t wlrVersion = 0;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ExtProtocol::managerInterface->name) == 0) {
        globals->ext = name;
    } else if (std::strcmp(interface, WlrProtocol::managerInterface->name) == 0) {
        globals->wlr = name;
        globals->wlrVersion = version;
    }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// Reads and handles what the compositor has sent, without waiting for more.
bool readAvailable(wl_display* display) {
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) return false;
        pollfd fd = {.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        if (poll(&fd, 1, 0) <= 0) return true;
        if (wl_display_prepare_read(display) != 0) continue;
        if (wl_display_read_events(display) < 0) return std::perror("read"), false;
    }
}

// Sends everything queued, reading (and handling) what the compositor sends meanwhile, so that
// it never drops this client for an unread buffer.
bool flushAll(wl_display* display) {
    for (;;) {
        if (!readAvailable(display)) return false;
        if (wl_display_flush(display) >= 0) return true;
        if (errno != EAGAIN) return std::perror("flush"), false;
        pollfd fd = {.fd = wl_display_get_fd(display), .events = POLLOUT | POLLIN, .revents = 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR) return std::perror("poll"), false;
    }
}

template <class P> class Client {
public:
    Client(wl_display* display, wl_registry* registry, const Globals& globals, std::uint32_t name,
           std::uint32_t version, bool primary)
        : display_(display), primary_(primary) {
        static const typename P::DeviceListener listener = {
            .data_offer = onDataOffer,
            .selection = onSelection,
            .finished = onFinished,
            .primary_selection = onPrimary,
        };
        manager_ = static_cast<typename P::Manager*>(wl_registry_bind(registry, name, P::managerInterface, version));
        device_ = P::getDevice(manager_, globals.seat);
        P::addListener(device_, &listener, this);
    }
    // Lets go of everything, so a sanitizer build sees no leak.
    ~Client() {
        for (const auto& [offer, offered] : types_) P::destroyOffer(offer);
        for (auto* source : sources_) P::destroySource(source);
        P::destroyDevice(device_);
        P::destroyManager(manager_);
    }

    int run(const std::string& command, char** arguments, int count) {
        if (wl_display_roundtrip(display_) < 0) return 1;
        // The type is the last argument of the commands that name one.
        const char* argument = count > 0 ? arguments[count - 1] : "";
        if (command == "protocol") {
            std::printf("%s\n", P::managerInterface->name);
            return 0;
        }
        if (command == "copy") return copy(argument);
        if (command == "listen") return listen();
        if (command == "flood-selections" && count == 2)
            return floodSelections(std::atoi(arguments[0]), std::atoi(arguments[1]));
        typename P::Offer* offer = primary_ ? primary_offer_ : clipboard_;
        if (!offer) return 3;
        const auto& types = types_[offer];
        if (command == "types") {
            for (const auto& type : types) std::printf("%s\n", type.c_str());
            return 0;
        }
        bool offered = false;
        for (const auto& type : types) offered = offered || type == argument;
        if (!offered) return 3;
        if (command == "flood-requests" && count == 2) return floodRequests(offer, std::atoi(arguments[0]), argument);

        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 1;
        P::receive(offer, argument, pipeEnds[1]);
        close(pipeEnds[1]);
        if (wl_display_flush(display_) < 0) return 1;
        if (command == "hold") {
            std::printf("holding\n");
            std::fflush(stdout);
            while (wl_display_dispatch(display_) >= 0) {
            }
            return 1;
        }
        if (command == "close") {
            close(pipeEnds[0]);
            return wl_display_roundtrip(display_) < 0 ? 1 : 0;
        }
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            std::fwrite(buffer, 1, static_cast<size_t>(n), stdout);
        close(pipeEnds[0]);
        return n < 0 ? 1 : 0;
    }

private:
    void setSelection(typename P::Source* source) {
        primary_ ? P::setPrimarySelection(device_, source) : P::setSelection(device_, source);
    }

    int copy(const char* text) {
        static const typename P::SourceListener listener = {.send = onSend, .cancelled = onCancelled};
        text_ = text;
        auto* source = P::createSource(manager_);
        sources_.push_back(source);
        P::offer(source, "text/plain;charset=utf-8");
        P::offer(source, "text/plain");
        P::addListener(source, &listener, this);
        setSelection(source);
        if (wl_display_roundtrip(display_) < 0) return 1;
        std::printf("copied\n");
        std::fflush(stdout);
        while (!cancelled_ && wl_display_dispatch(display_) >= 0) {
        }
        return cancelled_ ? 0 : 1;
    }

    // Every pipe stays open at this end, so each body the other side writes waits on it.
    int floodRequests(typename P::Offer* offer, int count, const char* type) {
        awaitStart();
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> held;
        for (int i = 0; i < count; ++i) {
            int pipeEnds[2];
            if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
                std::perror("pipe");
                return 1;
            }
            // libwayland keeps its own copy of the descriptor until the request is sent.
            P::receive(offer, type, pipeEnds[1]);
            close(pipeEnds[1]);
            held.push_back(pipeEnds[0]);
            // Sent as libwayland sends them, 28 descriptors at a time.
            if (i % 28 == 27 && !flushAll(display_)) return 1;
            if (i % 500 == 499 && wl_display_roundtrip(display_) < 0) return 1;
        }
        if (wl_display_roundtrip(display_) < 0) return 1;
        std::printf("flooded\n");
        std::fflush(stdout);
        while (wl_display_dispatch(display_) >= 0) {
        }
        return 0;
    }

    // As wl_display_dispatch does, with standard input watched beside the connection.
    int listen() {
        flooding_ = true;  // its offers are let go once announced
        std::printf("listening\n");
        std::fflush(stdout);
        pollfd fds[] = {{.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0},
                        {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0}};
        for (;;) {
            while (wl_display_prepare_read(display_) != 0) {
                if (wl_display_dispatch_pending(display_) < 0) return 1;
            }
            if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(display_);
                return 1;
            }
            if (poll(fds, 2, -1) < 0) {
                wl_display_cancel_read(display_);
                if (errno == EINTR) continue;
                return 1;
            }
            if (fds[0].revents) {
                if (wl_display_read_events(display_) < 0) return 1;
            } else {
                wl_display_cancel_read(display_);
            }
            if (wl_display_dispatch_pending(display_) < 0) return 1;
            if (fds[1].revents) {
                char lines[64];
                const ssize_t length = ::read(STDIN_FILENO, lines, sizeof lines);
                if (length <= 0) fds[1].fd = -1;  // its end: no more questions
                for (ssize_t i = 0; i < length; ++i) {
                    if (lines[i] != '\n') continue;
                    if (wl_display_roundtrip(display_) < 0) return 1;
                    std::printf("connected\n");
                    std::fflush(stdout);
                }
            }
        }
    }

    int floodSelections(int count, int typeCount) {
        flooding_ = true;
        awaitStart();
        for (int i = 0; i < count; ++i) {
            auto* source = P::createSource(manager_);
            for (int t = 0; t < typeCount; ++t) {
                P::offer(source, ("application/x-flood-" + std::to_string(i) + "-" + std::to_string(t)).c_str());
                // libwayland gives up on a request that finds its buffer (4 KiB) full.
                if (t % 32 == 31 && !flushAll(display_)) return 1;
            }
            setSelection(source);
            if (!sources_.empty()) {
                P::destroySource(sources_.back());
                sources_.pop_back();
            }
            sources_.push_back(source);
            if (!flushAll(display_) || wl_display_roundtrip(display_) < 0) return 1;
        }
        if (wl_display_roundtrip(display_) < 0) return 1;
        std::printf("flooded\n");
        std::fflush(stdout);
        return 0;
    }

    static void awaitStart() {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) std::clearerr(stdin);
    }

    static void onOfferType(void* data, typename P::Offer* offer, const char* type) {
        static_cast<Client*>(data)->types_[offer].push_back(type);
    }
    // While flooding, its own offers are let go once announced.
    static void onDataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
        static const typename P::OfferListener listener = {.offer = onOfferType};
        auto* self = static_cast<Client*>(data);
        if (self->flooding_) return;
        self->types_[offer];
        P::addListener(offer, &listener, data);
    }
    static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
        auto* self = static_cast<Client*>(data);
        if (self->flooding_ && offer) return P::destroyOffer(offer);
        self->clipboard_ = offer;
    }
    static void onPrimary(void* data, typename P::Device*, typename P::Offer* offer) {
        auto* self = static_cast<Client*>(data);
        if (self->flooding_ && offer) return P::destroyOffer(offer);
        self->primary_offer_ = offer;
    }
    static void onFinished(void*, typename P::Device*) {}
    static void onSend(void* data, typename P::Source*, const char*, int fd) {
        const std::string& text = static_cast<Client*>(data)->text_;
        if (write(fd, text.data(), text.size()) < 0) std::perror("write");
        close(fd);
    }
    static void onCancelled(void* data, typename P::Source*) { static_cast<Client*>(data)->cancelled_ = true; }

    wl_display* display_;
    bool primary_;
    typename P::Manager* manager_ = nullptr;
    typename P::Device* device_ = nullptr;
    std::map<typename P::Offer*, std::vector<std::string>> types_;
    std::vector<typename P::Source*> sources_;
    typename P::Offer* clipboard_ = nullptr;
    typename P::Offer* primary_offer_ = nullptr;
    std::string text_;
    bool cancelled_ = false;
    bool flooding_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool primary = false;
    bool wlr = false;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--primary") == 0) {
            primary = true;
        } else if (std::strcmp(argv[first], "--wlr") == 0) {
            wlr = true;
        } else {
            return 2;
        }
    }
    if (argc <= first) return 2;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    int status = 1;
    if (wl_display_roundtrip(display) >= 0 && globals.seat) {
        const std::string command = argv[first];
        char** arguments = argv + first + 1;
        const int count = argc - first - 1;
        if (globals.ext && !wlr) {
            status = Client<ExtProtocol>(display, registry, globals, globals.ext, ExtProtocol::version, primary)
                         .run(command, arguments, count);
        } else if (globals.wlr && (!primary || globals.wlrVersion >= WlrProtocol::primarySelectionVersion)) {
            status = Client<WlrProtocol>(display, registry, globals, globals.wlr,
                                         std::min(globals.wlrVersion, WlrProtocol::version), primary)
                         .run(command, arguments, count);
        }
    }
    if (globals.seat) wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
