/*
 * Reports the primary screen's device pixel ratio, or no value while Qt has no primary screen.
 */
#include "platform/qt/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavi {

std::optional<double> QtScreen::mainScreenBackingScaleFactor() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->devicePixelRatio();
}

}  // namespace tavi
