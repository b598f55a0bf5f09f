// SPDX-License-Identifier: MIT
// The real program under a file-size limit: its first paint's save fails in
// the middle of the write. The program ignores SIGXFSZ, so it must live on
// (only our SIGTERM ends it) and the previous points file must stay whole.
// And the signals that end a program: it quits as if its window were closed,
// keeps those it was started with ignored and takes in those left blocked.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

    // Starts the program offscreen with the file-size limit in force, after
    // `inChild` has set up what it inherits.
    void Start(rlim_t fileSizeLimit, const std::function<void()>& inChild = {}) {
        const std::string path = m_exe.string();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        lumask::UseTestRuntimeDir();
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            lumask::LimitFileSize(fileSizeLimit);
            if (inChild) inChild();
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

    // Starts the program and waits for its first save.
    bool StartAndAwaitTheFile(const std::function<void()>& inChild) {
        fs::remove(m_dir.file());
        const int watch = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(watch, 0);
        EXPECT_GE(inotify_add_watch(watch, m_dir.path().c_str(), IN_MOVED_TO), 0);
        Start(RLIM_INFINITY, inChild);
        const bool saved = WaitFor(watch, [](uint32_t, const std::string& name) { return name == "zzzLumask.txt"; });
        close(watch);
        return saved;
    }

    // The program's wait status once it has ended; nothing where it runs on
    // for a generous while.
    std::optional<int> AwaitEnd() {
        for (int waited = 0; waited < 6000; ++waited) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return status;
            }
            usleep(10000);
        }
        return std::nullopt;
    }

    // A line of /proc/PID/status, such as the signal masks "SigIgn".
    std::string Status(const std::string& key) const {
        std::istringstream lines(lumask::ReadWholeFile("/proc/" + std::to_string(m_pid) + "/status"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
        return {};
    }
    bool InMask(const std::string& key, int signal) const {
        return (std::stoull(Status(key), nullptr, 16) >> (signal - 1)) & 1;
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
        ASSERT_TRUE(StartAndAwaitTheFile({})) << strsignal(signal);

        const int status = EndWith(signal);
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal) << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(signal);
        EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), lumask::StartupFile) << strsignal(signal);
        EXPECT_EQ(lumask::DirEntries(m_dir.path()), (std::vector<std::string>{"lumask2", "zzzLumask.txt"}))
            << strsignal(signal);
    }
}

// What the program inherits from whoever starts it: a signal ignored there
// (nohup, a shell's background job) stays ignored; one the parent left
// blocked is taken in, so that SIGTERM still quits the window as if closed.
TEST_F(Program, KeepsIgnoredSignalsAndTakesInBlockedOnes) {
    const auto ignore = [] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
    };
    const auto block = [](bool all) {
        return [all] {
            sigset_t set;
            sigemptyset(&set);
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
            if (all) sigfillset(&set);
            sigprocmask(SIG_BLOCK, &set, nullptr);
        };
    };
    const struct {
        const char* name;
        std::function<void()> inChild;
        std::vector<int> ignored;
    } rows[] = {
        {"SIGHUP and SIGINT ignored", ignore, {SIGHUP, SIGINT}},
        {"SIGTERM, SIGINT and SIGHUP blocked", block(false), {}},
        {"every signal blocked", block(true), {}},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(StartAndAwaitTheFile(r.inChild)) << r.name;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            const bool ignored = std::find(r.ignored.begin(), r.ignored.end(), signal) != r.ignored.end();
            EXPECT_EQ(InMask("SigIgn", signal), ignored) << r.name << ": " << strsignal(signal);
            EXPECT_EQ(InMask("SigCgt", signal), !ignored) << r.name << ": " << strsignal(signal);
            EXPECT_FALSE(InMask("SigBlk", signal)) << r.name << ": " << strsignal(signal);
        }
        for (const int signal : r.ignored) kill(m_pid, signal);
        ASSERT_EQ(kill(m_pid, SIGTERM), 0);
        const std::optional<int> status = AwaitEnd();
        ASSERT_TRUE(status) << r.name << ": SIGTERM does not end it";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << r.name << ": quits as if closed";
        EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), lumask::StartupFile) << r.name;
    }
}

// Started from a terminal under nohup the window outlives the terminal;
// without it, the terminal's hangup quits the window as closing it does.
TEST_F(Program, OutlivesItsTerminalOnlyUnderNohup) {
    for (const bool nohup : {true, false}) {
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        const std::string side = ptsname(terminal);
        // As a shell starts a command: the terminal is its controlling one,
        // on its standard input, output and error.
        const bool saved = StartAndAwaitTheFile([&] {
            setsid();
            const int fd = open(side.c_str(), O_RDWR);
            for (int std = 0; std < 3; ++std) dup2(fd, std);
            if (nohup) std::signal(SIGHUP, SIG_IGN);
        });
        ASSERT_TRUE(saved) << "nohup " << nohup;
        close(terminal);  // the terminal's window closed: a hangup
        if (!nohup) {
            const std::optional<int> status = AwaitEnd();
            ASSERT_TRUE(status) << "the hangup does not end it";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "quits as if closed";
            continue;
        }
        // The hangup has reached the program once it has no terminal left
        // (the seventh field of /proc/PID/stat).
        const auto terminalOf = [&] {
            const std::string stat = lumask::ReadWholeFile("/proc/" + std::to_string(m_pid) + "/stat");
            std::istringstream fields(stat.substr(stat.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 7; ++i) fields >> field;
            return field;
        };
        for (int waited = 0; waited < 6000 && terminalOf() != "0"; ++waited) usleep(10000);
        ASSERT_EQ(terminalOf(), "0") << "the hangup never came";
        EXPECT_TRUE(InMask("SigIgn", SIGHUP));
        EXPECT_EQ(waitpid(m_pid, nullptr, WNOHANG), 0) << "ended by the hangup under nohup";
        const int status = EndWith(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(lumask::ReadWholeFile(m_dir.file()), lumask::StartupFile);
    }
}
