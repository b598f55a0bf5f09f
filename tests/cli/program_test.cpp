// SPDX-License-Identifier: MIT
// The real lumask-smooth program: its output, exit codes and messages, and
// the files it names, which no failure may change.
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "files.h"
#include "other_user.h"
#include "polygon.h"
#include "smooth.h"
#include "startup_curve.h"
#include "svg.h"
#include "command_fixture.h"
#include "temporaries.h"

using namespace lumask;

// Runs the command as a child process and compares its exit code, both output streams and the
// files in its directory with what each case expects. Run waits for the child to end, while Start
// hands back its pid, so that a test can send signals or read slowly in the meantime. Write and
// Read work on files in the directory the command is given, and the tables' loops restore those
// files where a run could have changed them. Exit code 0 is success, 2 a refused argument or
// input, 1 a run that could not deliver, and 128 plus the number a stop by signal.
TEST_F(Command, WritesTheWindowsLines) {
    Write("start.txt", StartupFile);
    // Mixes a comment, commas, CRLF line ends, a blank line and a last line without an end.
    // Without --blocks the blank line does not split the polygon: all four corners give the one
    // startup curve.
    Write("crlf.txt", "# from elsewhere\r\n100, 150\r\n500, 150\r\n\r\n500, 450\r\n100, 450");
    // start.txt holds points already smoothed, so it takes 0 passes to come out unchanged. A pass
    // doubles the points: 4 corners after 14 passes are 4 * 16384 = 65536, exactly the limit, and
    // a 15th would make 131072. That run still succeeds and only says so on standard error. A
    // negative count runs no pass.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string err;
    } rows[] = {
        {{}, FrameText, StartupFile, ""},
        {{"-"}, FrameText, StartupFile, ""},
        {{"crlf.txt"}, "", StartupFile, ""},
        {{"{dir}/start.txt", "-p", "0"}, "", StartupFile, ""},
        {{"--passes", "1"}, FrameText, Smoothed(FrameText, 1), ""},
        {{"-p1"}, FrameText, Smoothed(FrameText, 1), ""},
        {{"--passes=10"}, FrameText, Smoothed(FrameText, 10), ""},
        {{"-p", "-2"}, FrameText, "100, 150\r\n500, 150\r\n500, 450\r\n100, 450\r\n", ""},
        {{"-p", "15"}, FrameText, Smoothed(FrameText, 14),
         "lumask-smooth: ran 14 of 15 passes: more would exceed 65536 points\n"},
        {{"--", "crlf.txt"}, "", StartupFile, ""},
    };
    for (const auto& r : rows) {
        const std::string call = ::testing::PrintToString(r.args);
        const TResult got = Run(r.args, r.input);
        EXPECT_EQ(got.exit, 0) << call;
        // Compared inside EXPECT_TRUE so that a failure prints two sizes, not up to 65536 lines of
        // points.
        EXPECT_TRUE(got.out == r.out) << call << ": " << got.out.size() << " bytes, expected " << r.out.size();
        EXPECT_EQ(got.err, r.err) << call;
    }
}

