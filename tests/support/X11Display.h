#pragma once

#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavi::test {

// The display as another client sees it: windows, their classes, names and geometry, the
// active window, and the screen's pixels.
class X11Display {
public:
    struct WindowInfo {
        Window id = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;
        bool overrideRedirect = false;
    };

    // Windows come and go while the tests look at them: a request about one that has just gone
    // is an empty answer, not the end of the test program.
    explicit X11Display(const char* name = nullptr) : display_(XOpenDisplay(name)) {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~X11Display() {
        if (display_) XCloseDisplay(display_);
    }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Window root() const { return DefaultRootWindow(display_); }

    // Every window below `parent`, depth first, that belongs to the application class `name`.
    std::vector<WindowInfo> windowsOfClass(const std::string& name, Window parent = 0) const {
        std::vector<WindowInfo> found;
        collect(
            parent ? parent : root(), [&](Window w) { return hasClass(w, name); }, found);
        return found;
    }

    // The owner of the screen's selection `prefix`<n> (None when no client owns it).
    Window screenSelectionOwner(const std::string& prefix) const {
        const std::string name = prefix + std::to_string(DefaultScreen(display_));
        return XGetSelectionOwner(display_, XInternAtom(display_, name.c_str(), False));
    }

    // Whether a system tray runs on the screen and holds a shown window of the class `name`.
    bool trayHolds(const std::string& name) const {
        if (!screenSelectionOwner("_NET_SYSTEM_TRAY_S")) return false;
        for (const WindowInfo& icon : windowsOfClass(name))
            if (icon.viewable && parentOf(icon.id) != root()) return true;
        return false;
    }

    bool hasWindowTitled(const std::string& title) const {
        std::vector<WindowInfo> found;
        collect(
            root(), [&](Window w) { return this->title(w) == title; }, found);
        return !found.empty();
    }

    // The application's viewable override-redirect window of that size, if one is shown.
    std::optional<WindowInfo> shownPopup(const std::string& name, int width, int height) const {
        for (const WindowInfo& w : windowsOfClass(name))
            if (w.viewable && w.overrideRedirect && w.width == width && w.height == height) return w;
        return std::nullopt;
    }

    // The application's viewable, managed window titled `title`.
    std::optional<WindowInfo> shownWindowTitled(const std::string& name, const std::string& title) const {
        for (const WindowInfo& w : windowsOfClass(name))
            if (w.viewable && !w.overrideRedirect && this->title(w.id) == title) return w;
        return std::nullopt;
    }

    std::string title(Window window) const {
        char* name = nullptr;
        std::string result;
        if (XFetchName(display_, window, &name) && name) result = name;
        if (name) XFree(name);
        return result;
    }

    Window activeWindow() const {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window active = 0;
        if (XGetWindowProperty(display_, root(), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && count == 1)
            active = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return active;
    }

    // Paints the root window a flat colour, so what is drawn over it stands out.
    void paintRoot(unsigned long rgb) {
        XSetWindowBackground(display_, root(), rgb);
        XClearWindow(display_, root());
        XSync(display_, False);
    }

    QImage screenshot() const { return capture(root()); }

    // The owner of a selection such as "_NET_SYSTEM_TRAY_S0"; 0 when none.
    Window selectionOwner(const std::string& selection) const {
        return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
    }

    // Whether the server holds the key of `symbol` down, whoever pressed it.
    bool isKeyDown(KeySym symbol) const {
        const ::KeyCode code = XKeysymToKeycode(display_, symbol);
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        return code && (keys[code / 8] & (1 << (code % 8)));
    }

    // The window's own pixels (its backing store under a compositor).
    QImage capture(Window window) const {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return {};
        XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) return {};
        QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                shot.setPixel(x, y, qRgb((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff));
            }
        XDestroyImage(image);
        return shot;
    }

private:
    Window parentOf(Window w) const {
        Window rootReturn, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, w, &rootReturn, &parent, &children, &count) && children) XFree(children);
        return parent;
    }

    void collect(Window parent, const std::function<bool(Window)>& wanted, std::vector<WindowInfo>& found) const {
        Window rootReturn, parentReturn;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            if (wanted(children[i])) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display_, children[i], &a)) {
                    int x = 0, y = 0;
                    Window child;
                    XTranslateCoordinates(display_, children[i], root(), 0, 0, &x, &y, &child);
                    found.push_back(
                        {children[i], x, y, a.width, a.height, a.map_state == IsViewable, a.override_redirect != 0});
                }
            }
            collect(children[i], wanted, found);
        }
        if (children) XFree(children);
    }

    bool hasClass(Window window, const std::string& name) const {
        XClassHint hint{};
        if (!XGetClassHint(display_, window, &hint)) return false;
        const bool matches = (hint.res_name && name == hint.res_name) || (hint.res_class && name == hint.res_class);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return matches;
    }

    Display* display_;
};

}  // namespace tavi::test
