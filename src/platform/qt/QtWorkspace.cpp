/*
 * Answers workspace queries with empty results: no frontmost application, a default image, and no
 * effect from activating or opening.
 */
#include "platform/qt/QtWorkspace.h"

namespace tavi {

std::optional<ApplicationHandle> QtWorkspace::frontmostApplication() { return std::nullopt; }
void QtWorkspace::activate(const ApplicationHandle&) {}
Image QtWorkspace::iconForFile(const std::filesystem::path&) { return {}; }
void QtWorkspace::openURL(const std::string&) {}

}  // namespace tavi
