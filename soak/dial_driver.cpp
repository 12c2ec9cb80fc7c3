// Drives dial sessions on the desktop agent through XTest, as a user would: a shake at the
// screen's centre, the dial shown, then Escape or a digit (every tenth session pastes one file).
// At the sessions named on the command line it prints, once the agent has been idle for half a
// minute, its resident, proportional and private memory, open file descriptors, threads and X
// windows, and its wake-ups over one quiet second, so growth can be compared between two points
// of one run.
// Usage: dial_driver AGENT_PID SESSIONS CHECKPOINT...
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "XTestUser.h"

namespace {

using namespace soak;

long statusField(long pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

int entries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    int n = 0;
    while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

long switchesOfAllThreads(long pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
    }
    closedir(dir);
    return total;
}

// Whether another client holds the pointer (or the keyboard): ours cannot take it then. An
// agent that kept a grab after its dial closed would take every move of the user's pointer.
bool pointerGrabbedElsewhere() {
    const Window root = DefaultRootWindow(display);
    const int status = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(display, CurrentTime);
    return status == AlreadyGrabbed;
}

bool keyboardGrabbedElsewhere() {
    const int status =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    return status == AlreadyGrabbed;
}

// Proportional and private memory from smaps_rollup: what the agent costs beyond the shared
// libraries that resident size counts in full. Private counts clean library pages too while no
// other process maps them, so it moves with the rest of the machine; dirty is what the agent
// itself wrote (heap, stacks, caches).
struct Memory {
    long pssKb = 0, privateKb = 0, dirtyKb = 0;
};

Memory memoryOf(long pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    std::string line;
    while (std::getline(rollup, line)) {
        const auto kb = [&](const char* field) { return std::atol(line.c_str() + std::strlen(field)); };
        if (line.rfind("Pss:", 0) == 0) memory.pssKb = kb("Pss:");
        else if (line.rfind("Private_Clean:", 0) == 0) memory.privateKb += kb("Private_Clean:");
        else if (line.rfind("Private_Dirty:", 0) == 0) memory.dirtyKb = kb("Private_Dirty:");
    }
    memory.privateKb += memory.dirtyKb;
    return memory;
}

void report(long pid, int session) {
    // Past the last paste run and anything that lingers after it: what is counted then is what
    // stays.
    std::this_thread::sleep_for(32s);
    const long before = switchesOfAllThreads(pid);
    std::this_thread::sleep_for(1s);
    const long idle = switchesOfAllThreads(pid) - before;
    const Memory memory = memoryOf(pid);
    std::printf(
        "session %d rss_kb %ld pss_kb %ld private_kb %ld dirty_kb %ld fds %d threads %d x_windows %d "
        "idle_wakeups_per_s %ld grabs "
        "%d\n",
        session, statusField(pid, "VmRSS:"), memory.pssKb, memory.privateKb, memory.dirtyKb,
        entries("/proc/" + std::to_string(pid) + "/fd"), entries("/proc/" + std::to_string(pid) + "/task"),
        windowsBelow(DefaultRootWindow(display), anyWindow), idle,
        pointerGrabbedElsewhere() + keyboardGrabbedElsewhere());
    XSync(display, False);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dial_driver AGENT_PID SESSIONS CHECKPOINT...\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const int sessions = std::atoi(argv[2]);
    std::set<int> checkpoints;
    for (int i = 3; i < argc; ++i) checkpoints.insert(std::atoi(argv[i]));
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    // Windows come and go while the tree is walked: a request about one just gone is no answer.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int cx = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int cy = DisplayHeight(display, DefaultScreen(display)) / 2;

    double slowestOpen = 0;
    int lostKeys = 0;
    for (int session = 1; session <= sessions; ++session) {
        const auto start = Clock::now();
        shake(cx, cy);
        if (!waitFor(true, 3000ms)) {
            std::fprintf(stderr, "dial_driver: session %d: no dial after the shake\n", session);
            return 1;
        }
        slowestOpen = std::max(slowestOpen, std::chrono::duration<double>(Clock::now() - start).count());
        std::this_thread::sleep_for(40ms);  // quicker than any hand
        tap(session % 10 == 0 ? XK_1 : XK_Escape);
        if (!waitFor(false, 2000ms)) {
            // A key that did not reach the dial: counted, then Escape must still close it.
            std::fprintf(stderr, "dial_driver: session %d: the key did not close the dial\n", session);
            ++lostKeys;
            tap(XK_Escape);
            if (!waitFor(false, 2000ms)) {
                std::fprintf(stderr, "dial_driver: session %d: the dial stays open\n", session);
                return 1;
            }
        }
        if (session % 10 == 0) std::this_thread::sleep_for(700ms);  // the paste run of one file
        if (checkpoints.count(session)) report(pid, session);
    }
    std::printf("sessions %d slowest_shake_to_dial_ms %.0f lost_keys %d\n", sessions, slowestOpen * 1000, lostKeys);
    XCloseDisplay(display);
    return 0;
}
