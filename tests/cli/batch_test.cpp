// SPDX-License-Identifier: MIT
// The real lumask-smooth program on many polygons a run: blocks, several
// inputs, WKT, bad polygons, the job count, streaming, and a split run
// under GNU parallel.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "files.h"
#include "formats.h"
#include "startup_curve.h"

using namespace lumask;

namespace {

const std::string Triangle = "100 150\n250 150\n100 300\n";
const std::string Square = "0 0\n40 0\n40 40\n0 40\n";

// A ring's smoothing as WKT writes it: the window's lines as "x y", comma
// separated, closed by the first point again.
std::string WktRing(const std::string& corners, int32_t passes) {
    const std::vector<TPoint> points = CornersOf(Smoothed(corners, passes));
    std::string ring;
    for (const TPoint& p : points) ring += std::to_string(p.X) + " " + std::to_string(p.Y) + ",";
    return "(" + ring + std::to_string(points[0].X) + " " + std::to_string(points[0].Y) + ")";
}

// Polygons of many sizes for the job counts: hexagons, a few large ones
// whose passes stop at the capacity (a message each), one bad line.
std::string ManyPolygons() {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        const int x = (i * 37) % 2000 * 10, y = (i * 91) % 2000 * 10;
        const int corners = i % 500 == 7 ? 9000 : 3 + i % 9;
        for (int k = 0; k < corners; ++k) text += std::to_string(x + (k * 13) % 97) + " " + std::to_string(y + (k * k) % 89) + "\n";
        if (i == 1234) text += "12 abc\n";
        text += i % 3 == 0 ? "\n\n\n" : "\r\n";
    }
    return text;
}

// The text as one word for a POSIX shell, whatever it holds.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

TEST_F(Command, BlocksAndSeveralInputsGiveABlockAPolygon) {
    const std::string both = Smoothed(Triangle, 3) + "\r\n" + Smoothed(Square, 3);
    Write("triangle.txt", Triangle);
    Write("square.txt", Square);
    Write("both.txt", Triangle + "\n" + Square);
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } rows[] = {
        // One polygon: the bytes of a plain run.
        {{"--blocks"}, FrameText, StartupFile},
        {{"--blocks"}, "\n\n" + FrameText + "\n\n\n", StartupFile},
        {{"--blocks", "-j", "3"}, FrameText, StartupFile},
        // What separates blocks: one blank line, several, blanks, CR LF.
        {{"--blocks"}, Triangle + "\n" + Square, both},
        {{"--blocks"}, Triangle + "\n\n\n\n" + Square, both},
        {{"--blocks"}, Triangle + " \t\n\t\n" + Square, both},
        {{"--blocks"}, "100 150\r\n250 150\r\n100 300\r\n\r\n0 0\r\n40 0\r\n40 40\r\n0 40", both},
        // A comment line does not end a block.
        {{"--blocks"}, "100 150\n# note\n250 150\n100 300\n\n" + Square, both},
        // Without --blocks a blank line is skipped, as always.
        {{}, Triangle + "\n" + Triangle, Smoothed(Triangle + Triangle, 3)},
        // Several inputs: a polygon each, or a stream of blocks each.
        {{"triangle.txt", "square.txt"}, "", both},
        {{"triangle.txt", "-"}, Square, both},
        {{"--blocks", "both.txt", "both.txt"}, "", both + "\r\n" + both},
        {{"--blocks", "-p", "1", "both.txt"}, "", Smoothed(Triangle, 1) + "\r\n" + Smoothed(Square, 1)},
        // No polygon at all: nothing.
        {{"--blocks"}, "\n# none\n\n", ""},
    };
    for (const auto& r : rows) {
        const std::string call = ::testing::PrintToString(r.args);
        const TResult got = Run(r.args, r.input);
        EXPECT_EQ(got.exit, 0) << call << ": " << got.err;
        EXPECT_EQ(got.out, r.out) << call;
        EXPECT_EQ(got.err, "") << call;
    }
}

