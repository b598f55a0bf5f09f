#include "refresh.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include "canvas.h"
#include "expect_error.h"
#include "polygon.h"
#include "resultlist.h"
#include "startup_curve.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> DirEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/lumask-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path file() const { return path_ / "zzzLumask.txt"; }

private:
    fs::path path_;
};

class Refresh : public ::testing::Test {
protected:
    static constexpr int W = 600, H = 520;
    void SetUp() override {
        ClearPolygonState();
        ResetToFrame(100, 150, 400, 300);
        pixels_.assign(size_t(W) * H, clWhite);
        canvas_.Attach(pixels_.data(), W, H, W);
        canvas_.SetBrushColor(clBlack);  // what the scene leaves for the circles
    }
    void TearDown() override { ClearPolygonState(); }

    void SetCorners(std::initializer_list<TPoint> pts) {
        CornerCount = 0;
        for (const TPoint& p : pts) Corners[CornerCount++] = p;
    }
    int CountPixels(TColor c) const { return int(std::count(pixels_.begin(), pixels_.end(), c)); }

    std::vector<uint32_t> pixels_;
    TCanvas canvas_;
    TResultList list_;
    TempDir dir_;
};

}  // namespace

TEST_F(Refresh, StartupCurveWritesTheExact320Bytes) {
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    EXPECT_EQ(list_.Count(), 32);
    EXPECT_EQ(list_.Line(0), "275, 150");
    EXPECT_EQ(list_.Line(31), "231, 155");
    EXPECT_EQ(list_.Text(), StartupFile);
    EXPECT_EQ(ReadFile(dir_.file()), StartupFile);
    EXPECT_EQ(sizeof(StartupFile) - 1, 320u);
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(Refresh, OnePassGivesEightLines) {
    RefreshResult(canvas_, list_, 1, true, dir_.path().string());
    EXPECT_EQ(ReadFile(dir_.file()),
              "200, 150\r\n400, 150\r\n500, 225\r\n500, 375\r\n400, 450\r\n200, 450\r\n100, 375\r\n100, 225\r\n");
}

TEST_F(Refresh, BesideTheTestExecutable) {
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    RefreshResult(canvas_, list_, 3, true, exeDir.string());
    EXPECT_EQ(ReadFile(exeDir / "zzzLumask.txt"), StartupFile);
}

TEST_F(Refresh, FewerThanTwoCornersEmptiesTheListAndTouchesNothingElse) {
    WriteFile(dir_.file(), "previous\r\n");
    for (int corners : {0, 1}) {
        SetCorners({{200, 200}});
        CornerCount = corners;
        list_.Append("stale");
        const std::vector<uint32_t> before = pixels_;
        RefreshResult(canvas_, list_, 3, true, dir_.path().string());
        EXPECT_EQ(list_.Count(), 0) << corners;
        EXPECT_EQ(WorkCount, corners);
        EXPECT_TRUE(pixels_ == before) << "nothing may be drawn with " << corners << " corners";
        EXPECT_EQ(ReadFile(dir_.file()), "previous\r\n");
    }
}

TEST_F(Refresh, NegativeCoordinatesTruncateTowardZero) {
    // Plus one half, truncated toward zero: the corner -100 itself rounds to
    // -99, so the cut's midpoint is -49.5 and its points -74.5000038 and
    // -24.4999962 list as -74 and -23 (rounding to nearest would say -75, -25).
    SetCorners({{-100, 0}, {0, 0}});
    RefreshResult(canvas_, list_, 1, true, dir_.path().string());
    EXPECT_EQ(list_.Text(), "-74, 0\r\n-23, 0\r\n-23, 0\r\n-74, 0\r\n");
}

TEST_F(Refresh, CurveLiesOverTheCanvasAndLeavesARedWidthTwoPen) {
    canvas_.Fill(clBlue);
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    EXPECT_EQ(canvas_.Pixel(275, 150), clRed) << "the first point's circle outline";
    EXPECT_EQ(canvas_.Pixel(300, 150), clRed) << "the curve between the first two points";
    EXPECT_EQ(canvas_.PenColor(), clRed);
    EXPECT_EQ(canvas_.PenWidth(), 2);
    EXPECT_EQ(canvas_.BrushColor(), clBlack) << "the refresh never sets the brush";
    EXPECT_EQ(canvas_.PenPos(), (TPoint{275, 150})) << "the curve is closed back to its first point";
}

TEST_F(Refresh, CirclesOffDrawsTheSameCurveWithoutCircles) {
    RefreshResult(canvas_, list_, 3, false, dir_.path().string());
    const std::vector<uint32_t> plain = pixels_;
    EXPECT_EQ(CountPixels(clBlack), 0) << "no circle interiors";
    EXPECT_EQ(canvas_.PenWidth(), 2);

    std::fill(pixels_.begin(), pixels_.end(), clWhite);
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    EXPECT_GT(CountPixels(clBlack), 0);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != clRed) continue;
        ASSERT_EQ(pixels_[i], clRed) << "curve pixel " << i % W << ", " << i / W;
    }
    EXPECT_EQ(ReadFile(dir_.file()), StartupFile);
}

