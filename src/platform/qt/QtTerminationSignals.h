#pragma once

#include <QSocketNotifier>
#include <memory>
#include <utility>

#include "platform/linux/FileDescriptor.h"

namespace tavi {

// SIGTERM (logout, a service manager, kill), SIGINT and SIGHUP end the agent through its event
// loop, as Quit does: the loop only ever stops between two of its tasks, so a paste keystroke is
// never left half made (the X server keeps a key pressed by a client that died), and the sound
// stream and settings are closed as on a normal exit. A second signal of the same kind ends the
// process at once, should the quit itself hang.
class QtTerminationSignals {
public:
    QtTerminationSignals();
    ~QtTerminationSignals();
    QtTerminationSignals(const QtTerminationSignals&) = delete;
    QtTerminationSignals& operator=(const QtTerminationSignals&) = delete;

private:
    explicit QtTerminationSignals(std::pair<int, int> pipeEnds);
    static void onSignal(int number);

    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tavi
