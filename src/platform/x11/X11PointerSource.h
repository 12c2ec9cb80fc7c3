#pragma once

#include <memory>
#include <optional>

#include "platform/qt/PointerSource.h"

namespace tavi {

class X11PointerStream;

// The pointer as the X server's motion recording tells it (X11PointerStream).
class X11PointerSource : public PointerSource {
public:
    X11PointerSource();
    ~X11PointerSource() override;

    bool start(std::function<void(QPointF)> onMove) override;
    void stop() override;
    // The latest position the server recorded, over our own windows too: a round trip only
    // before the first move.
    std::optional<QPointF> location() override;

private:
    std::function<void(QPointF)> onMove_;
    std::optional<QPointF> lastSeen_;
    std::unique_ptr<X11PointerStream> stream_;
};

}  // namespace tavi
