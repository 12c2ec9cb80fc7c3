/*
 * Finds a key's place in the text in one pass, then either returns a view of its value or splices
 * a new value into a copy. Positions are kept as byte offsets into the original text, which lets
 * the edit leave all other bytes alone. Reading and writing share the same search, so both settle
 * on the same line.
 */
#include "platform/linux/formats/IniGeneralSection.h"

namespace tavi {
namespace {

// Counting CR as a blank keeps it out of the value on a CR LF line, so replacing the value
// preserves the line ending.
constexpr std::string_view blanks = " \t\r";

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where the text between `span` holds something other than blanks.
Span trimmed(std::string_view text, Span span) {
    while (span.begin < span.end && blanks.find(text[span.begin]) != std::string_view::npos) ++span.begin;
    while (span.end > span.begin && blanks.find(text[span.end - 1]) != std::string_view::npos) --span.end;
    return span;
}

std::string_view in(std::string_view text, Span span) { return text.substr(span.begin, span.end - span.begin); }

// What one pass over the lines finds out about `key`.
struct KeyPlace {
    std::optional<Span> value;          // the last line's value
    std::optional<std::size_t> append;  // just past the last line with content in the first [General]
};

KeyPlace findKey(std::string_view text, std::string_view key) {
    KeyPlace place;
    bool inGeneral = true;       // keys before any header are Qt's [General] keys
    bool inFirstHeaded = false;  // inside the first section headed [General]
    bool seenGeneralHeader = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        const Span line = trimmed(text, {start, end});
        const std::string_view content = in(text, line);
        if (content.starts_with('[')) {
            // With no closing bracket, find gives npos and the huge count is clamped, so the name
            // runs to the end of the line.
            const std::string_view name = content.substr(1, content.find(']') - 1);
            inGeneral = name == "General";
            inFirstHeaded = inGeneral && !seenGeneralHeader;
            seenGeneralHeader = seenGeneralHeader || inGeneral;
            // A section with no content yet takes the new line directly below its header.
            if (inFirstHeaded) place.append = next;
        } else if (!content.empty()) {
            // Comments count as content but blank lines do not, so a new key lands before the
            // blank lines that separate this section from the next.
            if (inFirstHeaded) place.append = next;
            const std::size_t equals = content.find('=');
            if (inGeneral && !content.starts_with(';') && equals != std::string_view::npos &&
                in(text, trimmed(text, {line.begin, line.begin + equals})) == key)
                place.value = trimmed(text, {line.begin + equals + 1, line.end});
        }
        start = next;
    }
    return place;
}

}  // namespace

// The result points into `text`, which must outlive it. A key with nothing after its equals sign
// gives an empty view, not nullopt.
std::optional<std::string_view> iniGeneralValue(std::string_view text, std::string_view key) {
    const auto value = findKey(text, key).value;
    if (!value) return std::nullopt;
    return in(text, *value);
}

std::string withIniGeneralValue(std::string_view text, std::string_view key, std::string_view value) {
    const KeyPlace place = findKey(text, key);
    std::string result(text);
    if (place.value) return result.replace(place.value->begin, place.value->end - place.value->begin, value);

    const std::string_view lineEnd = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::size_t at = place.append.value_or(text.size());
    std::string added;
    // An unfinished last line is ended first: adding b=2 to "[General]\na=1" gives
    // "[General]\na=1\nb=2\n".
    if (at == text.size() && !text.empty() && !text.ends_with('\n')) added += lineEnd;
    if (!place.append) {
        // On top of any line end added above, this leaves an empty line before the new header.
        if (!text.empty()) added += lineEnd;
        added += "[General]";
        added += lineEnd;
    }
    added += key;
    added += '=';
    added += value;
    added += lineEnd;
    return result.insert(at, added);
}

}  // namespace tavi
