/*
 * Keeps a live list of the compositor's outputs and answers geometry questions from it. Registry
 * events add and remove entries; each entry's own events store raw values in its Output, and a
 * done event turns them into the logical rectangle and reports the change through onChange.
 * Listeners hold raw pointers to the WaylandOutputs and to each Output, so proxies are destroyed
 * before the objects they point to.
 */
#include "platform/wayland/WaylandOutputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/wayland/WaylandConnection.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace tavi {
namespace {

constexpr std::uint32_t outputVersion = 4;
constexpr std::uint32_t xdgOutputVersion = 3;

using Output = WaylandOutputs::Output;

Output& of(void* data) { return *static_cast<Output*>(data); }

// Quarter turns swap the mode's width and height on the screen.
QSize logicalSizeOf(const Output& output) {
    // Odd transforms are the quarter turns, flipped or not. A 3840x2160 mode with transform 1 and
    // scale 2 becomes 2160x3840, then 1080x1920.
    const QSize mode = output.transform % 2 ? output.modePixels.transposed() : output.modePixels;
    return mode / std::max(output.scale, 1);
}

void updateLogical(Output& output) {
    // A default QSize is invalid, so until xdg-output has sent a usable size, or where it is not
    // offered, the wl_output values decide.
    if (output.xdgSize.isValid() && !output.xdgSize.isEmpty())
        output.logical = QRect(output.xdgPosition, output.xdgSize);
    else output.logical = QRect(output.position, logicalSizeOf(output));
    if (output.owner && output.owner->onChange) output.owner->onChange();
}

const wl_output_listener outputListener = {
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t transform) {
            of(data).position = QPoint(x, y);
            of(data).transform = transform;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            if (flags & WL_OUTPUT_MODE_CURRENT) of(data).modePixels = QSize(width, height);
        },
    .done = [](void* data, wl_output*) { updateLogical(of(data)); },
    .scale = [](void* data, wl_output*, std::int32_t factor) { of(data).scale = std::max(factor, 1); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// Version 3 of xdg-output ends its updates with the output's own done.
const zxdg_output_v1_listener xdgOutputListener = {
    .logical_position = [](void* data, zxdg_output_v1*, std::int32_t x,
                           std::int32_t y) { of(data).xdgPosition = QPoint(x, y); },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width,
                       std::int32_t height) { of(data).xdgSize = QSize(width, height); },
    .done = [](void* data, zxdg_output_v1*) { updateLogical(of(data)); },
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// How far a point lies outside a rectangle (0 inside).
double distanceSquared(QPointF point, const QRect& rect) {
    // QRect's right() is the last column inside, hence the + 1: for a rectangle from 0 to 1919, a
    // point at x 1925 gives max(-1925, 0, 5), so 5.
    const double dx = std::max({double(rect.left()) - point.x(), 0.0, point.x() - double(rect.right() + 1)});
    const double dy = std::max({double(rect.top()) - point.y(), 0.0, point.y() - double(rect.bottom() + 1)});
    return dx * dx + dy * dy;
}

}  // namespace

// The connection's registry already has its one listener, so this class gets a second registry, to
// which the compositor announces the globals again. The manager is bound before those are
// dispatched, so add() can already use it.
WaylandOutputs::WaylandOutputs(WaylandConnection& connection)
    : registry_(wl_display_get_registry(connection.display())),
      xdgOutputs_(connection.bind<zxdg_output_manager_v1>(zxdg_output_manager_v1_interface, xdgOutputVersion)) {
    static const wl_registry_listener listener = {.global = onGlobal, .global_remove = onGlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    connection.roundtrip();  // the outputs' globals
    connection.roundtrip();  // their geometry and scale
}

WaylandOutputs::~WaylandOutputs() {
    // Keeps remove() from calling out while this object is being torn down.
    onChange = nullptr;
    while (!outputs_.empty()) remove(outputs_.back()->name);
    if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
    wl_registry_destroy(registry_);
}

void WaylandOutputs::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                              std::uint32_t version) {
    if (std::strcmp(interface, wl_output_interface.name) == 0) static_cast<WaylandOutputs*>(data)->add(name, version);
}

void WaylandOutputs::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandOutputs*>(data)->remove(name);
}

void WaylandOutputs::add(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<Output>();
    output->name = name;
    output->owner = this;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, outputVersion)));
    // The listener keeps this raw pointer. The Output lives on the heap, so its address holds when
    // the vector takes it over and when the vector grows.
    wl_output_add_listener(output->output, &outputListener, output.get());
    watchLogicalGeometry(*output);
    outputs_.push_back(std::move(output));
}

void WaylandOutputs::watchLogicalGeometry(Output& output) {
    if (!xdgOutputs_) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

void WaylandOutputs::remove(std::uint32_t name) {
    auto found = std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& o) { return o->name == name; });
    if (found == outputs_.end()) return;
    // The xdg-output goes before the wl_output it describes. Release tells the compositor that the
    // client is done; an output bound below that request's version can only drop its proxy.
    if ((*found)->xdgOutput) zxdg_output_v1_destroy((*found)->xdgOutput);
    if (wl_output_get_version((*found)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release((*found)->output);
    else wl_output_destroy((*found)->output);
    outputs_.erase(found);
    if (onChange) onChange();
}

const WaylandOutputs::Output* WaylandOutputs::at(QPointF point) const {
    const Output* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& output : outputs_) {
        const double distance = distanceSquared(point, output->logical);
        // Squared distances are enough for comparing. On a tie the output that came first stays.
        if (distance >= best) continue;
        best = distance;
        nearest = output.get();
    }
    return nearest;
}

int WaylandOutputs::highestScale() const {
    int highest = 1;
    for (const auto& output : outputs_) highest = std::max(highest, output->scale);
    return highest;
}

QRect WaylandOutputs::logicalDesktop() const {
    QRect bounds;
    // Uniting with a null QRect gives the other one, so the first output sets the bounds instead
    // of stretching them to the origin.
    for (const auto& output : outputs_) bounds |= output->logical;
    return bounds;
}

}  // namespace tavi
