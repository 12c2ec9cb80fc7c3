#pragma once

#include <memory>

#include "platform/qt/PointerSource.h"

namespace tavi {

class GnomeShell;

// The pointer as the extension's pointer signal tells it, in the shell's global pixels.
class GnomePointerSource : public PointerSource {
public:
    explicit GnomePointerSource(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}

    bool start(std::function<void(QPointF)> onMove) override;
    void stop() override;
    // The last position the extension reported: a call only before the first move.
    std::optional<QPointF> location() override;

private:
    std::shared_ptr<GnomeShell> shell_;
    std::optional<QPointF> lastSeen_;
};

}  // namespace tavi
