// SPDX-License-Identifier: MIT
// Work in a forked child, as the running user or as one other than root,
// so that what the child changes in its own process (limits, user ids,
// umask) stays there.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace lumask {

// The user and group nobody, whom BecomeUnprivilegedUser makes a process
// when the tests run as root.
inline constexpr uid_t Nobody = 65534;
inline constexpr char NoUnprivilegedUser[] = "cannot become an unprivileged user";

// Makes this process (a child) a user other than root: nobody when it runs
// as root, else it stays the user running it. False if that failed.
inline bool BecomeUnprivilegedUser() {
    return geteuid() != 0 ||
           (setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, Nobody) == 0 && setresuid(Nobody, Nobody, Nobody) == 0);
}

// Runs `work` in a forked child and returns the text it returned.
inline std::string InChild(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        const std::string what = work();
        (void)!write(fds[1], what.data(), what.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// Runs `work` in a child as a user other than root (BecomeUnprivilegedUser),
// umask 022. Files it must write belong to that user (OwnedByChild).
inline std::string AsUnprivilegedUser(const std::function<std::string()>& work) {
    return InChild([&]() -> std::string {
        if (!BecomeUnprivilegedUser()) return NoUnprivilegedUser;
        umask(022);
        return work();
    });
}

inline void OwnedByChild(const std::filesystem::path& p) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(p.c_str(), Nobody, Nobody), 0) << p;
    }
}

}  // namespace lumask
