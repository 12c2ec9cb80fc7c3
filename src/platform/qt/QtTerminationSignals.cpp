#include "platform/qt/QtTerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace tavi {
namespace {

constexpr std::array endingSignals{SIGTERM, SIGINT, SIGHUP};

// The handler may only make async-signal-safe calls: it writes one byte to this pipe. Lock-free,
// so a signal on any thread reads it safely.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

std::pair<int, int> openPipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return {-1, -1};
    return {ends[0], ends[1]};
}

}  // namespace

QtTerminationSignals::QtTerminationSignals() : QtTerminationSignals(openPipe()) {}

QtTerminationSignals::QtTerminationSignals(std::pair<int, int> ends) : readEnd_(ends.first), writeEnd_(ends.second) {
    if (!readEnd_.isOpen()) return;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fd = readEnd_.get()] {
        char drained[16];
        while (read(fd, drained, sizeof drained) > 0) {
        }
        QCoreApplication::exit(0);  // as Quit does: an open panel refuses quit()'s close
    });
    signalPipe = writeEnd_.get();
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int number : endingSignals) sigaction(number, &action, nullptr);
}

QtTerminationSignals::~QtTerminationSignals() {
    for (int number : endingSignals) std::signal(number, SIG_DFL);
    signalPipe = -1;
}

void QtTerminationSignals::onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (const int fd = signalPipe.load(); fd >= 0) [[maybe_unused]]
        auto written = write(fd, &byte, 1);
    errno = saved;
}

}  // namespace tavi
