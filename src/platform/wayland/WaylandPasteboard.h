#pragma once

#include <memory>

#include "platform/DesktopServices.h"
#include "platform/wayland/PipeWrites.h"
#include "platform/wayland/SelectionOffer.h"

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;

namespace tavi {

class WaylandConnection;

// One selection of the seat, the clipboard or the primary selection, through wlroots' data
// control protocol, which KWin and wlroots compositors offer: it needs no window and no focus,
// so the front application pastes it whichever client has the keyboard. The agent serves its
// offer from this process until the compositor cancels it (another client took the selection).
class WaylandPasteboard : public Pasteboard {
public:
    enum class Selection { Clipboard, Primary };

    // Null when the compositor offers no data control (version 2 for the primary selection) or
    // no seat.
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

    // The bodies still being written to readers.
    std::size_t pendingWrites() const { return writes_.pending(); }

private:
    WaylandPasteboard(std::shared_ptr<WaylandConnection> connection, Selection selection,
                      zwlr_data_control_manager_v1* manager, zwlr_data_control_device_v1* device);
    void setSelection(zwlr_data_control_source_v1* source);
    void dropSource();

    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* mimeType, int fd);
    static void onCancelled(void* data, zwlr_data_control_source_v1* source);
    static void onDataOffer(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
    static void onSelection(void* data, zwlr_data_control_device_v1* device, zwlr_data_control_offer_v1* offer);
    static void onFinished(void* data, zwlr_data_control_device_v1* device);

    std::shared_ptr<WaylandConnection> connection_;
    Selection selection_;
    zwlr_data_control_manager_v1* manager_;
    zwlr_data_control_device_v1* device_;            // null once the seat has gone
    zwlr_data_control_source_v1* source_ = nullptr;  // the agent's offer until cancelled
    SelectionOffer offer_;
    PipeWrites writes_;
};

}  // namespace tavi
