// SPDX-License-Identifier: MIT
// The safe save, at the points file's name: files replaced and written in
// place, their failures, two files committed together, and the system error
// text (SystemErrorText) that the failures carry.
#include "safesave.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_error.h"
#include "file_size_limit.h"
#include "files.h"
#include "other_user.h"
#include "table.h"
#include "temporaries.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

// Saves to real files in a temporary directory and then looks at what a user would find there: the
// bytes, the permission bits, the inode, and the directory's entries, where a forgotten temporary
// file would show. A save is either one call of Save, or a stage (Stage, or Begin with its Append
// calls) that Commit, CommitTogether or Discard ends. SaveOutcome turns a save's result into text,
// so that it can also come back from a child process, where the tests put file-size limits,
// another user or a system call filter that must not touch the test program itself. The tests at
// the end need no fixture and check the path comparison and the error text.
class SafeSave : public ::testing::Test {
protected:
    static constexpr char Saved[] = "275, 150\r\n-10, 0\r\n";
    TSafeSave m_save;
    TTempDir m_dir;
};

// The save's error message, a failed write's with its file and reason,
// or "saved"; the bytes given whole or in two pieces.
std::string SaveOutcome(TSafeSave& save, const std::string& path, std::string_view bytes, bool inPieces = false) {
    // Handlers are tried in order, so a failed write is described here with its path and reason
    // before the general handler, which has only the message to give. An exception of another kind
    // passes through to the caller.
    try {
        if (inPieces) {
            save.Begin(path);
            // With an odd length the second piece gets the extra byte: 18 bytes are given as 9 and
            // 9, 19 as 9 and 10.
            save.Append(bytes.substr(0, bytes.size() / 2));
            save.Append(bytes.substr(bytes.size() / 2));
            save.Commit();
        } else {
            save.Save(path, bytes);
        }
        return "saved";
    } catch (const StreamWriteError& e) {
        return std::string(e.what()) + " (" + e.Path() + ": " + SystemErrorText(e.Error()) + ")";
    } catch (const CoreError& e) {
        return e.what();
    }
}

