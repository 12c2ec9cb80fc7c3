// The sound server killed while a sound plays, then started again: no call into the engine
// blocks meanwhile, and sounds come back once the server is there. A private server, so the
// session's own one (which other tests freeze and record) is left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/pulse/PulseAudioEngine.h"
#include "support/SinkMonitor.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tavi {
namespace {

using namespace std::chrono_literals;

// A PulseAudio server with a null sink named like the session's, on a socket of its own.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        // The server gets this folder as XDG_RUNTIME_DIR, which has to be accessible to its owner
        // alone.
        chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
        socket_ = runtime_.filePath("native").toStdString();
    }
    // Runs before the members are destroyed, so the process is gone and its socket removed before
    // the temporary folder is deleted.
    ~PrivateSoundServer() { kill(); }

    std::string address() const { return "unix:" + socket_; }

    // Returns true once the socket file exists, and false if the process cannot be spawned or no
    // socket appears in about five seconds. It may be called again after kill; the socket path
    // stays the same, so clients find the new server at the old address. TAVI_TEST_SINK must be
    // set.
    bool start() {
        const std::string sink = std::string("module-null-sink sink_name=") + std::getenv("TAVI_TEST_SINK") +
                                 " rate=44100 channels=1 norewinds=1";
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
        // The server stays in the foreground so that pid_ is the server itself and not a parent
        // that exits after forking. With -n it loads no default script, only the two modules named
        // here.
        std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--disable-shm=yes",
                                         "--log-level=error",
                                         "-L",
                                         sink,
                                         "-L",
                                         protocol};
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which must not change until the spawn; both
        // arrays end with a null pointer.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Its own runtime folder, and no bus or display where it could meet the session's server.
        std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + runtime_.path().toStdString()};
        for (char** v = environ; *v; ++v) {
            const std::string_view variable = *v;
            const bool shared = variable.starts_with("XDG_RUNTIME_DIR=") ||
                                variable.starts_with("DBUS_SESSION_BUS_ADDRESS=") || variable.starts_with("DISPLAY=");
            // The old XDG_RUNTIME_DIR is left out too, or the variable would appear twice.
            if (!shared) variables.emplace_back(variable);
        }
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
        for (int i = 0; i < 200; ++i) {
            struct stat info {};
            if (stat(socket_.c_str(), &info) == 0) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }

    void kill() {
        // Makes a second call harmless, such as the destructor's after an explicit kill.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        // Reaps the child, so that it is really gone and leaves no zombie.
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        // SIGKILL gives the server no chance to remove its socket. A leftover file would make the
        // next start report success before the new server listens.
        unlink(socket_.c_str());
    }

private:
    QTemporaryDir runtime_;
    std::string socket_;
    pid_t pid_ = 0;
};

// Points libpulse clients created during its life at another server; the engine and the monitors
// are therefore built after it.
class ScopedServerAddress {
public:
    explicit ScopedServerAddress(const std::string& address) {
        if (const char* old = std::getenv("PULSE_SERVER")) saved_ = old;
        setenv("PULSE_SERVER", address.c_str(), 1);
    }
    ~ScopedServerAddress() { setenv("PULSE_SERVER", saved_.c_str(), 1); }

private:
    std::string saved_;
};

std::shared_ptr<const AudioBuffer> tone(double seconds) {
    auto buffer = std::make_shared<AudioBuffer>();
    for (int i = 0; i < seconds * 44100; ++i)
        buffer->frames.push_back(0.2f * std::sin(2 * std::numbers::pi * 440 * i / 44100));
    return buffer;
}

// As the click-sound player asks: start when not running, schedule, play when idle.
double secondsToPlay(AudioEngine& engine, const std::shared_ptr<const AudioBuffer>& buffer) {
    const auto start = std::chrono::steady_clock::now();
    if (engine.isRunning() || engine.start()) {
        engine.scheduleBuffer(buffer, true);
        if (!engine.isPlaying()) engine.play();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One loud sample is enough.
bool heard(const SinkMonitor& monitor, std::size_t from) {
    for (float sample : monitor.record(from, 0.6))
        if (std::fabs(sample) > 0.005f) return true;
    return false;
}

TEST(SoundServerLoss, KilledWhilePlayingThenRestartedTheSoundsComeBack) {
    ASSERT_NE(std::getenv("TAVI_TEST_SINK"), nullptr) << "run inside scripts/test-session";
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    ScopedServerAddress address(server.address());
    const auto click = tone(0.02);
    PulseAudioEngine engine(44100);
    {
        // This monitor lives only in the block, so it is gone before its server is killed; a new
        // one is made after the restart.
        SinkMonitor monitor;
        secondsToPlay(engine, click);
        ASSERT_TRUE(heard(monitor, 0)) << "no sound before the fault";
    }

    // Two seconds of sound, with the server killed about 150 ms in, so most of the tone is still
    // unplayed at that moment.
    secondsToPlay(engine, tone(2.0));
    std::this_thread::sleep_for(150ms);
    server.kill();
    double slowest = 0;
    // The pauses alone keep the engine without a server for at least a second, with a play request
    // about every 10 ms.
    for (int i = 0; i < 100; ++i) {
        slowest = std::max(slowest, secondsToPlay(engine, click));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(slowest, 0.5) << "a play blocked on the dead server";

    ASSERT_TRUE(server.start());
    SinkMonitor monitor;
    bool back = false;
    double slowestAfter = 0;
    // Reconnecting may take more than one request, so up to 20 are made. Each listens from a fresh
    // position, and the loop ends at the first sound heard.
    for (int attempt = 0; attempt < 20 && !back; ++attempt) {
        const std::size_t from = monitor.frames();
        slowestAfter = std::max(slowestAfter, secondsToPlay(engine, click));
        back = heard(monitor, from);
    }
    EXPECT_TRUE(back) << "no sound after the server came back";
    EXPECT_LT(slowestAfter, 0.5);
    RecordProperty("slowest_play_while_dead_us", std::to_string(static_cast<int>(slowest * 1e6)));
}

}  // namespace
}  // namespace tavi
