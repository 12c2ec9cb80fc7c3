/*
 * Builds the status menu and handles its actions. setupStatusItem assembles the items and keeps
 * the source and mode submenus and the sound item in members, so that menuWillOpen can refresh
 * their check marks whenever the menu opens. A source or mode entry carries its choice in its tag;
 * setSource and setMode read it back from the sender, store it and move the check mark.
 */
#include "app/AppDelegate.h"
#include "app/MenuHeaderView.h"
#include "files/SourceFolder.h"
#include "platform/Platform.h"
#include "sound/Sound.h"

namespace tavi {
namespace {

ControlState on(bool isOn) { return isOn ? ControlState::On : ControlState::Off; }

// Checks the item of `menu` whose tag is `tag` and unchecks the others.
void checkOnly(const Menu& menu, std::int64_t tag) {
    // With a tag that no item carries, all of them end up unchecked.
    for (const auto& item : menu.items()) item->setState(on(item->tag == tag));
}

bool isSourceChecked(std::int64_t itemTag) { return itemTag == tag(chosenSourceFolder()); }

}  // namespace

void AppDelegate::setupStatusItem() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Menu actions address the controller weakly, like every other callback it hands out.
    auto send = [weak](void (AppDelegate::*action)(MenuItem&)) {
        // The member pointer is bound when the menu is built, but the controller is looked up at
        // the click, so a click after its end does nothing.
        return [weak, action](MenuItem& sender) {
            if (auto self = weak.lock()) ((*self).*action)(sender);
        };
    };
    auto sendPlain = [weak](void (AppDelegate::*action)()) {
        return [weak, action](MenuItem&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };

    auto item = platform().statusBar().createStatusItem();
    // Without a button the title and tooltip are skipped, but the menu is still built and
    // attached.
    if (item->hasButton()) {
        item->setTitle("t.", Font::monospaced(15, FontWeight::Bold));
        item->setToolTip("Tavi — shake to grab recent files");
    }

    auto menu = std::make_shared<Menu>();
    auto header = std::make_shared<MenuItem>();
    header->view = std::make_shared<MenuHeaderView>();
    menu->addItem(header);
    menu->addItem(MenuItem::separator());

    auto test = std::make_shared<MenuItem>("เทสเปิด dial เดี๋ยวนี้", "y");
    test->action = sendPlain(&AppDelegate::showDial);
    menu->addItem(test);

    auto source = std::make_shared<MenuItem>("โฟลเดอร์ต้นทาง");
    auto sources = std::make_shared<Menu>();
    for (SourceFolder folder : allSourceFolders) {
        auto entry = std::make_shared<MenuItem>(displayName(folder));
        // The tag is what identifies the entry later: setSource gets just the sender and reads the
        // folder from it.
        entry->tag = tag(folder);
        entry->action = send(&AppDelegate::setSource);
        entry->setState(on(isSourceChecked(entry->tag)));
        sources->addItem(entry);
    }
    source->submenu = sources;
    srcSubmenu = sources;
    menu->addItem(source);

    auto sensitivity = std::make_shared<MenuItem>("ความไวเขย่า");
    auto modes = std::make_shared<Menu>();
    for (ShakeMode mode : allShakeModes) {
        auto entry = std::make_shared<MenuItem>(title(mode));
        entry->tag = rawValue(mode);
        entry->action = send(&AppDelegate::setMode);
        // Relies on the stored mode having been applied to shake before this runs.
        entry->setState(on(mode == shake->mode));
        modes->addItem(entry);
    }
    sensitivity->submenu = modes;
    modeSubmenu = modes;
    menu->addItem(sensitivity);

    auto sound = std::make_shared<MenuItem>("เสียงคลิก");
    sound->action = send(&AppDelegate::toggleSound);
    sound->setState(on(Sound::shared().enabled));
    soundItem = sound;
    menu->addItem(sound);

    auto accessibility = std::make_shared<MenuItem>("เปิด Accessibility settings");
    accessibility->action = sendPlain(&AppDelegate::openAX);
    menu->addItem(accessibility);
    auto fullDiskAccess = std::make_shared<MenuItem>("เปิด Full Disk Access (สำหรับ Desktop)");
    fullDiskAccess->action = sendPlain(&AppDelegate::openFDA);
    menu->addItem(fullDiskAccess);
    menu->addItem(MenuItem::separator());

    // Quit goes to the application object, not to the controller.
    auto quit = std::make_shared<MenuItem>("Quit Tavi", "q");
    quit->action = [](MenuItem&) { platform().application().terminate(); };
    menu->addItem(quit);

    // Weak because the controller owns the status item, which is given this menu below.
    menu->willOpen = [weak] {
        if (auto self = weak.lock()) self->menuWillOpen();
    };
    item->setMenu(menu);
    statusItem = std::move(item);
}

// Picks up changes made outside the menu, such as a source switch inside the dial.
void AppDelegate::menuWillOpen() {
    if (srcSubmenu)
        for (const auto& item : srcSubmenu->items()) item->setState(on(isSourceChecked(item->tag)));
    if (modeSubmenu) checkOnly(*modeSubmenu, rawValue(shake->mode));
    if (soundItem) soundItem->setState(on(Sound::shared().enabled));
}

void AppDelegate::setSource(MenuItem& sender) {
    const std::int64_t t = sender.tag;
    // A negative tag wraps to a huge unsigned value, so 0 and 1 alone pass; a tag of -1 leaves the
    // setting and check marks untouched.
    if (static_cast<std::uint64_t>(t) > 1) return;
    platform().settings().setInteger(sourceFolderKey, t);
    if (sender.menu()) checkOnly(*sender.menu(), t);
    Sound::shared().play("tick");
}

void AppDelegate::setMode(MenuItem& sender) {
    const std::int64_t t = sender.tag;
    // This check is also what makes the dereference below valid, as shakeModeFromRaw yields a mode
    // for 0, 1 and 2.
    if (static_cast<std::uint64_t>(t) > 2) return;
    shake->mode = *shakeModeFromRaw(t);
    // The same key that the launch sequence reads, so the choice is applied again at the next
    // start.
    platform().settings().setInteger("shakeMode", t);
    if (sender.menu()) checkOnly(*sender.menu(), t);
    Sound::shared().play("tick");
}

void AppDelegate::toggleSound(MenuItem& sender) {
    Sound& sound = Sound::shared();
    sound.enabled = !sound.enabled;
    sender.setState(on(sound.enabled));
    // Tested after the flip: switching on is confirmed with a sound, switching off stays silent.
    if (sound.enabled) sound.play("pick");
}

// The answer is dropped: the call is made for its effect alone, with the same argument as at
// launch.
void AppDelegate::openAX() { platform().accessibility().isProcessTrusted(true); }

void AppDelegate::openFDA() {
    platform().workspace().openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

}  // namespace tavi