TEST_F(Command, RefusesBadInputAndChangesNoFile) {
    std::string tooMany;
    for (int i = 0; i <= PointCapacity; ++i) tooMany += std::to_string(i % 400) + " 7\n";
    std::filesystem::create_directory(m_dir.path() / "folder");
    const std::string notTwo = "lumask-smooth: <stdin>:2: not two integers \"x y\" or \"x, y\": ";
    // A quoted line is cut to 40 bytes, with "..." after the closing quote. Control bytes in a
    // file name are written as \x0A and the like, which keeps the message on one line. 2147483648
    // is one more than a 32-bit integer holds. In the last row both corners can be read and the
    // overflow comes from the smoothing, hence exit 1 and not 2.
    const struct {
        std::vector<std::string> args;
        std::string input;
        int exit;
        std::string err;
    } rows[] = {
        {{}, "100 150\n100 150 7\n", 2, notTwo + "\"100 150 7\"\n"},
        {{}, "1 2\n1.5 2\n", 2, notTwo + "\"1.5 2\"\n"},
        {{}, "1 2\n" + std::string(60, 'a') + "\n", 2, notTwo + "\"" + std::string(40, 'a') + "\"...\n"},
        {{}, "1 2\n3 2147483648\n", 2, "lumask-smooth: <stdin>:2: coordinate outside the 32-bit range: \"3 2147483648\"\n"},
        {{"-"}, tooMany, 2, "lumask-smooth: <stdin>:65537: more than 65536 corners\n"},
        {{}, "1 2\n" + std::string(5000, '9'), 2,
         "lumask-smooth: <stdin>:2: line longer than 4096 bytes: \"" + std::string(40, '9') + "\"...\n"},
        {{"{dir}/missing.txt"}, "", 2, "lumask-smooth: {dir}/missing.txt: cannot open: No such file or directory\n"},
        {{"folder"}, "", 2, "lumask-smooth: folder: cannot read: Is a directory\n"},
        {{"-x"}, FrameText, 2, "lumask-smooth: unknown option \"-x\" (see --help)\n"},
        {{"--pases=3"}, FrameText, 2, "lumask-smooth: unknown option \"--pases=3\" (see --help)\n"},
        {{"-p"}, FrameText, 2, "lumask-smooth: option -p needs a value\n"},
        {{"--svg"}, FrameText, 2, "lumask-smooth: option --svg needs a value\n"},
        {{"--output="}, FrameText, 2, "lumask-smooth: option --output needs a file name\n"},
        {{"-p", "three"}, FrameText, 2, "lumask-smooth: the pass count is not a 32-bit integer: \"three\"\n"},
        {{"-p", "2147483648"}, FrameText, 2,
         "lumask-smooth: the pass count is not a 32-bit integer: \"2147483648\"\n"},
        {{"a.txt", "b.txt"}, "", 2, "lumask-smooth: a.txt: cannot open: No such file or directory\n"},
        {{"two\nlines.txt"}, "", 2, "lumask-smooth: two\\x0Alines.txt: cannot open: No such file or directory\n"},
        {{"unit\x1F sep\x7F.txt"}, "", 2,
         "lumask-smooth: unit\\x1F sep\\x7F.txt: cannot open: No such file or directory\n"},
        {{}, "", 1, "lumask-smooth: <stdin>: fewer than two corners (0); nothing written\n"},
        {{}, "# one corner\n100 150\n", 1, "lumask-smooth: <stdin>: fewer than two corners (1); nothing written\n"},
        {{}, "2147483647 0\n2147483647 0\n", 1, "lumask-smooth: Integer overflow\n"},
    };
    for (const auto& r : rows) {
        const std::string call = ::testing::PrintToString(r.args);
        Write("out.txt", "previous points\r\n");
        Write("out.svg", "previous picture");
        // The outputs go before the row's own arguments: a row that ends in "-p" or "--svg" must
        // have nothing after it, or the option would take the next word as its value.
        std::vector<std::string> args = {"-o", "out.txt", "--svg", "{dir}/out.svg"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const TResult got = Run(args, r.input);
        EXPECT_EQ(got.exit, r.exit) << call;
        EXPECT_EQ(got.err, InDir(r.err)) << call;
        EXPECT_EQ(got.out, "") << call;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << call;
        EXPECT_EQ(Read("out.svg"), "previous picture") << call;
        // The whole listing is compared, so a temporary file left behind by a refusal fails the
        // case too.
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"folder", "out.svg", "out.txt"})) << call;
    }
}

TEST_F(Command, ReplacesTheNamedFilesWhole) {
    // Longer than the new points, so writing over the old bytes without cutting the file would
    // leave x's at its end.
    Write("out.txt", std::string(2000, 'x'));
    Write("out.svg", "previous picture");
    const TResult got = Run({"--svg", "out.svg", "--output", "{dir}/out.txt"}, FrameText);
    EXPECT_EQ(got.exit, 0);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(Read("out.txt"), StartupFile);

    std::vector<TPoint> curve;
    const std::vector<TPoint> corners = CornersOf(FrameText);
    // Called for the curve it stores through the last argument; the text it returns is not needed
    // here.
    SmoothedText(corners, DefaultPasses, nullptr, &curve);
    TSvgPicture picture;
    // The corners go in before the curve. The order matters, since the picture's text is compared
    // whole.
    picture.AddRing(corners, false);
    picture.AddRing(curve, true);
    EXPECT_EQ(Read("out.svg"), picture.Text());
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"out.svg", "out.txt"})) << "a temporary file is left";
}

