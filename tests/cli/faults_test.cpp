// SPDX-License-Identifier: MIT
// The real lumask-smooth program under faults: runs that write one file
// written in place at the same time, the memory a large output takes, and
// the signals that end it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "files.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

// `count` squares of side `side`, one block each.
std::string Squares(int count, int side) {
    const std::string s = std::to_string(side);
    std::string text;
    for (int i = 0; i < count; ++i) text += "0 0\n" + s + " 0\n" + s + " " + s + "\n0 " + s + "\n\n";
    return text;
}

struct TEnded {
    int exit = -1;
    long peakKiB = -1;  // the child's own peak resident memory
};

TEnded Wait(pid_t pid) {
    TEnded e;
    int status = 0;
    rusage usage{};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid) return e;
    e.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.peakKiB = usage.ru_maxrss;
    return e;
}

}  // namespace

// Two runs writing one file that has a second name, so that it is written
// in place, at the same time: the file is one run's whole output, never
// the one's bytes over the other's or padded to the other's length.
TEST_F(Command, RunsWritingOneLinkedFileAtOnceLeaveOneWholeOutput) {
    const std::string inputs[] = {Squares(400, 1000), Squares(300, 990)};
    const std::vector<std::string> args = {"--blocks", "-p", "5", "-o", "out.txt"};
    std::string whole[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Run(args, inputs[i]).exit, 0);
        whole[i] = Read("out.txt");
    }
    ASSERT_NE(whole[0].size(), whole[1].size());

    fs::create_hard_link(m_dir.path() / "out.txt", m_dir.path() / "out.hl");
    for (int round = 0; round < 100; ++round) {
        // Both inputs end at the same moment, so that both runs write the
        // file at about the same time.
        pid_t pids[2];
        int ends[2];
        for (int i = 0; i < 2; ++i) {
            int in[2];
            ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
            pids[i] = Start(args, "", {.stdoutPath = "/dev/null", .stdinFd = in[0]});
            close(in[0]);
            ASSERT_EQ(write(in[1], inputs[i].data(), inputs[i].size()), ssize_t(inputs[i].size()));
            ends[i] = in[1];
        }
        for (const int end : ends) close(end);
        for (const pid_t pid : pids) EXPECT_EQ(Wait(pid).exit, 0) << round;
        const std::string got = Read("out.hl");
        ASSERT_TRUE(got == whole[0] || got == whole[1])
            << "round " << round << ": " << got.size() << " bytes, neither run's " << whole[0].size() << " nor "
            << whole[1].size();
    }
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"out.hl", "out.txt"}));
}

// A file with a second name takes a large output without holding it in
// memory: the run's peak is that of a plain file's run, far below the
// output's size.
TEST_F(Command, ALinkedOutputIsNotHeldInMemory) {
    Write("in.txt", Squares(5000, 1000));
    const std::vector<std::string> args = {"--blocks", "-p", "8", "-j", "2", "in.txt", "-o"};
    std::vector<std::string> plain = args, linked = args;
    plain.push_back("plain.txt");
    linked.push_back("linked.txt");
    Write("linked.txt", "previous\r\n");
    fs::create_hard_link(m_dir.path() / "linked.txt", m_dir.path() / "linked.hl");

    const TEnded byPlain = Wait(Start(plain, "", {.stdoutPath = "/dev/null"}));
    const TEnded byLinked = Wait(Start(linked, "", {.stdoutPath = "/dev/null"}));
    ASSERT_EQ(byPlain.exit, 0);
    ASSERT_EQ(byLinked.exit, 0);
    const auto outputKiB = long(fs::file_size(m_dir.path() / "plain.txt") / 1024);
    ASSERT_GT(outputKiB, 40 * 1024);
    EXPECT_EQ(Read("linked.hl"), Read("plain.txt"));
    EXPECT_LT(byLinked.peakKiB, byPlain.peakKiB + outputKiB / 8)
        << "peak " << byLinked.peakKiB << " KiB against " << byPlain.peakKiB << " KiB for a plain file, output "
        << outputKiB << " KiB";
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"in.txt", "linked.hl", "linked.txt", "plain.txt"}));
}
