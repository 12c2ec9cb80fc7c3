#pragma once

#include <filesystem>

#include "platform/DesktopServices.h"

namespace tavi {

// Per-user settings in $XDG_CONFIG_HOME/tavi/tavi.conf, Qt's INI format, read afresh each time:
// the settings file's line editor over the safe small-file reader.
// The file is the user's too: a write changes only its key's line (see IniGeneralSection), and
// only in a small regular file (a link to one stays a link), never in anything put in its place.
class SettingsFile : public Settings {
public:
    SettingsFile();
    std::optional<std::int64_t> integer(const std::string& key) const override;
    // A write that cannot be made leaves the file alone and says why on stderr; the session goes on.
    void setInteger(const std::string& key, std::int64_t value) override;

private:
    std::filesystem::path file_;
};

}  // namespace tavi
