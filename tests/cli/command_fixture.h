// SPDX-License-Identifier: MIT
// The real lumask-smooth program run from a test: its standard input given,
// its output, messages and exit code taken, in a scratch directory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "files.h"
#include "other_user.h"
#include "polygon.h"
#include "records_support.h"

namespace lumask {

inline const std::string FrameText = "100 150\n500 150\n500 450\n100 450\n";

struct TResult {
    pid_t pid = -1;
    int exit = -1;
    std::string out;
    std::string err;
};

// Where the program's standard output goes, and how it runs.
struct TRunOptions {
    std::string stdoutPath{};  // empty: a file of the run's own
    int stdoutFd = -1;       // in place of stdoutPath: a pipe's end, say
    int stdinFd = -1;        // in place of the input given: a pipe's end, say
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asOtherUser = false;  // BecomeUnprivilegedUser; exit 125 if it cannot
    // Runs in the child just before the program starts there, with the same pid.
    std::function<void()> inChild{};
};

// The window's lines for these corners and passes, from the library.
inline std::string Smoothed(const std::string& corners, int32_t passes) {
    return SmoothedText(CornersOf(corners), passes);
}

class Command : public ::testing::Test {
protected:
    void SetUp() override { ClearPolygonState(); }
    void TearDown() override { ClearPolygonState(); }

    // "{dir}" in a text stands for the scratch directory.
    std::string InDir(std::string text) const {
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, m_dir.path().string());
        return text;
    }

    void Write(const std::string& name, const std::string& bytes) const { WriteWholeFile(m_dir.path() / name, bytes); }
    std::string Read(const std::string& name) const { return ReadWholeFile(m_dir.path() / name); }

    // Starts the program in the scratch directory with `input` on its
    // standard input.
    pid_t Start(const std::vector<std::string>& args, const std::string& input, const TRunOptions& options) const {
        const std::string in = m_work.path() / "stdin", out = m_work.path() / "stdout", err = m_work.path() / "stderr";
        WriteWholeFile(in, input);
        std::vector<std::string> words = {LUMASK_SMOOTH_EXE};
        for (const std::string& a : args) words.push_back(InDir(a));
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string outPath = options.stdoutPath.empty() ? out : options.stdoutPath;

        const pid_t pid = fork();
        if (pid == 0) {
            const auto redirect = [](const std::string& path, int flags, int fd) {
                const int f = ::open(path.c_str(), flags, 0644);
                if (f < 0 || dup2(f, fd) < 0) _exit(126);
                close(f);
            };
            if (options.stdinFd >= 0) {
                if (dup2(options.stdinFd, STDIN_FILENO) < 0) _exit(126);
            } else {
                redirect(in, O_RDONLY, STDIN_FILENO);
            }
            if (options.stdoutFd >= 0) {
                if (dup2(options.stdoutFd, STDOUT_FILENO) < 0) _exit(126);
            } else {
                redirect(outPath, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
            }
            redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
            LimitFileSize(options.fileSizeLimit);
            if (options.asOtherUser && !BecomeUnprivilegedUser()) _exit(125);
            if (chdir(m_dir.path().c_str()) != 0) _exit(126);
            if (options.inChild) options.inChild();
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Runs the program to its end (Start); standard output is read when it
    // went to the run's own file.
    TResult Run(const std::vector<std::string>& args, const std::string& input, const TRunOptions& options = {}) const {
        const pid_t pid = Start(args, input, options);
        TResult r;
        r.pid = pid;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = options.stdoutPath.empty() && options.stdoutFd < 0 ? ReadWholeFile(m_work.path() / "stdout") : "";
        r.err = ReadWholeFile(m_work.path() / "stderr");
        return r;
    }

    // Reads from `fd` onto `got` until it holds `size` bytes; false where
    // the writer ends first or nothing comes for 30 s.
    static bool ReadAtLeast(int fd, size_t size, std::string& got) {
        while (got.size() < size) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 30000) != 1) return false;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, size_t(n));
        }
        return true;
    }

    TTempDir m_dir;
    TTempDir m_work;  // the run's own stdin, stdout and stderr files
};

}  // namespace lumask
