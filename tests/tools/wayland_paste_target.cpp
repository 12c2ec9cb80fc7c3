// A native Wayland window for the GNOME and KDE tests that records what each paste gives it,
// the keys it receives and where the pointer moves over it. Run it with QT_QPA_PLATFORM=wayland.
//
// Usage: wayland_paste_target LOG [--read-delay MS] [--as APP_ID PASTE_KEYS]
//
// Appends to LOG, one line each, flushed at once:
//   active                          whenever the window becomes the active one
//   deactivated                     whenever it stops being the active one
//   paste TYPE BODY [TYPE BODY]...  for every paste: each type the clipboard offers, in the
//                                   order offered, with its body percent-encoded
//   key SEQUENCE                    for any other key press, e.g. "key 2" or "key Esc"
//   sym KEYSYM MODIFIERS            for every key press but a lone modifier's, pastes too: the
//                                   keysym the layout in force gave the key (hex, e.g. 0x76 for
//                                   v) and the modifiers held ("ctrl", "shift", "alt", "meta"
//                                   joined by "+", or "none"), before any shortcut fallback
//   pointer X Y                     for every pointer move over the window, in its coordinates
// With --read-delay it reads the clipboard that long after the paste keys, as a busy application
// does (its event loop runs on meanwhile). With --as (e.g. "org.gnome.Terminal" "Ctrl+Shift+V")
// it poses as that application, pasting on those keys instead of Ctrl+V.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

QString pasteLine(const QMimeData* offered) {
    QString line = "paste";
    if (!offered) return line;
    for (const QString& type : offered->formats())
        line += ' ' + type + ' ' + QString::fromLatin1(offered->data(type).toPercentEncoding());
    return line;
}

class PasteTarget : public QWidget {
public:
    PasteTarget(QFile& log, int readDelayMs, QKeySequence pasteKeys)
        : log_(log), readDelayMs_(readDelayMs), pasteKeys_(std::move(pasteKeys)) {
        setWindowTitle("wayland paste target");
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel("Paste here (" + pasteKeys_.toString() + ")");
        label->setAttribute(Qt::WA_TransparentForMouseEvents);  // the window logs every move
        layout->addWidget(label);
        resize(400, 300);
    }

    void write(const QString& line) {
        QTextStream(&log_) << line << '\n';
        log_.flush();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isModifierKey(event->key())) return;
        QStringList modifiers;
        for (const auto& [modifier, name] : {std::pair{Qt::ControlModifier, "ctrl"},
                                             {Qt::ShiftModifier, "shift"},
                                             {Qt::AltModifier, "alt"},
                                             {Qt::MetaModifier, "meta"}})
            if (event->modifiers() & modifier) modifiers << name;
        write(QString("sym 0x%1 %2")
                  .arg(event->nativeVirtualKey(), 0, 16)
                  .arg(modifiers.isEmpty() ? "none" : modifiers.join('+')));
        if (QKeySequence(event->keyCombination()) == pasteKeys_) {
            QTimer::singleShot(readDelayMs_, this, [this] { write(pasteLine(QApplication::clipboard()->mimeData())); });
            return;
        }
        write("key " + QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText));
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        write(QString("pointer %1 %2").arg(at.x()).arg(at.y()));
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) write("active");
        if (event->type() == QEvent::WindowDeactivate) write("deactivated");
        return QWidget::event(event);
    }

private:
    QFile& log_;
    int readDelayMs_;
    QKeySequence pasteKeys_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) return 2;
    QFile log(arguments.takeFirst());
    int readDelayMs = 0;
    QKeySequence pasteKeys(Qt::ControlModifier | Qt::Key_V);
    while (!arguments.isEmpty()) {
        const QString option = arguments.takeFirst();
        if (option == "--read-delay" && !arguments.isEmpty()) {
            readDelayMs = arguments.takeFirst().toInt();
        } else if (option == "--as" && arguments.size() >= 2) {
            // Qt's Wayland windows take their app id from the desktop file name.
            QGuiApplication::setDesktopFileName(arguments.takeFirst());
            pasteKeys = QKeySequence::fromString(arguments.takeFirst(), QKeySequence::PortableText);
        } else {
            return 2;
        }
    }
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return 1;
    PasteTarget target(log, readDelayMs, pasteKeys);
    target.show();
    return app.exec();
}
