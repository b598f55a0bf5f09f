/*
 * Checks the step that smooths the corner polygon, draws the curve, lists its points and saves
 * them, and then the save by itself. The first fixture gives RefreshResult a white pixel buffer, a
 * result list and a fresh directory, and compares pixels, list and file bytes. The second saves a
 * small fixed list over files with various modes, owners and links, and after a failure checks
 * that the old file and the directory listing are unchanged. Saves that need another user or a
 * resource limit run in a forked child, which returns the outcome as text through a pipe.
 */
#include "refresh.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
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

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// Binary mode keeps the CR LF pairs the tests compare.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Sorted because the directory iterator gives no fixed order. The tests compare the whole listing,
// so a leftover temporary file shows up as an extra name.
std::vector<std::string> DirEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Owns a new directory under /tmp and removes it with its contents on destruction, so each test
// starts from an empty one.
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
        // The canvas gets the address of these pixels, so the vector must not reallocate from here
        // on; tests refill it in place.
        pixels_.assign(size_t(W) * H, clWhite);
        canvas_.Attach(pixels_.data(), W, H, W);
        canvas_.SetBrushColor(clBlack);  // what the scene leaves for the circles
    }
    void TearDown() override { ClearPolygonState(); }

    // Writes into storage that ResetToFrame has already sized in SetUp; the vector is empty before
    // the first reset.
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

// Each pass doubles the points, so 4 corners give 4 * 8 = 32 lines after 3 passes, and 32 lines of
// 10 bytes with CR LF make 320. The first x goes 200, 250, 275, as each pass moves a quarter along
// the first edge. The last point is (231.25, 154.6875), listed as 231, 155 after adding one half
// and truncating.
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

// Each edge gives the points one quarter and three quarters along it: from x 100 to 500 that is
// 200 and 400, from y 150 to 450 it is 225 and 375.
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
        // Overrides the count of 1 that SetCorners left. For 0 a corner is still in storage, so
        // the count alone must stop the refresh.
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
    // The canvas starts white and the brush is black, so black pixels can come only from the
    // filled insides of circles.
    EXPECT_EQ(CountPixels(clBlack), 0) << "no circle interiors";
    EXPECT_EQ(canvas_.PenWidth(), 2);

    std::fill(pixels_.begin(), pixels_.end(), clWhite);
    RefreshResult(canvas_, list_, 3, true, dir_.path().string());
    EXPECT_GT(CountPixels(clBlack), 0);
    // Each pixel the curve painted red must stay red with circles on, so no circle interior may
    // cover the curve.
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

namespace {

class PointsFile : public ::testing::Test {
protected:
    void SetUp() override {
        list_.AppendPoint(275, 150);
        list_.AppendPoint(-10, 0);
    }
    static constexpr char Saved[] = "275, 150\r\n-10, 0\r\n";
    TResultList list_;
    TempDir dir_;
};

// stat follows a symbolic link, so this is the target's mode. The mask drops the file type; -1 for
// a failed call equals no mode the tests expect.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The save's error message, or "saved".
std::string SaveOutcome(TResultList& list, const std::string& path) {
    // Turning the exception into text lets the result cross from a forked child to the parent.
    try {
        list.SaveToFile(path);
        return "saved";
    } catch (const CoreError& e) {
        return e.what();
    }
}

// Runs `work` in a forked child and returns the text it returned; what the
// child changes in its own process (limits, user ids, umask) stays there.
std::string InChild(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        const std::string what = work();
        (void)!write(fds[1], what.data(), what.size());
        // Leaves without running exit handlers or flushing output buffers copied from the parent,
        // which would otherwise act a second time.
        _exit(0);
    }
    // While the parent holds the write end open, read never reports the end of the data and the
    // loop below would not finish.
    close(fds[1]);
    std::string out;
    char buf[256];
    // Reads to the end before waiting, so a child with more text than the pipe holds can finish
    // writing. A child that dies without writing gives an empty string, which matches no expected
    // outcome.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// The user and group nobody, whom the child of AsUnprivilegedUser becomes
// when the tests run as root.
constexpr uid_t Nobody = 65534;
constexpr char NoUnprivilegedUser[] = "cannot become an unprivileged user";

// Runs `work` in a child as a user other than root: nobody when the tests
// run as root, else the user running them. Files it must write belong to
// that user (OwnedByChild).
std::string AsUnprivilegedUser(const std::function<std::string()>& work) {
    return InChild([&]() -> std::string {
        // Groups go first and the user id last: once root is given up, the calls that change
        // groups would be refused. A failure is returned as text so that the test can skip.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0))
            return NoUnprivilegedUser;
        umask(022);
        return work();
    });
}

// Needed only under root, where the child becomes another user; otherwise the file already belongs
// to the user the child runs as. lchown changes a link itself, not its target.
void OwnedByChild(const fs::path& p) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(p.c_str(), Nobody, Nobody), 0) << p;
    }
}

}  // namespace

