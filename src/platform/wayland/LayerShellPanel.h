#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <array>
#include <memory>
#include <optional>

#include "platform/Windowing.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/wayland/WaylandSeatInput.h"

struct wl_callback;
struct wl_compositor;
struct wl_output;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace tavi {

class LayerShellKeyWindow;
class WaylandOutputs;
class WaylandShmBuffer;

// A panel as a layer-shell surface of the overlay layer: placed on the output under its centre
// by anchoring it to the output's top left corner with margins, drawn by the desktop canvas at
// the output's buffer scale into shared-memory buffers, one frame per frame callback. While it
// is shown it takes the keyboard (when it may become key); ordering it out destroys the surface,
// so the compositor gives the focus back to the application in front.
class LayerShellPanel : public Panel, public ViewHost, public WaylandInputTarget {
public:
    struct Services {
        wl_compositor* compositor;
        wl_shm* shm;
        zwlr_layer_shell_v1* layerShell;
        WaylandOutputs& outputs;
        WaylandSeatInput& input;
        LayerShellKeyWindow& keyWindow;
    };

    // Where the surface goes, as committed: the test hook reports it.
    struct Placement {
        wl_output* output = nullptr;  // none: the compositor's choice
        QSize size;
        std::uint32_t anchors = 0;
        int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
        int bufferScale = 1;
    };

    LayerShellPanel(const Services& services, Rect contentRect, const PanelOptions& options);
    ~LayerShellPanel() override;

    Rect frame() const override { return contentRect_; }
    void setContentView(std::shared_ptr<View> view) override;
    void makeKeyAndOrderFront() override;
    void makeFirstResponder(View& view) override;
    void orderOut() override;
    void setNeedsDisplay() override;

    bool isShown() const { return surface_ != nullptr; }
    // Whether a frame is with the compositor: the next is drawn when it says it has shown it.
    bool awaitsFrame() const { return frameCallback_ != nullptr; }
    // The pixels of the last frame handed to the compositor; null before the first.
    const QImage* lastFrame() const;

    void pointerMoved(QPointF surfacePoint) override;
    void pointerLeft() override;
    void leftButtonPressed() override;
    void keyPressed(QKeyEvent& event) override;

private:
    Placement place() const;
    void configured(std::uint32_t serial);
    void closedByCompositor();
    void frameDone();
    void drawSoon();
    void draw();
    WaylandShmBuffer* freeBuffer();
    Point toView(QPointF surfacePoint) const;

    friend struct LayerShellPanelListeners;

    Services services_;
    Rect contentRect_;
    PanelOptions options_;
    std::shared_ptr<View> view_;
    bool viewIsFirstResponder_ = false;

    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    Placement placement_;
    bool configured_ = false;
    bool needsDisplay_ = false;
    bool drawQueued_ = false;
    // Set from ordering out to the next showing: a surface going away must not start the view's
    // dismissal (with its sound) after the fact.
    bool orderedOut_ = false;
    bool framesReported_ = false;
    QPointF pointer_;

    // Two, so one can be drawn while the compositor reads the other.
    std::array<std::unique_ptr<WaylandShmBuffer>, 2> buffers_;
    WaylandShmBuffer* lastHandedOver_ = nullptr;
    std::optional<QtViewRenderer> renderer_;
    QObject drawContext_;  // queued draws die with the panel
};

}  // namespace tavi
