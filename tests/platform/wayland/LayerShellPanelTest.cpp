// The layer-shell panel in the session's headless KWin: where the compositor puts it, what it
// draws, and the pointer and keys that reach its view. Input comes through KWin's fake input,
// which KWin offers this program because its desktop entry asks for it (CMakeLists.txt).
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "platform/qt/QtEventMonitors.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/LayerShellPanel.h"
#include "platform/wayland/LayerShellWindowing.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutputs.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

// The key monitors alone are tried here; no pointer is watched.
struct NoPointer : PointerSource {
    bool start(std::function<void(QPointF)>) override { return false; }
    void stop() override {}
    std::optional<QPointF> location() override { return std::nullopt; }
};

// A view that paints a known face with a clear rim and writes down what reaches it.
class RecordingView : public View {
public:
    RecordingView() : View({0, 0, 320, 320}) {}
    void draw(Canvas& canvas) override {
        ++draws;
        canvas.fill(Path::roundedRect({16, 16, 288, 288}, 30, 30), {0.2, 0.5, 0.9, 0.8});
    }
    void mouseMoved(const Event& e) override { moves.push_back(e.location); }
    void mouseExited(const Event& e) override { exits.push_back(e.location); }
    void mouseDown(const Event& e) override { downs.push_back(e.location); }
    void keyDown(const Event& e) override { keys.push_back(e.charactersIgnoringModifiers); }
    bool acceptsFirstResponder() const override { return true; }

    std::vector<Point> moves, exits, downs;
    std::vector<std::string> keys;
    int draws = 0;
};

// KWin's fake input on a connection of its own: the pointer in the compositor's coordinates,
// keys by evdev code.
class FakeInput {
public:
    FakeInput() : display_(wl_display_connect(nullptr)) {
        if (!display_) return;
        wl_registry* registry = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {
            .global =
                [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t version) {
                    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
                    *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
                },
            .global_remove = [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, &input_);
        wl_display_roundtrip(display_);
        wl_registry_destroy(registry);
        if (input_) org_kde_kwin_fake_input_authenticate(input_, "tavi tests", "drives the panel under test");
        sync();
    }
    ~FakeInput() {
        if (input_) destroyFakeInput(input_);
        if (display_) wl_display_disconnect(display_);
    }
    bool available() const { return input_ && org_kde_kwin_fake_input_get_version(input_) >= 4; }

    void moveTo(double x, double y) {
        org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(x), wl_fixed_from_double(y));
        sync();
    }
    void click() {
        org_kde_kwin_fake_input_button(input_, BTN_LEFT, 1);
        org_kde_kwin_fake_input_button(input_, BTN_LEFT, 0);
        sync();
    }
    void type(std::uint32_t key) {
        org_kde_kwin_fake_input_keyboard_key(input_, key, 1);
        org_kde_kwin_fake_input_keyboard_key(input_, key, 0);
        sync();
    }

private:
    void sync() { wl_display_roundtrip(display_); }

    wl_display* display_;
    org_kde_kwin_fake_input* input_ = nullptr;
};

QApplication& application() {
    static int argc = 1;
    static char name[] = "tavi-layer-shell-tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");  // as the agent runs: Qt on XWayland
    static QApplication app(argc, argv);
    return app;
}

class LayerShellPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(geometryLog_.isValid());
        qputenv("TAVI_TEST_PANEL_GEOMETRY_FILE", geometryFile().toUtf8());
        connection_ = WaylandConnection::connect();
        ASSERT_TRUE(connection_) << "no Wayland compositor at WAYLAND_DISPLAY";
        windowing_ = LayerShellWindowing::create(*connection_);
        ASSERT_TRUE(windowing_) << "the compositor offers no layer shell";
    }
    void TearDown() override { qunsetenv("TAVI_TEST_PANEL_GEOMETRY_FILE"); }

    // The event loop as the agent's runs it, whose sleeps send what the connection holds; the
    // tests' loop never sleeps, so it sends.
    bool until(const std::function<bool()>& done, int timeoutMs) {
        return test::processEventsUntil(
            [&] {
                connection_->flush();
                return done();
            },
            timeoutMs);
    }
    void waitFor(int ms) {
        until([] { return false; }, ms);
    }

    QString geometryFile() const { return geometryLog_.filePath("geometry"); }
    QByteArray geometryLines() const {
        QFile file(geometryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A dial's panel centred on a point of the compositor's (Qt's) coordinates, shown.
    std::unique_ptr<LayerShellPanel> showPanel(QPointF qtCentre, std::shared_ptr<RecordingView> view) {
        const Point centre = QtScreenCoordinates::toCore(qtCentre);
        auto panel = windowing_->createPanel({centre.x - 160, centre.y - 160, 320, 320}, PanelOptions{});
        auto* layerPanel = static_cast<LayerShellPanel*>(panel.release());
        layerPanel->setContentView(view);
        layerPanel->makeKeyAndOrderFront();
        layerPanel->makeFirstResponder(*view);
        EXPECT_TRUE(until([&] { return layerPanel->lastFrame() != nullptr; }, 3000));
        // The compositor maps the surface with that first buffer.
        connection_->roundtrip();
        waitFor(50);
        return std::unique_ptr<LayerShellPanel>(layerPanel);
    }

    QTemporaryDir geometryLog_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<LayerShellWindowing> windowing_;
};

TEST_F(LayerShellPanelTest, CommitsTheDialsGeometryCentredOnThePointAndTheFrameTheCanvasDrew) {
    auto view = std::make_shared<RecordingView>();
    auto panel = showPanel({700, 450}, view);

    // Drawn at the output's scale, so a scale of 2 is sharp.
    const int scale = WaylandOutputs(*connection_).at({700, 450})->scale;
    EXPECT_EQ(geometryLines(),
              QByteArray("size=320x320 anchors=5 margins=290,0,0,540 scale=") + QByteArray::number(scale) + "\n");
    ASSERT_NE(panel->lastFrame(), nullptr);
    const QImage& frame = *panel->lastFrame();
    QtViewRenderer renderer(scale);
    const QImage expected = renderer.render(*view);
    EXPECT_EQ(frame.size(), QSize(320, 320) * scale);
    EXPECT_TRUE(frame == expected.convertToFormat(frame.format()));
    // Translucent: the rim stays clear, the face is drawn as it is, not over black.
    EXPECT_EQ(qAlpha(frame.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(160 * scale, 160 * scale)), 204);
}

TEST_F(LayerShellPanelTest, PointerAndKeysReachTheViewThroughTheCompositorAndTheLocalMonitors) {
    FakeInput input;
    ASSERT_TRUE(input.available()) << "KWin offers no fake input to this program (its desktop entry?)";
    auto view = std::make_shared<RecordingView>();
    auto panel = showPanel({700, 450}, view);

    // Where the compositor put the surface: its corners in view coordinates (y up).
    input.moveTo(545, 295);
    ASSERT_TRUE(until([&] { return !view->moves.empty(); }, 2000));
    EXPECT_NEAR(view->moves.back().x, 5, 1);
    EXPECT_NEAR(view->moves.back().y, 315, 1);
    input.moveTo(700, 450);
    ASSERT_TRUE(until([&] { return view->moves.back().x > 100; }, 2000));
    EXPECT_NEAR(view->moves.back().x, 160, 1);
    EXPECT_NEAR(view->moves.back().y, 160, 1);
    input.click();
    ASSERT_TRUE(until([&] { return !view->downs.empty(); }, 2000));
    EXPECT_NEAR(view->downs.back().x, 160, 1);

    // Keys pass the application's local monitors first, as on X11; Escape is swallowed there.
    QtEventMonitors monitors(std::make_unique<NoPointer>());
    std::vector<std::string> seenByMonitor;
    monitors.addLocalMonitor(EventMask::KeyDown, [&](const Event& e) -> std::optional<Event> {
        seenByMonitor.push_back(e.charactersIgnoringModifiers);
        if (e.keyCode == KeyCode::Escape) return std::nullopt;
        return e;
    });
    input.type(KEY_2);
    input.type(KEY_ESC);
    input.type(KEY_9);
    ASSERT_TRUE(until([&] { return seenByMonitor.size() == 3; }, 2000));
    EXPECT_EQ(seenByMonitor, (std::vector<std::string>{"2", "\x1b", "9"}));
    EXPECT_EQ(view->keys, (std::vector<std::string>{"2", "9"}));

    input.moveTo(1200, 900);
    ASSERT_TRUE(until([&] { return !view->exits.empty(); }, 2000));
    EXPECT_EQ(view->exits.size(), 1u);
}

// The animation asks for a redraw 60 times a second; the panel draws at most once per frame the
// compositor shows, the latest state, and requests in one turn make one frame.
TEST_F(LayerShellPanelTest, DrawsOneFramePerFrameCallback) {
    auto view = std::make_shared<RecordingView>();
    auto panel = showPanel({700, 450}, view);
    ASSERT_TRUE(until([&] { return !panel->awaitsFrame(); }, 2000));

    const int before = view->draws;
    for (int i = 0; i < 5; ++i) panel->setNeedsDisplay();
    ASSERT_TRUE(until([&] { return view->draws > before; }, 2000));
    EXPECT_EQ(view->draws, before + 1);
    // Asked again while that frame is with the compositor: drawn once, when it has shown it.
    EXPECT_TRUE(panel->awaitsFrame());
    panel->setNeedsDisplay();
    panel->setNeedsDisplay();
    ASSERT_TRUE(until([&] { return view->draws == before + 2; }, 2000));
    waitFor(100);
    EXPECT_EQ(view->draws, before + 2) << "nothing more was asked for";
}

// Near the output's edges the panel stays centred on the point and hangs over the edge, as on X11.
TEST_F(LayerShellPanelTest, StaysCentredOnThePointAtTheOutputsEdges) {
    FakeInput input;
    ASSERT_TRUE(input.available()) << "KWin offers no fake input to this program (its desktop entry?)";
    const QRect output = WaylandOutputs(*connection_).at({0, 0})->logical;
    const QPointF centres[] = {{20, 20}, {output.right() - 20.0, output.bottom() - 20.0}, {20, output.bottom() - 20.0}};
    for (const QPointF centre : centres) {
        SCOPED_TRACE(testing::Message() << "centre " << centre.x() << "," << centre.y());
        auto view = std::make_shared<RecordingView>();
        auto panel = showPanel(centre, view);
        input.moveTo(centre.x() - 6, centre.y() - 6);
        ASSERT_TRUE(until([&] { return !view->moves.empty(); }, 2000));
        EXPECT_NEAR(view->moves.back().x, 154, 1);
        EXPECT_NEAR(view->moves.back().y, 166, 1);
        panel->orderOut();
        input.moveTo(output.center().x(), output.center().y());
    }
}

// With outputs side by side the panel goes on the one under its centre, its margins counted from
// that output's corner.
TEST_F(LayerShellPanelTest, GoesOnTheOutputUnderItsCentre) {
    FakeInput input;
    ASSERT_TRUE(input.available()) << "KWin offers no fake input to this program (its desktop entry?)";
    WaylandOutputs outputs(*connection_);
    const QRect first = outputs.at({0, 0})->logical;
    const QRect second = outputs.at(QPointF(first.right() + 100, first.center().y()))->logical;
    if (second == first) GTEST_SKIP() << "one output";
    const QPointF centre(second.left() + 400, second.top() + 300);
    auto view = std::make_shared<RecordingView>();
    auto panel = showPanel(centre, view);

    EXPECT_TRUE(geometryLines().contains("margins=140,0,0,240 ")) << geometryLines().toStdString();
    input.moveTo(centre.x() - 6, centre.y() - 6);
    ASSERT_TRUE(until([&] { return !view->moves.empty(); }, 2000));
    EXPECT_NEAR(view->moves.back().x, 154, 1);
    EXPECT_NEAR(view->moves.back().y, 166, 1);
}

TEST_F(LayerShellPanelTest, OrderedOutTheSurfaceIsGoneAndHearsNothing) {
    FakeInput input;
    ASSERT_TRUE(input.available()) << "KWin offers no fake input to this program (its desktop entry?)";
    auto view = std::make_shared<RecordingView>();
    auto panel = showPanel({1000, 500}, view);
    input.moveTo(1000, 500);
    ASSERT_TRUE(until([&] { return !view->moves.empty(); }, 2000));

    panel->orderOut();
    EXPECT_FALSE(panel->isShown());
    connection_->roundtrip();
    waitFor(50);
    const auto movesBefore = view->moves.size();
    input.moveTo(1010, 510);
    input.type(KEY_3);
    connection_->roundtrip();
    waitFor(100);
    EXPECT_EQ(view->moves.size(), movesBefore);
    EXPECT_TRUE(view->keys.empty());
    EXPECT_TRUE(view->exits.empty()) << "ordering out is no dismissal";

    // Shown again, it draws and hears the pointer as before.
    const int drawsBefore = view->draws;
    panel->makeKeyAndOrderFront();
    ASSERT_TRUE(until([&] { return view->draws > drawsBefore && !panel->awaitsFrame(); }, 2000));
    input.moveTo(1000, 500);
    EXPECT_TRUE(until([&] { return view->moves.size() > movesBefore && view->moves.back().x == 160; }, 2000));
}

}  // namespace
}  // namespace tavi
