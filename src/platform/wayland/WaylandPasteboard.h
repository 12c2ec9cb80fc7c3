#pragma once

#include <memory>

#include "platform/DesktopServices.h"
#include "platform/wayland/DataControl.h"

namespace tavi {

// One selection of the seat, the clipboard or the primary selection, through the seat's data
// control device (one for both): it needs no window and no focus, so the front application
// pastes it whichever client has the keyboard. The agent serves its offer from this process
// until the compositor cancels it (another client took the selection).
class WaylandPasteboard : public Pasteboard {
public:
    using Selection = DataControl::Selection;

    // Null without data control, or for the primary selection when the compositor's data
    // control has none. The pasteboards of one connection share its device.
    static std::unique_ptr<WaylandPasteboard> create(std::shared_ptr<WaylandConnection> connection,
                                                     Selection selection);
    ~WaylandPasteboard() override;
    WaylandPasteboard(const WaylandPasteboard&) = delete;
    WaylandPasteboard& operator=(const WaylandPasteboard&) = delete;

    void clearContents() override;
    // Accepted once the compositor has handled the offer and not cancelled it.
    bool writeObjects(const std::vector<PasteboardItem>& items) override;
    // Asks the compositor with a round trip, so a new owner is seen at once.
    bool ownsContents() override;

    // The bodies still being written to readers, of either selection.
    std::size_t pendingWrites() const { return dataControl_->pendingWrites(); }

private:
    WaylandPasteboard(std::shared_ptr<DataControl> dataControl, Selection selection)
        : dataControl_(std::move(dataControl)), selection_(selection) {}

    std::shared_ptr<DataControl> dataControl_;
    Selection selection_;
};

}  // namespace tavi
