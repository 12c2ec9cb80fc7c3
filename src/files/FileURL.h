#pragma once

#include <filesystem>
#include <string>

namespace tavi {

// The file URL of an absolute path, built from the path's bytes: every byte other than an
// unreserved character (A-Z a-z 0-9 - . _ ~) or "/" becomes %XX, so any name, UTF-8 or not,
// comes back byte for byte when the URL is decoded.
std::string fileURL(const std::filesystem::path& path);

}  // namespace tavi
