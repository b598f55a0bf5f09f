// SPDX-License-Identifier: MIT
// The real lumask-smooth program under faults: runs that write one file
// written in place at the same time, the memory a large output or record
// takes, failed writes, and polygons it must refuse while more comes.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// A record that would grow past what one may reach is refused before it is
// smoothed, as any bad record: named, skippable, and the run's memory that
// of its input, not of the smoothing (some 400 MB).
TEST_F(Command, ARecordTooLargeOnceSmoothedIsABadRecord) {
    // 20,000 squares at 8 passes: 20,480,000 points, in a line of 1 MB.
    std::string multi = "MULTIPOLYGON(";
    for (int i = 0; i < 20000; ++i) {
        const std::string x = std::to_string(i * 20), x2 = std::to_string(i * 20 + 10);
        multi += (i > 0 ? ",((" : "((") + x + " 0," + x2 + " 0," + x2 + " 10," + x + " 10," + x + " 0))";
    }
    const std::string small = "POLYGON((0 0,40 0,40 40,0 0))\n";
    Write("in.wkt", small + multi + ")\n" + small);
    const std::string what = "more than 4194304 points once smoothed (20480000 at 8 passes)\n";
    const struct {
        bool skipBad;
        int exit;
        std::string err;
        int written;  // the small polygons
    } rows[] = {
        {false, 2, "lumask-smooth: in.wkt:2: polygon 2: " + what, 0},
        {true, 1, "lumask-smooth: in.wkt:2: polygon 2 skipped: " + what, 2},
    };
    for (const auto& r : rows) {
        fs::remove(m_dir.path() / "out.wkt");
        std::vector<std::string> args = {"--format", "wkt", "-p", "8", "-o", "out.wkt", "in.wkt"};
        if (r.skipBad) args.push_back("--skip-bad");
        const TEnded e = Wait(Start(args, "", {}));
        EXPECT_EQ(e.exit, r.exit) << r.skipBad;
        EXPECT_EQ(ReadWholeFile(m_work.path() / "stderr"), r.err) << r.skipBad;
        EXPECT_LT(e.peakKiB, 64 * 1024) << r.skipBad;
        if (r.written == 0) {
            EXPECT_FALSE(fs::exists(m_dir.path() / "out.wkt"));
        } else {
            const std::string out = Read("out.wkt");
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), r.written);
        }
    }
}

// The bound is on the points, not near them: a record of just as many
// points once smoothed is smoothed, one of a point more is refused; and a
// collection's bbox is recomputed over a feature just at the bound.
TEST_F(Command, ARecordJustAtThePointBoundIsSmoothed) {
    // 1024 squares at 10 passes: 4,194,304 points; one square more is over.
    const auto squares = [](int count) {
        std::string multi = "MULTIPOLYGON(";
        for (int i = 0; i < count; ++i) {
            const std::string x = std::to_string(i * 20), x2 = std::to_string(i * 20 + 10);
            multi += (i > 0 ? ",((" : "((") + x + " 0," + x2 + " 0," + x2 + " 10," + x + " 10))";
        }
        return multi + ")\n";
    };
    // Stored rings of 1023 squares and a triangle, each closed: (4 * 1023 +
    // 3) * 1024 + 1024 = 4,194,304 points; and a point more beside them.
    const auto rings = [](bool more) {
        std::string coordinates;
        for (int i = 0; i < 1024; ++i) {
            const std::string x = std::to_string(i * 20), x2 = std::to_string(i * 20 + 10);
            coordinates += (i > 0 ? ",[[[" : "[[[") + x + ",0],[" + x2 + ",0],[" + x2 + ",10],";
            coordinates += (i < 1023 ? "[" + x + ",10],[" : "[") + x + ",0]]]";
        }
        return "{\"type\":\"FeatureCollection\",\"bbox\":[-1,-1,20481,11],\"features\":[{\"type\":\"Feature\","
               "\"geometry\":{\"type\":\"GeometryCollection\",\"geometries\":[{\"type\":\"MultiPolygon\","
               "\"coordinates\":[" + coordinates + "]}" +
               (more ? ",{\"type\":\"Point\",\"coordinates\":[0,0]}" : "") + "]}}]}\n";
    };
    const struct {
        const char* guards;
        std::vector<std::string> args;
        std::string input;
        int exit;
        std::string head, err;  // the output's first bytes
    } rows[] = {
        {"at the bound", {"--format", "wkt"}, squares(1024), 0, "MULTIPOLYGON(((5 0,", ""},
        {"a point over", {"--format", "wkt"}, squares(1025), 2, "",
         "lumask-smooth: in:1: polygon 1: more than 4194304 points once smoothed (4198400 at 10 passes)\n"},
        {"a bbox at the bound", {"--format", "geojson"}, rings(false), 0,
         "{\"type\":\"FeatureCollection\",\"bbox\":[0,0,20470,10],", ""},
        {"a bbox a point over", {"--format", "geojson"}, rings(true), 2, "",
         "lumask-smooth: in:1: record 1: more than 4194304 points once smoothed (4194305 at 10 passes)\n"},
    };
    for (const auto& r : rows) {
        Write("in", r.input);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"-p", "10", "-o", "out", "in"});
        const TEnded e = Wait(Start(args, "", {}));
        EXPECT_EQ(e.exit, r.exit) << r.guards;
        EXPECT_EQ(ReadWholeFile(m_work.path() / "stderr"), r.err) << r.guards;
        if (r.exit == 0) {
            EXPECT_EQ(Read("out").substr(0, r.head.size()), r.head) << r.guards;
        }
    }
}

