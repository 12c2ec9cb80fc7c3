#pragma once

#include <QClipboard>
#include <QMimeData>
#include <QPointer>

#include "platform/DesktopServices.h"

namespace tavi {

// One X11 selection through Qt: CLIPBOARD (QClipboard::Clipboard) or PRIMARY (Selection). All
// items go into one offer: their file URLs in the spellings file managers and toolkits read
// (text/uri-list, the GNOME and MATE copied-files lists) and their plain texts as text. The
// offer lives in this process until replaced.
class QtPasteboard : public Pasteboard {
public:
    explicit QtPasteboard(QClipboard::Mode mode) : mode_(mode) {}

    void clearContents() override;
    bool writeObjects(const std::vector<PasteboardItem>& items) override;
    bool ownsContents() override;

private:
    QClipboard::Mode mode_;
    // The last offer handed to the selection; Qt deletes it when another client takes over.
    QPointer<QMimeData> offer_;
};

}  // namespace tavi
