/*
 * Shows an alert as a message box with a single OK button and blocks the caller until it closes.
 */
#include "platform/qt/QtAlerts.h"

#include <QMessageBox>

namespace tavi {

void QtAlerts::runModal(const Alert& alert) {
    QMessageBox box;
    box.setWindowTitle("Tavi");
    box.setIcon(alert.style == AlertStyle::Critical  ? QMessageBox::Critical
                : alert.style == AlertStyle::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information);
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec runs a nested event loop, so timers and queued blocks still fire meanwhile.
    box.exec();
}

}  // namespace tavi