TEST_F(Command, WktInAndOut) {
    const std::string square = "(0 0,40 0,40 40,0 40,0 0)", open = "(0 0,40 0,40 40,0 40)";
    const std::string hole = "(10 10,20 10,20 20,10 20,10 10)", holeCorners = "10 10\n20 10\n20 20\n10 20\n";
    const std::string triangle = "(100 150,250 150,100 300,100 150)";
    const struct {
        std::string input;
        std::string out;
    } rows[] = {
        {"POLYGON(" + square + ")\n", "POLYGON(" + WktRing(Square, 3) + ")\n"},
        // Without its closing point a ring reads the same.
        {"POLYGON(" + open + ")\n", "POLYGON(" + WktRing(Square, 3) + ")\n"},
        {"POLYGON (" + square + ", " + hole + ")\n", "POLYGON(" + WktRing(Square, 3) + "," + WktRing(holeCorners, 3) + ")\n"},
        {"MULTIPOLYGON(((0 0,40 0,40 40,0 40,0 0)),(" + triangle + "))\r\n",
         "MULTIPOLYGON((" + WktRing(Square, 3) + "),(" + WktRing(Triangle, 3) + "))\n"},
        {"MULTIPOLYGON((" + square + "," + hole + "))\n",
         "MULTIPOLYGON((" + WktRing(Square, 3) + "," + WktRing(holeCorners, 3) + "))\n"},
        // Keywords in any case, blanks anywhere (one alone after the quotes), a CSV export's header and quotes.
        {"WKT\n\n  polygon ( ( 0 0 , 40 0,40 40 ,0 40 ) )  \n\"Polygon((100 150,250 150,100 300))\" \n",
         "POLYGON(" + WktRing(Square, 3) + ")\nPOLYGON(" + WktRing(Triangle, 3) + ")\n"},
    };
    for (const auto& r : rows) {
        const TResult got = Run({"--format", "wkt"}, r.input);
        EXPECT_EQ(got.exit, 0) << r.input << got.err;
        EXPECT_EQ(got.out, r.out) << r.input;
        EXPECT_EQ(got.err, "") << r.input;
    }
}

TEST_F(Command, BadWktNamesLineAndColumn) {
    const std::string good = "POLYGON((0 0,40 0,40 40))\n";
    const struct {
        std::string line;
        std::string err;
    } rows[] = {
        {"POLYGON((0 0,1.5 0,1 1))", "2:14: polygon 2: coordinate not an integer: \"1.5\" (--arithmetic double reads real coordinates)"},
        {"POLYGON((0 0,1e3 0,1 1))", "2:14: polygon 2: coordinate not an integer: \"1e3\" (--arithmetic double reads real coordinates)"},
        {"POLYGON((0 0,2147483648 0,1 1))", "2:14: polygon 2: coordinate outside the 32-bit range: \"2147483648\""},
        {"POLYGON((0 -2147483649,1 0,1 1))", "2:12: polygon 2: coordinate outside the 32-bit range: \"-2147483649\""},
        {"POLYGON((0 0 7,1 0,1 1))", "2:14: polygon 2: more than two coordinates a point: \"7,1 0,1 1))\""},
        {"POLYGON((0 x,1 0,1 1))", "2:12: polygon 2: not a coordinate: \"x\""},
        {"POINT(1 2)", "2:1: polygon 2: not a POLYGON or MULTIPOLYGON: \"POINT\""},
        {"LINESTRING(0 0,1 1)", "2:1: polygon 2: not a POLYGON or MULTIPOLYGON: \"LINESTRING\""},
        {"POLYGON Z ((0 0 1,1 0 1,1 1 1))", "2:1: polygon 2: not a POLYGON or MULTIPOLYGON: \"POLYGON Z\""},
        {"  POLYGON EMPTY", "2:11: polygon 2: empty geometry"},
        {"MULTIPOLYGON(EMPTY)", "2:14: polygon 2: empty geometry"},
        {"POLYGON((5 5,5 5))", "2:9: polygon 2: ring of fewer than two corners (1)"},
        {"POLYGON((0 0,1 0,1 1)", "2:22: polygon 2: expected \")\", found the line's end"},
        {"POLYGON((0 0,1 0,1 1))x", "2:23: polygon 2: text after the geometry: \"x\""},
        {"POLYGON((2147483647 0,2147483647 0,0 0))", "2: polygon 2: Integer overflow"},
    };
    for (const auto& r : rows) {
        Write("out.txt", "previous points\r\n");
        const TResult got = Run({"--format=wkt", "-o", "out.txt"}, good + r.line + "\n" + good);
        EXPECT_EQ(got.exit, 2) << r.line;
        EXPECT_EQ(got.err, "lumask-smooth: <stdin>:" + r.err + "\n") << r.line;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << r.line;
    }
}

