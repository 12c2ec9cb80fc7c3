#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Menus.h"
#include "platform/qt/QtTrayLook.h"

namespace tavi {

class QtDesktopColorScheme;
class QtMenu;

// The agent's tray icon: the title drawn as the icon, and the menu popped up by the agent
// itself on either click. Trays that render menus themselves (StatusNotifierItem hosts) would
// drop the drawn header, so the menu is never handed to the tray.
//
// The title is drawn in a colour that stands out on the panel, and again whenever that may have
// changed. In an XEmbed tray that is the foreground the tray asks for, else black or white,
// whichever contrasts more with the tray's pixels around the glyph. A StatusNotifierItem host
// draws the icon where this process cannot look, so there it follows the desktop's dark or
// light preference, else the palette.
//
// The menu opens at `menuPointer` (Qt's idea of the pointer when that is empty).
class QtTrayStatusItem : public QObject, public StatusItem {
public:
    QtTrayStatusItem(const QtTrayLookFactory& embeddingTray, std::function<QPoint()> menuPointer);
    ~QtTrayStatusItem() override;

    bool hasButton() const override { return true; }
    void setTitle(const std::string& title, const Font& font) override;
    void setToolTip(const std::string& toolTip) override;
    void setMenu(std::shared_ptr<Menu> menu) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUpMenu();
    QColor glyphColor();
    // Draws the title again if its colour changed.
    void recolor();
    void lookForAWhile();
    void drawIcon();

    std::function<QPoint()> pointer_;
    QSystemTrayIcon tray_;
    std::unique_ptr<QtMenu> menu_;
    std::unique_ptr<QtTrayLook> xembedTray_;
    std::unique_ptr<QtDesktopColorScheme> colorScheme_;
    QString title_;
    std::optional<Font> font_;
    QColor drawnColor_;
    QTimer lookAgain_;
    int looks_ = 0;
};

}  // namespace tavi
