#include "platform/qt/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

std::optional<double> QtScreen::mainScreenBackingScaleFactor() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // Qt on an XWayland that the compositor leaves unscaled counts device pixels at ratio 1: the
    // compositor's points are that many of them.
    return screen->devicePixelRatio() * QtScreenCoordinates::compositorScale();
}

}  // namespace tavi