TEST_F(Command, SkipBadWritesTheOthers) {
    const std::string input = Triangle + "\n100 150\n\n" + Square + "\n1 2\n3 x\n4 5\n\n2147483647 0\n2147483647 0\n\n" + Triangle;
    const std::string good = Smoothed(Triangle, 3) + "\r\n" + Smoothed(Square, 3) + "\r\n" + Smoothed(Triangle, 3);
    const std::string told = "lumask-smooth: <stdin>:5: polygon 2 skipped: fewer than two corners (1)\n"
                             "lumask-smooth: <stdin>:13: polygon 4 skipped: not two integers \"x y\" or \"x, y\": \"3 x\"\n"
                             "lumask-smooth: <stdin>:16: polygon 5 skipped: Integer overflow\n";
    for (const char* jobs : {"1", "4"}) {
        TResult got = Run({"--blocks", "--skip-bad", "-j", jobs}, input);
        EXPECT_EQ(got.exit, 1) << jobs;
        EXPECT_EQ(got.out, good) << jobs;
        EXPECT_EQ(got.err, told) << jobs;

        Write("out.txt", "previous points\r\n");
        got = Run({"--blocks", "--skip-bad", "-j", jobs, "-o", "out.txt"}, input);
        EXPECT_EQ(got.exit, 1) << jobs;
        EXPECT_EQ(Read("out.txt"), good) << jobs;

        // Without it the first bad polygon ends the run: what came before
        // it has gone to standard output, nothing to -o's file.
        got = Run({"--blocks", "-j", jobs}, input);
        EXPECT_EQ(got.exit, 2) << jobs;
        EXPECT_EQ(got.out, Smoothed(Triangle, 3)) << jobs;
        EXPECT_EQ(got.err, "lumask-smooth: <stdin>:5: polygon 2: fewer than two corners (1)\n") << jobs;
        Write("out.txt", "previous points\r\n");
        got = Run({"--blocks", "-j", jobs, "-o", "out.txt", "--svg", "out.svg"}, input);
        EXPECT_EQ(got.exit, 2) << jobs;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << jobs;
        EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"out.txt"}) << jobs;
    }
    // An input that cannot be read ends the run in its place.
    Write("triangle.txt", Triangle);
    const TResult got = Run({"--skip-bad", "triangle.txt", "missing.txt", "triangle.txt"}, "");
    EXPECT_EQ(got.exit, 2);
    EXPECT_EQ(got.out, Smoothed(Triangle, 3));
    EXPECT_EQ(got.err, "lumask-smooth: missing.txt: cannot open: No such file or directory\n");
}

// A block whose end comes only megabytes on (here comment lines), and a
// WKT line too long to keep, are read as every other: the same polygons,
// the same lines named after them, whatever the job count.
TEST_F(Command, RecordsLongerThanAPieceReadAsTheOthers) {
    std::string comments;
    for (int i = 0; i < 5000; ++i) comments += "# " + std::string(1000, 'x') + "\n";
    const std::string blocks = "100 150\n" + comments + "250 150\n100 300\n\n" + Square + "\n1 2\n3 x\n\n" + Triangle;
    const std::string wkt = "POLYGON((0 0,40 0,40 40,0 40))\nPOLYGON((0 0," + std::string(MaxWktLineLength, '1') +
                            " 0,1 1))\nPOLYGON((0 0,1 1))\nPOLYGON((0 0,4 0,3 x))\n";
    for (const char* jobs : {"1", "3"}) {
        TResult got = Run({"--blocks", "--skip-bad", "-j", jobs}, blocks);
        EXPECT_EQ(got.exit, 1) << jobs;
        EXPECT_EQ(got.out, Smoothed(Triangle, 3) + "\r\n" + Smoothed(Square, 3) + "\r\n" + Smoothed(Triangle, 3)) << jobs;
        EXPECT_EQ(got.err, "lumask-smooth: <stdin>:5011: polygon 3 skipped: not two integers \"x y\" or \"x, y\": \"3 x\"\n")
            << jobs;

        got = Run({"--format", "wkt", "--skip-bad", "-j", jobs}, wkt);
        EXPECT_EQ(got.exit, 1) << jobs;
        EXPECT_EQ(got.out, "POLYGON(" + WktRing(Square, 3) + ")\nPOLYGON(" + WktRing("0 0\n1 1\n", 3) + ")\n") << jobs;
        EXPECT_EQ(got.err, "lumask-smooth: <stdin>:2: polygon 2 skipped: line longer than 16777216 bytes: \"POLYGON((0 0," +
                               std::string(27, '1') + "\"...\n"
                               "lumask-smooth: <stdin>:4:20: polygon 4 skipped: not a coordinate: \"x\"\n")
            << jobs;
    }
}

