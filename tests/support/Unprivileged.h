#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace tavi::test {

// The user a test drops to when it runs as root, whom permission bits stop as they would stop
// anyone: "nobody", or its usual ids when the system has no such entry.
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};

inline UnprivilegedUser unprivilegedUser() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? UnprivilegedUser{nobody->pw_uid, nobody->pw_gid} : UnprivilegedUser{65534, 65534};
}

// Runs `check` without root's power to read any folder: in a child process as the unprivileged
// user when this process is root, here otherwise. Its exit status is the result; nothing when
// privileges cannot be dropped.
inline std::optional<int> runUnprivileged(const std::function<int()>& check) {
    if (geteuid() != 0) return check();
    const UnprivilegedUser user = unprivilegedUser();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(255);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace tavi::test
