#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace tavi {

// The names a folder's ".hidden" file asks file managers to hide: one name per line, exactly
// as written (bytes, no trimming), empty lines ignored.
std::unordered_set<std::string> parseHiddenList(std::string_view hiddenFileText);

}  // namespace tavi
