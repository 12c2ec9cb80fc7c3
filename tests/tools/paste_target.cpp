// A window for the desktop tests that records what each paste gives it.
//
// Usage: paste_target LOG
//
// Appends to LOG, one line each, flushed at once:
//   window ID                 once, when shown (the X window id, decimal)
//   active                    whenever the window becomes the active one
//   paste KEY DATA URL...     for every Ctrl+V whose key types "v": the URLs of the clipboard's
//                             text/uri-list in order, with KEY the monotonic time in seconds when
//                             the key arrived and DATA when the clipboard's answer was in
//   key SEQUENCE              for any other key press, e.g. "key Ctrl+Shift+V"
//   key Ctrl+V keysym HEX     for a Ctrl+V that Qt took from another group of a key typing HEX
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
#include <chrono>
#include <cstdio>

namespace {

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

class PasteTarget : public QWidget {
public:
    explicit PasteTarget(QFile& log) : log_(log) {
        setWindowTitle("paste target");
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Paste here (Ctrl+V)"));
        resize(320, 200);
    }

    void write(const QString& line) {
        QTextStream(&log_) << line << '\n';
        log_.flush();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isModifierKey(event->key())) return;
        const bool ctrlV = event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier;
        // Qt matches Ctrl+letter shortcuts on a Latin group of the key too; most toolkits do not.
        if (ctrlV && event->nativeVirtualKey() != 'v') {
            write(QString("key Ctrl+V keysym 0x%1").arg(event->nativeVirtualKey(), 0, 16));
            return;
        }
        if (ctrlV) {
            const double keyTime = monotonicSeconds();
            const QByteArray list = QApplication::clipboard()->mimeData()->data("text/uri-list");
            const double dataTime = monotonicSeconds();
            QString line = QString("paste %1 %2").arg(keyTime, 0, 'f', 6).arg(dataTime, 0, 'f', 6);
            for (const QByteArray& url : list.split('\n')) {
                const QByteArray trimmed = url.trimmed();
                if (!trimmed.isEmpty() && !trimmed.startsWith('#')) line += ' ' + QString::fromLatin1(trimmed);
            }
            write(line);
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
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paste_target LOG\n");
        return 2;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "paste_target: cannot write %s\n", argv[1]);
        return 1;
    }
    PasteTarget window(log);
    window.show();
    window.raise();
    window.activateWindow();
    window.write(QString("window %1").arg(window.winId()));
    return QApplication::exec();
}
