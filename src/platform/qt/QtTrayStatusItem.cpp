#include "platform/qt/QtTrayStatusItem.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include "platform/qt/QtDesktopColorScheme.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMenu.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtTrayColors.h"

namespace tavi {
namespace {

// A tray gives a new icon its place, and lays its icons out, within a moment of docking it, and
// the icon's place reads as the screen's corner until then: the pixels around it are looked at
// again a few times after each change, and the title redrawn only if its colour changes.
constexpr int lookIntervalMs = 250;
constexpr int looksAfterChange = 12;

// The title in its font, as large as the square allows.
QPixmap drawnTitle(const QString& title, const Font& font, const QColor& color, int side) {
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
    painter.setPen(color);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, title);
    return pixmap;
}

// Qt shows the icon through a StatusNotifierItem host exactly when one is registered as this
// item is made; the same question, asked the same way.
bool statusNotifierHostRunning() {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(watcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get");
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

QColor paletteText() { return QGuiApplication::palette().color(QPalette::WindowText); }

// The icon's place in root-window pixels.
QRect nativeRect(const QRect& logical) {
    const double ratio = QtScreenCoordinates::pixelRatio();
    return QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio, logical.height() * ratio)
        .toAlignedRect();
}

}  // namespace

QtTrayStatusItem::QtTrayStatusItem(const QtTrayLookFactory& embeddingTray, std::function<QPoint()> menuPointer)
    : pointer_(std::move(menuPointer)) {
    QObject::connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) popUpMenu();
    });
    if (statusNotifierHostRunning()) {
        colorScheme_ = std::make_unique<QtDesktopColorScheme>([this] { recolor(); });
    } else if (embeddingTray) {
        xembedTray_ = embeddingTray([this] { lookForAWhile(); });
    }
    lookAgain_.setSingleShot(true);
    lookAgain_.setInterval(lookIntervalMs);
    QObject::connect(&lookAgain_, &QTimer::timeout, this, [this] {
        recolor();
        if (++looks_ < looksAfterChange) lookAgain_.start();
    });
    qApp->installEventFilter(this);
}

QtTrayStatusItem::~QtTrayStatusItem() = default;

bool QtTrayStatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) recolor();
    return false;
}

// Shown as soon as it has an icon. Without a tray the icon waits: Qt embeds it when a tray
// takes the screen's tray selection, which it learns from the tray's announcement, not by polling.
void QtTrayStatusItem::setTitle(const std::string& title, const Font& font) {
    title_ = QString::fromStdString(title);
    font_ = font;
    drawnColor_ = glyphColor();
    drawIcon();
    tray_.show();
    if (xembedTray_) lookForAWhile();
}

void QtTrayStatusItem::lookForAWhile() {
    looks_ = 0;
    lookAgain_.start();
}

void QtTrayStatusItem::drawIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(drawnTitle(title_, *font_, drawnColor_, side));
    tray_.setIcon(icon);
}

void QtTrayStatusItem::recolor() {
    if (!font_) return;
    const QColor color = glyphColor();
    if (color == drawnColor_) return;
    drawnColor_ = color;
    drawIcon();
}

QColor QtTrayStatusItem::glyphColor() {
    if (colorScheme_) {
        if (const std::optional<bool> dark = colorScheme_->prefersDark()) return *dark ? Qt::white : Qt::black;
        return paletteText();
    }
    if (xembedTray_) {
        if (const std::optional<QColor> foreground = xembedTray_->foreground()) return *foreground;
        const QRect place = tray_.geometry();
        if (!place.isEmpty()) {
            if (const auto background = QtTrayColors::backgroundAroundGlyph(xembedTray_->grab(nativeRect(place))))
                return QtTrayColors::glyphColorOn(*background);
        }
    }
    return paletteText();
}

void QtTrayStatusItem::setToolTip(const std::string& toolTip) { tray_.setToolTip(QString::fromStdString(toolTip)); }

void QtTrayStatusItem::setMenu(std::shared_ptr<Menu> menu) { menu_ = std::make_unique<QtMenu>(std::move(menu)); }

void QtTrayStatusItem::popUpMenu() {
    if (menu_) menu_->popup(pointer_ ? pointer_() : QCursor::pos());
}

}  // namespace tavi
