#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace tavi::test {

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
