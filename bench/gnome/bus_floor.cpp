// The floor for the agent's pointer cost on GNOME: a bare Qt D-Bus client that holds the agent's
// bus name and receives the extension's pointer signals, doing nothing with them. Prints how
// many it received when ended by SIGTERM.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <csignal>
#include <cstdio>

namespace {

class Counter : public QObject {
    Q_OBJECT
public:
    long count = 0;
public slots:
    void pointerMoved(int, int) { ++count; }
};

Counter* counter = nullptr;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Counter moves;
    counter = &moves;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerService("io.github.tavi.Agent")) return 1;
    bus.connect("org.gnome.Shell", "/io/github/tavi/Shell", "io.github.tavi.Shell1", "PointerMoved", &moves,
                SLOT(pointerMoved(int, int)));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    app.exec();
    std::printf("%ld\n", counter->count);
    return 0;
}

#include "bus_floor.moc"
