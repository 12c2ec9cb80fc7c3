#pragma once

#include <QApplication>

namespace tavi {

// The one QApplication of a desktop test program, made on first use (on the session's display).
inline void ensureQtApplication() {
    static int argc = 1;
    static char name[] = "tavi-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

}  // namespace tavi
