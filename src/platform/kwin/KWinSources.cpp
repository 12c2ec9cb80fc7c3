#include "platform/kwin/KWinSources.h"

#include "platform/kwin/KWinScript.h"

namespace tavi {

bool KWinPointerSource::start(std::function<void(QPointF)> onMove) {
    script_->onPointerMoved = [onMove = std::move(onMove)](QPoint position) { onMove(position); };
    return script_->load();
}

void KWinPointerSource::stop() { script_->onPointerMoved = nullptr; }

std::optional<QPointF> KWinPointerSource::location() {
    if (auto position = script_->pointer()) return QPointF(*position);
    return std::nullopt;
}

std::optional<std::uint64_t> KWinFrontWindow::frontWindow() {
    script_->load();
    return script_->activeWindow();
}

std::optional<std::string> KWinFrontWindow::frontWindowClass() { return script_->activeWindowClass().toStdString(); }

void KWinFrontWindow::activate(std::uint64_t window) { script_->activate(window); }

bool KWinFrontWindow::hasWindow(std::uint64_t window) { return script_->hasWindow(window); }

}  // namespace tavi
