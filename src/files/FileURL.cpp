#include "files/FileURL.h"

#include "platform/PercentEncoding.h"

namespace tavi {

std::string fileURL(const std::filesystem::path& path) { return "file://" + percentEncoded(path.native(), "-._~/"); }

}  // namespace tavi
