#include "platform/wayland/DataControl.h"

#include <wayland-client.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/wayland/DataControlProtocols.h"
#include "platform/wayland/WaylandConnection.h"

namespace tavi {
namespace {

template <class P> class DataControlOver final : public DataControl {
public:
    DataControlOver(std::shared_ptr<WaylandConnection> session, std::unique_ptr<WaylandConnection> own)
        : DataControl(std::move(session), std::move(own)) {}
    ~DataControlOver() override {
        {
            const std::lock_guard lock(connection_->readerMutex());
            dropAll();
            unbind();
        }
        connection_->flush();
    }

    const char* managerInterface() const override { return P::managerInterface->name; }
    bool hasPrimarySelection() const override { return primarySelection_; }

private:
    // The manager is moved to the reader's queue before it makes anything, so the device and the
    // sources it makes are handled on the reading thread as they come: the readers' requests
    // (each with a descriptor), and another client's selections, each let go the moment it is
    // announced, as a plain listener does. Left for the main thread, a storm of them would pile
    // up in memory (every type of every offer) and slow the reading down until the compositor's
    // buffer to the agent filled.
    bool bind() override {
        static const typename P::DeviceListener listener = {
            .data_offer = onDataOffer,
            .selection = onSelection,
            .finished = onFinished,
            .primary_selection = onSelection,
        };
        wl_seat* seat = connection_->seat();
        const std::lock_guard lock(connection_->readerMutex());
        manager_ = connection_->bind<typename P::Manager>(*P::managerInterface, P::version);
        if (!manager_ || !seat) return false;
        primarySelection_ = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(manager_)) >= P::primarySelectionVersion;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(manager_), connection_->readerQueue());
        device_ = P::getDevice(manager_, seat);
        P::addListener(device_, &listener, this);
        connection_->flush();
        return true;
    }
    void unbind() override {
        destroyDevice();
        if (manager_) P::destroyManager(manager_);
        manager_ = nullptr;
    }
    void* newSource(const SelectionOffer& offer) override {
        static const typename P::SourceListener listener = {.send = onSend, .cancelled = onCancelled};
        auto* source = P::createSource(manager_);
        for (const auto& [mimeType, body] : offer.bodies) P::offer(source, mimeType.c_str());
        P::addListener(source, &listener, this);
        return source;
    }
    void setSource(Selection selection, void* source) override {
        auto* typed = static_cast<typename P::Source*>(source);
        selection == Selection::Primary ? P::setPrimarySelection(device_, typed) : P::setSelection(device_, typed);
    }
    void destroySource(void* source) override { P::destroySource(static_cast<typename P::Source*>(source)); }
    void destroyDevice() override {
        if (device_) P::destroyDevice(device_);
        device_ = nullptr;
    }

    static void onSend(void* data, typename P::Source* source, const char* mimeType, std::int32_t fd) {
        static_cast<DataControlOver*>(data)->handleSend(source, mimeType, fd);
    }
    static void onCancelled(void* data, typename P::Source* source) {
        static_cast<DataControlOver*>(data)->handleCancelled(source);
    }
    // Another client's selection: the agent never reads one, so its offer is let go as soon as
    // the selection it stands for is announced (not before: libwayland takes an event naming an
    // object the client has already let go for a broken connection). The offer's types are
    // dropped unread meanwhile.
    static void onDataOffer(void*, typename P::Device*, typename P::Offer*) {}
    static void onSelection(void*, typename P::Device*, typename P::Offer* offer) {
        if (offer) P::destroyOffer(offer);
    }
    static void onFinished(void* data, typename P::Device*) { static_cast<DataControlOver*>(data)->handleFinished(); }

    typename P::Manager* manager_ = nullptr;
    typename P::Device* device_ = nullptr;
    bool primarySelection_ = false;
};

template <class P> std::shared_ptr<DataControl> createOver(std::shared_ptr<WaylandConnection> session,
                                                           std::unique_ptr<WaylandConnection> own) {
    return std::make_shared<DataControlOver<P>>(std::move(session), std::move(own));
}

}  // namespace

bool DataControl::isOffered(const WaylandConnection& connection) {
    return connection.has(ExtProtocol::managerInterface->name) || connection.has(WlrProtocol::managerInterface->name);
}

// A device holds the session's connection, so a connection's entry expires before the connection
// goes and no later connection at the same address can meet it.
std::shared_ptr<DataControl> DataControl::of(std::shared_ptr<WaylandConnection> session) {
    static std::map<const WaylandConnection*, std::weak_ptr<DataControl>> devices;
    std::erase_if(devices, [](const auto& entry) { return entry.second.expired(); });
    if (!session || session->isLost() || !isOffered(*session)) return nullptr;
    if (auto device = devices[session.get()].lock()) return device;
    auto own = WaylandConnection::connect(WaylandConnection::OnLoss::CarryOn);
    if (!own) return nullptr;
    const WaylandConnection* key = session.get();
    const bool ext = own->has(ExtProtocol::managerInterface->name);
    std::shared_ptr<DataControl> device = ext ? createOver<ExtProtocol>(std::move(session), std::move(own))
                                              : createOver<WlrProtocol>(std::move(session), std::move(own));
    if (!device->bind()) return nullptr;
    devices[key] = device;
    return device;
}