TEST_F(Command, AnyJobCountGivesTheSameBytes) {
    const std::string input = ManyPolygons();
    for (const char* format : {"text", "wkt"}) {
        std::string text = input;
        if (format == std::string("wkt")) {
            // The same polygons a line each.
            text.clear();
            for (const std::string& block : {input}) {
                std::string ring;
                bool bad = false;
                size_t at = 0;
                while (at < block.size()) {
                    size_t end = block.find('\n', at);
                    std::string line = block.substr(at, end - at);
                    at = end + 1;
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    if (line.empty()) {
                        if (!ring.empty()) text += (bad ? "POLYGON((1 x))\n" : "POLYGON((" + ring + "))\n");
                        ring.clear();
                        bad = false;
                        continue;
                    }
                    if (line == "12 abc") bad = true;
                    ring += (ring.empty() ? "" : ",") + line;
                }
            }
        }
        Write("in.txt", text);
        const TResult one = Run({"--blocks", "--skip-bad", "--format", format, "-j", "1", "in.txt"}, "");
        ASSERT_EQ(one.exit, 1) << format;
        EXPECT_NE(one.err.find("polygon 1235 skipped"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("ran 2 of 3 passes"), std::string::npos) << one.err;
        for (const char* jobs : {"2", "3", "7", "16", "64"}) {
            const TResult got = Run({"--blocks", "--skip-bad", "--format", format, "-j", jobs, "in.txt"}, "");
            EXPECT_EQ(got.exit, one.exit) << format << " -j " << jobs;
            EXPECT_TRUE(got.out == one.out) << format << " -j " << jobs << ": " << got.out.size() << " bytes, "
                                            << one.out.size() << " with one job";
            EXPECT_EQ(got.err, one.err) << format << " -j " << jobs;
        }
    }
}

TEST_F(Command, WritesPolygonsBeforeTheInputEnds) {
    for (const char* jobs : {"1", "4"}) {
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = Start({"--blocks", "-j", jobs}, "", {.stdoutFd = out[1], .stdinFd = in[0]});
        close(in[0]);
        close(out[1]);
        ASSERT_GT(pid, 0);
        // The blank line that ends the first polygon read on its own, after
        // its corners, as a terminal or a producer writing a line at a time
        // gives it.
        ASSERT_EQ(write(in[1], Triangle.data(), Triangle.size()), ssize_t(Triangle.size()));
        int unread = 1;
        for (int waited = 0; unread > 0 && waited < 30000; waited += 10) {
            ASSERT_EQ(ioctl(in[1], FIONREAD, &unread), 0);
            if (unread > 0) usleep(10000);
        }
        ASSERT_EQ(unread, 0) << "-j " << jobs << ": the corners not read";
        ASSERT_EQ(write(in[1], "\n", 1), 1);
        // The first polygon's points come while its input is still open.
        std::string got;
        const std::string expected = Smoothed(Triangle, 3);
        ASSERT_TRUE(ReadAtLeast(out[0], expected.size(), got)) << "-j " << jobs << ": no points while the input is open";
        EXPECT_EQ(got, expected) << jobs;
        ASSERT_EQ(write(in[1], Square.data(), Square.size()), ssize_t(Square.size()));
        close(in[1]);
        for (char buf[4096]; const ssize_t n = read(out[0], buf, sizeof buf);) {
            ASSERT_GT(n, 0);
            got.append(buf, size_t(n));
        }
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(got, expected + "\r\n" + Smoothed(Square, 3)) << jobs;
    }
}

// The first bad polygon ends the run at once, though the input stays open:
// a slow producer does not hold the command up, nor, where the input is
// read as it comes (one polygon an input), does a polygon whose bad line
// came before its end.
TEST_F(Command, ABadPolygonEndsTheRunWhileTheInputIsOpen) {
    Write("triangle.txt", Triangle);
    const struct {
        std::vector<std::string> args;
        std::string bad;
    } rows[] = {
        {{"--blocks"}, "1 2\n\n"},
        {{"--format", "wkt"}, "POLYGON((1 2))\n"},
        {{"-", "triangle.txt"}, "1 2\n3 x\n"},
        {{}, "1 2\n3 x\n"},
    };
    for (const auto& r : rows) {
        for (const char* jobs : {"1", "4"}) {
            const std::string call = ::testing::PrintToString(r.args) + " -j " + jobs;
            std::vector<std::string> args = {"-j", jobs};
            args.insert(args.end(), r.args.begin(), r.args.end());
            int in[2], out[2];
            ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
            ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
            const pid_t pid = Start(args, "", {.stdoutFd = out[1], .stdinFd = in[0]});
            close(in[0]);
            close(out[1]);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(write(in[1], r.bad.data(), r.bad.size()), ssize_t(r.bad.size()));
            // The output ends, at the program's exit, while the input is still open.
            pollfd p{out[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 30000), 1) << call << ": still running";
            char buf[64];
            EXPECT_EQ(read(out[0], buf, sizeof buf), 0) << call;
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << call;
            close(in[1]);
            close(out[0]);
        }
    }
}

TEST_F(Command, APictureOfEveryPolygon) {
    const TResult got = Run({"--blocks", "-p", "1", "--svg", "out.svg"}, Triangle + "\n" + Square);
    ASSERT_EQ(got.exit, 0) << got.err;
    const std::string svg = Read("out.svg");
    // The box of both with its margin: x and y from -10, to 250 and 300.
    EXPECT_NE(svg.find("width=\"270\" height=\"320\" viewBox=\"-10 -10 270 320\""), std::string::npos) << svg;
    size_t blue = 0, red = 0;
    for (size_t at = 0; (at = svg.find("stroke=\"#0000ff\"", at)) != std::string::npos; ++at) ++blue;
    for (size_t at = 0; (at = svg.find("stroke=\"#ff0000\"", at)) != std::string::npos; ++at) ++red;
    EXPECT_EQ(blue, 2u);
    EXPECT_EQ(red, 2u);
    EXPECT_NE(svg.find("100,150 250,150 100,300\r\n"), std::string::npos);
    EXPECT_NE(svg.find("0,0 40,0 40,40 0,40\r\n"), std::string::npos);

    // One polygon: the plain run's picture.
    ASSERT_EQ(Run({"--blocks", "--svg", "one.svg"}, FrameText).exit, 0);
    ASSERT_EQ(Run({"--svg", "plain.svg"}, FrameText).exit, 0);
    EXPECT_EQ(Read("one.svg"), Read("plain.svg"));
}

TEST_F(Command, SplitByGnuParallelAsInOneRun) {
    if (std::system("parallel --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    std::string blocks, wkt;
    for (int i = 0; i < 300; ++i) {
        const std::string x = std::to_string(i * 10), y = std::to_string(i % 17 * 10);
        blocks += x + " " + y + "\n" + x + " 500\n700 " + y + "\n\n";
        wkt += "POLYGON((" + x + " " + y + "," + x + " 500,700 " + y + "))\n";
    }
    Write("blocks.txt", blocks);
    Write("in.wkt", wkt);
    // Each piece's command is one word for the shell that starts parallel,
    // and the command's path one word for the shell parallel runs it in.
    const std::string exe = ShellWord(LUMASK_SMOOTH_EXE);
    const std::string parallel =
        "HOME=" + ShellWord(m_dir.path().string()) + " parallel --will-cite --pipe --keep-order --block 2k ";
    const struct {
        std::string split;
        std::vector<std::string> one;
    } rows[] = {
        {parallel + "--recend '\\n\\n' " + ShellWord("[ {#} = 1 ] || printf \"\\r\\n\"; " + exe + " --blocks -j 1") +
             " < blocks.txt",
         {"--blocks", "blocks.txt"}},
        {parallel + ShellWord(exe + " --format wkt -j 1") + " < in.wkt", {"--format", "wkt", "in.wkt"}},
    };
    for (const auto& r : rows) {
        const TResult one = Run(r.one, "");
        ASSERT_EQ(one.exit, 0) << one.err;
        const std::string command = "cd " + ShellWord(m_dir.path().string()) + " && " + r.split + " > split.out";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(Read("split.out") == one.out) << command;
        EXPECT_GT(one.out.size(), 4096u) << "one block of work only";
    }
}
