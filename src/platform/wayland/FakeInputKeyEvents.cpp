#include "platform/wayland/FakeInputKeyEvents.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "fake-input-client-protocol.h"
#include "platform/linux/PasteShortcuts.h"
#include "platform/wayland/SeatKeymap.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/XkbKeyTranslation.h"

namespace tavi {
namespace {

// Version 4 adds keyboard_key; version 5 turns destroy into a request, by which the compositor
// frees the device (and lets go of what it holds) at once. Protocol descriptions before 5 (Debian
// 12's) know no such request: there the interface's own version caps the binding at 4.
constexpr std::uint32_t keyboardVersion = 4;
constexpr std::uint32_t destroyRequestVersion = 5;
// KWin 6 (6.3 offers version 5, 6.7 version 6) lets a device release only the keys it pressed.
constexpr std::uint32_t ownKeysOnlyVersion = 5;
// How long a keystroke waits for the user to let go of a modifier that it cannot lift itself.
constexpr std::chrono::milliseconds heldModifierPatience{1000};
constexpr std::uint32_t released = 0;  // wl_keyboard's key states
constexpr std::uint32_t pressed = 1;

// Every key that can hold a modifier on a PC keyboard, as Linux names them.
constexpr std::uint32_t modifierKeys[] = {KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTSHIFT, KEY_RIGHTSHIFT,
                                          KEY_LEFTALT,  KEY_RIGHTALT,  KEY_LEFTMETA,  KEY_RIGHTMETA};

// The keys of the three paste shortcuts the core types: Ctrl+V, Ctrl+Shift+V and Shift+Insert.
// Fake input sends key codes, which the compositor reads through the user's layout like its
// own keyboard's: each is the key that types the shortcut's symbol in the keymap the compositor
// gave this client (in the layout in force, else in another), so that under Dvorak, say, the
// application sees Ctrl+V rather than the Ctrl+K of the V key's place. Where no layout has "v"
// (a Russian layout alone) the key of V's place is sent, as the user's own Ctrl+V is, which
// programs that read keys by their place take as Ctrl+V. Without a keymap, the US places.
struct Keystroke {
    std::vector<std::uint32_t> modifiers;
    std::uint32_t key = 0;
};

// The key of the first of `keysyms` the keymap has; `usKey` while there is no keymap.
std::optional<std::uint32_t> keyOf(const SeatKeymap& seat, std::initializer_list<xkb_keysym_t> keysyms,
                                   std::uint32_t usKey) {
    if (!seat.keymap()) return usKey;
    for (const xkb_keysym_t keysym : keysyms)
        if (const auto key = evdevKeyTyping(seat.keymap(), seat.layout(), keysym)) return key;
    return std::nullopt;
}

// Nothing when the keymap has no Control or Shift key: without its modifiers the keystroke would
// type into the user's document.
std::optional<Keystroke> keystrokeOf(PasteKeys keys, const SeatKeymap& seat) {
    const auto control = keyOf(seat, {XKB_KEY_Control_L, XKB_KEY_Control_R}, KEY_LEFTCTRL);
    const auto shift = keyOf(seat, {XKB_KEY_Shift_L, XKB_KEY_Shift_R}, KEY_LEFTSHIFT);
    const auto v = keyOf(seat, {XKB_KEY_v}, KEY_V).value_or(KEY_V);
    const auto insert = keyOf(seat, {XKB_KEY_Insert}, KEY_INSERT).value_or(KEY_INSERT);
    switch (keys) {
        case PasteKeys::ControlV:
            if (control) return Keystroke{{*control}, v};
            break;
        case PasteKeys::ControlShiftV:
            if (control && shift) return Keystroke{{*control, *shift}, v};
            break;
        case PasteKeys::ShiftInsert:
            if (shift) return Keystroke{{*shift}, insert};
            break;
    }
    return std::nullopt;
}

// Posts one shortcut at a time with exactly its modifiers. Fake input cannot ask which keys the
// user holds, so before the shortcut goes down every modifier key is released (a release of a
// key that is up changes nothing); a modifier the user still holds is not pressed again
// afterwards, since pressing one that is in fact up would leave it stuck down. That lifts the
// user's modifier on KWin 5; KWin 6 (fake input version 5 and later) ignores a device's release
// of a key it did not press itself, and pressing and releasing the key from here leaves it held
// (XKB counts the presses), so there the keystroke waits, at most a second, until the user has
// let go of every modifier it does not use itself. Locked modifiers (Caps Lock, Num Lock) are
// left as they are: whether they are on cannot be known either. Destroying the source releases
// whatever it still holds.
class FakeInputKeyEventSource : public KeyEventSource {
public:
    FakeInputKeyEventSource(std::shared_ptr<WaylandConnection> connection, org_kde_kwin_fake_input* fakeInput,
                            const SeatKeymap& seat, FakeInputKeyEvents::AwaitModifiersReleased awaitModifiersReleased)
        : connection_(std::move(connection)),
          fakeInput_(fakeInput),
          seat_(seat),
          awaitModifiersReleased_(std::move(awaitModifiersReleased)) {}
    ~FakeInputKeyEventSource() override { releaseAll(); }
    FakeInputKeyEventSource(const FakeInputKeyEventSource&) = delete;
    FakeInputKeyEventSource& operator=(const FakeInputKeyEventSource&) = delete;

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (virtualKey != KeyCode::V && virtualKey != KeyCode::Insert) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }

    void post(const KeyEvent& event) override {
        if (!event.keyDown) return releaseAll();
        // Without its modifiers the keystroke would type into the user's document.
        const auto keys = pasteKeysOf(event.virtualKey, event.flags);
        if (!keys) return;
        const std::optional<Keystroke> keystroke = keystrokeOf(*keys, seat_);
        if (!keystroke) return;
        releaseAll();
        if (awaitModifiersReleased_ && org_kde_kwin_fake_input_get_version(fakeInput_) >= ownKeysOnlyVersion)
            awaitModifiersReleased_(event.flags, heldModifierPatience);
        for (const std::uint32_t key : modifierKeys) send(key, released);
        for (const std::uint32_t key : keystroke->modifiers) press(key);
        press(keystroke->key);
        connection_->flush();
    }

private:
    void send(std::uint32_t key, std::uint32_t state) { org_kde_kwin_fake_input_keyboard_key(fakeInput_, key, state); }

    void press(std::uint32_t key) {
        send(key, pressed);
        pressed_.push_back(key);
    }

    // The key first, then its modifiers, in the reverse of their order down.
    void releaseAll() {
        if (pressed_.empty()) return;
        for (auto key = pressed_.rbegin(); key != pressed_.rend(); ++key) send(*key, released);
        pressed_.clear();
        connection_->flush();
    }

    std::shared_ptr<WaylandConnection> connection_;
    org_kde_kwin_fake_input* fakeInput_;
    const SeatKeymap& seat_;
    FakeInputKeyEvents::AwaitModifiersReleased awaitModifiersReleased_;
    std::vector<std::uint32_t> pressed_;  // in press order
};

}  // namespace

FakeInputKeyEvents::FakeInputKeyEvents(std::shared_ptr<WaylandConnection> connection,
                                       AwaitModifiersReleased awaitModifiersReleased)
    : connection_(std::move(connection)),
      seat_(std::make_unique<SeatKeymap>(*connection_)),
      awaitModifiersReleased_(std::move(awaitModifiersReleased)) {}

void destroyFakeInput(org_kde_kwin_fake_input* fakeInput) {
#ifdef ORG_KDE_KWIN_FAKE_INPUT_DESTROY_SINCE_VERSION
    // The request on an object bound below its version is a protocol error that ends the
    // connection; there only the proxy goes.
    if (org_kde_kwin_fake_input_get_version(fakeInput) >= ORG_KDE_KWIN_FAKE_INPUT_DESTROY_SINCE_VERSION)
        return org_kde_kwin_fake_input_destroy(fakeInput);
#endif
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(fakeInput));
}

FakeInputKeyEvents::~FakeInputKeyEvents() {
    if (fakeInput_) destroyFakeInput(fakeInput_);
}

std::unique_ptr<KeyEventSource> FakeInputKeyEvents::createSource() {
    if (!fakeInput_) {
        fakeInput_ =
            connection_->bind<org_kde_kwin_fake_input>(org_kde_kwin_fake_input_interface, destroyRequestVersion);
        if (!fakeInput_) return nullptr;
        if (org_kde_kwin_fake_input_get_version(fakeInput_) < keyboardVersion) {
            destroyFakeInput(fakeInput_);
            fakeInput_ = nullptr;
            return nullptr;
        }
        org_kde_kwin_fake_input_authenticate(fakeInput_, "Tavi", "Types the paste shortcut after a file is copied");
    }
    // The keymap comes a moment after the keyboard, which a headless compositor may add only for
    // the fake input device just made.
    for (int trip = 0; trip < 3 && !seat_->keymap() && !connection_->isLost(); ++trip) connection_->roundtrip();
    if (connection_->isLost()) return nullptr;
    return std::make_unique<FakeInputKeyEventSource>(connection_, fakeInput_, *seat_, awaitModifiersReleased_);
}

}  // namespace tavi
