#pragma once

#include <QMimeData>
#include <QPointer>

#include "platform/DesktopServices.h"

namespace tavi {

// The X11 CLIPBOARD selection through Qt. All items go into one offer: their file URLs in the
// spellings file managers and toolkits read (text/uri-list, the GNOME and MATE copied-files
// lists) and their plain texts as text. The offer lives in this process until replaced.
class QtPasteboard : public Pasteboard {
public:
    void clearContents() override;
    bool writeObjects(const std::vector<PasteboardItem>& items) override;
    bool ownsContents() override;

private:
    // The last offer handed to the clipboard; Qt deletes it when another client takes over.
    QPointer<QMimeData> offer_;
};

}  // namespace tavi
