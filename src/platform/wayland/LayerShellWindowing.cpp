/*
 * Binds the three Wayland globals a layer-shell panel needs and lends them to each panel it makes,
 * along with one shared output list, seat input and key window. create() yields either an object
 * holding all three proxies or null, so the constructor and destructor use them unchecked. Panels
 * receive bare pointers and references, so none may outlive this object.
 */
#include "platform/wayland/LayerShellWindowing.h"

#include <wayland-client.h>

#include "platform/wayland/LayerShellPanel.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutputs.h"
#include "platform/wayland/WaylandSeatInput.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace tavi {
namespace {

// Version 4 of the surface brings damage in buffer pixels; 3 of the layer shell its destroy
// request (what KWin 5.27 offers); nothing newer is used.
constexpr std::uint32_t compositorVersion = 4;
constexpr std::uint32_t shmVersion = 1;
constexpr std::uint32_t layerShellVersion = 3;

}  // namespace

std::unique_ptr<LayerShellWindowing> LayerShellWindowing::create(WaylandConnection& connection) {
    if (!connection.has(zwlr_layer_shell_v1_interface.name) || !connection.has(wl_compositor_interface.name) ||
        !connection.has(wl_shm_interface.name))
        return nullptr;
    auto* compositor = connection.bind<wl_compositor>(wl_compositor_interface, compositorVersion);
    auto* shm = connection.bind<wl_shm>(wl_shm_interface, shmVersion);
    auto* layerShell = connection.bind<zwlr_layer_shell_v1>(zwlr_layer_shell_v1_interface, layerShellVersion);
    // A connection lost meanwhile binds nothing.
    if (!compositor || !shm || !layerShell) {
        // No object owns the proxies yet, so whichever were bound are given up here one by one.
        if (compositor) wl_compositor_destroy(compositor);
        if (shm) wl_shm_destroy(shm);
        if (layerShell) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell));
        return nullptr;
    }
    return std::unique_ptr<LayerShellWindowing>(new LayerShellWindowing(compositor, shm, layerShell, connection));
}

// Members are initialised in the order the header declares them: outputs_ must stay ahead of
// input_, whose initialiser reads highestScale() from it.
LayerShellWindowing::LayerShellWindowing(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layerShell,
                                         WaylandConnection& connection)
    : compositor_(compositor),
      shm_(shm),
      layerShell_(layerShell),
      outputs_(std::make_unique<WaylandOutputs>(connection)),
      input_(std::make_unique<WaylandSeatInput>(connection, compositor, shm, outputs_->highestScale())) {}

LayerShellWindowing::~LayerShellWindowing() {
    // Reset by hand, since members are destroyed only after this body, when the proxies given to
    // input_ would be gone.
    input_.reset();
    outputs_.reset();
    // The destroy request may be sent only if the bound version has it: at version 2 just the
    // client's proxy is freed.
    if (zwlr_layer_shell_v1_get_version(layerShell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(layerShell_);
    else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    wl_shm_destroy(shm_);
    wl_compositor_destroy(compositor_);
}

std::unique_ptr<Panel> LayerShellWindowing::createPanel(Rect contentRect, const PanelOptions& options) {
    const LayerShellPanel::Services services{compositor_, shm_, layerShell_, *outputs_, *input_, keyWindow_};
    return std::make_unique<LayerShellPanel>(services, contentRect, options);
}

}  // namespace tavi
