#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavi {

// The contents of a small regular file (at most 1 MiB), `path` taken relative to the open
// folder `directory` (or AT_FDCWD). Nothing for anything else: a fifo or a device in its place
// can neither block the caller nor be read.
std::optional<std::string> readSmallRegularFile(int directory, const std::filesystem::path& path);

}  // namespace tavi
