#include "platform/kwin/KWinScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace tavi {
namespace {

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* agentInterface = "io.github.tavi.KWin1";

// The user's runtime folder, if it is theirs alone: the scripts are written there. Otherwise
// nothing, and `problem` says why.
QString privateFolder(QString* problem = nullptr) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    struct stat info {};
    QString why;
    if (folder.isEmpty()) why = "the session has no runtime folder (XDG_RUNTIME_DIR)";
    else if (stat(QFile::encodeName(folder).constData(), &info) != 0)
        why = QString("the runtime folder %1 cannot be read: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
    else if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
        why = QString("the runtime folder %1 is not a folder of this user's alone").arg(folder);
    if (why.isEmpty()) return folder;
    if (problem) *problem = why;
    return {};
}

bool writeAll(int fd, const QByteArray& text) {
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Puts a new file of mode 600 holding `text` at `path`, whatever was there: a file, a link, a
// script another agent left. It is written whole under a fresh name first (O_EXCL: nothing
// planted is opened or followed), then renamed over `path`, which replaces a link itself, never
// what it points to; KWin reads the file later, on a thread of its own, and must find all of it.
// 0, or the errno of the step that failed.
int writePrivateFile(const QString& path, const QByteArray& text) {
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    errno = 0;
    if (fchmod(fd, 0600) != 0 || !writeAll(fd, text)) error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.constData());
    return error;
}

QString errorText(int error) { return QString::fromLocal8Bit(strerror(error)); }

QByteArray scriptText(const char* resource) {
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bus connection's unique name (":1.42"): the one thing the agent puts into the script, so
// nothing else may reach it.
bool isUniqueName(const QString& name) {
    static const QRegularExpression pattern(R"(^:[0-9]+\.[0-9]+$)");
    return pattern.match(name).hasMatch();
}

std::optional<int> integerArgument(const QVariant& value) {
    const int type = value.metaType().id();
    if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Double) return qRound(value.toDouble());
    return std::nullopt;
}

QDBusMessage scriptingCall(const char* method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kwinService, "/Scripting", "org.kde.kwin.Scripting", method);
    message.setArguments(arguments);
    return message;
}

}  // namespace

KWinScript::KWinScript(QDBusConnection bus)
    : bus_(std::move(bus)),
      kwinWatcher_(new QDBusServiceWatcher(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    bus_.registerVirtualObject(objectPath, this);
    connect(kwinWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { followKWin(owner); });
}

KWinScript::~KWinScript() {
    if (loaded_) callScripting("unloadScript", {QString(pluginName)});
    for (const auto& [plugin, file] : activations_) {
        callScripting("unloadScript", {plugin});
        QFile::remove(file);
    }
    if (!scriptFile_.isEmpty()) QFile::remove(scriptFile_);
    bus_.unregisterObject(objectPath);
}

QDBusMessage KWinScript::callScripting(const char* method, const QVariantList& arguments) {
    return bus_.call(scriptingCall(method, arguments), QDBus::Block, 2000);
}

// Sent in order on one connection and taken in order by KWin; the agent waits for none.
void KWinScript::sendScripting(const char* method, const QVariantList& arguments) {
    bus_.send(scriptingCall(method, arguments));
}

bool KWinScript::load() {
    if (loaded_) return true;
    if (kwinOwner_.isEmpty()) kwinOwner_ = bus_.interface()->serviceOwner(kwinService).value();
    if (kwinOwner_.isEmpty()) return fail("KWin is not on the session bus");
    const QString agent = bus_.baseService();
    if (!isUniqueName(agent)) return fail("the agent is not connected to the session bus");
    // Only one agent runs in a session, and it loads the script after making sure of that: a
    // script of this name is one an agent left behind when it ended without unloading it (a
    // kill, a crash), and it still calls that agent's connection, which is gone, at every move.
    // It goes even when this agent's own cannot be loaded.
    unloadLeftScript();
    QString why;
    const QString folder = privateFolder(&why);
    if (folder.isEmpty()) return fail("cannot write Tavi's KWin script: " + why);
    const QByteArray text = scriptText(":/kwin/tavi.js").replace("@AGENT@", agent.toLatin1());
    if (text.isEmpty()) return fail("the program holds no KWin script");
    scriptFile_ = folder + "/tavi-kwin.js";
    int error = writePrivateFile(scriptFile_, text);
    // A folder at the name is no file the agent may take away: this agent's own name then.
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) {
        scriptFile_ = QString("%1/tavi-kwin-%2.js").arg(folder).arg(getpid());
        error = writePrivateFile(scriptFile_, text);
    }
    if (error != 0) {
        const QString file = scriptFile_;
        scriptFile_.clear();
        return fail(QString("cannot write Tavi's KWin script %1: %2").arg(file, errorText(error)));
    }
    // KWin takes the name again only once the script it unloaded is deleted, a moment later.
    QDBusMessage loaded;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) unloadLeftScript();
        loaded = callScripting("loadScript", {scriptFile_, QString(pluginName)});
        if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() >= 0) break;
    }
    QString failure;
    if (loaded.type() != QDBusMessage::ReplyMessage)
        failure = QString("KWin did not load Tavi's script %1: %2").arg(scriptFile_, loaded.errorMessage());
    else if (loaded.arguments().value(0).toInt() < 0)
        failure = QString("KWin did not load Tavi's script %1: another script named \"%2\" stays loaded")
                      .arg(scriptFile_, pluginName);
    if (failure.isEmpty()) {
        const QDBusMessage started = callScripting("start", {});
        if (started.type() != QDBusMessage::ReplyMessage)
            failure = QString("KWin did not start Tavi's script: %1").arg(started.errorMessage());
    }
    if (!failure.isEmpty()) {
        callScripting("unloadScript", {QString(pluginName)});
        QFile::remove(scriptFile_);
        scriptFile_.clear();
        return fail(failure);
    }
    loaded_ = true;
    problem_.clear();
    return true;
}

