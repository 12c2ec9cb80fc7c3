#pragma once

#include <QObject>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/FileDescriptor.h"
#include "platform/wayland/PipeWrites.h"
#include "platform/wayland/SelectionOffer.h"

namespace tavi {

class WaylandConnection;

// The seat's selections through data control, which needs no window and no focus: the
// standard ext-data-control-v1 where the compositor offers it (KWin 6.5 and later offer only
// that one), wlroots' data control otherwise. The two have the same requests and events under
// other names, so everything but the calls is shared. One device serves both the clipboard
// and the primary selection.
//
// The device has a Wayland connection of its own, not the agent's: every device is told of each
// selection of the session with all its types, and a compositor drops a client that falls
// behind (KWin does when its buffer to the client fills, as a storm of another client's
// selections can make it on a machine whose cores are all busy). Losing this connection costs
// only the selections it held, which the storm has taken anyway; the next selection the agent
// sets goes through a new one. The agent's own connection (the dial, the keystrokes) is told of
// nobody's copying.
//
// Everything another client can send in numbers is handled as it arrives, on the connection's
// reading thread: its selections, announced to this device, are let go unread; its requests for
// the agent's bodies have each body written as far as the pipe takes it. At most `maxWrites`
// bodies wait on slow readers at a time (on the main thread, through PipeWrites); a request
// beyond that has its pipe closed unwritten, so a flood of requests holds no descriptor.
class DataControl {
public:
    enum class Selection { Clipboard, Primary };
    static constexpr std::size_t maxWrites = 4;

    // Whether the compositor offers data control in either form to this client.
    static bool isOffered(const WaylandConnection& connection);
    // The device of the session's seat, one for the session's connection however often it is
    // asked for while it is in use; null without a seat or data control. Main thread.
    static std::shared_ptr<DataControl> of(std::shared_ptr<WaylandConnection> session);
    virtual ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // The manager's interface in use: "ext_data_control_manager_v1" or
    // "zwlr_data_control_manager_v1".
    virtual const char* managerInterface() const = 0;
    // wlroots' protocol has it from version 2 on.
    virtual bool hasPrimarySelection() const = 0;

    // Takes the selection with a new offer, replacing the agent's previous one in one step, so
    // that no reader sees an empty selection in between. False once the seat has gone, or when
    // the compositor can no longer be reached.
    bool setSelection(Selection selection, const SelectionOffer& offer);
    // Empties the selection if it is the agent's.
    void clearSelection(Selection selection);
    // Lets the agent's offer go without emptying the selection first (the compositor empties it).
    void dropSelection(Selection selection);
    // Asks the compositor with a round trip, so a new owner is seen at once.
    bool ownsSelection(Selection selection);
    // The bodies still waiting on their readers.
    std::size_t pendingWrites() const;

protected:
    DataControl(std::shared_ptr<WaylandConnection> session, std::unique_ptr<WaylandConnection> own);

    // The manager and the device on `connection_`, bound and let go; false without either.
    virtual bool bind() = 0;
    virtual void unbind() = 0;
    // The protocol's calls, made under the connection's reader mutex. A source is the
    // protocol's own source object.
    virtual void* newSource(const SelectionOffer& offer) = 0;
    virtual void setSource(Selection selection, void* source) = 0;
    virtual void destroySource(void* source) = 0;
    virtual void destroyDevice() = 0;

    // The device's and the sources' events, on whichever thread dispatches the reader's queue,
    // under its mutex.
    void handleSend(void* source, const char* mimeType, int fd);
    void handleCancelled(void* source);
    void handleFinished();
    void dropAll();

    std::shared_ptr<WaylandConnection> session_;
    std::shared_ptr<WaylandConnection> connection_;  // the device's own
    bool deviceGone_ = false;

private:
    struct Held {
        void* source = nullptr;  // the agent's offer until it is cancelled or replaced
        SelectionOffer offer;
    };
    // A body the pipe did not take in full, to be carried on by the main thread.
    struct Handoff {
        FileDescriptor fd;
        std::shared_ptr<const std::string> body;
        std::size_t written = 0;
    };

    Held& held(Selection selection) { return held_[selection == Selection::Primary ? 1 : 0]; }
    bool connected();
    void drop(Held& held);
    void takeHandoffs();

    std::array<Held, 2> held_;
    std::vector<Handoff> handoffs_;
    PipeWrites writes_;
    std::unique_ptr<QObject> mainThread_;  // where the handoffs are posted
};

}  // namespace tavi
