// SPDX-License-Identifier: MIT
// The window's points file: the mode the user gave it, the file system
// failing it, and another program reading it.
#include <QPushButton>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "file_size_limit.h"
#include "files.h"
#include "points_file.h"
#include "speedbutton.h"
#include "spinedit.h"
#include "window_fixture.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

// Runs the saves through the whole window: a paint also writes the points file, and a failed save
// arrives in errors as the text of a message box.
class FileFaults : public WindowTest {
public:
    // Sets the pass count as typed text and composes one paint.
    void PaintWithPasses(const char* passes) {
        form->seNItera->SetText(passes);
        form->RequestRepaint();
        // The repaint and its save must have run before the caller looks at the file, so pending
        // events are handled here.
        FlushEvents();
    }
};

}  // namespace

TEST_F(FileFaults, AReplacedPointsFileKeepsTheModeTheUserGaveIt) {
    const char* passes[] = {"1", "2"};
    int paint = 0;
    for (const mode_t mode : UserModes) {
        fs::permissions(dir / PointsFileName, fs::perms(mode));
        const mode_t old = umask(PrivateUmask);
        // Alternating 1 and 2 passes gives 8 and 16 lines, neither of them the 32 of the start-up
        // file, so each paint has new content and a stale file cannot pass.
        PaintWithPasses(passes[paint++ % 2]);
        umask(old);
        EXPECT_EQ(ModeOf(dir / PointsFileName), mode) << std::oct << mode;
        EXPECT_EQ(PointsFile(), form->memoPoints.Text()) << std::oct << mode;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileFaults, FileSizeLimitMidWriteKeepsThePreviousFileWhole) {
    const std::string previous = PointsFile();
    ASSERT_EQ(WholeLines(previous), 32) << "the start-up curve";
    const int paints = form->ComposedPaints();
    {
        // 256 lines need about 2.5 kB: the limit cuts the write in the middle.
        TFileSizeLimit limit(1000);
        PaintWithPasses("6");
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Stream write error.");
    EXPECT_EQ(PointsFile(), previous) << "the previous file, byte for byte";
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"zzzLumask.txt"}) << "a temporary file was left";
    EXPECT_GT(form->ComposedPaints(), paints) << "the paint completed";

    // The limit ended with the block above, so this save goes through: 4 corners * 2^6 = 256
    // lines.
    PaintWithPasses("6");
    EXPECT_EQ(WholeLines(PointsFile()), 256) << "saves again once the limit is gone";
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FileFaults, DirectoryRemovedWhileRunningIsReportedOnceAndTheWindowWorksOn) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    form->PointsFile = {PointsFilePath(bin.string())};
    form->RequestRepaint();
    FlushEvents();
    ASSERT_EQ(WholeLines(ReadWholeFile(bin / "zzzLumask.txt")), 32);
    fs::remove_all(bin);

    // A new polygon, corner by corner, each step repainting.
    QTest::mouseClick(form->btnNewMode, Qt::LeftButton);
    FlushEvents();
    const TPoint corners[] = {{150, 200}, {300, 200}, {300, 330}};
    for (const TPoint& c : corners) {
        // Read before the click, so a failed save that stopped the paint would leave the count
        // unchanged.
        const int paints = form->ComposedPaints();
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(c.X, c.Y));
        FlushEvents();
        EXPECT_GT(form->ComposedPaints(), paints) << "each edit still paints";
        EXPECT_EQ(Px(c.X, c.Y), clBlack) << "the new corner's marker shows";
    }
    EXPECT_EQ(CornerCount, 3);
    ASSERT_EQ(errors.size(), 1u) << "reported once, not at every paint";
    EXPECT_EQ(errors[0].text.toStdString(),
              "Cannot create file \"" + (bin / "zzzLumask.txt").string() + "\". No such file or directory.");

    fs::create_directory(bin);
    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(ReadWholeFile(bin / "zzzLumask.txt"), form->memoPoints.Text()) << "saves again once the directory is back";
    // 3 corners doubled by 3 passes: 3 * 8 = 24.
    EXPECT_EQ(WholeLines(ReadWholeFile(bin / "zzzLumask.txt")), 24);
}

TEST_F(FileFaults, AFifoInThePlaceOfTheFileNeverHangsTheWindow) {
    const fs::path fifo = dir / "zzzLumask.txt";
    fs::remove(fifo);
    // A plain blocking open for writing waits until someone opens the other end, which would
    // freeze the window. The text expected below is that of ENXIO, which a non-blocking open gives
    // when no reader is there.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (int paint = 0; paint < 2; ++paint) {
        form->RequestRepaint();
        FlushEvents();
    }
    ASSERT_EQ(errors.size(), 1u) << "without a reader: reported once";
    EXPECT_EQ(errors[0].text.toStdString(), "Cannot create file \"" + fifo.string() + "\". No such device or address.");

    // From here the FIFO has a reader, so the save that was refused before can be completed.
    TFifoReader reader(fifo);
    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(reader.Drain(), form->memoPoints.Text()) << "a reader gets the points";
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"zzzLumask.txt"});
    EXPECT_EQ(errors.size(), 1u);
}

