#include "platform/qt/QtTrayStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMenu.h"

namespace tavi {
namespace {

// The title in its font, as large as the square allows, in the palette's text colour.
QPixmap drawnTitle(const QString& title, const Font& font, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QFont qfont = QtFonts::qfont(font, pixmap);
    qfont.setPixelSize(100);
    const QRectF ink = QFontMetricsF(qfont).tightBoundingRect(title);
    const double scale = 0.9 * side / std::max(ink.width(), ink.height());
    qfont.setPixelSize(std::max(1, int(100 * scale)));

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(qfont);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, title);
    return pixmap;
}

}  // namespace

QtTrayStatusItem::QtTrayStatusItem(std::function<QPoint()> pointer) : pointer_(std::move(pointer)) {
    QObject::connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) popUpMenu();
    });
}

QtTrayStatusItem::~QtTrayStatusItem() = default;

// Shown as soon as it has an icon. Without a tray the icon waits: Qt embeds it when a tray
// takes the screen's tray selection, which it learns from the tray's announcement, not by polling.
void QtTrayStatusItem::setTitle(const std::string& title, const Font& font) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(drawnTitle(QString::fromStdString(title), font, side));
    tray_.setIcon(icon);
    tray_.show();
}

void QtTrayStatusItem::setToolTip(const std::string& toolTip) { tray_.setToolTip(QString::fromStdString(toolTip)); }

void QtTrayStatusItem::setMenu(std::shared_ptr<Menu> menu) { menu_ = std::make_unique<QtMenu>(std::move(menu)); }

void QtTrayStatusItem::popUpMenu() {
    if (menu_) menu_->popup(pointer_ ? pointer_() : QCursor::pos());
}

}  // namespace tavi
