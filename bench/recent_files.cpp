// recentFiles(999) and recentFiles(10) through the real Linux file service, against two references
// measured in the same run on the same warm folders: `ls -t --time=ctime`, and the floor, a minimal
// single-threaded loop of getdents64, one statx per entry and a top-K selection.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/sim/SimPlatform.h"

// Each folder size gets a scratch folder, a user-dirs.dirs that points at it, a check that both
// recentFiles and ls can list it, and then timed rounds of the five methods. The medians of those
// rounds become one table row, so the ratios in a row compare work done on the same files. The
// child processes started here inherit this environment.
extern char** environ;

namespace {

using namespace tavi;

// The simulated platform with the real file service, so recentFiles finds the folder through the
// XDG user dirs and lists it for real.
class BenchPlatform : public SimPlatform {
public:
    FileSystem& fileSystem() override { return linuxFiles; }
    LinuxFileSystem linuxFiles;
};

// Returns the raw wait status, which is 0 only when the program exited with code 0, or -1 if it
// could not be started. The argv pointers refer into args, which is this function's own copy and
// outlives the spawn.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; the child's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// Returns how many files were selected, at most k, or 0 if the folder cannot be opened. The names
// themselves are dropped, since only the time taken matters.
std::size_t floorTopK(const std::string& folder, std::size_t k) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    std::vector<std::pair<double, std::string>> files;
    std::vector<char> buffer(64 * 1024);
    // One call fills the buffer with many records; 0 at the end of the folder and -1 on an error
    // both end the loop.
    for (ssize_t got; (got = getdents64(dir, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            // Records vary in length, so the step comes from the record itself, and it is taken
            // before the continue below so that a skipped entry still advances.
            offset += entry->d_reclen;
            // Leaves out hidden files, and with them "." and "..".
            if (entry->d_name[0] == '.') continue;
            struct statx info {};
            if (statx(dir, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_CTIME, &info) == 0 &&
                S_ISREG(info.stx_mode))
                files.emplace_back(info.stx_ctime.tv_sec + info.stx_ctime.tv_nsec * 1e-9, entry->d_name);
        }
    }
    close(dir);
    k = std::min(k, files.size());
    // Only the first k places are put in order, newest first. The middle iterator may not pass the
    // end, hence the clamp of k above.
    std::partial_sort(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(k), files.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    return k;
}

// Sorts its own copy. The samples must not be empty; with 11 of them it returns index 5, the sixth
// smallest.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Backslash-escapes the characters that are special inside double quotes, so a folder a$b is
// written as a\$b.
std::string userDirsValue(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
        escaped += c;
    }
    return "XDG_DOWNLOAD_DIR=\"" + escaped + "\"\n";
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavi-bench-recent.XXXXXX";
    // mkdtemp replaces the X's in place, so scratch holds the real folder name from here on.
    if (!mkdtemp(scratch.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string config = scratch + "/config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    BenchPlatform bench;
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf(
        "recent files: %u cores, load average %.1f, warm cache, medians in ms\n"
        "floor = single-threaded getdents64 + statx + top-K; ls = ls -t --time=ctime\n",
        std::thread::hardware_concurrency(), load);
    std::printf("%9s  %10s %10s %10s %10s %10s  %9s %9s %9s\n", "entries", "tavi(999)", "tavi(10)", "floor(999)",
                "floor(10)", "ls", "999/floor", "10/floor", "ls/tavi");

    // Failures in the loop set this and break instead of returning, so the scratch folder is still
    // removed.
    int status = 0;
    for (const std::size_t entries : {1000u, 10000u, 100000u}) {
        const std::string folder = scratch + "/" + std::to_string(entries);
        if (run({TAVI_SOURCE_DIR "/scripts/make-bench-folder", std::to_string(entries), folder}) != 0) {
            std::fprintf(stderr, "make-bench-folder failed\n");
            status = 1;
            break;
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before recentFiles is called.
        std::ofstream(config + "/user-dirs.dirs") << userDirsValue(folder);

        const std::vector<std::pair<std::string, std::function<void()>>> methods = {
            {"tavi(999)", [] { FileGrabber::recentFiles(999); }},
            {"tavi(10)", [] { FileGrabber::recentFiles(10); }},
            {"floor(999)", [&] { floorTopK(folder, 999); }},
            {"floor(10)", [&] { floorTopK(folder, 10); }},
            {"ls",
             [&] {
                 run({"ls", "-t", "--time=ctime", folder});
             }},
        };
        if (FileGrabber::recentFiles(10).size() != 10 || run({"ls", "-t", "--time=ctime", folder}) != 0) {
            std::fprintf(stderr, "recentFiles or ls could not list %s\n", folder.c_str());
            status = 1;
            break;
        }
        std::map<std::string, std::vector<double>> samples;
        // The counts are odd, so each median is a true middle sample, and they shrink as the
        // folder grows to limit the running time.
        const int rounds = entries >= 100000 ? 11 : entries >= 10000 ? 31 : 101;
        // Round -1 warms the caches. Each round starts with another method, so that none always
        // runs right after ls has filled the caches with its own work.
        for (int round = -1; round < rounds; ++round) {
            for (std::size_t i = 0; i < methods.size(); ++i) {
                // Round -1 starts at index 0, round 0 at index 1, and round 4 is back at index 0.
                const auto& [name, work] = methods[(i + static_cast<std::size_t>(round + 1)) % methods.size()];
                const double ms = millisecondsOf(work);
                if (round >= 0) samples[name].push_back(ms);
            }
        }
        std::map<std::string, double> m;
        for (auto& [name, values] : samples) m[name] = median(values);
        std::printf("%9zu  %10.2f %10.2f %10.2f %10.2f %10.2f  %8.2fx %8.2fx %8.2fx\n", entries, m["tavi(999)"],
                    m["tavi(10)"], m["floor(999)"], m["floor(10)"], m["ls"], m["tavi(999)"] / m["floor(999)"],
                    m["tavi(10)"] / m["floor(10)"], m["ls"] / m["tavi(999)"]);
        // Shows each row as soon as it is measured, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so it cannot change the
    // exit status.
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