// A script that takes the points from a FIFO reads at its own pace: at any
// pace it gets every save whole, and the window waits for it as a plain
// writer would, without spinning while the reader sleeps.
TEST_F(FileFaults, AFifoReaderAtAnyPaceGetsEverySaveWhole) {
    const fs::path fifo = dir / "zzzLumask.txt";
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The CPU time of this thread, the window's.
    const auto cpu = [] {
        rusage u{};
        // RUSAGE_THREAD leaves out the reader thread; user and system time are added up in
        // milliseconds.
        getrusage(RUSAGE_THREAD, &u);
        return std::chrono::milliseconds(
            (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000);
    };
    int paint = 0;
    for (const TReaderPace& pace : ReaderPaces) {
        const int fd = OpenSmallFifoReader(fifo);
        // Checked before the thread starts: leaving the test with an unjoined std::thread would
        // end the program.
        ASSERT_GE(fd, 0) << pace.name;
        TPacedRead got;
        std::thread reader([&] { got = ReadAtPace(fd, pace); });
        const auto before = cpu();
        PaintWithPasses(paint++ % 2 ? "9" : "10");  // 2048 or 4096 lines: the pipe fills many times
        const auto used = cpu() - before;
        // got belongs to the reader until this join, and fd must stay open until the reader is
        // done with it.
        reader.join();
        close(fd);
        EXPECT_TRUE(got.started) << pace.name << ": nothing written";
        EXPECT_EQ(got.bytes, form->memoPoints.Text()) << pace.name;
        // More than four pipefuls, so the window had to wait for the reader on the way.
        EXPECT_GT(got.bytes.size(), 4u * SmallPipe) << pace.name;
        // Shorter sleeps are too close to the window's own work to judge by. With 400 ms slept,
        // the window must use less than 200 ms of CPU time.
        if (got.slept >= std::chrono::milliseconds(200)) {
            EXPECT_LT(used, got.slept / 2) << pace.name << ": the window ran while its reader slept";
        }
    }
    // The saves went into the FIFO; a file renamed over it would have taken its place.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileFaults, ADeviceOrAFileOfAnotherOwnerKeepsWhatItIs) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may make device nodes and give files away";
    const fs::path file = dir / "zzzLumask.txt";
    fs::remove(file);
    // Character device 1, 3 is the null device on Linux: it accepts what is written and keeps
    // nothing, so only the node itself is checked.
    ASSERT_EQ(mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "a copy of /dev/null's node";
    form->RequestRepaint();
    FlushEvents();
    struct stat st {};
    EXPECT_TRUE(lstat(file.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));

    fs::remove(file);
    WriteWholeFile(file, "previous\r\n");
    // A file newly made by root and renamed over this one would belong to root, so the ids checked
    // below show that the owner was kept.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    form->RequestRepaint();
    FlushEvents();
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(PointsFile(), form->memoPoints.Text());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileFaults, TheComputeButtonReportsALastingFailureOnce) {
    const fs::path bin = dir / "bin";
    // bin does not exist yet, so the saves fail until it is created below.
    form->PointsFile = {PointsFilePath(bin.string())};
    const auto click = [this] {
        QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
        FlushEvents();
    };
    for (int i = 0; i < 3; ++i) click();
    ASSERT_EQ(errors.size(), 1u) << "one box for three clicks";
    EXPECT_EQ(errors[0].text.toStdString(),
              "Cannot create file \"" + (bin / "zzzLumask.txt").string() + "\". No such file or directory.");

    fs::create_directory(bin);
    click();
    EXPECT_EQ(ReadWholeFile(bin / "zzzLumask.txt"), form->memoPoints.Text());
    fs::remove_all(bin);
    click();
    EXPECT_EQ(errors.size(), 2u) << "a save that succeeded in between: the same failure is reported again";
}

TEST_F(FileFaults, AConcurrentReaderNeverSeesAPartialFile) {
    // Pass counts 1, 6 and 9 write 8, 256 and 2048 lines; a reader of a file
    // rewritten in place would meet it empty, missing or cut short.
    const char* passes[] = {"1", "6", "9"};
    const int64_t lineCounts[] = {8, 256, 2048};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::mutex m;
    std::string bad;
    std::thread reader([&] {
        // This thread touches only the file and the atomic or locked variables, not the widgets,
        // which belong to the main thread.
        while (!stop) {
            // Missing or empty reads as no lines, which no refresh writes.
            const std::string text = ReadWholeFile(dir / "zzzLumask.txt");
            const auto lines = WholeLines(text);
            // 32 lines are the start-up file, which the reader can meet before the first rewrite.
            const bool known = lines && (*lines == 32 || std::count(std::begin(lineCounts), std::end(lineCounts), *lines));
            if (!known) {
                std::lock_guard lock(m);
                // Keeps the first bad sample only, cut to 200 characters.
                if (bad.empty()) bad = text.substr(0, 200) + "... (" + std::to_string(text.size()) + " bytes)";
            }
            ++reads;
        }
    });
    // Enough rewrites and enough reads to overlap many times; the reader's
    // progress, not the clock, ends the loop.
    int writes = 0;
    // Goes on until there are at least 300 writes and 300 reads. The bound of 20000 ends the loop
    // if the reader makes too little progress, and the check on reads then fails.
    for (; writes < 20000 && (writes < 300 || reads < 300); ++writes) PaintWithPasses(passes[writes % 3]);
    stop = true;
    // After the join, bad can be read without the lock.
    reader.join();
    EXPECT_EQ(bad, "") << "after " << reads << " reads and " << writes << " writes";
    EXPECT_GE(reads, 300);
    EXPECT_TRUE(errors.empty());
}
