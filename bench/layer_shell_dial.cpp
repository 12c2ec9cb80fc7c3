// The dial on a Wayland layer surface (LayerShellPanel) in a compositor at scale 2, so it is
// drawn at device pixel ratio 2: position 8 hovered with six thumbnails, as in dial_frame.
//
// Frame: the drawing into a free wl_shm buffer and the hand-over (attach, damage, frame callback,
// commit, flush), against the same frame drawn by QtViewRenderer into an image of its own alone
// (the reference), both in every frame interval, taking turns at going first.
// Opening, as a shake opens the dial over Downloads of 1,000 entries: from listing the folder
// (recentFiles(999)) through creating the view and the panel to the first frame committed, and
// to the compositor's frame callback for it (the frame is on screen: this waits for the
// compositor's next refresh), against the listing and the first frame's drawing by a fresh
// renderer alone.
// Run it with bench/layer-shell-dial.sh, which starts a headless KWin at scale 2.
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "dial/DialView.h"
#include "files/FileGrabber.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/sim/SimPlatform.h"
#include "platform/wayland/LayerShellPanel.h"
#include "platform/wayland/LayerShellWindowing.h"
#include "platform/wayland/WaylandConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int frameCount = 5000, openings = 100;
constexpr double budgetMs = 1000.0 / 60;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The simulated platform with the real file service, so recentFiles lists the folder for real.
class BenchPlatform : public tavi::SimPlatform {
public:
    tavi::FileSystem& fileSystem() override { return linuxFiles; }
    tavi::LinuxFileSystem linuxFiles;
};

// Downloads of `entries` made by make-bench-folder, through a user-dirs.dirs of the bench's own.
bool makeDownloads(const std::string& scratch, int entries) {
    const std::string folder = scratch + "/Downloads", config = scratch + "/config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder << "\"\n";
    QProcess maker;
    maker.setStandardOutputFile(QProcess::nullDevice());
    maker.start(TAVI_SOURCE_DIR "/scripts/make-bench-folder",
                {QString::number(entries), QString::fromStdString(folder)});
    return maker.waitForFinished(60000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

std::shared_ptr<tavi::DialView> hoveredDial() {
    auto view = std::make_shared<tavi::DialView>(tavi::Rect{0, 0, 320, 320});
    for (int i = 0; i < 10; ++i) {
        QImage image(88, 88, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsvF(float(i) / 10, 0.55f, 0.9f));
        view->thumbs.push_back(tavi::QtImageData::make(image));
    }
    view->t = 1;
    view->hovered = 8;
    return view;
}

// The event loop as the agent's: it sends what the connection holds each time round.
bool runUntil(tavi::WaylandConnection& connection, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        connection.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

std::unique_ptr<tavi::LayerShellPanel> openPanel(tavi::LayerShellWindowing& windowing,
                                                 std::shared_ptr<tavi::DialView> view) {
    const tavi::Point centre = tavi::QtScreenCoordinates::toCore({400, 300});
    auto panel = windowing.createPanel({centre.x - 160, centre.y - 160, 320, 320}, tavi::PanelOptions{});
    std::unique_ptr<tavi::LayerShellPanel> layerPanel(static_cast<tavi::LayerShellPanel*>(panel.release()));
    layerPanel->setContentView(view);
    layerPanel->makeKeyAndOrderFront();
    layerPanel->makeFirstResponder(*view);
    return layerPanel;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchPlatform platform;
    char scratch[] = "/tmp/tavi-bench-layer-shell.XXXXXX";
    if (!mkdtemp(scratch) || !makeDownloads(scratch, 1000)) return std::fprintf(stderr, "no Downloads folder\n"), 1;
    auto connection = tavi::WaylandConnection::connect();
    if (!connection) return std::fprintf(stderr, "no Wayland compositor at WAYLAND_DISPLAY\n"), 1;
    auto windowing = tavi::LayerShellWindowing::create(*connection);
    if (!windowing) return std::fprintf(stderr, "the compositor offers no layer shell\n"), 1;

    // Opening to the first frame on screen.
    std::vector<double> committed, shown, listedAndDrawn;
    std::size_t listed = 0;
    for (int i = 0; i < openings; ++i) {
        const auto start = Clock::now();
        listed = tavi::FileGrabber::recentFiles(999).size();
        auto view = hoveredDial();
        auto panel = openPanel(*windowing, view);
        if (!runUntil(*connection, [&] { return panel->lastFrame() != nullptr; }))
            return std::fprintf(stderr, "no first frame\n"), 1;
        committed.push_back(ms(Clock::now() - start));
        runUntil(*connection, [&] { return !panel->awaitsFrame(); });
        shown.push_back(ms(Clock::now() - start));
        panel.reset();
        const auto referenceStart = Clock::now();
        tavi::FileGrabber::recentFiles(999);
        tavi::QtViewRenderer fresh(2);
        fresh.render(*hoveredDial());
        listedAndDrawn.push_back(ms(Clock::now() - referenceStart));
    }

    auto view = hoveredDial();
    auto panel = openPanel(*windowing, view);
    runUntil(*connection, [&] { return panel->lastFrame() && !panel->awaitsFrame(); });
    const int scale = panel->lastFrame()->width() / 320;
    tavi::QtViewRenderer renderer(2);
    std::vector<double> frames, reference;
    auto timePanelFrame = [&] {
        // The compositor is ready for a frame; the draw it was asked for runs queued.
        const auto start = Clock::now();
        panel->setNeedsDisplay();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        connection->flush();
        frames.push_back(ms(Clock::now() - start));
    };
    auto timeReferenceFrame = [&] {
        const auto start = Clock::now();
        renderer.render(*view);
        reference.push_back(ms(Clock::now() - start));
    };
    // Both drawings of each state in the same frame interval, in turns first, so both meet the
    // caches as the compositor's drawing in between left them.
    for (int i = 0; i < frameCount; ++i) {
        view->tick();
        if (i % 2) {
            timePanelFrame();
            timeReferenceFrame();
        } else {
            timeReferenceFrame();
            timePanelFrame();
        }
        runUntil(*connection, [&] { return !panel->awaitsFrame(); });
    }

    const double frame = median(frames), drawn = median(reference);
    std::printf("dial on a layer surface, 320 x 320 pt at buffer scale %d, position 8 hovered, %d frames\n", scale,
                frameCount);
    std::printf("  frame with the hand-over: median %.3f ms = %.1f %% of the %.1f ms frame budget\n", frame,
                100 * frame / budgetMs, budgetMs);
    std::printf("  reference, QtViewRenderer into its image alone: median %.3f ms; ratio %.2f\n", drawn, frame / drawn);
    const double reference0 = median(listedAndDrawn);
    std::printf("  opening over Downloads of 1,000 entries (%zu files listed), %d openings:\n", listed, openings);
    std::printf("    to the first frame committed: median %.3f ms; to its frame callback (on screen): %.3f ms\n",
                median(committed), median(shown));
    std::printf("    reference, the listing and a fresh renderer's first frame alone: median %.3f ms; ratio %.2f\n",
                reference0, median(committed) / reference0);
    std::filesystem::remove_all(scratch);
    return 0;
}
