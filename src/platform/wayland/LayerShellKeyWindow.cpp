/*
 * Sends a key press through Qt's event dispatch, where a filter can consume it before
 * keyPressEvent passes it to the responder held for that press.
 */
#include "platform/wayland/LayerShellKeyWindow.h"

#include <QCoreApplication>

#include "platform/qt/QtKeyTranslation.h"

namespace tavi {

void LayerShellKeyWindow::deliver(QKeyEvent& press, std::shared_ptr<View> responder) {
    responder_ = std::move(responder);
    QCoreApplication::sendEvent(this, &press);
    responder_.reset();
}

void LayerShellKeyWindow::keyPressEvent(QKeyEvent* event) {
    if (responder_) responder_->keyDown(coreKeyEvent(*event));
}

}  // namespace tavi