// Makes fallocate answer EOPNOTSUPP in this process (a child), as on a
// file system without it (NFS before 4.2, many FUSE ones). False if the
// kernel took no filter.
bool RefuseFallocate() {
    // The program loads the system call's number and compares it with fallocate's. On a match it
    // goes on to the next statement, which answers with the error without running the call;
    // otherwise it skips one statement and lets the call through.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The order matters: without privileges the kernel takes a filter only from a process that has
    // given up gaining new ones. A filter cannot be removed again, which is why this belongs in a
    // child.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

TEST_F(SafeSave, NewFileGetsOrdinaryPermissionsUnderTheUmask) {
    for (const mode_t mask : {022, 027}) {
        // Each round needs the file gone, since an existing one would pass on its own permission
        // bits instead of getting those of the umask.
        fs::remove(m_dir.file());
        const mode_t old = umask(mask);
        m_save.Save(m_dir.file().string(), Saved);
        // The umask belongs to the whole process, so it is put back before anything else creates a
        // file.
        umask(old);
        EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
        // 0666 without the bits of 022 is 0644, and without those of 027 it is 0640.
        EXPECT_EQ(ModeOf(m_dir.file()), 0666 & ~mask) << "umask " << std::oct << mask;
        EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
    }
}

TEST_F(SafeSave, ReplacedFileKeepsItsPermissionBits) {
    std::vector<mode_t> modes(std::begin(UserModes), std::end(UserModes));
    modes.push_back(0604);
    // Root may write any file, a write-protected one included.
    if (geteuid() == 0) modes.push_back(0444);
    for (const mode_t mode : modes) {
        // Longer than the new content, so that a tail left behind would show.
        WriteWholeFile(m_dir.file(), "a much longer previous content\r\n");
        fs::permissions(m_dir.file(), fs::perms(mode));
        // The kernel takes the umask's bits away from a mode given when a file is created. With
        // one in force here, the old bits survive only if the save sets them apart from the
        // creation.
        const mode_t old = umask(PrivateUmask);
        const std::string outcome = SaveOutcome(m_save, m_dir.file().string(), Saved);
        umask(old);
        EXPECT_EQ(outcome, "saved") << std::oct << mode;
        EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
        EXPECT_EQ(ModeOf(m_dir.file()), mode) << "mode " << std::oct << mode;
        EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
    }
}

TEST_F(SafeSave, FilesAtTheTemporaryNamesAreNeverOpened) {
    // In a directory that others may write, a file or a link can stand at
    // the name the save tries for its temporary: the save must create the
    // temporary anew, never write through what is there.
    const std::string path = m_dir.file().string();
    // The first save only serves to learn the serial number that the process has reached. The
    // files planted next stand at the names that follow it, which the second save would try first.
    const std::optional<uint32_t> serial = LastTemporarySerial(
        NamesCreatedDuring(m_dir.path(), [&] { m_save.Save(path, Saved); }), "zzzLumask.txt", getpid());
    ASSERT_TRUE(serial) << "no temporary zzzLumask.txt.tmp<pid>.<serial> was created";
    const TPlantedTemporaries planted(m_dir.path(), "zzzLumask.txt", *serial + 1, 9);
    planted.Plant(getpid());
    WriteWholeFile(m_dir.file(), "previous\r\n");

    const std::vector<std::string> created =
        NamesCreatedDuring(m_dir.path(), [&] { EXPECT_EQ(SaveOutcome(m_save, path, Saved), "saved"); });
    EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
    // A planted link renamed into place would show the right bytes through it, so the kind of the
    // entry is checked as well.
    EXPECT_FALSE(fs::is_symlink(m_dir.file()));
    EXPECT_EQ(planted.Changed(getpid()), "");
    const std::optional<uint32_t> taken = LastTemporarySerial(created, "zzzLumask.txt", getpid());
    ASSERT_TRUE(taken) << "no new temporary was created";
    EXPECT_GT(*taken, planted.Last()) << "the save went past the planted names";
}

TEST_F(SafeSave, AsAnotherUserAReadOnlyFileIsRefusedAndKeptByteForByte) {
    // The directory lets the child create and rename files, so only the
    // file's own permission can stop the save.
    fs::permissions(m_dir.path(), fs::perms::all);
    const std::string previous = "1, 2\r\n3, 4\r\n";
    const fs::path real = m_dir.path() / "real.txt";
    WriteWholeFile(real, previous);
    // Renaming over a file asks only for write permission on its directory. The save must
    // therefore look at the file's own permission, or it would replace a file that its user has
    // protected.
    fs::permissions(real, fs::perms(0444));
    OwnedByChild(real);
    const fs::path link = m_dir.path() / "link" / "zzzLumask.txt";
    fs::create_directory(link.parent_path());
    // The link's directory is open to the child too, so a refusal through the link cannot come
    // from there.
    fs::permissions(link.parent_path(), fs::perms::all);
    fs::create_symlink("../real.txt", link);

    for (const fs::path& path : {link, real}) {
        const std::string outcome = AsUnprivilegedUser([&] { return SaveOutcome(m_save, path.string(), Saved); });
        if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
        // Through the link the message names the link, not real.txt, the file that it leads to.
        EXPECT_EQ(outcome, "Cannot create file \"" + path.string() + "\". Permission denied") << "the path as given";
        EXPECT_EQ(ReadWholeFile(real), previous);
        EXPECT_EQ(ModeOf(real), 0444u);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"link", "real.txt"})) << "temporary file left";
    }
}