TEST_F(Refresh, RepeatedRefreshRewritesTheSameContent) {
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    const std::vector<uint32_t> once = pixels_;
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    EXPECT_TRUE(pixels_ == once);
    EXPECT_EQ(ReadFile(dir_.file()), StartupFile);
}

class PointsFile : public ::testing::Test {
protected:
    void SetUp() override {
        list_.AppendPoint(275, 150);
        list_.AppendPoint(-10, 0);
    }
    TResultList list_;
    TempDir dir_;
};

TEST_F(PointsFile, ReplacesTheFileWithOrdinaryPermissions) {
    WriteFile(dir_.file(), "a much longer previous content\r\n");
    const mode_t old = umask(022);
    list_.SaveToFile(dir_.file().string());
    umask(old);
    EXPECT_EQ(ReadFile(dir_.file()), "275, 150\r\n-10, 0\r\n");
    struct stat st {};
    ASSERT_EQ(stat(dir_.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(PointsFile, MissingDirectoryCannotBeCreated) {
    const std::string path = (dir_.path() / "gone" / "zzzLumask.txt").string();
    EXPECT_TRUE(Throws<FileCreateError>([&] { list_.SaveToFile(path); },
                                        "Cannot create file \"" + path + "\". No such file or directory"));
}

TEST_F(PointsFile, DirectoryInThePlaceOfTheFileCannotBeCreated) {
    fs::create_directory(dir_.file());
    EXPECT_TRUE(Throws<FileCreateError>([&] { list_.SaveToFile(dir_.file().string()); },
                                        "Cannot create file \"" + dir_.file().string() + "\". Is a directory"));
    EXPECT_TRUE(fs::is_directory(dir_.file()));
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"}) << "temporary file left";
}

TEST_F(PointsFile, WriteFailureKeepsThePreviousFileWhole) {
    const std::string previous = "1, 2\r\n3, 4\r\n";
    WriteFile(dir_.file(), previous);
    TResultList big;
    for (int i = 0; i < 1000; ++i) big.AppendPoint(i, -i);

    // The file-size limit applies to the child only; with SIGXFSZ ignored the
    // write fails with EFBIG instead of killing the process.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string what = "nothing thrown";
        try {
            big.SaveToFile(dir_.file().string());
        } catch (const StreamWriteError& e) {
            what = e.what();
        } catch (const std::exception& e) {
            what = std::string("other: ") + e.what();
        }
        (void)!write(pipeFds[1], what.data(), what.size());
        _exit(0);
    }
    close(pipeFds[1]);
    char buf[256];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "Stream write error");
    EXPECT_EQ(ReadFile(dir_.file()), previous);
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"}) << "temporary file left";
}

TEST(SystemErrorText, DropsTrailingBlanksBreaksAndStops) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
}
