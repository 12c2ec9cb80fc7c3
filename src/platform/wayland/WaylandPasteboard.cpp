/*
 * Passes each pasteboard call on to a shared DataControl, adding only which selection is meant;
 * the selection state itself is not kept here.
 */
#include "platform/wayland/WaylandPasteboard.h"

#include "platform/wayland/SelectionOffer.h"

namespace tavi {

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(std::shared_ptr<WaylandConnection> connection,
                                                             Selection selection) {
    auto dataControl = DataControl::of(std::move(connection));
    // Both refusals come before construction, the only way to get an object, so the destructor and
    // the methods use dataControl_ without a null check.
    if (!dataControl || (selection == Selection::Primary && !dataControl->hasPrimarySelection())) return nullptr;
    return std::unique_ptr<WaylandPasteboard>(new WaylandPasteboard(std::move(dataControl), selection));
}

// The selection stays the agent's only while it can serve it: leaving, it gives it up.
WaylandPasteboard::~WaylandPasteboard() { dataControl_->dropSelection(selection_); }

void WaylandPasteboard::clearContents() { dataControl_->clearSelection(selection_); }

bool WaylandPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
    return dataControl_->setSelection(selection_, SelectionOffer::of(items));
}

bool WaylandPasteboard::ownsContents() { return dataControl_->ownsSelection(selection_); }

}  // namespace tavi