TEST_F(SafeSave, AsAnotherUserAWritableFileIsReplacedAndKeepsItsMode) {
    fs::permissions(m_dir.path(), fs::perms::all);
    WriteWholeFile(m_dir.file(), "previous\r\n");
    fs::permissions(m_dir.file(), fs::perms(0600));
    // The mode 0600 lets only the owner write, so the file must belong to the child for the save
    // to be allowed.
    OwnedByChild(m_dir.file());
    const std::string outcome = AsUnprivilegedUser([&] { return SaveOutcome(m_save, m_dir.file().string(), Saved); });
    if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
    EXPECT_EQ(ModeOf(m_dir.file()), 0600u);
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(SafeSave, ALinkInThePlaceOfTheFileIsFollowed) {
    // The contents of zzzLumask.txt, a symbolic link; the file it leads to,
    // in the directory "real"; whether that file exists.
    const TTable<const char*, const char*, bool, const char*> rows = {
        {"real/points.txt", "points.txt", true, "a relative link is read from the link's directory"},
        {"<abs>/real/points.txt", "points.txt", true, "an absolute link"},
        {"real/hop", "points.txt", true, "a chain of links: real/hop leads to points.txt"},
        {"real/new.txt", "new.txt", false, "a dangling link creates its target"},
    };
    for (const auto& [link, target, exists, guards] : rows) {
        fs::remove_all(m_dir.path() / "real");
        // Removes the link itself and not the file it leads to, so the new link below finds its
        // name free.
        fs::remove(m_dir.file());
        const fs::path real = m_dir.path() / "real";
        fs::create_directory(real);
        // Made in every round, though only the third row goes through it. In the last row
        // points.txt does not exist, and the listing of the directory at the end shows that the
        // save did not create it.
        fs::create_symlink("points.txt", real / "hop");
        if (exists) {
            WriteWholeFile(real / target, "previous\r\n");
            fs::permissions(real / target, fs::perms(0640));
        }
        std::string contents = link;
        // The temporary directory's name is known only at run time, so the five characters of the
        // mark give way to it: "<abs>/real/points.txt" becomes the directory followed by
        // "/real/points.txt".
        if (contents.starts_with("<abs>")) contents = m_dir.path().string() + contents.substr(5);
        fs::create_symlink(contents, m_dir.file());

        const mode_t old = umask(022);
        m_save.Save(m_dir.file().string(), Saved);
        umask(old);
        EXPECT_EQ(ReadWholeFile(real / target), Saved) << guards;
        // An existing target keeps its 0640; a new one gets 0666 without the umask's 022, which is
        // 0644.
        EXPECT_EQ(ModeOf(real / target), exists ? 0640u : 0644u) << guards;
        ASSERT_TRUE(fs::is_symlink(m_dir.file())) << guards;
        EXPECT_EQ(fs::read_symlink(m_dir.file()), contents) << guards;
        EXPECT_TRUE(fs::is_symlink(real / "hop")) << guards;
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"real", "zzzLumask.txt"})) << guards;
        const std::vector<std::string> inReal =
            exists ? std::vector<std::string>{"hop", "points.txt"} : std::vector<std::string>{"hop", "new.txt"};
        EXPECT_EQ(DirEntries(real), inReal) << guards << ": the temporary file goes beside the target";
    }
}

TEST_F(SafeSave, MissingDirectoryCannotBeCreated) {
    // Only the last directory of the path is missing, and the save is expected to report that
    // rather than to create it.
    const std::string path = (m_dir.path() / "gone" / "zzzLumask.txt").string();
    EXPECT_TRUE(Throws<FileCreateError>([&] { m_save.Save(path, Saved); },
                                        "Cannot create file \"" + path + "\". No such file or directory"));
}

TEST_F(SafeSave, DirectoryInThePlaceOfTheFileCannotBeCreated) {
    fs::create_directory(m_dir.file());
    EXPECT_TRUE(Throws<FileCreateError>([&] { m_save.Save(m_dir.file().string(), Saved); },
                                        "Cannot create file \"" + m_dir.file().string() + "\". Is a directory"));
    EXPECT_TRUE(fs::is_directory(m_dir.file()));
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"}) << "temporary file left";
}

