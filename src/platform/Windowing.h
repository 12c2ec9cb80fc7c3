#pragma once

#include <memory>
#include <optional>

#include "platform/Drawing.h"
#include "platform/Events.h"
#include "platform/Geometry.h"

// Views, the panels that show them, and the screen.

namespace tavi {

// What shows a view: a panel's window, a menu row, an offscreen image.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Asks for a redraw on the next display cycle.
    virtual void setNeedsDisplay() = 0;
};

// A platform-independent view: the host delivers its events and draws it through a canvas.
class View {
public:
    explicit View(Rect frame) : frame_(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

    void setHost(ViewHost* host) { host_ = host; }
    void setNeedsDisplay() {
        if (host_) host_->setNeedsDisplay();
    }

    virtual void draw(Canvas& canvas) = 0;
    virtual void mouseMoved(const Event&) {}
    virtual void mouseExited(const Event&) {}
    virtual void mouseDown(const Event&) {}
    virtual void keyDown(const Event&) {}
    virtual bool acceptsFirstResponder() const { return false; }

private:
    Rect frame_;
    ViewHost* host_ = nullptr;
};

// How a borderless overlay panel behaves.
struct PanelOptions {
    bool floating = true;  // above ordinary windows
    bool clearBackground = true;
    bool opaque = false;
    bool canBecomeKey = true;  // takes key focus when ordered front
};

// A borderless window holding one content view.
class Panel {
public:
    virtual ~Panel() = default;
    virtual Rect frame() const = 0;
    virtual void setContentView(std::shared_ptr<View> view) = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void makeFirstResponder(View& view) = 0;
    virtual void orderOut() = 0;
};

class Windowing {
public:
    virtual ~Windowing() = default;
    // A new, hidden panel whose content fills `contentRect` in global screen coordinates.
    virtual std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    // Pixels per point of the main screen; nothing when there is no screen.
    virtual std::optional<double> mainScreenBackingScaleFactor() const = 0;
};

}  // namespace tavi
