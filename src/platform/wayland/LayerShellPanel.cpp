#include "platform/wayland/LayerShellPanel.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QBuffer>
#include <QImage>
#include <QMetaObject>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/linux/FileDescriptor.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/wayland/LayerShellKeyWindow.h"
#include "platform/wayland/WaylandOutputs.h"
#include "platform/wayland/WaylandShmBuffer.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace tavi {
namespace {

constexpr const char* layerNamespace = "tavi-panel";

LayerShellPanel& of(void* data) { return *static_cast<LayerShellPanel*>(data); }

// A test hook, not a setting: tests name a file in this variable to learn the geometry of each
// panel as first committed. Nothing else reads it.
void reportPlacementForTests(const LayerShellPanel::Placement& p) {
    const char* path = std::getenv("TAVI_TEST_PANEL_GEOMETRY_FILE");
    if (!path || !*path) return;
    const FileDescriptor file(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.isOpen()) return;
    using std::to_string;
    const std::string line = "size=" + to_string(p.size.width()) + "x" + to_string(p.size.height()) +
                             " anchors=" + to_string(p.anchors) + " margins=" + to_string(p.marginTop) + "," +
                             to_string(p.marginRight) + "," + to_string(p.marginBottom) + "," +
                             to_string(p.marginLeft) + " scale=" + to_string(p.bufferScale) + "\n";
    (void)!write(file.get(), line.data(), line.size());
}

// Another test hook: tests name a file in TAVI_TEST_PANEL_FRAME_FILE to see what a panel shows
// where the compositor lends no screenshot (KWin 6 with no render node). Each committed frame
// replaces the file's picture (PNG, the buffer's pixels), and the file goes with the surface.
const char* frameFileForTests() {
    const char* path = std::getenv("TAVI_TEST_PANEL_FRAME_FILE");
    return path && *path ? path : nullptr;
}

void reportFrameForTests(const QImage& frame) {
    const char* path = frameFileForTests();
    if (!path) return;
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly) || !frame.save(&out, "PNG")) return;
    const std::string part = std::string(path) + ".part";
    {
        const FileDescriptor file(open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file.isOpen() || write(file.get(), png.constData(), png.size()) != png.size()) return;
    }
    (void)!rename(part.c_str(), path);
}

void reportGoneForTests() {
    if (const char* path = frameFileForTests()) unlink(path);
}

}  // namespace

struct LayerShellPanelListeners {
    static const zwlr_layer_surface_v1_listener layerSurface;
    static const wl_callback_listener frame;
};

const zwlr_layer_surface_v1_listener LayerShellPanelListeners::layerSurface = {
    .configure = [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t,
                    std::uint32_t) { of(data).configured(serial); },
    .closed = [](void* data, zwlr_layer_surface_v1*) { of(data).closedByCompositor(); },
};

const wl_callback_listener LayerShellPanelListeners::frame = {
    .done = [](void* data, wl_callback*, std::uint32_t) { of(data).frameDone(); },
};

LayerShellPanel::LayerShellPanel(const Services& services, Rect contentRect, const PanelOptions& options)
    : services_(services), contentRect_(contentRect), options_(options) {}

LayerShellPanel::~LayerShellPanel() {
    orderOut();
    if (view_) view_->setHost(nullptr);
}

void LayerShellPanel::setContentView(std::shared_ptr<View> view) {
    if (view_) view_->setHost(nullptr);
    view_ = std::move(view);
    viewIsFirstResponder_ = false;
    if (!view_) return;
    view_->setHost(this);
    setNeedsDisplay();
}

void LayerShellPanel::makeFirstResponder(View& view) {
    viewIsFirstResponder_ = &view == view_.get() && view.acceptsFirstResponder();
}

// The surface lies on the output under its centre, anchored to that output's top left corner:
// the margins are its offset there, negative where it hangs over the edge. The core's global
// coordinates flip to Qt's, which under XWayland are the compositor's logical ones.
LayerShellPanel::Placement LayerShellPanel::place() const {
    const QRectF rect = QtScreenCoordinates::toQt(contentRect_);
    Placement p;
    p.size = QSize(int(std::lround(rect.width())), int(std::lround(rect.height())));
    p.anchors = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
    QPoint origin;
    if (const WaylandOutputs::Output* output = services_.outputs.at(rect.center())) {
        p.output = output->output;
        origin = output->logical.topLeft();
        p.bufferScale = output->scale;
    }
    p.marginTop = int(std::lround(rect.top())) - origin.y();
    p.marginLeft = int(std::lround(rect.left())) - origin.x();
    return p;
}

void LayerShellPanel::makeKeyAndOrderFront() {
    orderedOut_ = false;
    if (surface_) return;
    placement_ = place();
    surface_ = wl_compositor_create_surface(services_.compositor);
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(
        services_.layerShell, surface_, placement_.output,
        options_.floating ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_TOP, layerNamespace);
    zwlr_layer_surface_v1_add_listener(layerSurface_, &LayerShellPanelListeners::layerSurface, this);
    zwlr_layer_surface_v1_set_size(layerSurface_, placement_.size.width(), placement_.size.height());
    zwlr_layer_surface_v1_set_anchor(layerSurface_, placement_.anchors);
    zwlr_layer_surface_v1_set_margin(layerSurface_, placement_.marginTop, placement_.marginRight,
                                     placement_.marginBottom, placement_.marginLeft);
    // -1: other layers' exclusive zones (a panel's) do not push it aside.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layerSurface_, options_.canBecomeKey ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                             : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_set_buffer_scale(surface_, placement_.bufferScale);
    services_.input.attach(surface_, *this);
    wl_surface_commit(surface_);  // without a buffer: the compositor answers with configure
}

