#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// Reads and sets plain `key=value` lines of the [General] section of a Qt INI file (where keys
// before any section header belong too) as bytes, so that whatever else the text holds (comments,
// other sections and keys, their order, bytes that are not UTF-8) is never parsed or changed.
// Keys are matched exactly; blanks around keys and values do not count.

// The value on the last line for `key`, which is the one Qt reads; nothing when there is none.
std::optional<std::string_view> iniGeneralValue(std::string_view text, std::string_view key);

// `text` with `key` set to `value`: only the value on that line changes. A key not there yet gets
// a line at the end of the first [General] section, or in a new [General] section at the end.
std::string withIniGeneralValue(std::string_view text, std::string_view key, std::string_view value);

}  // namespace tavi
