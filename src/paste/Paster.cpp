#include "paste/Paster.h"

#include <memory>

#include "files/FileGrabber.h"
#include "platform/Events.h"
#include "platform/Platform.h"

namespace tavi::Paster {
namespace {

struct Run {
    std::vector<std::filesystem::path> files;
    std::optional<ApplicationHandle> target;
};
using RunPtr = std::shared_ptr<const Run>;

// Each delay counts from the block that schedules the next one. The gap after a keystroke is
// longer than the time the receiving application takes to fetch the clipboard.
constexpr double activationToFirstWrite = 0.12;
constexpr double writeToKeystroke = 0.2;
constexpr double keystrokeToNextWrite = 0.34;

// One keystroke of the shortcut with its own modifiers alone, whatever the user holds. A half
// that cannot be made is skipped; the source is released at once.
void postPasteKeystroke(const PasteShortcut& shortcut) {
    auto source = platform().keyEvents().createSource();
    if (!source) return;
    auto down = source->createKeyEvent(shortcut.virtualKey, true);
    if (down) down->flags = shortcut.flags;
    auto up = source->createKeyEvent(shortcut.virtualKey, false);
    if (up) up->flags = shortcut.flags;
    if (down) source->post(*down);
    if (up) source->post(*up);
}

// Typed only onto this agent's own offer: after a refused write, or once another client has
// taken the clipboard (or, for a shortcut that pastes it, the primary selection), the key would
// paste that client's content (anything the user copied or selected before, a password
// included).
bool ownsWhatItPastes(const PasteShortcut& shortcut) {
    return platform().pasteboard().ownsContents() &&
           (!shortcut.pastesPrimarySelection || platform().primarySelection().ownsContents());
}

// Once the target has gone, whatever window came forward in its place would receive the rest
// of the run. Without a target the keys go to whatever is in front, as asked.
bool targetGone(const Run& run) { return run.target && !platform().workspace().isRunning(*run.target); }

void step(RunPtr run, std::size_t index) {
    if (index >= run->files.size() || targetGone(*run)) return;
    const std::vector<std::filesystem::path> file{run->files[index]};
    FileGrabber::copyToPasteboard(file);
    // Only where the application in front pastes the primary selection: everywhere else the
    // user's own selection stays theirs.
    if (platform().workspace().frontmostPasteShortcut().pastesPrimarySelection)
        FileGrabber::copyToPrimarySelection(file);
    platform().mainQueue().after(writeToKeystroke, [run, index] {
        if (targetGone(*run)) return;
        // The shortcut of whatever is in front at the keystroke, which is what receives it. A
        // file whose offer is not where that shortcut pastes from is skipped.
        const PasteShortcut shortcut = platform().workspace().frontmostPasteShortcut();
        if (ownsWhatItPastes(shortcut)) postPasteKeystroke(shortcut);
        if (index + 1 < run->files.size()) {
            platform().mainQueue().after(keystrokeToNextWrite, [run, index] { step(run, index + 1); });
        }
    });
}

}  // namespace

void deliver(std::vector<std::filesystem::path> files, std::optional<ApplicationHandle> target) {
    if (files.empty()) return;
    if (target) platform().workspace().activate(*target);
    auto run = std::make_shared<const Run>(Run{std::move(files), target});
    platform().mainQueue().after(activationToFirstWrite, [run] { step(run, 0); });
}

}  // namespace tavi::Paster
