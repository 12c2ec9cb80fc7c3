// A native Wayland window for the GNOME tests that records what each paste gives it and the
// keys it receives. Run it with QT_QPA_PLATFORM=wayland.
//
// Usage: wayland_paste_target LOG [APP_ID PASTE_KEYS]
//
// With APP_ID and PASTE_KEYS (e.g. "org.gnome.Terminal" "Ctrl+Shift+V") it poses as that
// application, pasting on those keys instead of Ctrl+V. Appends to LOG, one line each, flushed
// at once:
//   active                          whenever the window becomes the active one
//   paste URIS GNOME TEXT           for every paste: the clipboard's text/uri-list,
//                                   x-special/gnome-copied-files and text/plain;charset=utf-8
//                                   bodies, each percent-encoded ("-" for an absent one)
//   key SEQUENCE                    for any other key press, e.g. "key 2" or "key Esc"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

QString body(const QMimeData* data, const QString& type) {
    if (!data || !data->hasFormat(type)) return "-";
    return QString::fromLatin1(data->data(type).toPercentEncoding());
}

class PasteTarget : public QWidget {
public:
    PasteTarget(QFile& log, QKeySequence pasteKeys) : log_(log), pasteKeys_(std::move(pasteKeys)) {
        setWindowTitle("wayland paste target");
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Paste here (" + pasteKeys_.toString() + ")"));
        resize(400, 300);
    }

    void write(const QString& line) {
        QTextStream(&log_) << line << '\n';
        log_.flush();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isModifierKey(event->key())) return;
        if (QKeySequence(event->keyCombination()) == pasteKeys_) {
            const QMimeData* offered = QApplication::clipboard()->mimeData();
            write(QString("paste %1 %2 %3")
                      .arg(body(offered, "text/uri-list"), body(offered, "x-special/gnome-copied-files"),
                           body(offered, "text/plain;charset=utf-8")));
            return;
        }
        write("key " + QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText));
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) write("active");
        return QWidget::event(event);
    }

private:
    QFile& log_;
    QKeySequence pasteKeys_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4) return 2;
    QKeySequence pasteKeys(Qt::ControlModifier | Qt::Key_V);
    if (argc == 4) {
        // Qt's Wayland windows take their app id from the desktop file name.
        QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[2]));
        pasteKeys = QKeySequence::fromString(QString::fromLocal8Bit(argv[3]), QKeySequence::PortableText);
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return 1;
    PasteTarget target(log, pasteKeys);
    target.show();
    return app.exec();
}
