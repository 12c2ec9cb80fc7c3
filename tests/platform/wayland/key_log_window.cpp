// A native Wayland window for the keystroke tests that logs every key it receives. Run it with
// QT_QPA_PLATFORM=wayland.
//
// Usage: key_log_window LOG
//
// Appends to LOG, one line each, flushed at once: "active" when the window gets the keyboard,
// then "down CODE MODIFIERS" and "up CODE MODIFIERS" for each key, CODE being the Linux key code
// (KEY_V is 47) and MODIFIERS the ones the window's keyboard state had with it ("shift", "ctrl",
// "alt", "meta" joined by "+", or "none"), and on Ctrl+V "paste TYPE=BODY..." for every type
// the clipboard offers, each body percent-encoded.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRasterWindow>
#include <QStringList>
#include <QTextStream>
#include <utility>

namespace {

// Wayland's keyboard names keys by XKB key codes: the Linux ones plus 8.
constexpr int xkbOffset = 8;

class KeyLogWindow : public QRasterWindow {
public:
    explicit KeyLogWindow(QFile& log) : log_(log) {
        setTitle("key log window");
        resize(300, 200);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        write("down", event);
        if (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier) writePaste();
    }
    void keyReleaseEvent(QKeyEvent* event) override { write("up", event); }
    void focusInEvent(QFocusEvent*) override { write("active"); }

private:
    void write(const char* what, const QKeyEvent* event) {
        if (event->isAutoRepeat()) return;
        QStringList modifiers;
        for (const auto& [modifier, name] : {std::pair{Qt::ShiftModifier, "shift"},
                                             {Qt::ControlModifier, "ctrl"},
                                             {Qt::AltModifier, "alt"},
                                             {Qt::MetaModifier, "meta"}})
            if (event->modifiers() & modifier) modifiers << name;
        write(QString("%1 %2 %3")
                  .arg(what)
                  .arg(event->nativeScanCode() - xkbOffset)
                  .arg(modifiers.isEmpty() ? "none" : modifiers.join('+')));
    }
    void writePaste() {
        QString line = "paste";
        if (const QMimeData* offered = QGuiApplication::clipboard()->mimeData()) {
            for (const QString& type : offered->formats())
                line += " " + type + "=" + QString::fromLatin1(offered->data(type).toPercentEncoding());
        }
        write(line);
    }
    void write(const QString& line) {
        QTextStream(&log_) << line << '\n';
        log_.flush();
    }

    QFile& log_;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return 1;
    KeyLogWindow window(log);
    window.show();
    return app.exec();
}
