/*
 * Sorts URLs by kind: invalid ones are dropped, local files open directly, and others open only
 * after a pool thread finds a handler.
 */
#include "platform/qt/QtUrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

namespace tavi {
namespace {

bool hasHandler(const QUrl& url) {
    const QString mime = QStandardPaths::findExecutable("xdg-mime");
    if (mime.isEmpty()) return false;
    QProcess query;
    query.start(mime, {"query", "default", "x-scheme-handler/" + url.scheme()});
    // Blocks for up to two seconds; a query that fails to start or overruns counts as no handler.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

void openURLInDesktopHandler(const std::string& url) {
    const QUrl address(QString::fromStdString(url));
    if (!address.isValid()) return;
    if (address.isLocalFile()) {
        QDesktopServices::openUrl(address);
        return;
    }
    QThreadPool::globalInstance()->start([address] {
        if (!hasHandler(address)) return;
        // Queued to the application object's thread, because QDesktopServices belongs on the GUI
        // thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [address] { QDesktopServices::openUrl(address); }, Qt::QueuedConnection);
    });
}

}  // namespace tavi