TEST_F(Command, ReplacedFilesKeepTheModesTheUserGaveThem) {
    for (const mode_t mode : UserModes) {
        Write("out.txt", "previous points\r\n");
        Write("out.svg", "previous picture");
        std::filesystem::permissions(m_dir.path() / "out.txt", std::filesystem::perms(mode));
        std::filesystem::permissions(m_dir.path() / "out.svg", std::filesystem::perms(mode));
        // The umask is set in the child only. A replacement file created under it can lack
        // permission bits the old file had, so the old mode has to be put on it explicitly for
        // these checks to hold.
        const TResult got =
            Run({"-o", "out.txt", "--svg", "out.svg"}, FrameText, {.inChild = [] { umask(PrivateUmask); }});
        EXPECT_EQ(got.exit, 0) << got.err;
        EXPECT_EQ(Read("out.txt"), StartupFile) << std::oct << mode;
        EXPECT_EQ(ModeOf(m_dir.path() / "out.txt"), mode) << std::oct << mode;
        EXPECT_EQ(ModeOf(m_dir.path() / "out.svg"), mode) << std::oct << mode;
    }
}

TEST_F(Command, FilesAtTheTemporaryNamesAreNeverOpened) {
    // The program's count of temporary names starts at 0: the first names
    // each file would take are planted, one file at a time.
    const struct {
        std::vector<std::string> args;
        const char* file;
    } rows[] = {
        {{"-o", "out.txt"}, "out.txt"},
        {{"--svg", "out.svg"}, "out.svg"},
    };
    for (const auto& r : rows) {
        // Starts from an empty directory, so that names planted for the previous row cannot be
        // mistaken for this row's.
        std::filesystem::remove_all(m_dir.path());
        std::filesystem::create_directory(m_dir.path());
        Write("out.txt", "previous points\r\n");
        Write("out.svg", "previous picture");
        const TPlantedTemporaries planted(m_dir.path(), r.file, 0, 9);
        TResult got;
        const std::vector<std::string> created = NamesCreatedDuring(m_dir.path(), [&] {
            // The temporary names contain the command's pid, which is known only once the child
            // exists. Planting in the child before it becomes the command works because exec keeps
            // the pid.
            got = Run(r.args, FrameText, {.inChild = [&] { planted.Plant(getpid()); }});
        });
        EXPECT_EQ(got.exit, 0) << r.file << ": " << got.err;
        EXPECT_EQ(planted.Changed(got.pid), "") << r.file;
        EXPECT_FALSE(std::filesystem::is_symlink(m_dir.path() / r.file)) << r.file;
        // r.file is a char pointer, so one side is made a std::string; comparing two pointers
        // would compare addresses and not names.
        EXPECT_EQ(Read("out.txt"), r.file == std::string("out.txt") ? StartupFile : "previous points\r\n");
        // By the end of the run the temporary has been renamed away, so its serial is taken from
        // the names recorded while the command ran. ASSERT guards the dereference below, as the
        // optional is empty when no such name was seen.
        const std::optional<uint32_t> taken = LastTemporarySerial(created, r.file, got.pid);
        ASSERT_TRUE(taken) << r.file << ": no temporary " << r.file << ".tmp<pid>.<serial> was created";
        EXPECT_GT(*taken, planted.Last()) << r.file << ": the save went past the planted names";
    }
}