// KWin unloads the first script of the name at each call, and answers false once there is none.
void KWinScript::unloadLeftScript() {
    for (int unloads = 0; unloads < 16; ++unloads) {
        const QDBusMessage unloaded = callScripting("unloadScript", {QString(pluginName)});
        if (unloaded.type() != QDBusMessage::ReplyMessage || !unloaded.arguments().value(0).toBool()) return;
    }
}

// Said once for each new reason: the trust check asks again each time the user does.
bool KWinScript::fail(const QString& why) {
    if (why != problem_) std::cerr << "tavi: " << why.toLocal8Bit().constData() << std::endl;
    problem_ = why;
    return false;
}

bool KWinScript::hasReported(int timeoutMs) {
    if (reported_ || !loaded_) return reported_;
    QEventLoop wait;
    // A timer of its own, stopped on the way out: a single shot would still wake the agent later.
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(this, &KWinScript::reported, &wait, &QEventLoop::quit);
    timeout.start(timeoutMs);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return reported_;
}

std::optional<std::uint64_t> KWinScript::activeWindow() const { return active_; }

QString KWinScript::activeWindowClass() const { return active_ ? activeClass_ : QString(); }

void KWinScript::activate(std::uint64_t window) {
    const auto found = windowIds_.find(window);
    const QString folder = privateFolder();
    if (found == windowIds_.end() || !loaded_ || folder.isEmpty()) return;
    const QUuid id = QUuid::fromString(found->second);
    if (id.isNull()) return;
    const QString plugin = QString("tavi-activate-%1-%2").arg(getpid()).arg(nextActivation_++);
    const QByteArray text = scriptText(":/kwin/activate.js")
                                .replace("@WINDOW@", id.toString().toLatin1())
                                .replace("@AGENT@", bus_.baseService().toLatin1())
                                .replace("@PLUGIN@", plugin.toLatin1());
    const QString file = folder + "/" + plugin + ".js";
    if (const int error = writePrivateFile(file, text); error != 0) {
        std::cerr << "tavi: cannot write KWin's activation script " << QFile::encodeName(file).constData() << ": "
                  << strerror(error) << std::endl;
        return;
    }
    activations_[plugin] = file;
    sendScripting("loadScript", {file, plugin});
    sendScripting("start", {});
}

QString KWinScript::introspect(const QString&) const {
    return QString(R"(<interface name="%1">
  <method name="PointerMoved"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="WindowActivated"><arg name="id" type="s" direction="in"/><arg name="resourceClass" type="s" direction="in"/></method>
  <method name="WindowRemoved"><arg name="id" type="s" direction="in"/></method>
  <method name="Done"><arg name="plugin" type="s" direction="in"/></method>
</interface>
)")
        .arg(agentInterface);
}

bool KWinScript::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    if (kwinOwner_.isEmpty() || message.service() != kwinOwner_ || message.interface() != agentInterface) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied, "Only KWin's script calls here"));
        return true;
    }
    // Every call is answered: KWin would otherwise keep each one pending until it times out.
    connection.send(message.createReply());
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    if (member == "PointerMoved" && arguments.size() == 2) {
        const auto x = integerArgument(arguments[0]);
        const auto y = integerArgument(arguments[1]);
        if (!x || !y) return true;
        pointer_ = QPoint(*x, *y);
        if (onPointerMoved) onPointerMoved(*pointer_);
    } else if (member == "WindowActivated" && arguments.size() == 2) {
        windowActivated(arguments[0].toString(), arguments[1].toString());
    } else if (member == "WindowRemoved" && arguments.size() == 1) {
        windowRemoved(arguments[0].toString());
    } else if (member == "Done" && arguments.size() == 1) {
        activationDone(arguments[0].toString());
    } else {
        return true;
    }
    if (!reported_) {
        reported_ = true;
        emit reported();
    }
    return true;
}

void KWinScript::windowActivated(const QString& id, const QString& resourceClass) {
    if (id.isEmpty()) {
        active_.reset();
        return;
    }
    auto [entry, added] = handles_.try_emplace(id, nextHandle_);
    if (added) windowIds_[nextHandle_++] = id;
    active_ = entry->second;
    activeClass_ = resourceClass;
}

// A window that has gone is forgotten: its handle then names nothing, which is what it should.
void KWinScript::windowRemoved(const QString& id) {
    const auto found = handles_.find(id);
    if (found == handles_.end()) return;
    if (active_ == found->second) active_.reset();
    windowIds_.erase(found->second);
    handles_.erase(found);
}

void KWinScript::activationDone(const QString& plugin) {
    const auto found = activations_.find(plugin);
    if (found == activations_.end()) return;
    sendScripting("unloadScript", {plugin});
    QFile::remove(found->second);
    activations_.erase(found);
}

// A KWin that replaced the one the script was loaded into has none of the agent's scripts.
void KWinScript::followKWin(const QString& owner) {
    const bool wanted = loaded_;
    kwinOwner_ = owner;
    loaded_ = false;
    reported_ = false;
    pointer_.reset();
    active_.reset();
    handles_.clear();
    windowIds_.clear();
    for (const auto& [plugin, file] : activations_) QFile::remove(file);
    activations_.clear();
    if (wanted && !owner.isEmpty()) load();
}

}  // namespace tavi
