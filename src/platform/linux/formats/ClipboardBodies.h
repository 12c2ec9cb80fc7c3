#pragma once

#include <string>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

// The bodies of the clipboard targets that Linux applications read for copied files. Pure
// byte work, free of any toolkit. URLs are percent-encoded, so they hold no CR or LF.
namespace ClipboardBodies {

// What a write's items hold, each kind in item order: the file URLs, and the plain texts.
struct Representations {
    std::vector<std::string> urls;
    std::vector<std::string> texts;
};
Representations representationsOf(const std::vector<PasteboardItem>& items);

// text/uri-list: one URL per line, each line ended by CR LF.
std::string uriList(const std::vector<std::string>& urls);
// x-special/gnome-copied-files and x-special/mate-copied-files: "copy", then one URL per line,
// with no newline after the last.
std::string copiedFiles(const std::vector<std::string>& urls);
// Plain text: the paths, one per line, with no newline after the last. A path's control
// characters (C0, DEL and, in UTF-8, C1) appear as %XX of their bytes, as in its URL, so a
// file name pasted into a terminal can never press Enter or start an escape sequence; every
// other byte stays as it is.
std::string plainText(const std::vector<std::string>& paths);

}  // namespace ClipboardBodies
}  // namespace tavi
