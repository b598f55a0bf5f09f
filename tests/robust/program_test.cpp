// SPDX-License-Identifier: MIT
// The real program under a file-size limit: its first paint's save fails in
// the middle of the write. The program ignores SIGXFSZ, so it must live on
// (only our SIGTERM ends it) and the previous points file must stay whole.
// And the signals that end a program: it quits as if its window were closed.
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "files.h"
#include "runtime_dir.h"
#include "startup_curve.h"

namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The points file goes beside the executable, so the program runs
        // from a copy in the scratch directory.
        fs::copy_file(LUMASK2_EXE, m_exe);
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the program offscreen with the file-size limit in force.
    void Start(rlim_t fileSizeLimit) {
        const std::string path = m_exe.string();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        lumask::UseTestRuntimeDir();
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            lumask::LimitFileSize(fileSizeLimit);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits for the inotify event on `watch` for which `seen` (given the
    // event's mask and name) is true. False if the program ended first or
    // nothing happened for a generous while.
    bool WaitFor(int watch, const std::function<bool(uint32_t mask, const std::string& name)>& seen) {
        for (int idle = 0; idle < 120;) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                ADD_FAILURE() << "the program ended: " << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit")
                              << " " << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
                m_pid = 0;
                return false;
            }
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) {
                ++idle;
                continue;
            }
            alignas(inotify_event) char buf[4096];
            const ssize_t n = read(watch, buf, sizeof buf);
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                if (seen(e->mask, e->len ? e->name : "")) return true;
                off += sizeof(inotify_event) + e->len;
            }
        }
        ADD_FAILURE() << "no save was seen";
        return false;
    }

    // A temporary file of the save has been created and removed again: the
    // save ran and failed.
    bool WaitForFailedSave(int watch) {
        bool created = false;
        return WaitFor(watch, [&](uint32_t mask, const std::string& name) {
            if (name.rfind("zzzLumask.txt.tmp", 0) != 0) return false;
            if (mask & IN_CREATE) created = true;
            return (mask & IN_DELETE) && created;
        });
    }

    // Sends `signal` and returns the program's wait status.
    int EndWith(int signal) {
        EXPECT_EQ(kill(m_pid, signal), 0);
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        m_pid = 0;
        return status;
    }

    lumask::TTempDir m_dir;
    fs::path m_exe = m_dir.path() / "lumask2";
    pid_t m_pid = 0;
};

}  // namespace

TEST_F(Program, SurvivesAFailingSaveUnderAFileSizeLimit) {
    const std::string previous = "1, 2\r\n3, 4\r\n";
    lumask::WriteWholeFile(m_dir.file(), previous);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, m_dir.path().c_str(), IN_CREATE | IN_DELETE), 0);

    // The start-up curve needs 320 bytes; 100 cut its write short.
    Start(100);
    const bool saved = WaitForFailedSave(watch);
    close(watch);
    ASSERT_TRUE(saved);

    const int status = EndWith(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "quits as if closed";
    EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), previous);
}

TEST_F(Program, QuitsAsIfClosedOnASignal) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::filesystem::remove(m_dir.file());
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, m_dir.path().c_str(), IN_MOVED_TO), 0);
        Start(RLIM_INFINITY);
        const bool saved = WaitFor(watch, [](uint32_t, const std::string& name) { return name == "zzzLumask.txt"; });
        close(watch);
        ASSERT_TRUE(saved) << strsignal(signal);

        const int status = EndWith(signal);
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal) << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(signal);
        EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), lumask::StartupFile) << strsignal(signal);
        EXPECT_EQ(lumask::DirEntries(m_dir.path()), (std::vector<std::string>{"lumask2", "zzzLumask.txt"}))
            << strsignal(signal);
    }
}