TEST_F(Command, FailedWritesChangeNoFile) {
    std::filesystem::create_directory(m_dir.path() / "folder");
    // The two outputs succeed or fail together: whichever one fails, neither old file may change.
    // The points take more than 100 bytes and fewer than 400, so the first limit stops the points
    // and the second lets them through and stops the picture. /dev/full refuses written data with
    // ENOSPC. Input and arguments are good in these rows, hence exit 1.
    const struct {
        const char* guards;
        std::vector<std::string> args;
        std::string stdoutPath;
        rlim_t fileSizeLimit;
        std::string err;
    } rows[] = {
        {"the output cannot be created: the picture, staged first, is dropped",
         {"-o", "gone/out.txt", "--svg", "out.svg"}, "", RLIM_INFINITY,
         "lumask-smooth: Cannot create file \"gone/out.txt\". No such file or directory\n"},
        {"the output is a directory", {"-o", "folder", "--svg", "out.svg"}, "", RLIM_INFINITY,
         "lumask-smooth: Cannot create file \"folder\". Is a directory\n"},
        {"the picture cannot be created: the output is not written", {"-o", "out.txt", "--svg", "{dir}/gone/x.svg"},
         "", RLIM_INFINITY, "lumask-smooth: Cannot create file \"{dir}/gone/x.svg\". No such file or directory\n"},
        {"the picture is a directory, which only its rename would find", {"-o", "out.txt", "--svg", "folder"}, "",
         RLIM_INFINITY, "lumask-smooth: Cannot create file \"folder\". Is a directory\n"},
        {"a file-size limit cuts the output's write short", {"-o", "out.txt"}, "", 100,
         "lumask-smooth: out.txt: File too large\n"},
        {"a file-size limit cuts the picture's write short", {"-o", "out.txt", "--svg", "out.svg"}, "", 400,
         "lumask-smooth: out.svg: File too large\n"},
        {"standard output is full: the picture is dropped", {"--svg", "out.svg"}, "/dev/full", RLIM_INFINITY,
         "lumask-smooth: standard output: No space left on device\n"},
    };
    for (const auto& r : rows) {
        Write("out.txt", "previous points\r\n");
        Write("out.svg", "previous picture");
        const TResult got = Run(r.args, FrameText, {.stdoutPath = r.stdoutPath, .fileSizeLimit = r.fileSizeLimit});
        EXPECT_EQ(got.exit, 1) << r.guards;
        // Going over the limit also raises SIGXFSZ, which by default kills the process. Getting
        // "File too large" as a message means the command outlived the signal and saw write fail.
        EXPECT_EQ(got.err, InDir(r.err)) << r.guards;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << r.guards;
        EXPECT_EQ(Read("out.svg"), "previous picture") << r.guards;
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"folder", "out.svg", "out.txt"})) << r.guards;
    }
}

TEST_F(Command, RefusesOutputsThatNameTheSameFile) {
    namespace fs = std::filesystem;
    Write("out.txt", "previous points\r\n");
    Write("stdout.txt", "");
    // The link's target is relative, so it is looked up from the link's own directory.
    fs::create_symlink("out.txt", m_dir.path() / "link.svg");
    fs::create_hard_link(m_dir.path() / "out.txt", m_dir.path() / "hard.svg");
    // Comparing the names as text would miss most of these. A symbolic or hard link leads to the
    // same existing file, while new.txt does not exist yet and has no inode to compare, so its
    // directory and last name have to settle it. Accepting such a pair would let one output
    // replace the other.
    const struct {
        std::vector<std::string> args;
        std::string stdoutPath;
        std::string err;
    } rows[] = {
        {{"-o", "out.txt", "--svg", "out.txt"}, "", "-o \"out.txt\" and --svg \"out.txt\" name the same file"},
        {{"-o", "out.txt", "--svg", "./out.txt"}, "", "-o \"out.txt\" and --svg \"./out.txt\" name the same file"},
        {{"-o", "out.txt", "--svg", "link.svg"}, "", "-o \"out.txt\" and --svg \"link.svg\" name the same file"},
        {{"-o", "hard.svg", "--svg", "out.txt"}, "", "-o \"hard.svg\" and --svg \"out.txt\" name the same file"},
        {{"-o", "new.txt", "--svg", "sub/../new.txt"}, "", "-o \"new.txt\" and --svg \"sub/../new.txt\" name the same file"},
        {{"--svg", "stdout.txt"}, "{dir}/stdout.txt", "--svg \"stdout.txt\" is the standard output, where the points go"},
    };
    // Without this directory "sub/../new.txt" would not resolve, and the row would not reach the
    // comparison it is there for.
    fs::create_directory(m_dir.path() / "sub");
    for (const auto& r : rows) {
        const std::string call = ::testing::PrintToString(r.args);
        const TResult got = Run(r.args, FrameText, {.stdoutPath = InDir(r.stdoutPath)});
        EXPECT_EQ(got.exit, 2) << call;
        EXPECT_EQ(got.err, "lumask-smooth: " + r.err + "\n") << call;
        EXPECT_EQ(Read("out.txt"), "previous points\r\n") << call;
        EXPECT_EQ(Read("stdout.txt"), "") << call;
        EXPECT_EQ(DirEntries(m_dir.path()),
                  (std::vector<std::string>{"hard.svg", "link.svg", "out.txt", "stdout.txt", "sub"}))
            << call;
    }
}

