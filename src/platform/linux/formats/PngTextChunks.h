#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavi {

// The keyword/text pairs of a PNG's tEXt, zTXt and iTXt chunks, read straight from the file's
// bytes without decoding pixels. Anything malformed ends the reading with what was found so
// far; a text that inflates beyond a few kilobytes is skipped. Keeps the first of repeated keys.
std::map<std::string, std::string> pngTextChunks(std::string_view png);

}  // namespace tavi
