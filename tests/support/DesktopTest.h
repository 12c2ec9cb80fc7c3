#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <functional>

#include "desktop/DesktopPlatform.h"
#include "support/EventLoop.h"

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

}  // namespace tavi::test
