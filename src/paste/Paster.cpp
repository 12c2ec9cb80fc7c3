#include "paste/Paster.h"

#include <memory>

#include "files/FileGrabber.h"
#include "platform/Events.h"
#include "platform/Platform.h"

namespace tavi::Paster {
namespace {

using FileList = std::shared_ptr<const std::vector<std::filesystem::path>>;

// Each delay counts from the block that schedules the next one. The gap after a keystroke is
// longer than the time the receiving application takes to fetch the clipboard.
constexpr double activationToFirstWrite = 0.12;
constexpr double writeToKeystroke = 0.2;
constexpr double keystrokeToNextWrite = 0.34;

// One paste keystroke with the paste modifier alone, whatever the user holds. A half that
// cannot be made is skipped; the source is released at once.
void postPasteKeystroke() {
    auto source = platform().keyEvents().createSource();
    if (!source) return;
    auto down = source->createKeyEvent(KeyCode::V, true);
    if (down) down->flags = KeyFlag::Command;
    auto up = source->createKeyEvent(KeyCode::V, false);
    if (up) up->flags = KeyFlag::Command;
    if (down) source->post(*down);
    if (up) source->post(*up);
}

void step(FileList files, std::size_t index) {
    if (index >= files->size()) return;
    FileGrabber::copyToPasteboard({(*files)[index]});
    platform().mainQueue().after(writeToKeystroke, [files, index] {
        postPasteKeystroke();
        if (index + 1 < files->size()) {
            platform().mainQueue().after(keystrokeToNextWrite, [files, index] { step(files, index + 1); });
        }
    });
}

}  // namespace

void deliver(std::vector<std::filesystem::path> files, std::optional<ApplicationHandle> target) {
    if (files.empty()) return;
    if (target) platform().workspace().activate(*target);
    FileList list = std::make_shared<const std::vector<std::filesystem::path>>(std::move(files));
    platform().mainQueue().after(activationToFirstWrite, [list] { step(list, 0); });
}

}  // namespace tavi::Paster