// A write that fails in a run of many polygons names the file and the
// system's reason, as one polygon's does, whether the file is replaced or
// written in place, and leaves it as it was.
TEST_F(Command, AFailedWriteNamesTheFileAndTheReason) {
    const std::string many = Squares(300, 1000);
    const struct {
        const char* guards;
        std::vector<std::string> args;
        std::string input;
        bool linked;
        rlim_t fileSizeLimit;
        std::string err;
        std::string stdoutPath = {};  // empty: a file of the run's own
    } rows[] = {
        {"many polygons", {"--blocks", "-o", "out.txt"}, many, false, 100, "lumask-smooth: out.txt: File too large\n"},
        {"many polygons, a file written in place", {"--blocks", "-o", "out.txt"}, many, true, 100,
         "lumask-smooth: out.txt: File too large\n"},
        {"many polygons' picture", {"--blocks", "-o", "out.txt", "--svg", "out.svg"}, Squares(1, 10), false, 400,
         "lumask-smooth: out.svg: File too large\n"},
        {"a full device", {"--blocks", "-o", "/dev/full"}, many, false, RLIM_INFINITY,
         "lumask-smooth: /dev/full: No space left on device\n"},
        // Said once, the run ended there: not a success that said so at
        // every batch.
        {"a full standard output", {"--blocks"}, many, false, RLIM_INFINITY,
         "lumask-smooth: standard output: No space left on device\n", "/dev/full"},
    };
    for (const auto& r : rows) {
        fs::remove(m_dir.path() / "out.hl");
        Write("out.txt", "previous points\r\n");
        Write("out.svg", "previous picture");
        if (r.linked) fs::create_hard_link(m_dir.path() / "out.txt", m_dir.path() / "out.hl");
        const TResult got = Run(r.args, r.input, {.stdoutPath = r.stdoutPath, .fileSizeLimit = r.fileSizeLimit});
        EXPECT_EQ(got.exit, 1) << r.guards;
        EXPECT_EQ(got.err, r.err) << r.guards;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << r.guards;
        EXPECT_EQ(Read("out.svg"), "previous picture") << r.guards;
        EXPECT_EQ(DirEntries(m_dir.path()).size(), r.linked ? 3u : 2u) << r.guards;
    }
}

// A polygon that it must refuse ends the run at once, with blocks as
// without, though its corners go on coming.
TEST_F(Command, APolygonOfTooManyCornersEndsTheRunAtOnce) {
    std::string corners;
    for (int i = 0; i < 70000; ++i) corners += "1 1\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"-p", "1"}, "lumask-smooth: <stdin>:65537: more than 65536 corners\n"},
        {{"--blocks", "-p", "1"}, "lumask-smooth: <stdin>:65537: polygon 1: more than 65536 corners\n"},
        {{"--blocks", "-j", "4", "-p", "1"}, "lumask-smooth: <stdin>:65537: polygon 1: more than 65536 corners\n"},
    };
    // The program leaves while corners are still offered.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old), 0);
    for (const auto& r : rows) {
        const std::string guards = ::testing::PrintToString(r.args);
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = Start(r.args, "", {.stdoutFd = out[1], .stdinFd = in[0]});
        close(in[0]);
        close(out[1]);
        ASSERT_GT(pid, 0);
        // The corners are offered as the program takes them, the input kept
        // open, until its output ends at its exit.
        ASSERT_EQ(fcntl(in[1], F_SETFL, O_NONBLOCK), 0);
        size_t at = 0;
        bool ended = false;
        while (!ended) {
            pollfd p[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
            const bool offering = at < corners.size();
            ASSERT_GT(poll(p, offering ? 2 : 1, 30000), 0) << guards << ": still running, " << at << " bytes taken";
            if (p[0].revents != 0) {
                char buf[256];
                ended = read(out[0], buf, sizeof buf) <= 0;
            } else if (offering && p[1].revents != 0) {
                const ssize_t n = write(in[1], corners.data() + at, corners.size() - at);
                if (n > 0)
                    at += size_t(n);
                else if (errno == EPIPE)
                    at = corners.size();
            }
        }
        const TEnded e = Wait(pid);
        close(in[1]);
        close(out[0]);
        EXPECT_EQ(e.exit, 2) << guards;
        EXPECT_EQ(ReadWholeFile(m_work.path() / "stderr"), r.err) << guards;
    }
    sigaction(SIGPIPE, &old, nullptr);
}
