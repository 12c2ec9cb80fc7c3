#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavi {

// Reads one folder, such as "XDG_DOWNLOAD_DIR", from the text of an XDG user-dirs.dirs file.
// Values are double-quoted, either "$HOME" with an optional "/..." or an absolute path, with
// backslash escapes; comments, malformed lines and relative values are ignored, and the last
// valid line for the key wins. Bytes are kept as they are, so names need not be UTF-8.
// The user's configuration folder: $XDG_CONFIG_HOME where it is an absolute path, else
// ~/.config, as the freedesktop base directory rules have it.
std::filesystem::path configHome(const std::filesystem::path& home);

std::optional<std::filesystem::path> userDirectory(std::string_view userDirsText, std::string_view key,
                                                   const std::filesystem::path& home);

}  // namespace tavi
