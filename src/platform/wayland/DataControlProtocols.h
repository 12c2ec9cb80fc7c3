/*
 * Maps the generated client functions of each data control protocol onto one set of names, as
 * static members, so the choice of protocol is made at compile time and nothing is stored here. A
 * manager and a seat give a device; the manager also gives sources, which are offered their types
 * and then set on the device as a selection. In the other direction, the device's events bring
 * offers, which are read with a descriptor and then destroyed. Code written over both compiles
 * only while the two structs keep the same member names and compatible signatures.
 */
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tavi {

// The two forms of data control, for code written once over both: the same requests and events
// in the same order, under other names.
// The standard protocol: the primary selection is there from its first version.
struct ExtProtocol {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Source = ext_data_control_source_v1;
    using Offer = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    static constexpr const wl_interface* managerInterface = &ext_data_control_manager_v1_interface;
    // Equal to primarySelectionVersion, so a manager bound here at all can set the primary
    // selection.
    static constexpr std::uint32_t version = 1;
    static constexpr std::uint32_t primarySelectionVersion = 1;

    // The new proxy inherits the manager's event queue. Add its listener before that queue is
    // dispatched again, since libwayland discards events for a proxy without one.
    static Device* getDevice(Manager* manager, wl_seat* seat) {
        return ext_data_control_manager_v1_get_data_device(manager, seat);
    }
    static Source* createSource(Manager* manager) { return ext_data_control_manager_v1_create_data_source(manager); }
    static void destroyManager(Manager* manager) { ext_data_control_manager_v1_destroy(manager); }
    // libwayland keeps both pointers and copies nothing, so the listener table and `data` must
    // outlive the proxy. The overloads are told apart by the proxy's type alone.
    static void addListener(Device* device, const DeviceListener* listener, void* data) {
        ext_data_control_device_v1_add_listener(device, listener, data);
    }
    // A null source empties the selection. A source can be set only once, and its types must all
    // have been offered by then.
    static void setSelection(Device* device, Source* source) {
        ext_data_control_device_v1_set_selection(device, source);
    }
    static void setPrimarySelection(Device* device, Source* source) {
        ext_data_control_device_v1_set_primary_selection(device, source);
    }
    static void destroyDevice(Device* device) { ext_data_control_device_v1_destroy(device); }
    static void addListener(Source* source, const SourceListener* listener, void* data) {
        ext_data_control_source_v1_add_listener(source, listener, data);
    }
    static void offer(Source* source, const char* mimeType) { ext_data_control_source_v1_offer(source, mimeType); }
    static void destroySource(Source* source) { ext_data_control_source_v1_destroy(source); }
    static void destroyOffer(Offer* offer) { ext_data_control_offer_v1_destroy(offer); }
    using OfferListener = ext_data_control_offer_v1_listener;
    static void addListener(Offer* offer, const OfferListener* listener, void* data) {
        ext_data_control_offer_v1_add_listener(offer, listener, data);
    }
    // libwayland duplicates `fd` as it queues the request, so the caller still owns its copy and
    // must close it, or a reader of the pipe never sees the end.
    static void receive(Offer* offer, const char* mimeType, int fd) {
        ext_data_control_offer_v1_receive(offer, mimeType, fd);
    }
};

// wlroots' protocol: version 2 adds the primary selection.
struct WlrProtocol {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Source = zwlr_data_control_source_v1;
    using Offer = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    static constexpr const wl_interface* managerInterface = &zwlr_data_control_manager_v1_interface;
    // The highest version to ask for; a compositor announcing 1 must be bound at 1, which is below
    // primarySelectionVersion.
    static constexpr std::uint32_t version = 2;
    static constexpr std::uint32_t primarySelectionVersion = 2;

    static Device* getDevice(Manager* manager, wl_seat* seat) {
        return zwlr_data_control_manager_v1_get_data_device(manager, seat);
    }
    static Source* createSource(Manager* manager) { return zwlr_data_control_manager_v1_create_data_source(manager); }
    static void destroyManager(Manager* manager) { zwlr_data_control_manager_v1_destroy(manager); }
    static void addListener(Device* device, const DeviceListener* listener, void* data) {
        zwlr_data_control_device_v1_add_listener(device, listener, data);
    }
    static void setSelection(Device* device, Source* source) {
        zwlr_data_control_device_v1_set_selection(device, source);
    }
    // Only for a device whose manager was bound at version 2: on version 1 the request is a
    // protocol error, which ends the connection.
    static void setPrimarySelection(Device* device, Source* source) {
        zwlr_data_control_device_v1_set_primary_selection(device, source);
    }
    static void destroyDevice(Device* device) { zwlr_data_control_device_v1_destroy(device); }
    static void addListener(Source* source, const SourceListener* listener, void* data) {
        zwlr_data_control_source_v1_add_listener(source, listener, data);
    }
    static void offer(Source* source, const char* mimeType) { zwlr_data_control_source_v1_offer(source, mimeType); }
    // Where a new source takes over, set it first: destroying one that is still the selection
    // empties it.
    static void destroySource(Source* source) { zwlr_data_control_source_v1_destroy(source); }
    static void destroyOffer(Offer* offer) { zwlr_data_control_offer_v1_destroy(offer); }
    using OfferListener = zwlr_data_control_offer_v1_listener;
    static void addListener(Offer* offer, const OfferListener* listener, void* data) {
        zwlr_data_control_offer_v1_add_listener(offer, listener, data);
    }
    // Only queued here, so the connection must be flushed before anyone waits on the pipe's read
    // end.
    static void receive(Offer* offer, const char* mimeType, int fd) {
        zwlr_data_control_offer_v1_receive(offer, mimeType, fd);
    }
};

}  // namespace tavi