TEST_F(PointsFile, NewFileGetsOrdinaryPermissionsUnderTheUmask) {
    for (const mode_t mask : {022, 027}) {
        fs::remove(dir_.file());
        const mode_t old = umask(mask);
        list_.SaveToFile(dir_.file().string());
        umask(old);
        EXPECT_EQ(ReadFile(dir_.file()), Saved);
        // 0666 & ~022 is 0644, and 0666 & ~027 is 0640.
        EXPECT_EQ(ModeOf(dir_.file()), 0666 & ~mask) << "umask " << std::oct << mask;
        EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"});
    }
}

TEST_F(PointsFile, ReplacedFileKeepsItsPermissionBits) {
    // None of these is 0644, the mode a new file would get under umask 022, so a match shows the
    // mode was carried over.
    for (const mode_t mode : {0600, 0640, 0604, 0444}) {
        // Root may write any file, a write-protected one included.
        if (mode == 0444 && geteuid() != 0) continue;
        // 32 bytes against the 18 of the new content, so a file overwritten without being cut
        // would show a leftover tail.
        WriteFile(dir_.file(), "a much longer previous content\r\n");
        fs::permissions(dir_.file(), fs::perms(mode));
        const mode_t old = umask(022);
        const std::string outcome = SaveOutcome(list_, dir_.file().string());
        umask(old);
        EXPECT_EQ(outcome, "saved") << std::oct << mode;
        EXPECT_EQ(ReadFile(dir_.file()), Saved);
        EXPECT_EQ(ModeOf(dir_.file()), mode) << "mode " << std::oct << mode;
        EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"});
    }
}

TEST_F(PointsFile, AsAnotherUserAReadOnlyFileIsRefusedAndKeptByteForByte) {
    // The directory lets the child create and rename files, so only the
    // file's own permission can stop the save.
    fs::permissions(dir_.path(), fs::perms::all);
    const std::string previous = "1, 2\r\n3, 4\r\n";
    const fs::path real = dir_.path() / "real.txt";
    WriteFile(real, previous);
    fs::permissions(real, fs::perms(0444));
    OwnedByChild(real);
    const fs::path link = dir_.path() / "link" / "zzzLumask.txt";
    fs::create_directory(link.parent_path());
    fs::permissions(link.parent_path(), fs::perms::all);
    fs::create_symlink("../real.txt", link);

    // Both paths lead to the same file, but the message must name the path passed in, not the
    // link's target.
    for (const fs::path& path : {link, real}) {
        const std::string outcome = AsUnprivilegedUser([&] { return SaveOutcome(list_, path.string()); });
        if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
        EXPECT_EQ(outcome, "Cannot create file \"" + path.string() + "\". Permission denied") << "the path as given";
        EXPECT_EQ(ReadFile(real), previous);
        EXPECT_EQ(ModeOf(real), 0444u);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(DirEntries(dir_.path()), (std::vector<std::string>{"link", "real.txt"})) << "temporary file left";
    }
}

