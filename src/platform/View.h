/*
 * Keeps a view's frame and forwards its redraw requests to the host; subclasses must draw, and
 * input handlers they don't override ignore the event.
 */
#pragma once

#include "platform/Canvas.h"
#include "platform/Event.h"
#include "platform/Rect.h"
#include "platform/ViewHost.h"

namespace tavi {

// A platform-independent view: the host delivers its events and draws it through a canvas.
class View {
public:
    explicit View(Rect frame) : frame_(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    // Drops the frame's origin: {10, 20, 300, 40} gives {0, 0, 300, 40}.
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

    void setHost(ViewHost* host) { host_ = host; }
    void setNeedsDisplay() {
        // With no host the request is dropped, not kept for a later one.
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
    // Not owned: call setHost(nullptr) before the host dies, or this pointer dangles.
    ViewHost* host_ = nullptr;
};

}  // namespace tavi
