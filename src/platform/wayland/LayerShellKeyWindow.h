#pragma once

#include <QKeyEvent>
#include <QWindow>
#include <memory>

#include "platform/Windowing.h"

namespace tavi {

// Keys the compositor gives the agent's layer surfaces reach Qt as presses on this window, which
// is never shown: the application-wide local key monitors (QtEventMonitors) see them exactly
// as they see the X11 panel's, and what they let through goes on to the panel's first responder.
class LayerShellKeyWindow : public QWindow {
public:
    // The responder is kept alive until the press has been handled: a monitor may close the
    // panel that holds it.
    void deliver(QKeyEvent& press, std::shared_ptr<View> responder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<View> responder_;
};

}  // namespace tavi
