/*
 * Follows the cursor through one capture cursor session per output and turns what it reports into
 * logical coordinates. A change of outputs or the seat gaining a pointer leads to follow(), which
 * matches the sessions to the outputs; losing the pointer drops them. Events from a session arrive
 * in CursorSessionListener, which calls enter() or moved(), and these set the shared entered_ and
 * position_. waitForEnter() blocks in a local event loop that enter() ends.
 */
#include "platform/wlroots/WlrootsCursorSessions.h"

#include <wayland-client.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutputs.h"

namespace tavi {
namespace {

std::int64_t nowMs() { return QDeadlineTimer::current().deadline(); }

}  // namespace

// The user data of a session's events is the Session itself, which leads back to its owner.
// Leaving an output is ignored, so position_ keeps the last place seen.
struct CursorSessionListener {
    using Session = WlrootsCursorSessions::Session;
    static Session& of(void* data) { return *static_cast<Session*>(data); }

    static constexpr ext_image_copy_capture_cursor_session_v1_listener listener = {
        .enter = [](void* data, ext_image_copy_capture_cursor_session_v1*) { of(data).owner->enter(); },
        .leave = [](void*, ext_image_copy_capture_cursor_session_v1*) {},
        .position = [](void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t x,
                       std::int32_t y) { of(data).owner->moved(of(data), QPoint(x, y)); },
        .hotspot = [](void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {},
    };
};

std::unique_ptr<WlrootsCursorSessions> WlrootsCursorSessions::create(std::shared_ptr<WaylandConnection> connection) {
    auto* sources = connection->bind<ext_output_image_capture_source_manager_v1>(
        ext_output_image_capture_source_manager_v1_interface, 1);
    auto* capture = connection->bind<ext_image_copy_capture_manager_v1>(ext_image_copy_capture_manager_v1_interface, 1);
    // On failure whichever manager was bound is destroyed here; on success the new object owns
    // both.
    if (!sources || !capture || !connection->has(wl_seat_interface.name)) {
        if (sources) ext_output_image_capture_source_manager_v1_destroy(sources);
        if (capture) ext_image_copy_capture_manager_v1_destroy(capture);
        return nullptr;
    }
    return std::unique_ptr<WlrootsCursorSessions>(new WlrootsCursorSessions(std::move(connection), sources, capture));
}

WlrootsCursorSessions::WlrootsCursorSessions(std::shared_ptr<WaylandConnection> connection,
                                             ext_output_image_capture_source_manager_v1* sources,
                                             ext_image_copy_capture_manager_v1* capture)
    : connection_(std::move(connection)), sources_(sources), capture_(capture) {
    // A seat of its own, whose capabilities say when there is a pointer to follow: asking for
    // one the seat never had is a protocol error.
    static constexpr wl_seat_listener seatListener = {
        .capabilities =
            [](void* data, wl_seat*, std::uint32_t capabilities) {
                static_cast<WlrootsCursorSessions*>(data)->capabilitiesChanged(capabilities);
            },
        .name = [](void*, wl_seat*, const char*) {},
    };
    seat_ = connection_->bind<wl_seat>(wl_seat_interface, WaylandConnection::seatVersion);
    if (seat_) wl_seat_add_listener(seat_, &seatListener, this);
    outputs_ = std::make_unique<WaylandOutputs>(*connection_);
    outputs_->onChange = [this] { follow(); };
    follow();
    madeAtMs_ = nowMs();
    connection_->flush();
}

WlrootsCursorSessions::~WlrootsCursorSessions() {
    // No change of outputs may call follow() during the teardown. The sessions go before the
    // pointer and the managers they were made from.
    outputs_->onChange = nullptr;
    for (auto& session : sessions_) destroy(*session);
    sessions_.clear();
    outputs_.reset();
    releasePointer();
    if (seat_) wl_seat_destroy(seat_);
    ext_image_copy_capture_manager_v1_destroy(capture_);
    ext_output_image_capture_source_manager_v1_destroy(sources_);
    connection_->flush();
}

void WlrootsCursorSessions::destroy(Session& session) {
    ext_image_copy_capture_cursor_session_v1_destroy(session.cursor);
    ext_image_capture_source_v1_destroy(session.source);
}

void WlrootsCursorSessions::releasePointer() {
    if (!pointer_) return;
    // The release request exists only from version 3 of the interface; an older object can only be
    // dropped on the client's side.
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer_);
    else wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
}

// The pointer object names the seat's pointer to the sessions; it has no surface, so the
// compositor sends it nothing. Without one there is nothing to follow.
void WlrootsCursorSessions::capabilitiesChanged(std::uint32_t capabilities) {
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // The event also comes when a keyboard or touch device changes; only the pointer's coming or
    // going matters here.
    if (pointer == (pointer_ != nullptr)) return;
    if (pointer) {
        pointer_ = wl_seat_get_pointer(seat_);
        follow();
    } else {
        for (auto& session : sessions_) destroy(*session);
        sessions_.clear();
        releasePointer();
    }
}

// One session for each output there is while the seat has a pointer: made when an output comes,
// dropped when it goes.
void WlrootsCursorSessions::follow() {
    // The seat's listener is set before outputs_, so a capability event handled in between finds
    // it null; the constructor calls follow() afterwards.
    if (!outputs_) return;
    const auto& outputs = outputs_->all();
    // With outputs 1 and 2 and sessions for 1 and 3, this drops 3 and the loop below adds 2.
    // Session has no destructor, so its protocol objects are destroyed by hand before the erase.
    std::erase_if(sessions_, [&](const std::unique_ptr<Session>& session) {
        const bool there = pointer_ && std::any_of(outputs.begin(), outputs.end(), [&](const auto& output) {
                               return output->name == session->outputName;
                           });
        if (!there) destroy(*session);
        return !there;
    });
    if (!pointer_) return;
    for (const auto& output : outputs) {
        const bool followed = std::any_of(sessions_.begin(), sessions_.end(),
                                          [&](const auto& session) { return session->outputName == output->name; });
        if (followed) continue;
        auto session = std::make_unique<Session>();
        session->owner = this;
        session->outputName = output->name;
        session->source = ext_output_image_capture_source_manager_v1_create_source(sources_, output->output);
        session->cursor =
            ext_image_copy_capture_manager_v1_create_pointer_cursor_session(capture_, session->source, pointer_);
        ext_image_copy_capture_cursor_session_v1_add_listener(session->cursor, &CursorSessionListener::listener,
                                                              session.get());
        // The listener holds the Session's address; behind a unique_ptr it stays put when the
        // vector grows.
        sessions_.push_back(std::move(session));
    }
}

// A buffer of 3840x2160 shown as 1920x1080 at (1920, 0) turns (1000, 500) into (2420, 250). An
// empty buffer would mean a division by zero, so then the position is only shifted.
QPointF WlrootsCursorSessions::toLogical(QPoint bufferPosition, QSize buffer, QRect logical) {
    if (buffer.isEmpty()) return QPointF(logical.topLeft()) + QPointF(bufferPosition);
    return QPointF(logical.x() + bufferPosition.x() * double(logical.width()) / buffer.width(),
                   logical.y() + bufferPosition.y() * double(logical.height()) / buffer.height());
}

void WlrootsCursorSessions::moved(const Session& session, QPoint bufferPosition) {
    const auto& outputs = outputs_->all();
    const auto found = std::find_if(outputs.begin(), outputs.end(),
                                    [&](const auto& each) { return each->name == session.outputName; });
    // Without the output's geometry the report is dropped, and position_ and entered_ stay as they
    // were.
    if (found == outputs.end() || (*found)->logical.isEmpty()) return;
    const WaylandOutputs::Output& output = **found;
    // Quarter turns swap the mode's width and height on the screen.
    const QSize mode = output.transform % 2 ? output.modePixels.transposed() : output.modePixels;
    // With no mode known, the size is worked out from the scale: 1280x720 at scale 2 gives
    // 2560x1440.
    const QSize buffer = mode.isEmpty() ? output.logical.size() * output.scale : mode;
    if (!entered_) enter();
    // Stored before the callback, so position() already gives the new place inside onMoved.
    position_ = toLogical(bufferPosition, buffer, output.logical);
    if (onMoved) onMoved(*position_);
}

void WlrootsCursorSessions::enter() {
    entered_ = true;
    if (waiting_) waiting_->quit();
}

bool WlrootsCursorSessions::waitForEnter(int timeoutMs) {
    if (entered_) return true;
    const std::int64_t left = madeAtMs_ + timeoutMs - nowMs();
    // The time is already up: one round trip takes in an enter event that the compositor sent but
    // that has not been handled yet.
    if (left <= 0) return connection_->roundtrip() && entered_;
    QEventLoop wait;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    // The timeout counts from the making of the sessions: 300 ms after it, a timeout of 1000
    // leaves 700.
    timeout.start(int(left));
    waiting_ = &wait;
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop lives on this stack, so enter() must not find it after the return.
    waiting_ = nullptr;
    return entered_;
}

}  // namespace tavi
