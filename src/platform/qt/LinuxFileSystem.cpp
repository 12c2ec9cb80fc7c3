/*
 * Finds the user's standard folders through Qt and turns each QString into file-system bytes with
 * QFile::encodeName. Directory listing gives no value for every folder.
 */
#include "platform/qt/LinuxFileSystem.h"

#include <QDir>
#include <QStandardPaths>

namespace tavi {

std::vector<std::filesystem::path> LinuxFileSystem::standardDirectories(StandardDirectory which) const {
    const auto location =
        which == StandardDirectory::Desktop ? QStandardPaths::DesktopLocation : QStandardPaths::DownloadLocation;
    std::vector<std::filesystem::path> result;
    // Qt lists the locations from highest to lowest priority, and the result keeps that order.
    for (const QString& dir : QStandardPaths::standardLocations(location))
        result.emplace_back(QFile::encodeName(dir).toStdString());
    return result;
}

std::filesystem::path LinuxFileSystem::homeDirectory() const { return QFile::encodeName(QDir::homePath()).toStdString(); }

std::optional<std::vector<DirectoryEntry>> LinuxFileSystem::listDirectory(const std::filesystem::path&) const {
    return std::nullopt;
}

}  // namespace tavi
