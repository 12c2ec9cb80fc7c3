#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Drawing.h"
#include "platform/Events.h"

// The desktop around the agent: its application object, the other applications, the
// clipboard, alerts, the accessibility check, haptics and the settings store.

namespace tavi {

// A running application as the workspace names it; stays valid for activation after it quits.
struct ApplicationHandle {
    std::uint64_t id = 0;
    friend bool operator==(const ApplicationHandle&, const ApplicationHandle&) = default;
};

// The agent's own application object.
class Application {
public:
    virtual ~Application() = default;

    // A tray-only agent: no taskbar entry and no application menu.
    virtual void setAccessoryActivationPolicy() = 0;
    // Takes key focus so the agent's panel receives keys; `deactivate` gives it back.
    virtual void activateIgnoringOtherApps() = 0;
    virtual void deactivate() = 0;
    virtual void terminate() = 0;
};

// The other applications and the desktop around the agent.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::optional<ApplicationHandle> frontmostApplication() = 0;
    // Brings that application forward; nothing happens when it has quit.
    virtual void activate(const ApplicationHandle& application) = 0;
    // Whether that application is still there to receive keys, asked of the system now.
    virtual bool isRunning(const ApplicationHandle& application) = 0;
    // The paste keystroke of the application in front now.
    virtual PasteShortcut frontmostPasteShortcut() = 0;
    // The icon of the file's type; callable from any thread.
    virtual Image iconForFile(const std::filesystem::path& file) = 0;
    virtual void openURL(const std::string& url) = 0;
};

enum class PasteboardType {
    FileURL,    // a percent-encoded file URL
    PlainText,  // UTF-8 text (for a file: its plain path)
};

// One item on the pasteboard: its representations, each a typed string.
struct PasteboardItem {
    std::vector<std::pair<PasteboardType, std::string>> representations;
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// A system-wide pasteboard: the general one (the clipboard), or the primary selection.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    // Writes all items in one go; false when the write is refused.
    virtual bool writeObjects(const std::vector<PasteboardItem>& items) = 0;
    // Whether the pasteboard still holds this agent's last accepted write, asked of the system
    // now: false before any write, after a clear or a refused write, and once another client
    // has taken the pasteboard.
    virtual bool ownsContents() = 0;
};

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// A modal alert with the platform's single default button.
struct Alert {
    std::string messageText;
    std::string informativeText;
    AlertStyle style = AlertStyle::Informational;
    friend bool operator==(const Alert&, const Alert&) = default;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // Returns once the user has dismissed the alert.
    virtual void runModal(const Alert& alert) = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether the session lets the agent watch the pointer globally and post keys. With
    // `prompt`, an untrusted process also asks the system to show its own prompt, where it has one.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // What the last check found missing, in a sentence for the alert, where the session can tell
    // more than the alert's own text; empty otherwise.
    virtual std::string untrustedReason() const { return {}; }
};

enum class HapticPattern { Alignment = 1, LevelChange = 2 };
enum class HapticTime { Now = 1 };

// Haptic taps; a performer without hardware does nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void perform(HapticPattern pattern, HapticTime time) = 0;
};

// The per-user settings store: integers by key, persisted without an explicit save.
class Settings {
public:
    virtual ~Settings() = default;
    // The stored integer, or 0 when the key is absent; nothing when what is stored under the key
    // is not an integer (a hand-edited "abc"), which every reader treats as a value not its own.
    virtual std::optional<std::int64_t> integer(const std::string& key) const = 0;
    virtual void setInteger(const std::string& key, std::int64_t value) = 0;
};

}  // namespace tavi
