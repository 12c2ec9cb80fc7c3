// tavi-dial-preview FOLDER: draws chosen dial states with the desktop canvas and writes one PNG
// per state into FOLDER. The dial runs on the simulated platform, so every picture is the same
// on every run.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "dial/DialView.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/sim/SimPlatform.h"

namespace {

using tavi::DialView;

// Seconds in one sixtieth-of-a-second step. The states below advance the simulated queue by
// multiples of it, so 11 * tick is about 0.18 s.
constexpr double tick = 1.0 / 60;

// Stand-ins for file thumbnails: a square of its own colour with its number on it.
std::vector<tavi::Image> thumbnails(int count) {
    std::vector<tavi::Image> images;
    for (int i = 0; i < count; ++i) {
        QImage image(88, 88, QImage::Format_ARGB32_Premultiplied);
        // The hue is i / count, which stays below 1. Ten images get 0, 0.1 and so on up to 0.9, so
        // the last does not wrap round to the red of the first.
        image.fill(QColor::fromHsvF(static_cast<float>(i) / static_cast<float>(count), 0.55f, 0.9f));
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
        // Painting has to end before the image is handed on, because until then the painter still
        // holds it as its device.
        painter.end();
        images.push_back(tavi::QtImageData::make(image));
    }
    return images;
}

// The point over position k, on the ring.
tavi::Point over(const DialView& view, int k) {
    // Position 1 is at angle 0, straight along +y from the centre, and each further position adds
    // 36 degrees, so ten of them fill the circle.
    const double a = (k - 1) * 36 * std::numbers::pi / 180;
    const tavi::Point c = view.bounds().mid();
    return {c.x + DialView::ringR * std::sin(a), c.y + DialView::ringR * std::cos(a)};
}

// Calls the view's handler directly with only the location set; the event's other fields keep
// their defaults.
void hover(DialView& view, int k) {
    tavi::Event moved;
    moved.location = over(view, k);
    view.mouseMoved(moved);
}

// The name ends up in the picture's file name. setUp runs after appear() and just before the view
// is drawn.
struct State {
    const char* name;
    std::function<void(DialView&, tavi::SimPlatform&)> setUp;
};

// Each state starts from a dial that has just appeared with ten files and no thumbnails.
const std::vector<State> states = {
    {"t-0", [](DialView&, tavi::SimPlatform&) {}},
    {"t-0.5", [](DialView&, tavi::SimPlatform& sim) { sim.queue.runFor(5 * tick); }},
    {"t-1", [](DialView&, tavi::SimPlatform& sim) { sim.queue.runFor(11 * tick); }},
    {"hover-4-of-7",
     [](DialView& view, tavi::SimPlatform& sim) {
         // Fewer files than thumbnails, so the picture shows positions 8 to 10 unavailable
         // although images exist for them.
         view.available = 7;
         view.thumbs = thumbnails(10);
         sim.queue.runFor(11 * tick);
         hover(view, 4);
     }},
    {"hover-10",
     [](DialView& view, tavi::SimPlatform& sim) {
         view.thumbs = thumbnails(10);
         sim.queue.runFor(11 * tick);
         // No time runs after the move, so the picture shows the view as the move itself leaves
         // it.
         hover(view, 10);
     }},
    {"available-0",
     [](DialView& view, tavi::SimPlatform& sim) {
         view.available = 0;
         sim.queue.runFor(11 * tick);
     }},
    {"ripple-0.2",
     [](DialView& view, tavi::SimPlatform& sim) {
         sim.queue.runFor(11 * tick);
         // Set after the queue has run, so no tick can move the ripple on from 0.2 before the
         // picture is taken.
         view.committed = 3;
         view.ripple = 0.2;
     }},
    {"dismissing",
     [](DialView& view, tavi::SimPlatform& sim) {
         sim.queue.runFor(11 * tick);
         view.dismissing = true;
         sim.queue.runFor(3 * tick);
     }},
};

// Draws one state on a platform of its own, so no time or input carries over from the state
// before. The platform is made before the view and, by reverse destruction, outlives it. Returns
// false if the PNG can't be written.
bool render(const State& state, const QDir& folder) {
    tavi::SimPlatform sim;
    auto view = std::make_shared<DialView>(tavi::Rect{0, 0, 320, 320});
    view->appear();
    state.setUp(*view, sim);
    tavi::QtViewRenderer renderer(2);
    const QString path = folder.filePath(QString("dial-%1.png").arg(state.name));
    if (!renderer.render(*view).save(path)) {
        std::fprintf(stderr, "tavi-dial-preview: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavi-dial-preview FOLDER\n");
        return 2;
    }
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. With the offscreen plugin no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Also makes missing parent folders, and succeeds if the folder already exists.
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "tavi-dial-preview: cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // render stands to the left of &&, so the remaining states are still drawn after one has
    // failed; the exit code is then 1.
    for (const State& state : states) ok = render(state, folder) && ok;
    return ok ? 0 : 1;
}
