#pragma once

#include <QPoint>
#include <functional>
#include <memory>

namespace tavi {

class KWinScript;

// Where the tray menu opens, in Qt's global coordinates: the pointer as the KWin script last saw
// it (XWayland's idea of it stops where it last left an X11 window), or Qt's before the first
// report.
std::function<QPoint()> kwinMenuPointer(std::shared_ptr<KWinScript> script);

}  // namespace tavi
