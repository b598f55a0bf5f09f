// SPDX-License-Identifier: MIT
// The pipeline in process: the threads a run takes for the input it has.
#include "pipeline.h"

#include <sched.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "svg.h"

using namespace lumask;

namespace {

// Counts the bytes and, at each write, the process's threads.
class TThreadCount final : public TPipelineOutput {
public:
    // Linux lists one entry in /proc/self/task for each live thread, the main one included, so a
    // run without a pool counts 1. The count is taken only here: a thread that starts and ends
    // between two writes is missed.
    bool Write(std::string_view bytes) override {
        size_t threads = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
        most = std::max(most, threads);
        written += bytes.size();
        return true;
    }
    void Say(std::string_view) override {}
    size_t most = 0;
    size_t written = 0;
};

size_t MostThreads(const std::string& text, int jobs) {
    TTempDir dir;
    const std::string path = (dir.path() / "in.txt").string();
    WriteWholeFile(path, text);
    TPipelineOptions options;
    options.blocks = true;
    options.jobs = jobs;
    TThreadCount out;
    const std::vector<std::string> paths = {path}, names = {"in.txt"};
    EXPECT_TRUE(RunPipeline(options, paths, names, out, nullptr).complete);
    // The threads are sampled only in Write, so a run that wrote nothing would return 0 and mean
    // nothing.
    EXPECT_GT(out.written, 0u);
    return out.most;
}

}  // namespace

TEST(PipelineThreads, OnePolygonRunsOnOneThreadAndAStreamOnMany) {
    std::string circle;
    // x repeats every 97 corners and y every 89, so a pair comes back only after 97 * 89 = 8633:
    // all 8192 corners differ.
    for (int k = 0; k < 8192; ++k) circle += std::to_string(k % 97 * 10) + " " + std::to_string(k * 3 % 89) + "\n";
    EXPECT_EQ(MostThreads(circle, 8), 1u) << "a pool started for one polygon of 65,536 points";
    EXPECT_EQ(MostThreads("0 0\n40 0\n40 40\n\n10 10\n20 10\n20 20\n", 8), 1u) << "a pool started for two polygons";
    std::string hexagons;
    // Three corners and a blank line, which ends the polygon, are added on each turn.
    for (int i = 0; i < 20000; ++i)
        hexagons += std::to_string(i) + " 0\n" + std::to_string(i + 10) + " 20\n" + std::to_string(i + 20) + " 0\n\n";
    EXPECT_GT(MostThreads(hexagons, 4), 1u) << "twenty thousand polygons on one thread";
}

TEST(PipelineThreads, TheDefaultJobsAreTheProcessorsAllowed) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(ProcessorCount(), std::min(CPU_COUNT(&allowed), int(MaxJobs)));
    // Held to one processor (taskset -c 0), one job: not two time-sharing it.
    cpu_set_t one;
    CPU_ZERO(&one);
    // The first processor in the allowed set, not simply 0, which the process may be barred from.
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(ProcessorCount(), 1);
    // The affinity outlasts the test, so later tests would stay on one processor. The EXPECT above
    // does not return, so this line is reached even when it fails.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}
