// The copied-files clipboard bodies: a list of paths (the input split at NUL bytes) encoded as
// URLs and written as text/uri-list and x-special/gnome-copied-files parses back, the way a
// receiving file manager reads it, to exactly the same list of paths; plain text does too
// whenever no path holds a newline.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileURLDecoding.h"
#include "FuzzCheck.h"
#include "files/FileURL.h"
#include "platform/linux/formats/ClipboardBodies.h"

namespace {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (;;) {
        const auto end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + separator.size());
    }
}

// text/uri-list: lines ended by CR LF; "#" lines are comments.
std::vector<std::string> pathsOfURIList(std::string_view body) {
    std::vector<std::string> paths;
    if (body.empty()) return paths;
    FUZZ_CHECK(body.ends_with("\r\n"));
    body.remove_suffix(2);
    for (const auto& line : split(body, "\r\n")) {
        FUZZ_CHECK(!line.starts_with('#'));
        const auto path = decodeFileURL(line);
        FUZZ_CHECK(path.has_value());
        paths.push_back(*path);
    }
    return paths;
}

// x-special/gnome-copied-files: "copy", then one URL per line.
std::vector<std::string> pathsOfCopiedFiles(std::string_view body) {
    auto lines = split(body, "\n");
    FUZZ_CHECK(lines.front() == "copy");
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto path = decodeFileURL(lines[i]);
        FUZZ_CHECK(path.has_value());
        paths.push_back(*path);
    }
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return -1;
    std::vector<std::string> paths;
    for (const auto& name : split(input, std::string_view("\0", 1))) paths.push_back("/" + name);
    std::vector<std::string> urls;
    for (const auto& path : paths) urls.push_back(tavi::fileURL(path));

    FUZZ_CHECK(pathsOfURIList(tavi::ClipboardBodies::uriList(urls)) == paths);
    FUZZ_CHECK(pathsOfCopiedFiles(tavi::ClipboardBodies::copiedFiles(urls)) == paths);

    const std::string text = tavi::ClipboardBodies::plainText(paths);
    if (input.find('\n') == std::string_view::npos) FUZZ_CHECK(split(text, "\n") == paths);
    return 0;
}
