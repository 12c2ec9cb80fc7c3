#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace tavi::test {

// The event loop for test programs that need no widgets of their own, made once per process.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "tavi-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
    return true;
}

inline void processEventsFor(int ms) {
    processEventsUntil([] { return false; }, ms);
}

}  // namespace tavi::test