TEST_F(Command, WritesWhatIsNotARegularFileInPlace) {
    const std::filesystem::path fifo = m_dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    {
        Write("out.svg", "previous picture");
        // The reader must be open before the run: with none, the command refuses the FIFO, as the
        // next block shows. A rename over the FIFO would leave this reader with no points and a
        // regular file in the FIFO's place.
        TFifoReader reader(fifo);
        const TResult got = Run({"-o", "fifo", "--svg", "out.svg"}, FrameText);
        EXPECT_EQ(got.exit, 0);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(reader.Drain(), StartupFile);
        EXPECT_NE(Read("out.svg"), "previous picture");
    }
    {
        Write("out.svg", "previous picture");
        // The reader above was closed at the end of its block. Opening a FIFO for writing without
        // waiting then fails with ENXIO, the "No such device or address" expected here; a plain
        // blocking open would hang the test.
        const TResult got = Run({"-o", "fifo", "--svg", "out.svg"}, FrameText);
        EXPECT_EQ(got.exit, 1);
        EXPECT_EQ(got.err, "lumask-smooth: Cannot create file \"fifo\". No such device or address\n");
        EXPECT_EQ(Read("out.svg"), "previous picture") << "a FIFO without a reader fails before the picture";
    }
    struct stat st {};
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

    // A copy of /dev/null's node, which may take both outputs.
    const std::filesystem::path device = m_dir.path() / "null";
    // Making a device node needs privileges. Without them the test ends here, with its FIFO half
    // already checked.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return;
    // Naming one device twice is accepted, unlike one regular file twice: it is written in place,
    // so neither output replaces the other.
    const TResult got = Run({"-o", "null", "--svg", "null"}, FrameText);
    EXPECT_EQ(got.exit, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(lstat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"fifo", "null", "out.svg"}));
}

TEST_F(Command, AsAnotherUserWritesAWritableFileInADirectoryThatRefusesANewOne) {
    Write("out.txt", "previous points\r\n");
    std::filesystem::permissions(m_dir.path() / "out.txt", std::filesystem::perms(0666));
    OwnedByChild(m_dir.path() / "out.txt");
    // A directory without write permission takes no new names, so no temporary can be made beside
    // out.txt. The only way left is to write into the file itself, which mode 0666 allows.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0555));
    const TResult written = Run({"-o", "out.txt"}, FrameText, {.stdoutPath = {}, .asOtherUser = true});
    // new.svg would need a new name in the directory, so this run must fail. It comes second, and
    // the points checked below are still those of the first run.
    const TResult refused = Run({"-o", "out.txt", "--svg", "new.svg"}, FrameText, {.stdoutPath = {}, .asOtherUser = true});
    // Write permission comes back before the skip and the checks, so that the directory can be
    // emptied however the test ends.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::all);
    // These two codes are taken to mean that the child never got as far as running the command as
    // the other user.
    if (written.exit == 125 || written.exit == 127) GTEST_SKIP() << "cannot run the program as another user";
    EXPECT_EQ(written.exit, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(refused.err, "lumask-smooth: Cannot create file \"new.svg\". Permission denied\n");
    EXPECT_EQ(Read("out.txt"), StartupFile);
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"out.txt"});
}

