/*
 * Plays pointer moves and key presses to the monitors registered here. Global monitors only watch
 * moves, while local ones form a chain, in order of registration, that may change or swallow a key
 * before the windowing delivers it. A refused registration uses up no id.
 */
#include "platform/sim/SimEventMonitors.h"

#include <vector>

#include "platform/sim/SimWindowing.h"

namespace tavi {

std::optional<MonitorToken> SimEventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                               std::function<void(const Event&)> handler) {
    if (refuseMonitors) return std::nullopt;
    std::uint64_t id = nextId_++;
    global_[id] = {mask, std::move(handler)};
    return MonitorToken{id};
}

std::optional<MonitorToken> SimEventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (refuseMonitors) return std::nullopt;
    std::uint64_t id = nextId_++;
    local_[id] = {mask, std::move(handler)};
    return MonitorToken{id};
}

void SimEventMonitors::removeMonitor(MonitorToken token) {
    const auto id = static_cast<std::uint64_t>(token);
    // Both maps take ids from one counter, so a token matches at most one entry; erasing an absent
    // id does nothing.
    global_.erase(id);
    local_.erase(id);
}

void SimEventMonitors::movePointer(Point to) {
    pointer = to;
    tellMove(to);
}

void SimEventMonitors::deliverLateMoves(const std::vector<Point>& moves) {
    if (moves.empty()) return;
    pointer = moves.back();
    for (Point move : moves) tellMove(move);
}

void SimEventMonitors::tellMove(Point at) {
    const Event event{EventType::MouseMoved, at, -1, {}};
    // Copied out first, so a handler can add or remove monitors without upsetting the walk over
    // the map; one removed midway still hears this move.
    std::vector<std::function<void(const Event&)>> handlers;
    for (auto& [id, monitor] : global_)
        if (monitor.mask & EventMask::MouseMoved) handlers.push_back(monitor.handler);
    for (auto& handler : handlers) handler(event);
}

void SimEventMonitors::pressKey(int keyCode, std::string characters) {
    std::optional<Event> event = Event{EventType::KeyDown, {}, keyCode, std::move(characters)};
    std::vector<std::function<std::optional<Event>(const Event&)>> handlers;
    for (auto& [id, monitor] : local_)
        if (monitor.mask & EventMask::KeyDown) handlers.push_back(monitor.handler);
    for (auto& handler : handlers) {
        // Each handler gets what the one before returned; an empty result ends the key press
        // there.
        event = handler(*event);
        if (!event) return;
    }
    windowing_.deliverKey(*event);
}

}  // namespace tavi