void LayerShellPanel::configured(std::uint32_t serial) {
    zwlr_layer_surface_v1_ack_configure(layerSurface_, serial);
    const bool first = !configured_;
    configured_ = true;
    // A later configure (the output changed) needs a commit of its own to be acknowledged.
    if (first || !frameCallback_) draw();
}

void LayerShellPanel::orderOut() {
    orderedOut_ = true;
    if (!surface_) return;
    services_.input.detach(surface_);
    if (frameCallback_) wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    zwlr_layer_surface_v1_destroy(layerSurface_);
    layerSurface_ = nullptr;
    wl_surface_destroy(surface_);
    surface_ = nullptr;
    configured_ = false;
    reportGoneForTests();
    // A compositor need not give back what a destroyed surface showed; a panel shown again draws
    // into buffers of its own.
    for (auto& buffer : buffers_) {
        if (!buffer || !buffer->isBusy()) continue;
        if (lastHandedOver_ == buffer.get()) lastHandedOver_ = nullptr;
        buffer.reset();
    }
}

// As when something else hides an X11 panel: the view hears that the pointer left, so it
// dismisses itself.
void LayerShellPanel::closedByCompositor() {
    const bool wasOrderedOut = orderedOut_;
    std::shared_ptr<View> view = view_;
    orderOut();
    orderedOut_ = wasOrderedOut;
    if (!orderedOut_ && view) view->mouseExited({EventType::MouseExited, toView(pointer_), -1, {}});
}

// Drawn at the next frame callback, or soon when the compositor is not drawing one of ours;
// requests in one turn of the event loop make one frame.
void LayerShellPanel::setNeedsDisplay() {
    needsDisplay_ = true;
    if (configured_ && !frameCallback_) drawSoon();
}

void LayerShellPanel::drawSoon() {
    if (drawQueued_) return;
    drawQueued_ = true;
    QMetaObject::invokeMethod(
        &drawContext_,
        [this] {
            drawQueued_ = false;
            if (needsDisplay_ && configured_ && !frameCallback_) draw();
        },
        Qt::QueuedConnection);
}

void LayerShellPanel::frameDone() {
    wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    if (needsDisplay_) draw();
}

WaylandShmBuffer* LayerShellPanel::freeBuffer() {
    const int scale = placement_.bufferScale;
    const QSize pixels(int(std::ceil(view_->bounds().width * scale)), int(std::ceil(view_->bounds().height * scale)));
    for (auto& buffer : buffers_) {
        if (buffer && buffer->size() != pixels && !buffer->isBusy()) buffer.reset();
        if (!buffer) {
            buffer = WaylandShmBuffer::create(services_.shm, pixels);
            if (!buffer) return nullptr;
            // A frame that waited for a buffer goes out once one comes back.
            buffer->onReleased = [this] {
                if (needsDisplay_ && configured_ && !frameCallback_) drawSoon();
            };
        }
        if (!buffer->isBusy()) return buffer.get();
    }
    return nullptr;
}

void LayerShellPanel::draw() {
    if (!view_ || !surface_) return;
    WaylandShmBuffer* buffer = freeBuffer();
    if (!buffer) {
        needsDisplay_ = true;
        return;
    }
    needsDisplay_ = false;
    const int scale = placement_.bufferScale;
    if (!renderer_ || renderer_->devicePixelRatio() != scale) renderer_.emplace(scale);
    // Drawn straight into the shared memory: a copy from an image of its own cost as much again.
    buffer->image().setDevicePixelRatio(scale);
    renderer_->render(*view_, buffer->image());
    wl_surface_attach(surface_, buffer->handOver(), 0, 0);
    constexpr std::int32_t whole = std::numeric_limits<std::int32_t>::max();
    if (wl_surface_get_version(surface_) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
        wl_surface_damage_buffer(surface_, 0, 0, whole, whole);
    else wl_surface_damage(surface_, 0, 0, whole, whole);
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &LayerShellPanelListeners::frame, this);
    wl_surface_commit(surface_);
    lastHandedOver_ = buffer;
    if (!framesReported_) reportPlacementForTests(placement_);
    framesReported_ = true;
    reportFrameForTests(buffer->image());
}

const QImage* LayerShellPanel::lastFrame() const { return lastHandedOver_ ? &lastHandedOver_->image() : nullptr; }

Point LayerShellPanel::toView(QPointF surfacePoint) const {
    return QtScreenCoordinates::toView(surfacePoint, contentRect_.height);
}

// As the X11 panel's tracking: moves inside, one exit on the way out, clicks where the pointer is.
void LayerShellPanel::pointerMoved(QPointF surfacePoint) {
    pointer_ = surfacePoint;
    if (view_) view_->mouseMoved({EventType::MouseMoved, toView(pointer_), -1, {}});
}

void LayerShellPanel::pointerLeft() {
    if (view_ && !orderedOut_) view_->mouseExited({EventType::MouseExited, toView(pointer_), -1, {}});
}

void LayerShellPanel::leftButtonPressed() {
    if (view_) view_->mouseDown({EventType::LeftMouseDown, toView(pointer_), -1, {}});
}

void LayerShellPanel::keyPressed(QKeyEvent& event) {
    services_.keyWindow.deliver(event, viewIsFirstResponder_ ? view_ : nullptr);
}

}  // namespace tavi
