/*
 * Opens a dial session at the pointer and ends it again. showDial lists the chosen folder, builds
 * panel and view, and gives the view callbacks that lead back here: a commit closes the dial and
 * then pastes, a cancel just closes it, and a source switch relists in place. The session's state
 * sits in the controller's members; closeDial stops the thumbnail work, removes the Escape
 * monitor, drops panel and view, and lets shakes through again.
 */
#include <algorithm>

#include "app/AppDelegate.h"
#include "dial/DialView.h"
#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "paste/Paster.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "sound/Sound.h"

namespace tavi {
namespace {

constexpr std::int64_t probeCount = 999;
constexpr std::int64_t mostSegments = 10;
constexpr double thumbnailPx = 44;

// 25 files give 10 segments, 3 files give 3.
std::int64_t segmentsFor(std::size_t files) { return std::min<std::int64_t>(files, mostSegments); }

// Thumbnails land in the view if it is still there when they arrive and still shows the folder
// they were made for: a quick tab switch must not leave the other folder's pictures behind.
std::function<void(std::vector<Image>)> thumbnailCompletion(std::weak_ptr<DialView> weak, std::int64_t tab) {
    return [weak, tab](std::vector<Image> images) {
        auto view = weak.lock();
        if (view && view->sourceTab == tab) {
            view->thumbs = std::move(images);
            view->setNeedsDisplay();
        }
    };
}

}  // namespace

void AppDelegate::showDial() {
    if (panel || folderAlertShown) return;
    Platform& p = platform();
    shake->paused = true;
    // Asked before the panel takes focus, since this is the application closeDial brings back and
    // the paste is meant for.
    target = p.workspace().frontmostApplication();

    const FileList listed = FileGrabber::recentFiles(probeCount);
    const std::size_t found = listed.size();
    if (found == 0) {
        // There is no dial to open, so the pause ends here; while the alert runs, folderAlertShown
        // alone turns further calls away.
        shake->paused = false;
        const std::string name = displayName(chosenSourceFolder());
        folderAlertShown = true;
        p.alerts().runModal(
            {name + " ว่าง / อ่านไม่ได้",
             "ถ้า " + name + " มีไฟล์อยู่แต่ Tavi อ่านไม่เห็น ให้เปิด Full Disk Access ให้ Tavi (เมนู ✦ → เปิด Full Disk Access)",
             AlertStyle::Informational});
        folderAlertShown = false;
        return;
    }

    const Point pointer = p.eventMonitors().mouseLocation();
    // Centres the 320 by 320 square on the pointer: a pointer at (600, 400) gives the origin (440,
    // 240).
    auto newPanel = std::make_unique<DialPanel>(Rect{pointer.x - 160, pointer.y - 160, 320, 320});
    auto view = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    view->available = segmentsFor(found);
    view->sourceLabel = displayName(chosenSourceFolder());
    view->sourceTab = chosenSourceFolder() == SourceFolder::desktop ? 1 : 0;

    // The controller holds the view and the view holds these callbacks, so strong captures would
    // form a cycle that outlasts closeDial.
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    std::weak_ptr<DialView> weakView = view;
    view->onCommit = [weakSelf](std::int64_t count) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Lists anew, so the paste takes the newest files at commit time, not those found at
        // opening. Files and target are in locals because closeDial drops the controller's hold on
        // the view that owns this callback.
        auto files = FileGrabber::recentFiles(count).paths();
        auto application = self->target;
        self->closeDial();
        if (!files.empty()) Paster::deliver(std::move(files), application);
    };
    view->onCancel = [weakSelf] {
        if (auto self = weakSelf.lock()) self->closeDial();
    };
    view->onSwitchSource = [weakSelf, weakView](std::int64_t folder) {
        // The unsigned cast turns a negative index into a huge value, so one comparison lets
        // through just 0 and 1.
        if (static_cast<std::uint64_t>(folder) > 1) return;
        // Stored before listing, because recentFiles takes no folder and goes by the chosen one.
        platform().settings().setInteger(sourceFolderKey, folder);
        const FileList inFolder = FileGrabber::recentFiles(probeCount);
        const std::int64_t segments = segmentsFor(inFolder.size());
        if (auto v = weakView.lock()) v->available = segments;
        if (auto v = weakView.lock()) v->sourceTab = folder;
        if (auto v = weakView.lock()) v->sourceLabel = displayName(sourceFolderFromSetting(folder));
        if (auto v = weakView.lock()) v->thumbs.clear();
        auto self = weakSelf.lock();
        // The newest of the listing, as recentFiles(segments) would give them, without listing the
        // folder a second time.
        FileGrabber::loadThumbnails(inFolder.last(static_cast<std::size_t>(segments)), thumbnailPx,
                                    thumbnailCompletion(weakView, folder),
                                    self ? self->restartThumbnailWork() : std::stop_token());
        Sound::shared().play("tick");
        if (auto v = weakView.lock()) v->setNeedsDisplay();
    };
    FileGrabber::loadThumbnails(listed.last(static_cast<std::size_t>(segmentsFor(found))), thumbnailPx,
                                thumbnailCompletion(weakView, view->sourceTab), restartThumbnailWork());

    newPanel->setContentView(view);
    newPanel->makeKeyAndOrderFront();
    p.application().activateIgnoringOtherApps();
    newPanel->makeFirstResponder(*view);
    view->appear();

    // Escape closes at once, without the dismiss animation, and reaches nobody else.
    escMonitor =
        p.eventMonitors().addLocalMonitor(EventMask::KeyDown, [weakSelf](const Event& event) -> std::optional<Event> {
            if (event.keyCode != KeyCode::Escape) return event;
            if (auto self = weakSelf.lock()) self->closeDial();
            return std::nullopt;
        });

    panel = std::move(newPanel);
    dial = std::move(view);
}

std::stop_token AppDelegate::restartThumbnailWork() {
    thumbnailWork.request_stop();
    // A stop request cannot be taken back, so the next batch needs a fresh source; a token from
    // the old one would already be stopped.
    thumbnailWork = {};
    return thumbnailWork.get_token();
}

void AppDelegate::closeDial() {
    Platform& p = platform();
    thumbnailWork.request_stop();
    if (escMonitor) {
        p.eventMonitors().removeMonitor(*escMonitor);
        escMonitor.reset();
    }
    if (panel) panel->orderOut();
    panel.reset();
    dial.reset();
    if (target) p.workspace().activate(*target);
    p.application().deactivate();

    // Detection starts over with no reversals, direction or recent firing carried across the
    // session, and the pause is lifted last.
    shake->reversals.clear();
    shake->lastDir = 0;
    shake->lastFire = distantPast;
    shake->paused = false;
}

}  // namespace tavi
