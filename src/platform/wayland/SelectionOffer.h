#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

// The types and bodies one write offers, the same as the agent's X11 clipboard serves for it
// (Qt's): the file URLs as text/uri-list, Mozilla's text/x-moz-url (the first URL) and the
// GNOME and MATE copied-files lists; the texts as UTF-8 under every text name, and as Latin-1
// under the X11 names that mean Latin-1 (STRING, TEXT), where other characters become '?'.
struct SelectionOffer {
    // Bodies are shared with the writes still under way when the offer is replaced.
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> bodies;

    static SelectionOffer of(const std::vector<PasteboardItem>& items);
    // The body of that type; null when it is not offered.
    std::shared_ptr<const std::string> body(const std::string& mimeType) const;
};

}  // namespace tavi
