/*
 * Feeds shared strings into pipes from the event loop, without blocking. start() queues a write
 * and tries it at once; what the pipe does not take is resumed by proceed() when a notifier
 * reports room, until finish() drops the entry after completion, failure or a stall. The list
 * belongs to one thread; only the counter is atomic.
 */
#include "platform/wayland/PipeWrites.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

namespace tavi {
namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the agent. Blocked
// for this thread during the write, it stays pending instead and is taken back at once, unless
// one was pending before.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigset_t pending;
    sigpending(&pending);
    // Asked after blocking and before writing, so that a SIGPIPE from elsewhere is told apart from
    // this write's own and left pending.
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    const ssize_t written = write(fd, data, size);
    // Saved because the signal calls below may overwrite errno, which writeAvailable() reads to
    // choose its result.
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

}  // namespace

PipeWrites::Progress PipeWrites::writeAvailable(int fd, const std::string& body, std::size_t& written) {
    // With 100000 bytes and a pipe that takes 65536, the first pass sets written to 65536 and the
    // second meets EAGAIN and returns Waiting; a later call goes on with the other 34464. An empty
    // body is Done without a write.
    while (written < body.size()) {
        const ssize_t n = writeWithoutSigpipe(fd, body.data() + written, body.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return Progress::Waiting;
        } else {
            return Progress::Failed;
        }
    }
    return Progress::Done;
}

bool PipeWrites::makeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

PipeWrites::~PipeWrites() {
    for (Write& write : writes_) {
        delete write.writable;
        delete write.stalled;
    }
}

void PipeWrites::start(FileDescriptor fd, std::shared_ptr<const std::string> body, std::size_t written) {
    if (!fd.isOpen() || !makeNonBlocking(fd.get())) return;
    writes_.push_back({.fd = std::move(fd), .body = std::move(body), .written = written});
    ++pending_;
    // List iterators survive other insertions and erasures, so the callbacks can keep this one.
    // The entry may already be gone when proceed() returns.
    proceed(std::prev(writes_.end()));
}

void PipeWrites::proceed(Writes::iterator write) {
    const std::size_t before = write->written;
    if (writeAvailable(write->fd.get(), *write->body, write->written) != Progress::Waiting) return finish(write);
    if (!write->writable) {
        write->writable = new QSocketNotifier(write->fd.get(), QSocketNotifier::Write);
        QObject::connect(write->writable, &QSocketNotifier::activated, write->writable,
                         [this, write] { proceed(write); });
        write->stalled = new QTimer;
        write->stalled->setSingleShot(true);
        write->stalled->setInterval(stallLimit);
        QObject::connect(write->stalled, &QTimer::timeout, write->stalled, [this, write] { finish(write); });
        write->stalled->start();
    } else if (write->written > before) {
        // Only progress restarts the limit; a wake-up that wrote nothing leaves it running.
        write->stalled->start();
    }
}

void PipeWrites::finish(Writes::iterator write) {
    if (write->writable) {
        // Disabled before erase() lets go of the descriptor, so the notifier does not watch a
        // closed or reused number.
        write->writable->setEnabled(false);
        write->writable->deleteLater();
        write->stalled->stop();
        write->stalled->deleteLater();
    }
    writes_.erase(write);
    --pending_;
}

}  // namespace tavi
