// SPDX-License-Identifier: MIT
// The real program under a file-size limit: its first paint's save fails in
// the middle of the write. The program ignores SIGXFSZ, so it must live on
// (only our SIGTERM ends it) and the previous points file must stay whole.
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "files.h"
#include "runtime_dir.h"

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

    // Waits until a temporary file of the save has been created and removed
    // again: the save ran and failed. False if the program ended first or
    // nothing happened for a generous while.
    bool WaitForFailedSave(int watch) {
        bool created = false;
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
                const std::string name = e->len ? e->name : "";
                if (name.rfind("zzzLumask.txt.tmp", 0) == 0) {
                    if (e->mask & IN_CREATE) created = true;
                    if ((e->mask & IN_DELETE) && created) return true;
                }
                off += sizeof(inotify_event) + e->len;
            }
        }
        ADD_FAILURE() << "no save was seen";
        return false;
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

    ASSERT_EQ(kill(m_pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(m_pid, &status, 0), m_pid);
    m_pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), previous);
}
