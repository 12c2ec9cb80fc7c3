#pragma once

#include <QCoreApplication>
#include <QThread>

namespace tavi {

// Stops a debug build where state that only the GUI thread may touch is reached from another
// thread; a release build checks nothing.
inline void assertMainThread() {
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "tavi", "main-thread-only state touched from another thread");
}

}  // namespace tavi