TEST_F(SafeSave, WriteFailureKeepsThePreviousFileWhole) {
    const std::string previous = "1, 2\r\n3, 4\r\n";
    std::string big;
    // Comes to 10779 bytes, far past the limit of 1000 set below, so that even the first of two
    // halves does not fit.
    for (int i = 0; i < 1000; ++i) big += std::to_string(i) + ", " + std::to_string(-i) + "\r\n";
    // A file with a second name is written in place: written from its
    // start, it would be cut off at the limit. Given in pieces, its bytes
    // wait beside it, under the same limit, until the commit.
    for (const bool secondLink : {false, true}) {
        for (const bool inPieces : {false, true}) {
            const std::string guards = "second link " + std::to_string(secondLink) + ", in pieces " + std::to_string(inPieces);
            // The round before may have left the second name. It has to go first, for a hard link
            // cannot be made over an existing name, and a file meant to have one name would
            // otherwise have two.
            fs::remove(m_dir.path() / "other.txt");
            WriteWholeFile(m_dir.file(), previous);
            if (secondLink) fs::create_hard_link(m_dir.file(), m_dir.path() / "other.txt");

            // With SIGXFSZ ignored the write past the child's file-size
            // limit fails with EFBIG instead of killing the process.
            const std::string outcome = InChild([&] {
                // Set inside the child, so the limit ends with it and the checks afterwards run
                // without one.
                TFileSizeLimit limit(1000);
                return SaveOutcome(m_save, m_dir.file().string(), big, inPieces);
            });
            // The message names the file the caller asked for, also when the write that failed
            // went to a temporary beside it.
            EXPECT_EQ(outcome, "Stream write error (" + m_dir.file().string() + ": File too large)") << guards;
            EXPECT_EQ(ReadWholeFile(m_dir.file()), previous) << guards;
            const std::vector<std::string> entries = secondLink ? std::vector<std::string>{"other.txt", "zzzLumask.txt"}
                                                                : std::vector<std::string>{"zzzLumask.txt"};
            EXPECT_EQ(DirEntries(m_dir.path()), entries) << "temporary file left, " << guards;
        }
    }
}

// Staged in pieces: a regular file keeps its previous bytes until the
// commit, whether it is replaced or written in place (its pieces meanwhile
// in a private file beside it), a FIFO takes them as they come; a piece
// that cannot be written fails the stage and leaves nothing behind.
TEST_F(SafeSave, AStageInPiecesIsTheWholeSaveAtItsCommit) {
    const std::string previous = "1, 2\r\n";
    for (const bool secondLink : {false, true}) {
        fs::remove(m_dir.path() / "other.txt");
        WriteWholeFile(m_dir.file(), previous);
        if (secondLink) fs::create_hard_link(m_dir.file(), m_dir.path() / "other.txt");
        m_save.Begin(m_dir.file().string());
        // The empty piece in the middle is allowed and must change nothing.
        for (const std::string_view piece : {"275, 150\r\n", "", "-10, 0\r\n"}) m_save.Append(piece);
        // Ends the pieces but not the save: the target still has its old bytes after this, and the
        // new ones wait in the file beside it until Commit.
        m_save.End();
        EXPECT_EQ(ReadWholeFile(m_dir.file()), previous) << "second link " << secondLink;
        std::vector<std::string> staged = DirEntries(m_dir.path());
        // The target and the staged copy make two entries, and other.txt a third.
        ASSERT_EQ(staged.size(), secondLink ? 3u : 2u);
        const auto copy = std::find_if(staged.begin(), staged.end(), [](const std::string& name) {
            return name.find(".tmp") != std::string::npos;
        });
        ASSERT_NE(copy, staged.end());
        if (secondLink) {
            EXPECT_EQ(ModeOf(m_dir.path() / *copy), 0600u) << "the copy is private";
        }
        m_save.Commit();
        EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved) << "second link " << secondLink;
        // Taking the copy's name out of the listing leaves what the directory must hold after the
        // commit: the same names as before the stage.
        staged.erase(copy);
        EXPECT_EQ(DirEntries(m_dir.path()), staged) << "second link " << secondLink;
    }
    // With the second name gone the file is a plain one again, and the listings below expect it
    // alone.
    fs::remove(m_dir.path() / "other.txt");

    // A FIFO's reader gets each piece as it comes.
    const fs::path fifo = m_dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    {
        // The reader has to be open before Begin, since a FIFO that nobody reads is refused.
        TFifoReader reader(fifo);
        m_save.Begin(fifo.string());
        m_save.Append("275, 150\r\n");
        // Read before the commit: the first piece must already have arrived, for a FIFO has no
        // earlier content to protect.
        EXPECT_EQ(reader.Drain(), "275, 150\r\n");
        m_save.Append("-10, 0\r\n");
        m_save.Commit();
        EXPECT_EQ(reader.Drain(), "-10, 0\r\n");
    }
    fs::remove(fifo);

    // A stage given up after a piece was written: the target keeps the content of the last commit,
    // and the staged file goes.
    m_save.Begin(m_dir.file().string());
    m_save.Append("3, 4\r\n");
    m_save.Discard();
    EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});

    const std::string outcome = InChild([&] {
        TFileSizeLimit limit(1000);
        try {
            m_save.Begin(m_dir.file().string());
            // Each piece of 600 bytes fits under the limit of 1000 alone, but the two together
            // come to 1200, so the stage has to fail on the way. The text "appended" would come
            // back only if both were taken.
            m_save.Append(std::string(600, 'x'));
            m_save.Append(std::string(600, 'y'));
            return std::string("appended");
        } catch (const StreamWriteError& e) {
            return std::string(e.what()) + ": " + SystemErrorText(e.Error());
        }
    });
    EXPECT_EQ(outcome, "Stream write error: File too large");
    EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
}

