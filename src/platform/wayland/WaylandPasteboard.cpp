#include "platform/wayland/WaylandPasteboard.h"

#include <wayland-client.h>

#include <string>

#include "platform/wayland/WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tavi {

namespace {
// Version 2 adds the primary selection.
constexpr std::uint32_t primarySelectionVersion = 2;
}  // namespace

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(std::shared_ptr<WaylandConnection> connection,
                                                             Selection selection) {
    if (!connection || !connection->seat()) return nullptr;
    auto* manager =
        connection->bind<zwlr_data_control_manager_v1>(zwlr_data_control_manager_v1_interface, primarySelectionVersion);
    if (!manager) return nullptr;
    if (selection == Selection::Primary &&
        zwlr_data_control_manager_v1_get_version(manager) < primarySelectionVersion) {
        zwlr_data_control_manager_v1_destroy(manager);
        return nullptr;
    }
    auto* device = zwlr_data_control_manager_v1_get_data_device(manager, connection->seat());
    return std::unique_ptr<WaylandPasteboard>(new WaylandPasteboard(std::move(connection), selection, manager, device));
}

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandConnection> connection, Selection selection,
                                     zwlr_data_control_manager_v1* manager, zwlr_data_control_device_v1* device)
    : connection_(std::move(connection)), selection_(selection), manager_(manager), device_(device) {
    static const zwlr_data_control_device_v1_listener listener = {
        .data_offer = onDataOffer,
        .selection = onSelection,
        .finished = onFinished,
        .primary_selection = onSelection,
    };
    zwlr_data_control_device_v1_add_listener(device_, &listener, this);
}

WaylandPasteboard::~WaylandPasteboard() {
    // The selection stays the agent's only while it can serve it: leaving, it gives it up.
    dropSource();
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    zwlr_data_control_manager_v1_destroy(manager_);
    connection_->flush();
}

void WaylandPasteboard::clearContents() {
    if (!source_) return;
    setSelection(nullptr);
    dropSource();
    connection_->flush();
}

bool WaylandPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
    if (!device_ || connection_->isLost()) return false;
    SelectionOffer offer = SelectionOffer::of(items);
    auto* source = zwlr_data_control_manager_v1_create_data_source(manager_);
    for (const auto& [mimeType, body] : offer.bodies) zwlr_data_control_source_v1_offer(source, mimeType.c_str());
    static const zwlr_data_control_source_v1_listener listener = {.send = onSend, .cancelled = onCancelled};
    zwlr_data_control_source_v1_add_listener(source, &listener, this);
    // The new source replaces the previous one in one step, so no reader sees an empty
    // selection in between; the previous one is destroyed before its cancel can arrive.
    setSelection(source);
    dropSource();
    source_ = source;
    offer_ = std::move(offer);
    return ownsContents();
}

// The round trip dispatches a cancel the compositor has sent meanwhile, which drops the source.
bool WaylandPasteboard::ownsContents() { return source_ && connection_->roundtrip() && source_; }

void WaylandPasteboard::setSelection(zwlr_data_control_source_v1* source) {
    if (selection_ == Selection::Primary) {
        zwlr_data_control_device_v1_set_primary_selection(device_, source);
    } else {
        zwlr_data_control_device_v1_set_selection(device_, source);
    }
}

void WaylandPasteboard::dropSource() {
    if (!source_) return;
    zwlr_data_control_source_v1_destroy(source_);
    source_ = nullptr;
    offer_ = {};
}

void WaylandPasteboard::onSend(void* data, zwlr_data_control_source_v1*, const char* mimeType, int fd) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    FileDescriptor pipe(fd);
    if (auto body = self->offer_.body(mimeType)) self->writes_.start(std::move(pipe), std::move(body));
}

void WaylandPasteboard::onCancelled(void* data, zwlr_data_control_source_v1*) {
    static_cast<WaylandPasteboard*>(data)->dropSource();
}

// Other clients' offers are announced to every data control device; the agent never reads one.
void WaylandPasteboard::onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}

void WaylandPasteboard::onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer) zwlr_data_control_offer_v1_destroy(offer);
}

// The seat has gone: the device can set nothing more.
void WaylandPasteboard::onFinished(void* data, zwlr_data_control_device_v1* device) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    zwlr_data_control_device_v1_destroy(device);
    self->device_ = nullptr;
    self->dropSource();
}

}  // namespace tavi
