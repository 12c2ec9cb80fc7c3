/*
 * Launch wiring for the agent: the stored shake mode is applied and the callback set before the
 * detector starts, so its first shake already opens the dial under that mode.
 */
#include "app/AppDelegate.h"

#include "platform/Platform.h"

namespace tavi {

AppDelegate::AppDelegate() : shake(std::make_shared<ShakeDetector>()) {}

void AppDelegate::applicationDidFinishLaunching() {
    Platform& p = platform();
    p.application().setAccessoryActivationPolicy();

    // A stored 0, 1 or 2 is applied; any other value, a non-number included, keeps `medium`.
    const std::optional<std::int64_t> storedMode = p.settings().integer("shakeMode");
    if (auto mode = storedMode ? shakeModeFromRaw(*storedMode) : std::nullopt) shake->mode = *mode;

    setupStatusItem();

    // Needs a shared_ptr owner, else lock() yields null and shakes do nothing; a strong capture
    // would make the delegate keep itself alive through its own detector.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    shake->onShake = [weak] {
        if (auto self = weak.lock()) self->showDial();
    };
    shake->start();

    // Missing trust does not stop the launch: the detector has already been started.
    if (!p.accessibility().isProcessTrusted(true)) {
        std::string text = "เปิดสิทธิ์ใน System Settings → Privacy → Accessibility แล้วเปิด Tavi ใหม่";
        if (const std::string reason = p.accessibility().untrustedReason(); !reason.empty()) text += "\n\n" + reason;
        p.alerts().runModal({"Tavi needs Accessibility", text, AlertStyle::Informational});
    }
}

}  // namespace tavi
