// The floor for the agent's pointer cost on GNOME: a bare Qt D-Bus client that receives the
// extension's pointer signals, doing nothing with them. The extension sends them to the agent
// alone, so this client eavesdrops on them beside it (the benchmark's own session bus allows
// that; a desktop's does not): both get the same signals at the same moments. Prints how many it
// received when ended by SIGTERM.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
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
    if (!bus.connect(QString(), "/io/github/tavi/Shell", "io.github.tavi.Shell1", "PointerMoved", &moves,
                     SLOT(pointerMoved(int, int))))
        return 1;
    auto match = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "AddMatch");
    match << QString("type='signal',interface='io.github.tavi.Shell1',member='PointerMoved',eavesdrop='true'");
    if (bus.call(match).type() != QDBusMessage::ReplyMessage) return 1;
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::printf("ready\n");
    std::fflush(stdout);
    app.exec();
    std::printf("%ld\n", counter->count);
    return 0;
}

#include "bus_floor.moc"
