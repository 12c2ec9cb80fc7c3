#pragma once

#include <memory>

#include "platform/Windowing.h"
#include "platform/wayland/LayerShellKeyWindow.h"

struct wl_compositor;
struct wl_shm;
struct zwlr_layer_shell_v1;

namespace tavi {

class WaylandConnection;
class WaylandOutputs;
class WaylandSeatInput;

// Panels as layer-shell surfaces on the agent's own Wayland connection (LayerShellPanel), for
// compositors that offer zwlr_layer_shell_v1 (KWin, wlroots): an XWayland window can neither
// take the keys of a native application's session nor be placed over it reliably.
class LayerShellWindowing : public Windowing {
public:
    // Null when the compositor lacks the layer shell, a compositor or shared memory.
    static std::unique_ptr<LayerShellWindowing> create(WaylandConnection& connection);
    ~LayerShellWindowing() override;

    std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) override;
    // The compositor's outputs, where the panels go.
    const WaylandOutputs& outputs() const { return *outputs_; }

private:
    LayerShellWindowing(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layerShell,
                        WaylandConnection& connection);

    wl_compositor* compositor_;
    wl_shm* shm_;
    zwlr_layer_shell_v1* layerShell_;
    std::unique_ptr<WaylandOutputs> outputs_;
    std::unique_ptr<WaylandSeatInput> input_;
    LayerShellKeyWindow keyWindow_;
};

}  // namespace tavi