TEST_F(PointsFile, AsAnotherUserAWritableFileIsReplacedAndKeepsItsMode) {
    // mkdtemp makes the directory accessible to its owner only; the child needs to enter it and
    // create files there.
    fs::permissions(dir_.path(), fs::perms::all);
    WriteFile(dir_.file(), "previous\r\n");
    fs::permissions(dir_.file(), fs::perms(0600));
    OwnedByChild(dir_.file());
    const std::string outcome = AsUnprivilegedUser([&] { return SaveOutcome(list_, dir_.file().string()); });
    if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(ReadFile(dir_.file()), Saved);
    EXPECT_EQ(ModeOf(dir_.file()), 0600u);
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(PointsFile, ALinkInThePlaceOfTheFileIsFollowed) {
    struct Row {
        const char* link;    // the contents of zzzLumask.txt, a symbolic link
        const char* target;  // the file it leads to, in the directory "real"
        bool exists;
        const char* guards;
    };
    const Row rows[] = {
        {"real/points.txt", "points.txt", true, "a relative link is read from the link's directory"},
        {"<abs>/real/points.txt", "points.txt", true, "an absolute link"},
        {"real/hop", "points.txt", true, "a chain of links: real/hop leads to points.txt"},
        {"real/new.txt", "new.txt", false, "a dangling link creates its target"},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir_.path() / "real");
        fs::remove(dir_.file());
        const fs::path real = dir_.path() / "real";
        fs::create_directory(real);
        // hop exists in every row, but only the third goes through it; in the last it leads to a
        // missing file.
        fs::create_symlink("points.txt", real / "hop");
        if (r.exists) {
            WriteFile(real / r.target, "previous\r\n");
            fs::permissions(real / r.target, fs::perms(0640));
        }
        std::string contents = r.link;
        // The marker is 5 characters long; the rest, starting with the slash, is appended to the
        // directory, whose name is known only at run time.
        if (contents.starts_with("<abs>")) contents = dir_.path().string() + contents.substr(5);
        fs::create_symlink(contents, dir_.file());

        const mode_t old = umask(022);
        list_.SaveToFile(dir_.file().string());
        umask(old);
        EXPECT_EQ(ReadFile(real / r.target), Saved) << r.guards;
        // An existing target keeps its 0640; a created one gets 0666 & ~022 = 0644.
        EXPECT_EQ(ModeOf(real / r.target), r.exists ? 0640u : 0644u) << r.guards;
        ASSERT_TRUE(fs::is_symlink(dir_.file())) << r.guards;
        EXPECT_EQ(fs::read_symlink(dir_.file()), contents) << r.guards;
        EXPECT_TRUE(fs::is_symlink(real / "hop")) << r.guards;
        EXPECT_EQ(DirEntries(dir_.path()), (std::vector<std::string>{"real", "zzzLumask.txt"})) << r.guards;
        const std::vector<std::string> inReal =
            r.exists ? std::vector<std::string>{"hop", "points.txt"} : std::vector<std::string>{"hop", "new.txt"};
        EXPECT_EQ(DirEntries(real), inReal) << r.guards << ": the temporary file goes beside the target";
    }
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
    // About 10.8 kB in all, well past the limit of 1000 bytes set below.
    for (int i = 0; i < 1000; ++i) big.AppendPoint(i, -i);

    // With SIGXFSZ ignored the write past the child's file-size limit fails
    // with EFBIG instead of killing the process.
    const std::string outcome = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{1000, 1000};
        // The limit applies to regular files, so the child can still send its result through the
        // pipe.
        setrlimit(RLIMIT_FSIZE, &lim);
        return SaveOutcome(big, dir_.file().string());
    });
    EXPECT_EQ(outcome, "Stream write error");
    EXPECT_EQ(ReadFile(dir_.file()), previous);
    EXPECT_EQ(DirEntries(dir_.path()), std::vector<std::string>{"zzzLumask.txt"}) << "temporary file left";
}

TEST(SystemErrorText, DropsTrailingBlanksBreaksAndStops) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
}
