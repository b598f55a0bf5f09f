// SPDX-License-Identifier: MIT
// lumask-smooth --shared-edges as a user runs it: a ring that shares
// nothing comes out as without the option, to the byte; what is not a
// coverage is refused naming both records, nothing written; a bad record
// is skipped with --skip-bad and the rest smoothed together; the command's
// own blocks give the points WKT gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace lumask;

namespace {

const std::string Squares =
    "POLYGON((0 0,100 0,100 100,0 100,0 0))\n"
    "POLYGON((100 0,300 0,300 100,100 100,100 0))\n"
    "POLYGON((0 100,100 100,300 100,300 300,0 300,0 100))\n";

}  // namespace

TEST_F(Command, SharedEdgesLeaveALonePolygonAsItWas) {
    Write("frame.wkt", "POLYGON((100 150,500 150,500 450,100 450,100 150),(200 200,200 300,300 300,200 200))\n");
    Write("frame.txt", FrameText);
    const std::vector<std::vector<std::string>> calls = {
        {"frame.txt"}, {"--blocks", "frame.txt"}, {"-p", "15", "frame.txt"}, {"--format", "wkt", "frame.wkt"}};
    for (std::vector<std::string> args : calls) {
        for (std::string& a : args) a = InDir(a.find('.') != std::string::npos ? "{dir}/" + a : a);
        const TResult plain = Run(args, "");
        args.push_back("--shared-edges");
        const TResult shared = Run(args, "");
        const std::string call = ::testing::PrintToString(args);
        EXPECT_EQ(shared.exit, 0) << call;
        EXPECT_EQ(shared.out, plain.out) << call;
        EXPECT_EQ(shared.err, plain.err) << call;
    }
}

TEST_F(Command, SharedEdgesRefuseWhatIsNoCoverage) {
    Write("t.wkt", "POLYGON((0 0,10 0,10 10,0 10,0 0))\nPOLYGON((5 5,15 5,15 15,5 15,5 5))\n");
    Write("out.wkt", "as it was\n");
    const TResult got = Run({"--format", "wkt", "--shared-edges", "-o", "{dir}/out.wkt", "{dir}/t.wkt"}, "");
    EXPECT_EQ(got.exit, 2);
    EXPECT_EQ(got.err, InDir("lumask-smooth: {dir}/t.wkt:1: polygon 1 and polygon 2 ({dir}/t.wkt:2) cross near 5, 10\n"));
    EXPECT_EQ(Read("out.wkt"), "as it was\n");

    // A coordinate the coverage's arithmetic cannot take is a bad record.
    const TResult far = Run({"--format", "wkt", "--shared-edges"}, "POLYGON((0 0,1073741824 0,0 10,0 0))\n");
    EXPECT_EQ(far.exit, 2);
    EXPECT_EQ(far.err, "lumask-smooth: <stdin>:1: polygon 1: a coordinate beyond +-1073741824, where shared "
                       "boundaries are not smoothed: 1073741824, 0\n");
}

TEST_F(Command, SharedEdgesNameRecordsFarIntoTheRun) {
    // Hundreds of lines and of skipped records between two records, and a
    // second input: the records a refusal names keep their inputs, lines
    // and numbers.
    const auto square = [](int x, int y) {
        const std::string a = std::to_string(x), b = std::to_string(x + 10), c = std::to_string(y),
                          d = std::to_string(y + 10);
        return "POLYGON((" + a + " " + c + "," + b + " " + c + "," + b + " " + d + "," + a + " " + d + "," + a + " " +
               c + "))\n";
    };
    std::string first, second;
    for (int i = 0; i < 300; ++i) first += square(20 * i, 0);
    first += std::string(300, '\n');
    for (int i = 0; i < 300; ++i) first += "POLYGON((1 2 3))\n";
    first += square(0, 100);
    for (int i = 0; i < 10; ++i) second += square(20 * i, 200);
    second += square(5, 105);
    Write("a.wkt", first);
    Write("b.wkt", second);
    const TResult got = Run({"--format", "wkt", "--shared-edges", "--skip-bad", "{dir}/a.wkt", "{dir}/b.wkt"}, "");
    EXPECT_EQ(got.exit, 2);
    EXPECT_EQ(got.err.substr(got.err.rfind('\n', got.err.size() - 2) + 1),
              InDir("lumask-smooth: {dir}/a.wkt:901: polygon 601 and polygon 612 ({dir}/b.wkt:11) cross near 5, 110\n"));
}

TEST_F(Command, SharedEdgesSkipABadRecordAndSmoothTheRest) {
    const std::string input = "POLYGON((0 0,100 0,100 100,0 100,0 0))\nPOLYGON((1 2 3))\n" +
                              Squares.substr(Squares.find('\n') + 1);
    const TResult got = Run({"--format", "wkt", "--shared-edges", "--skip-bad"}, input);
    EXPECT_EQ(got.exit, 1);
    EXPECT_NE(got.err.find("polygon 2 skipped"), std::string::npos) << got.err;
    const TResult whole = Run({"--format", "wkt", "--shared-edges"}, Squares);
    EXPECT_EQ(got.out, whole.out);
}

TEST_F(Command, SharedEdgesOfBlocksAsOfWkt) {
    const std::string blocks = "0 0\n100 0\n100 100\n0 100\n\n100 0\n300 0\n300 100\n100 100\n\n"
                               "0 100\n100 100\n300 100\n300 300\n0 300\n";
    const TResult text = Run({"--blocks", "--shared-edges"}, blocks);
    const TResult wkt = Run({"--format", "wkt", "--shared-edges"}, Squares);
    ASSERT_EQ(text.exit, 0);
    ASSERT_EQ(wkt.exit, 0);
    // The rings' points, from the blocks and from the WKT lines (each
    // ring there closed by its first point again, which goes).
    const auto numbers = [](const std::string& text) {
        std::vector<long> n;
        for (size_t at = 0; (at = text.find_first_of("-0123456789", at)) != std::string::npos;) {
            size_t end;
            n.push_back(std::stol(text.substr(at), &end));
            at += end;
        }
        return n;
    };
    std::vector<long> fromWkt;
    for (size_t at = 0; (at = wkt.out.find("((", at)) != std::string::npos; at += 2) {
        const std::vector<long> ring = numbers(wkt.out.substr(at, wkt.out.find("))", at) - at));
        fromWkt.insert(fromWkt.end(), ring.begin(), ring.end() - 2);
    }
    EXPECT_EQ(numbers(text.out), fromWkt);
}
