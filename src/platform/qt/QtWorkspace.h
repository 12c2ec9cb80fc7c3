/*
 * Implements the workspace interface without fields of its own; callers get no application and an
 * empty image from its queries.
 */
#pragma once

#include "platform/Workspace.h"

namespace tavi {

class QtWorkspace : public Workspace {
public:
    std::optional<ApplicationHandle> frontmostApplication() override;
    void activate(const ApplicationHandle& application) override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;
};

}  // namespace tavi
