// The copied-files clipboard bodies: a list of paths (the input split at NUL bytes) encoded as
// URLs and written as text/uri-list and x-special/gnome-copied-files parses back, the way a
// receiving file manager reads it, to exactly the same list of paths. Plain text is one line per
// path, never holds a control character but its line breaks, and is the path itself whenever
// the path holds none.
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

// C0, DEL, or a C1 control in UTF-8 (C2 80 to C2 9F) starting at `i`.
bool isControlAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    return byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool holdsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isControlAt(text, i)) return true;
    return false;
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

    const auto lines = split(tavi::ClipboardBodies::plainText(paths), "\n");
    FUZZ_CHECK(lines.size() == paths.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(!holdsControl(lines[i]));
        if (!holdsControl(paths[i])) FUZZ_CHECK(lines[i] == paths[i]);
    }
    return 0;
}