TEST_F(Command, KeepsTheOwnerOfAReplacedFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    Write("out.txt", "previous points\r\n");
    // A file that root creates belongs to root, so a replacement keeps this owner only if the
    // command hands it over.
    ASSERT_EQ(chown((m_dir.path() / "out.txt").c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(Run({"-o", "out.txt"}, FrameText).exit, 0);
    struct stat st {};
    ASSERT_EQ(stat((m_dir.path() / "out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_gid, Nobody);
    EXPECT_EQ(Read("out.txt"), StartupFile);
}

TEST_F(Command, APictureThatCannotTakeItsPlacePutsThePointsBack) {
    // A file bind-mounted over the picture: only the rename, the last step,
    // finds that it cannot be replaced.
    Write("out.txt", "previous points\r\n");
    Write("out.svg", "previous picture");
    Write("mounted.svg", "mounted picture");
    const std::string picture = (m_dir.path() / "out.svg").string();
    if (mount((m_dir.path() / "mounted.svg").c_str(), picture.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file over the picture (" << std::strerror(errno)
                     << "): mounting needs root, and a container may refuse it even to root";
    // Unmounts on every way out of the test, a failed ASSERT included. As a local it is destroyed
    // before the fixture, whose directory could not be removed with a mount still in it.
    // MNT_DETACH works even while the mount is in use.
    struct TUnmount {
        std::string path;
        ~TUnmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{picture};
    struct stat before {}, after {};
    ASSERT_EQ(stat((m_dir.path() / "out.txt").c_str(), &before), 0);

    const TResult got = Run({"-o", "out.txt", "--svg", "out.svg"}, FrameText);
    EXPECT_EQ(got.exit, 1);
    // Linux answers a rename onto a mount point with EBUSY. By then the new points may already be
    // in place, so they have to be taken back.
    EXPECT_EQ(got.err, "lumask-smooth: Cannot create file \"out.svg\". Device or resource busy\n");
    EXPECT_EQ(Read("out.txt"), "previous points\r\n");
    ASSERT_EQ(stat((m_dir.path() / "out.txt").c_str(), &after), 0);
    // An equal inode shows that the old file itself was kept and returned. A copy with the same
    // bytes would be a new file and lose its other hard links.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file put back";
    EXPECT_EQ(Read("out.svg"), "mounted picture");
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"mounted.svg", "out.svg", "out.txt"}));
}

TEST_F(Command, ASignalMidWriteRemovesWhatWasStaged) {
    const struct {
        int signal;
        bool byClosing;  // the reader goes away: SIGPIPE
    } rows[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGPIPE, true}};
    for (const auto& r : rows) {
        Write("out.svg", "previous picture");
        // Nobody reads the points, more than a pipe holds: their write stops.
        int out[2];
        // O_CLOEXEC keeps the pipe's ends from staying open in the command by accident. If it held
        // the read end itself, closing ours would not raise SIGPIPE.
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        // 14 passes make 65536 lines, more than a pipe holds by default, so the command is still
        // blocked in its write when the signal arrives.
        const pid_t pid = Start({"--svg", "out.svg", "-p", "14"}, FrameText, {.stdoutPath = {}, .stdoutFd = out[1]});
        close(out[1]);
        ASSERT_GT(pid, 0);
        // The picture is staged before the points are written.
        pollfd p{out[0], POLLIN, 0};
        // Waits up to 20 seconds for the first bytes. Once they are there the picture is staged,
        // so the signal falls between staging and the final rename.
        ASSERT_EQ(poll(&p, 1, 20000), 1) << "no points written";
        EXPECT_EQ(DirEntries(m_dir.path()).size(), 2u) << "out.svg and its staged replacement";
        if (r.byClosing)
            close(out[0]);
        else
            kill(pid, r.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Kept open until the child has ended: closed earlier, it could end the command by SIGPIPE
        // in place of the signal under test.
        if (!r.byClosing) close(out[0]);
        EXPECT_TRUE(WIFEXITED(status)) << strsignal(r.signal) << ": ended by the signal itself";
        // The exit code is meaningful only after a normal exit, hence the check above. SIGTERM is
        // 15 and gives 143, SIGPIPE is 13 and gives 141.
        EXPECT_EQ(WEXITSTATUS(status), 128 + r.signal) << strsignal(r.signal);
        EXPECT_EQ(Read("out.svg"), "previous picture") << strsignal(r.signal);
        EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"out.svg"}) << strsignal(r.signal);
    }
}

// What the command inherits from whoever starts it: a signal ignored there
// (nohup, a shell's background job) stays ignored, so the run goes on to
// its end; one the parent left blocked ends it as it would, not held back
// unseen. Each is sent once the first polygon's points are out, the
// command well past its start.
TEST_F(Command, KeepsIgnoredSignalsAndTakesInBlockedOnes) {
    // An ignored signal stays ignored across exec, while a handler would be reset, so this reaches
    // the command.
    const auto ignore = [] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
    };
    // The signal mask is kept across exec too. SIGKILL and SIGSTOP cannot be blocked, whatever the
    // set says.
    const auto block = [] {
        sigset_t set;
        sigfillset(&set);
        sigprocmask(SIG_BLOCK, &set, nullptr);
    };
    const struct {
        const char* name;
        std::function<void()> inChild;
        std::vector<int> sent;  // none: the reader goes away instead
        int exit;
    } rows[] = {
        {"SIGHUP and SIGINT ignored", ignore, {SIGHUP, SIGINT}, 0},
        {"every signal blocked, SIGTERM", block, {SIGTERM}, 128 + SIGTERM},
        {"every signal blocked, SIGHUP", block, {SIGHUP}, 128 + SIGHUP},
        {"every signal blocked, the reader gone", block, {}, 128 + SIGPIPE},
    };
    const std::string second = "0 0\n40 0\n40 40\n";
    for (const auto& r : rows) {
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = Start({"--blocks"}, "", {.stdoutFd = out[1], .stdinFd = in[0], .inChild = r.inChild});
        // The parent gives up the ends the child uses. While it held out[1], the reading loop
        // further down would wait for an end of file that could not come.
        close(in[0]);
        close(out[1]);
        ASSERT_GT(pid, 0);
        // The blank line ends the first polygon, so its points can come out while the input is
        // still open.
        const std::string first = FrameText + "\n";
        ASSERT_EQ(write(in[1], first.data(), first.size()), ssize_t(first.size()));
        std::string got;
        const std::string expected = Smoothed(FrameText, 3);
        ASSERT_TRUE(ReadAtLeast(out[0], expected.size(), got)) << r.name << ": no points while the input is open";
        // Sent only after the first points have arrived; earlier, the signal could hit the child
        // before the command had set up its handling.
        for (const int signal : r.sent) kill(pid, signal);
        // A broken pipe is noticed on the next write, which the second polygon below gives the
        // command a reason to make.
        if (r.sent.empty()) close(out[0]);
        // The rest of the input: written in full only where the command
        // runs on. One that a signal ended may be gone already, and the
        // write must fail then, not end the test with SIGPIPE; the command
        // was started before, with the test's own handling of it.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        (void)!write(in[1], second.data(), second.size());
        std::signal(SIGPIPE, previous);
        // The end of input lets the run that ignores its signals finish on its own.
        close(in[1]);
        if (!r.sent.empty()) {
            char buf[4096];
            // Reads to the end of file before waiting, so that the command cannot be stuck on a
            // full pipe. Where a signal ended it, this returns at once.
            for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
            close(out[0]);
        }
        int status = 0;
        pid_t ended = 0;
        // Polls 6000 times at 10 ms, one minute in all, so a command that missed its signal fails
        // the test and does not hang it.
        for (int waited = 0; waited < 6000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++waited) usleep(10000);
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << r.name << ": still running a minute on";
        }
        EXPECT_TRUE(WIFEXITED(status)) << r.name << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), r.exit) << r.name;
        if (r.exit == 0) {
            // With --blocks the curves are written in input order, with one empty line between
            // them.
            EXPECT_EQ(got, expected + "\r\n" + Smoothed(second, 3)) << r.name;
        }
    }
}