DataControl::DataControl(std::shared_ptr<WaylandConnection> session, std::unique_ptr<WaylandConnection> own)
    : session_(std::move(session)), connection_(std::move(own)), mainThread_(std::make_unique<QObject>()) {}

// What the agent held went with the lost connection; the compositor has let it go. The old
// connection's reading thread ends as the connection is replaced.
bool DataControl::connected() {
    if (!connection_->isLost()) return !deviceGone_;
    std::shared_ptr<WaylandConnection> fresh = WaylandConnection::connect(WaylandConnection::OnLoss::CarryOn);
    if (!fresh) return false;
    {
        const std::lock_guard lock(connection_->readerMutex());
        dropAll();
        unbind();
    }
    connection_ = std::move(fresh);
    deviceGone_ = !bind();
    return !deviceGone_;
}

// The derived destructor has let the sources and the device go already; nothing more can be
// handed over.
DataControl::~DataControl() {
    const std::lock_guard lock(connection_->readerMutex());
    handoffs_.clear();
}

// KWin 5.27 closes a connection whose buffer filled only when the client next sends something,
// so a drop may first show here: the selection is then set once more, on a new connection.
bool DataControl::setSelection(Selection selection, const SelectionOffer& offer) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connected()) return false;
        {
            const std::lock_guard lock(connection_->readerMutex());
            void* source = newSource(offer);
            // The previous source is destroyed before its cancel can arrive.
            setSource(selection, source);
            drop(held(selection));
            held(selection) = {.source = source, .offer = offer};
        }
        if (ownsSelection(selection)) return true;
        if (!connection_->isLost()) return false;
    }
    return false;
}

void DataControl::clearSelection(Selection selection) {
    {
        const std::lock_guard lock(connection_->readerMutex());
        if (!held(selection).source) return;
        if (!deviceGone_ && !connection_->isLost()) setSource(selection, nullptr);
        drop(held(selection));
    }
    connection_->flush();
}

void DataControl::dropSelection(Selection selection) {
    {
        const std::lock_guard lock(connection_->readerMutex());
        drop(held(selection));
    }
    connection_->flush();
}

// The round trip handles a cancel the compositor has sent meanwhile, which drops the source.
bool DataControl::ownsSelection(Selection selection) {
    {
        const std::lock_guard lock(connection_->readerMutex());
        if (!held(selection).source) return false;
    }
    if (!connection_->roundtrip()) return false;
    const std::lock_guard lock(connection_->readerMutex());
    return held(selection).source != nullptr;
}

std::size_t DataControl::pendingWrites() const { return writes_.pending(); }

// The selections stay the agent's only while it can serve them: leaving, it gives them up.
void DataControl::dropAll() {
    for (Held& each : held_) drop(each);
}

void DataControl::drop(Held& held) {
    if (held.source) destroySource(held.source);
    held = {};
}

void DataControl::handleSend(void* source, const char* mimeType, int fd) {
    FileDescriptor pipe(fd);
    const auto it =
        std::find_if(held_.begin(), held_.end(), [source](const Held& each) { return each.source == source; });
    if (it == held_.end()) return;
    auto body = it->offer.body(mimeType);
    if (!body || writes_.pending() + handoffs_.size() >= maxWrites) return;
    std::size_t written = 0;
    if (!PipeWrites::makeNonBlocking(pipe.get()) ||
        PipeWrites::writeAvailable(pipe.get(), *body, written) != PipeWrites::Progress::Waiting)
        return;
    handoffs_.push_back({.fd = std::move(pipe), .body = std::move(body), .written = written});
    if (handoffs_.size() == 1)
        QMetaObject::invokeMethod(
            mainThread_.get(), [this] { takeHandoffs(); }, Qt::QueuedConnection);
}

void DataControl::takeHandoffs() {
    const std::lock_guard lock(connection_->readerMutex());
    for (Handoff& handoff : handoffs_) writes_.start(std::move(handoff.fd), std::move(handoff.body), handoff.written);
    handoffs_.clear();
}

void DataControl::handleCancelled(void* source) {
    for (Held& each : held_)
        if (each.source == source) drop(each);
}

// The seat has gone: the device can set nothing more.
void DataControl::handleFinished() {
    dropAll();
    destroyDevice();
    deviceGone_ = true;
}

}  // namespace tavi
