#include "platform/x11/X11Workspace.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/x11/X11Windows.h"

namespace tavi {
namespace {

// Whether the desktop has an application registered for the URL's scheme. Without this check
// an unknown scheme ends up in the web browser as a search.
bool hasHandler(const QUrl& url) {
    if (url.isLocalFile()) return true;
    const QString mime = QStandardPaths::findExecutable("xdg-mime");
    if (mime.isEmpty()) return false;
    QProcess query;
    query.start(mime, {"query", "default", "x-scheme-handler/" + url.scheme()});
    if (!query.waitForFinished(2000)) {
        query.kill();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

std::optional<ApplicationHandle> X11Workspace::frontmostApplication() {
    auto windows = X11Windows::forApplication();
    if (!windows) return std::nullopt;
    auto active = windows->activeWindow();
    if (!active) return std::nullopt;
    return ApplicationHandle{*active};
}

void X11Workspace::activate(const ApplicationHandle& application) {
    if (auto windows = X11Windows::forApplication()) windows->activate(static_cast<std::uint32_t>(application.id));
}

Image X11Workspace::iconForFile(const std::filesystem::path& file) { return icons_.iconForFile(file); }

void X11Workspace::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url));
    if (address.isValid() && hasHandler(address)) QDesktopServices::openUrl(address);
}

}  // namespace tavi
