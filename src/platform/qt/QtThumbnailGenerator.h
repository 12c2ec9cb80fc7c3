#pragma once

#include "platform/Files.h"
#include "platform/linux/WorkerThreads.h"
#include "platform/qt/FreedesktopThumbnailCache.h"

namespace tavi {

// Thumbnails on worker threads: the file manager's cached thumbnail when it is still
// current, otherwise a small decode of a picture, otherwise nothing (the caller shows the icon).
class QtThumbnailGenerator : public ThumbnailGenerator {
public:
    QtThumbnailGenerator();
    // Waits for the requests still queued or running, whose handlers may reach other services.
    ~QtThumbnailGenerator() override;

    void generateBestRepresentation(const ThumbnailRequest& request,
                                    std::function<void(std::optional<Image>)> handler) override;

private:
    QImage bestRepresentation(const ThumbnailRequest& request) const;

    FreedesktopThumbnailCache cache_;
    WorkerThreads workers_;  // last, so it finishes before the cache goes
};

}  // namespace tavi