// A script that reads the points from a pipe or from the FIFO -o names
// takes them at its own pace: at any pace it gets them whole, and the
// command waits for it without spinning while it sleeps.
TEST_F(Command, AReaderAtAnyPaceGetsThePointsWhole) {
    const std::string expected = Smoothed(FrameText, 10);  // 4096 lines: the pipe fills many times
    const std::filesystem::path fifo = m_dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const bool toFifo : {true, false}) {
        for (const TReaderPace& pace : ReaderPaces) {
            const std::string name = std::string(toFifo ? "-o FIFO, " : "a pipe, ") + pace.name;
            int fd = -1, out[2] = {-1, -1};
            // The FIFO's reader is opened before the command starts, since without a reader the
            // command would refuse it. out stays at -1 in this case, which is why out[1] is tested
            // before it is closed.
            if (toFifo) {
                fd = OpenSmallFifoReader(fifo);
            } else {
                ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
                // A small pipe fills quickly, so the command has to wait for its reader again and
                // again.
                ASSERT_GE(fcntl(out[0], F_SETPIPE_SZ, SmallPipe), 0);
                fd = out[0];
            }
            ASSERT_GE(fd, 0) << name;
            const std::vector<std::string> args =
                toFifo ? std::vector<std::string>{"-p", "10", "-o", "fifo"} : std::vector<std::string>{"-p", "10"};
            const pid_t pid = Start(args, FrameText, {.stdoutFd = out[1]});
            if (out[1] >= 0) close(out[1]);
            ASSERT_GT(pid, 0) << name;
            const TPacedRead got = ReadAtPace(fd, pace);
            // Closed before the wait: if reading stopped early, the command gets a broken pipe and
            // ends, where an open but unread pipe could block both sides.
            close(fd);
            int status = 0;
            rusage used{};
            // wait4 reports the processor time of this child alone; getrusage would add up the
            // children of all the turns so far.
            ASSERT_EQ(wait4(pid, &status, 0, &used), pid) << name;
            EXPECT_EQ(status, 0) << name << ": " << ReadWholeFile(m_work.path() / "stderr");
            EXPECT_TRUE(got.bytes == expected) << name << ": " << got.bytes.size() << " bytes of " << expected.size();
            // User and system time in milliseconds: 1 s and 250,000 us give 1000 + 250 = 1250.
            const auto cpu = std::chrono::milliseconds((used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000 +
                                                       (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000);
            // With little sleep the work of starting and smoothing would outweigh the waiting.
            // From 200 ms on, the command may use less than half the time slept, so under 100 ms
            // at that threshold.
            if (got.slept >= std::chrono::milliseconds(200)) {
                EXPECT_LT(cpu, got.slept / 2) << name << ": the command ran while its reader slept";
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(Command, HelpAndVersion) {
    for (const char* help : {"--help", "-h"}) {
        // The unknown "-x" after the help option must not matter: help wins over an error that
        // follows it, and no input is needed.
        const TResult got = Run({"-p", "2", help, "-x"}, "");
        EXPECT_EQ(got.exit, 0) << help;
        // Only the first line is compared, its newline included. With no newline at all, npos + 1
        // wraps to 0, and the empty string fails the check.
        EXPECT_EQ(got.out.substr(0, got.out.find('\n') + 1),
                  "usage: lumask-smooth [-p N | --passes N] [-o FILE | --output FILE] [--svg FILE] [INPUT]\n")
            << help;
        EXPECT_EQ(got.err, "") << help;
    }
    const TResult got = Run({"--version"}, "");
    EXPECT_EQ(got.exit, 0);
    EXPECT_EQ(got.out, "lumask-smooth " LUMASK_VERSION "\n");
    EXPECT_EQ(got.err, "");
}
