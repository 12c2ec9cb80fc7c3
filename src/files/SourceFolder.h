#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace tavi {

// The folders the agent takes files from. The tag is what the "sourceFolder" setting stores and
// what the status menu uses as its items' tags.
enum class SourceFolder : std::int64_t { downloads = 0, desktop = 1 };

inline constexpr std::array<SourceFolder, 2> allSourceFolders = {SourceFolder::downloads, SourceFolder::desktop};

inline constexpr const char* sourceFolderKey = "sourceFolder";

inline std::int64_t tag(SourceFolder folder) { return static_cast<std::int64_t>(folder); }

// Exactly 1 is Desktop; every other stored value (0, an absent key, 2, -1, a non-number, ...) is
// Downloads. Foreign values are read this way and never rewritten.
inline SourceFolder sourceFolderFromSetting(std::optional<std::int64_t> stored) {
    return stored == 1 ? SourceFolder::desktop : SourceFolder::downloads;
}

// The folder chosen in the settings store, read afresh on every call.
inline SourceFolder chosenSourceFolder() {
    return sourceFolderFromSetting(platform().settings().integer(sourceFolderKey));
}

// Shown as it stands, in English, in the status menu and on the dial.
inline std::string displayName(SourceFolder folder) {
    return folder == SourceFolder::desktop ? "Desktop" : "Downloads";
}

inline StandardDirectory standardDirectory(SourceFolder folder) {
    return folder == SourceFolder::desktop ? StandardDirectory::Desktop : StandardDirectory::Downloads;
}

// The folder's name under the home directory when the user has none configured.
inline std::string fallbackName(SourceFolder folder) { return displayName(folder); }

}  // namespace tavi