// A file in pieces has its blocks reserved ahead of the writes: once
// committed it holds its bytes and no reserved block past them.
TEST_F(SafeSave, AStageInPiecesKeepsNoBlockPastItsEnd) {
    // The seven extra bytes keep the pieces from ending on block boundaries: 40 pieces make
    // 2621720 bytes, which is no multiple of a usual block size.
    const std::string piece(65536 + 7, '5');
    m_save.Begin(m_dir.file().string());
    for (int i = 0; i < 40; ++i) m_save.Append(piece);
    m_save.Commit();
    struct stat st {};
    ASSERT_EQ(stat(m_dir.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(40 * piece.size()));
    // The system counts st_blocks in units of 512 bytes, whatever the file system's own block
    // size. The last block is seldom full, so up to 65536 bytes more than the size are let
    // through; a larger reserve left in place would fail.
    EXPECT_LE(st.st_blocks * 512, st.st_size + 65536) << "blocks past the end";
    EXPECT_EQ(ReadWholeFile(m_dir.file()), [&] {
        std::string all;
        for (int i = 0; i < 40; ++i) all += piece;
        return all;
    }());
}

namespace {

struct stat StatOf(const fs::path& p) {
    // Looks at the entry itself with lstat, so a symbolic link is described as a link and not as
    // its target. If the call fails, the test is marked as failed and the caller gets a structure
    // of zeros.
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

}  // namespace

TEST_F(SafeSave, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
    const fs::path fifo = m_dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The file's usual name becomes a link to the FIFO, so that the loop saves once to the FIFO
    // directly and once through the link.
    fs::create_symlink("fifo", m_dir.file());
    for (const fs::path& path : {fifo, m_dir.file()}) {
        TFifoReader reader(fifo);
        EXPECT_EQ(SaveOutcome(m_save, path.string(), Saved), "saved") << path;
        // The few bytes fit into the pipe's buffer, so the save can finish before this same thread
        // reads them.
        EXPECT_EQ(reader.Drain(), Saved) << path;
        EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode)) << path;
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"fifo", "zzzLumask.txt"})) << path;
    }
}

