#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "desktop/DesktopPlatform.h"

namespace tavi::test {

// The desktop platform for tests that need the real services: made once per process, on the
// test session's X display, and installed as the platform. It is never destroyed: tearing Qt
// down from a static destructor, after main, is not safe.
inline DesktopPlatform& desktopPlatform() {
    static int argc = 1;
    static char name[] = "tavi-tests";
    static char* argv[] = {name, nullptr};
    static DesktopPlatform& platform = *new DesktopPlatform(argc, argv);
    installPlatform(&platform);
    return platform;
}

// A bare application for tests that drive the agent from outside and only need Qt's event loop
// and widgets of their own; made once per process.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "tavi-e2e";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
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
