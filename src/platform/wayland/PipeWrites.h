#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "platform/linux/FileDescriptor.h"

class QSocketNotifier;
class QTimer;

namespace tavi {

// Writes bodies into the pipes other clients read a selection from, on the main thread without
// ever waiting on them: each pipe is written as far as it takes, then again when it has room.
// How many are under way may be asked from any thread.
// A reader that stops reading for `stallLimit` loses its pipe, so it can hold nothing for long;
// one that closes its end early costs a failed write, never a SIGPIPE.
class PipeWrites {
public:
    static constexpr std::chrono::milliseconds stallLimit{5000};

    PipeWrites() = default;
    ~PipeWrites();
    PipeWrites(const PipeWrites&) = delete;
    PipeWrites& operator=(const PipeWrites&) = delete;

    enum class Progress { Done, Waiting, Failed };
    // Writes as much of `body` past `written` as the pipe takes now, without waiting and without
    // SIGPIPE, on any thread; `fd` must be non-blocking.
    static Progress writeAvailable(int fd, const std::string& body, std::size_t& written);
    // Makes `fd` non-blocking; false when it is not an open descriptor.
    static bool makeNonBlocking(int fd);

    // Writes `body` from `written` on into `fd` and closes it when done.
    void start(FileDescriptor fd, std::shared_ptr<const std::string> body, std::size_t written = 0);
    // The writes still waiting on their readers.
    std::size_t pending() const { return pending_; }

private:
    struct Write {
        FileDescriptor fd;
        std::shared_ptr<const std::string> body;
        std::size_t written = 0;
        QSocketNotifier* writable = nullptr;  // deleted later: it may be the signal's sender
        QTimer* stalled = nullptr;
    };
    using Writes = std::list<Write>;

    void proceed(Writes::iterator write);
    void finish(Writes::iterator write);

    Writes writes_;
    std::atomic<std::size_t> pending_{0};
};

}  // namespace tavi