TEST_F(SafeSave, AFifoWithoutAReaderFailsAtOnce) {
    ASSERT_EQ(mkfifo(m_dir.file().c_str(), 0644), 0);
    // Opening a FIFO for writing normally waits for a reader, which here would hang the test.
    // Opened without waiting, it fails with ENXIO, whose text is the one expected.
    EXPECT_TRUE(Throws<FileCreateError>([&] { m_save.Save(m_dir.file().string(), Saved); },
                                        "Cannot create file \"" + m_dir.file().string() + "\". No such device or address"));
    EXPECT_TRUE(S_ISFIFO(StatOf(m_dir.file()).st_mode));
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(SafeSave, ADeviceIsWrittenInPlace) {
    // A copy of /dev/null's node: a save replacing it would leave a regular file.
    if (mknod(m_dir.file().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node (" << std::strerror(errno)
                     << "): that needs root, and a container may refuse it even to root";
    EXPECT_EQ(SaveOutcome(m_save, m_dir.file().string(), Saved), "saved");
    const struct stat st = StatOf(m_dir.file());
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The device number shows that the node is still the same device and not just another
    // character device.
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(SafeSave, InADirectoryThatRefusesANewFileAWritableFileIsWrittenInPlace) {
    // The file before (nullptr: none) and its mode; what the save comes to:
    // "saved", or what follows the path in "Cannot create file".
    const TTable<const char*, const char*, mode_t, const char*> rows = {
        {"a longer file is cut to the new length", "a much longer previous content\r\n", 0666, "saved"},
        {"a shorter file grows", "1\r\n", 0646, "saved"},
        {"a file the user may not write", "1, 2\r\n", 0444, "Permission denied"},
        {"no file, and the directory refuses one", nullptr, 0, "Permission denied"},
    };
    for (const auto& [guards, previous, mode, wanted] : rows) {
        // The round before may have ended with other contents, so the directory is opened again
        // and the file removed before the next row is set up.
        fs::permissions(m_dir.path(), fs::perms::all);
        fs::remove(m_dir.file());
        ino_t inode = 0;
        if (previous) {
            WriteWholeFile(m_dir.file(), previous);
            fs::permissions(m_dir.file(), fs::perms(mode));
            OwnedByChild(m_dir.file());
            // The inode tells writing in place from replacing: a temporary file renamed over the
            // old one would bring a new number.
            inode = StatOf(m_dir.file()).st_ino;
        }
        // Without write permission on the directory no entry can be created or renamed, so the
        // save is left with the file itself. The permission is taken away last, once the file
        // stands.
        fs::permissions(m_dir.path(), fs::perms(0555));
        const std::string outcome = AsUnprivilegedUser([&] { return SaveOutcome(m_save, m_dir.file().string(), Saved); });
        // Given back at once, before the skip below can leave the test, so that the directory can
        // be emptied afterwards.
        fs::permissions(m_dir.path(), fs::perms::all);
        if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
        const std::string expected = std::string(wanted) == "saved"
                                         ? "saved"
                                         : "Cannot create file \"" + m_dir.file().string() + "\". " + wanted;
        EXPECT_EQ(outcome, expected) << guards;
        // Without a file before there is none after the refusal either, so nothing is left to
        // compare.
        if (!previous) continue;
        EXPECT_EQ(ReadWholeFile(m_dir.file()), outcome == "saved" ? Saved : previous) << guards;
        EXPECT_EQ(StatOf(m_dir.file()).st_ino, inode) << guards;
        EXPECT_EQ(ModeOf(m_dir.file()), mode) << guards;
    }
}

TEST_F(SafeSave, AFileWithSeveralLinksIsWrittenInPlaceForEveryName) {
    const fs::path other = m_dir.path() / "other.txt";
    // One content is longer than the new one and has to be cut, the other is shorter and has to
    // grow.
    for (const char* previous : {"a much longer previous content\r\n", "1\r\n"}) {
        fs::remove(other);
        WriteWholeFile(m_dir.file(), previous);
        fs::create_hard_link(m_dir.file(), other);
        m_save.Save(m_dir.file().string(), Saved);
        EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved) << previous;
        EXPECT_EQ(ReadWholeFile(other), Saved) << "the other name shows the same file";
        // Replacing by rename would part the two names: the saved one would lead to a new file,
        // and the other would keep the old bytes.
        EXPECT_EQ(StatOf(other).st_ino, StatOf(m_dir.file()).st_ino);
        EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"other.txt", "zzzLumask.txt"}));
    }
}

// A file written in place is written by one save at a time: while another
// holds it, a save waits and leaves it as it is, then writes it whole.
TEST_F(SafeSave, AFileWrittenInPlaceWaitsForTheSaveBeforeIt) {
    const fs::path other = m_dir.path() / "other.txt";
    const std::string previous = "a much longer previous content\r\n";
    WriteWholeFile(m_dir.file(), previous);
    fs::create_hard_link(m_dir.file(), other);
    const int held = open(m_dir.file().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Zeroed, so that start and length 0 cover the whole file to its end; this kind of lock also
    // requires a process id of 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The lock belongs to this open file and not to the process, so it stands against the save,
    // which opens the file anew.
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

    const pid_t pid = fork();
    if (pid == 0) {
        // If the child kept its copy, the parent's close would not release the lock, and the child
        // would wait for itself.
        close(held);  // the lock is the open file's, which the child shares
        // Leaves without running destructors, which in the child would otherwise clean up the
        // fixture's directory under the parent.
        _exit(SaveOutcome(m_save, m_dir.file().string(), Saved) == "saved" ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    // For 30 times 10 milliseconds, about a third of a second, the child must still be running:
    // with WNOHANG, waitpid answers 0 as long as it has not ended.
    for (int i = 0; i < 30; ++i) {
        usleep(10000);
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the save ended while the file was held";
    }
    EXPECT_EQ(ReadWholeFile(other), previous);
    // Closes the last descriptor of the open file, which releases the lock and lets the child go
    // on.
    close(held);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(other), Saved);
}

// Where the file system has no fallocate, a file written in place that
// must grow is grown by ftruncate instead, and the save goes through.
TEST_F(SafeSave, WithoutFallocateAFileWrittenInPlaceStillGrows) {
    const fs::path other = m_dir.path() / "other.txt";
    // Three bytes, against the 18 to be saved, so the file has to grow; its second name makes the
    // save write it in place.
    WriteWholeFile(m_dir.file(), "1\r\n");
    fs::create_hard_link(m_dir.file(), other);
    const std::string outcome = InChild([&] {
        if (!RefuseFallocate()) return std::string("the kernel took no system call filter");
        // Makes sure that the filter works before relying on it: a call that succeeds, or fails
        // with another error, means that fallocate still reaches the kernel, and the save would
        // prove nothing.
        if (fallocate(STDERR_FILENO, 0, 0, 1) == 0 || errno != EOPNOTSUPP) return std::string("fallocate still runs");
        return SaveOutcome(m_save, m_dir.file().string(), Saved);
    });
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(ReadWholeFile(other), Saved) << "both names show the one file";
}

TEST_F(SafeSave, AReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    // User and group are changed together and each alone, so that neither can pass by standing in
    // for the other.
    const TTable<uid_t, gid_t> rows = {{Nobody, Nobody}, {Nobody, 0}, {0, Nobody}};
    for (const auto& [uid, gid] : rows) {
        WriteWholeFile(m_dir.file(), "previous\r\n");
        fs::permissions(m_dir.file(), fs::perms(0640));
        ASSERT_EQ(chown(m_dir.file().c_str(), uid, gid), 0);
        m_save.Save(m_dir.file().string(), Saved);
        const struct stat st = StatOf(m_dir.file());
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        // The mask keeps the permission bits together with the set-id and sticky bits, and drops
        // the file's type.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadWholeFile(m_dir.file()), Saved);
    }
}

TEST_F(SafeSave, TwoFilesCommittedTogetherOrNotAtAll) {
    const fs::path first = m_dir.path() / "first.txt", second = m_dir.path() / "second.txt";
    TSafeSave firstSave, secondSave;
    for (const bool firstExisted : {true, false}) {
        // Takes a directory as well as a file, as the round before leaves a directory at the
        // second name.
        fs::remove_all(first);
        fs::remove_all(second);
        if (firstExisted) WriteWholeFile(first, "first before\r\n");
        const ino_t inode = firstExisted ? StatOf(first).st_ino : 0;
        // Both are staged while their names are still free or hold plain files, so the failure can
        // come only at the commit.
        firstSave.Stage(first.string(), Saved);
        secondSave.Stage(second.string(), "second\r\n");
        // Only the second rename finds this: a directory in its place.
        fs::create_directory(second);
        EXPECT_TRUE(Throws<FileCreateError>(
            [&] { TSafeSave::CommitTogether(firstSave, secondSave); },
            "Cannot create file \"" + second.string() + "\". Is a directory"));
        if (firstExisted) {
            EXPECT_EQ(ReadWholeFile(first), "first before\r\n") << "the first file is put back";
            // The first file was already out of its place when the second failed. The old inode
            // shows that the original itself came back.
            EXPECT_EQ(StatOf(first).st_ino, inode) << "the same file, not a copy";
        }
        // A first file that did not exist before must be gone again, which leaves only the
        // directory at the second name.
        const std::vector<std::string> left =
            firstExisted ? std::vector<std::string>{"first.txt", "second.txt"} : std::vector<std::string>{"second.txt"};
        EXPECT_EQ(DirEntries(m_dir.path()), left) << (firstExisted ? "replacing" : "creating") << " the first";
    }

    // The last round ended without a first file, so with the directory removed this commit creates
    // both files.
    fs::remove_all(second);
    firstSave.Stage(first.string(), Saved);
    secondSave.Stage(second.string(), "second\r\n");
    TSafeSave::CommitTogether(firstSave, secondSave);
    EXPECT_EQ(ReadWholeFile(first), Saved);
    EXPECT_EQ(ReadWholeFile(second), "second\r\n");
    EXPECT_EQ(DirEntries(m_dir.path()), (std::vector<std::string>{"first.txt", "second.txt"}));
}

TEST(SameFileTarget, FollowsLinksAndNamesAlike) {
    const TTempDir dir;
    const fs::path& d = dir.path();
    WriteWholeFile(d / "a.txt", "a");
    WriteWholeFile(d / "b.txt", "b");
    fs::create_hard_link(d / "a.txt", d / "hard.txt");
    fs::create_symlink("a.txt", d / "to-a");
    // Leads to a file that does not exist. No inode can be compared there, so the answer has to
    // come from where the paths lead.
    fs::create_symlink("new.txt", d / "to-new");
    // Needed for the row with "sub/..", since the system resolves such a path only through a
    // directory that exists.
    fs::create_directory(d / "sub");
    const TTable<const char*, const char*, bool> rows = {
        {"a.txt", "a.txt", true},
        {"a.txt", "b.txt", false},
        {"a.txt", "hard.txt", true},
        {"to-a", "a.txt", true},
        {"new.txt", "sub/../new.txt", true},
        {"to-new", "new.txt", true},
        {"new.txt", "other.txt", false},
        {"new.txt", "a.txt", false},
    };
    for (const auto& [a, b, same] : rows)
        EXPECT_EQ(SameFileTarget((d / a).string(), (d / b).string()), same) << a << " and " << b;
}

TEST(SystemErrorText, IsTheSystemsDescriptionTrimmed) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
}

// Blanks, line breaks and full stops are taken off the end in any mixture until another character
// stands last. "Mixed . \r. \n" loses its whole tail, while the stops inside a text stay because a
// letter follows them. A tab is not in the set and ends the trimming at once, and a text made only
// of such characters becomes empty.
TEST(SystemErrorText, TrimsTrailingBlanksBreaksAndFullStops) {
    // The C library's strerror texts here carry no such tail, so the rule is
    // checked on its own.
    const TTable<const char*, const char*> rows = {
        {"Permission denied.", "Permission denied"},
        {"Access is denied.\r\n", "Access is denied"},
        {"The disk is full. \r\n", "The disk is full"},
        {"Broken pipe ...\n\n", "Broken pipe"},
        {"Mixed . \r. \n", "Mixed"},
        {"Keeps a.b, inner stops. And blanks", "Keeps a.b, inner stops. And blanks"},
        {"  leading blanks stay", "  leading blanks stay"},
        {"tabs are not blanks\t", "tabs are not blanks\t"},
        {". \r\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(TrimTrailingBlanksAndStops(text), expected) << "from \"" << text << "\"";
}
