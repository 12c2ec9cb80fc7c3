// Shake to dial on a real X server: from the pointer event that completes a shake to the dial's
// panel being mapped (MapNotify), with Downloads of 1,000 and 10,000 entries, against the
// recentFiles(999) figure of the same folder measured in this process. Then the agent's resident
// memory after 100 dial openings and closings, against its own idle figure.
// Needs a display and a window manager: run it inside scripts/test-session.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "desktop/DesktopPlatform.h"
#include "files/FileGrabber.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void sleepMs(int n) { std::this_thread::sleep_for(std::chrono::milliseconds(n)); }

long residentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A home with a settings folder and a Downloads folder the caller fills.
struct Home {
    QTemporaryDir dir;
    QString downloads() const { return dir.filePath("home/Downloads"); }
    Home() {
        QDir(dir.path()).mkpath("home/Downloads");
        QDir(dir.path()).mkpath("config");
    }
    void useInThisProcess() const {
        setenv("HOME", dir.filePath("home").toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit().constData(), 1);
    }
};

void fillWithFiles(const Home& home, int count) {
    for (int i = 0; i < count; ++i) {
        std::ofstream(QDir(home.downloads()).filePath(QString("file-%1.txt").arg(i, 5, 10, QChar('0'))).toStdString())
            << i << '\n';
    }
}

void fillWithPhotos(const Home& home, int count) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        photo.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
        photo.save(QDir(home.downloads()).filePath(QString("photo-%1.jpg").arg(i)), "JPG");
    }
}

// The agent's process and the X conversation that drives it: XTest pointer strokes and keys,
// and the root window's map notifications.
class Driver {
public:
    explicit Driver(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
    }

    bool start(const Home& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", home.dir.filePath("config"));
        agent_.setProcessEnvironment(env);
        agent_.start(TAVI_BINARY_DIR "/tavi", {});
        if (!agent_.waitForStarted(5000)) return false;
        sleepMs(2000);
        return agent_.state() == QProcess::Running;
    }
    void stop() {
        agent_.terminate();
        if (!agent_.waitForFinished(3000)) agent_.kill();
        agent_.waitForFinished();
    }
    qint64 pid() const { return agent_.processId(); }

    // Shakes and returns the milliseconds from the completing move to the dial's MapNotify.
    std::optional<double> openDial() {
        move(560);
        move(600);
        sleepMs(650);  // older reversals leave the detector's window
        drain();
        move(640);
        sleepMs(30);
        move(600);
        sleepMs(30);
        move(640);
        const auto completed = Clock::now();
        if (!waitFor(MapNotify, completed)) return std::nullopt;
        return ms(Clock::now() - completed);
    }

    bool closeDial() {
        const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, escape, True, CurrentTime);
        XTestFakeKeyEvent(display_, escape, False, CurrentTime);
        XFlush(display_);
        return waitFor(UnmapNotify, Clock::now());
    }

private:
    // A round trip after each move, as xdotool makes: the server hands recorded input to its
    // recording clients when it next writes to a client, and a fake motion alone writes nothing.
    void move(int x) {
        XTestFakeMotionEvent(display_, -1, x, 400, CurrentTime);
        XSync(display_, False);
    }

    void drain() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    bool isDialPanel(Window window) {
        XWindowAttributes a;
        return XGetWindowAttributes(display_, window, &a) && a.override_redirect && a.width == 320 && a.height == 320;
    }

    // The dial's panel being mapped, or the mapped one being unmapped (the agent destroys it
    // right after, so it is recognised by its id).
    bool waitFor(int type, Clock::time_point since) {
        while (Clock::now() - since < std::chrono::seconds(3)) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && type == MapNotify && isDialPanel(event.xmap.window)) {
                    shown_ = event.xmap.window;
                    return true;
                }
                if (event.type == UnmapNotify && type == UnmapNotify && event.xunmap.window == shown_) return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }

    Display* display_;
    Window root_;
    Window shown_ = 0;
    QProcess agent_;
};

double recentFilesMs(const Home& home) {
    home.useInThisProcess();
    std::vector<double> runs;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const auto files = tavi::FileGrabber::recentFiles(999);
        runs.push_back(ms(Clock::now() - start));
        if (files.empty()) return -1;
    }
    return median(runs);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "shake_to_dial: needs a display; run it inside scripts/test-session\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    tavi::DesktopPlatform platform(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    int status = 0;
    for (int entries : {1000, 10000}) {
        Home home;
        fillWithFiles(home, entries);
        const double reference = recentFilesMs(home);
        Driver driver(display);
        if (!driver.start(home)) return 1;
        // Twenty dials; a shake the agent did not take (reported separately) is shaken again.
        std::vector<double> latencies;
        int attempts = 0;
        for (; latencies.size() < 20 && attempts < 40; ++attempts) {
            if (auto latency = driver.openDial()) latencies.push_back(*latency);
            sleepMs(200);  // as a person would, after the dial has come up and taken the keyboard
            driver.closeDial();
            sleepMs(100);
        }
        driver.stop();
        const double m = median(latencies);
        std::printf(
            "shake to dial, %5d entries: median %.2f ms of %zu (%d shakes); recentFiles(999) %.2f ms; "
            "difference %.2f ms\n",
            entries, m, latencies.size(), attempts, reference, m - reference);
        if (latencies.size() < 20) status = 1;
    }

    Home home;
    fillWithPhotos(home, 10);
    Driver driver(display);
    if (!driver.start(home)) return 1;
    const long idle = residentKiB(driver.pid());
    long after10 = 0, after100 = 0;
    int opened = 0;
    for (int cycle = 1; cycle <= 100; ++cycle) {
        opened += driver.openDial().has_value();
        sleepMs(150);  // the thumbnails arrive and are drawn
        driver.closeDial();
        sleepMs(50);
        if (cycle == 10) after10 = residentKiB(driver.pid());
        if (cycle == 100) after100 = residentKiB(driver.pid());
    }
    driver.stop();
    std::printf(
        "agent memory: idle %.1f MB, after 10 dials %.1f MB, after 100 dials %.1f MB (%d/100 opened); "
        "growth 10->100 %+.1f MB; 100 dials / idle %.2f\n",
        idle / 1024.0, after10 / 1024.0, after100 / 1024.0, opened, (after100 - after10) / 1024.0,
        double(after100) / idle);
    XCloseDisplay(display);
    return opened == 100 ? status : 1;
}
