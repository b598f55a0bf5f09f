// SPDX-License-Identifier: MIT
#include "safesave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumask {

std::string TrimTrailingBlanksAndStops(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string SystemErrorText(int err) { return TrimTrailingBlanksAndStops(std::strerror(err)); }

namespace {

// The names of the temporary files that exist now, for RemoveTemporaryFiles
// in a signal handler: lock-free atomic stores, which a handler may read.
// One slot a save being staged; a program staging more at once than there
// are slots leaves the rest unlisted.
constexpr int TemporarySlots = 8;
std::atomic<const char*> Temporaries[TemporarySlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

int ClaimSlot() {
    // A claimed slot that names no file yet holds this.
    static const char none[] = "";
    for (int i = 0; i < TemporarySlots; ++i) {
        const char* expected = nullptr;
        if (Temporaries[i].compare_exchange_strong(expected, none)) return i;
    }
    return -1;
}

void ListTemporary(int slot, const char* name) {
    if (slot >= 0) Temporaries[slot].store(name);
}

// Opens a fresh file next to `path`: path + ".tmp<pid>.<serial>", its name
// formed in `tmp` and listed in `slot` before it is created, so that no
// moment passes with the file there and unlisted. O_EXCL with mode 0666
// gives the file the permissions a plain create would have under the umask,
// unlike mkstemp's private 0600, which `mode` may ask for instead.
int CreateTemporary(const std::string& path, std::string& tmp, int slot, mode_t mode = 0666) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        const int length = std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(getpid()),
                                         serial++);
        tmp.assign(path);
        tmp.append(suffix, static_cast<size_t>(length));
        ListTemporary(slot, tmp.c_str());
        const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        ListTemporary(slot, "");
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// What a save finds at its path.
enum class TTarget {
    Missing,
    Regular,
    Directory,
    Other,  // a FIFO, a device or a socket: written in place
};

TTarget KindOf(const struct stat& st) {
    return S_ISREG(st.st_mode) ? TTarget::Regular : S_ISDIR(st.st_mode) ? TTarget::Directory : TTarget::Other;
}

// Finds the file that an open of `path` for writing would write: `path`
// itself, or the end of the chain of symbolic links in its place, a link's
// relative contents taken from the link's directory; its status goes to
// `st`. A dangling link names the file to be created. A link that the
// kernel follows where its contents do not lead (/dev/stdout to a pipe) is
// left for the kernel: the target is `path`. Failures are those such an
// open would meet, named by `path`.
TTarget ResolveTarget(const std::string& path, std::string& target, struct stat& st) {
    // The kernel's own limit on links followed in one lookup.
    constexpr int MaxLinks = 40;
    target.assign(path);
    for (int links = 0;; ++links) {
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) throw FileCreateError(path, SystemErrorText(errno));
            if (links > 0 && ::stat(path.c_str(), &st) == 0) {
                target.assign(path);
                return KindOf(st) == TTarget::Directory ? TTarget::Directory : TTarget::Other;
            }
            return TTarget::Missing;
        }
        if (!S_ISLNK(st.st_mode)) return KindOf(st);
        if (links == MaxLinks) throw FileCreateError(path, SystemErrorText(ELOOP));
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0) throw FileCreateError(path, SystemErrorText(errno));
        if (size_t(n) == sizeof link) throw FileCreateError(path, SystemErrorText(ENAMETOOLONG));
        if (link[0] == '/')
            target.clear();
        else
            target.erase(target.rfind('/') + 1);  // npos + 1: the working directory
        target.append(link, size_t(n));
    }
}

// Every signal held back for the lifetime of the object (if `hold`), in this thread:
// for steps that must not be cut between them and take no time to speak of.
class TSignalsHeld {
public:
    explicit TSignalsHeld(bool hold = true) : m_held(hold) {
        sigset_t all;
        sigfillset(&all);
        if (m_held) pthread_sigmask(SIG_BLOCK, &all, &m_old);
    }
    ~TSignalsHeld() {
        if (m_held) pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    bool m_held;
    sigset_t m_old;
};

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

void RemoveTemporaryFiles() noexcept {
    for (std::atomic<const char*>& slot : Temporaries)
        if (const char* name = slot.load(); name && *name) ::unlink(name);
}

// A rename replaces a file whatever its permission bits, owner and links,
// and replaces a symbolic link rather than its target, so what a plain open
// for writing would respect is checked and kept here: a file the running
// user may not write is refused before anything is created, the new file
// takes the replaced one's owner, group and permission bits, a link's
// target is replaced in its own directory while the link stays, and what a
// rename would break (a FIFO's reader, a device, a file's other names) is
// written in place.
void TSafeSave::Save(const std::string& path, std::string_view bytes) {
    Stage(path, bytes);
    Commit();
}

void TSafeSave::Stage(const std::string& path, std::string_view bytes) {
    Open(path, bytes.size(), false);
    if (m_fd >= 0) {
        m_bytes = bytes;
        return;
    }
    Append(bytes);
    End();
}

void TSafeSave::Begin(const std::string& path, size_t expected) { Open(path, expected, true); }

void TSafeSave::Open(const std::string& path, size_t expected, bool inPieces) {
    Discard();
    m_path.assign(path);
    m_bytes = {};
    m_kept.clear();
    m_direct = false;
    struct stat st;
    TTarget target = ResolveTarget(path, m_target, st);
    if (target == TTarget::Directory) throw FileCreateError(path, SystemErrorText(EISDIR));
    if (target != TTarget::Missing) {
        // With the effective ids, as an open decides: root may write anything.
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno != ENOENT) throw FileCreateError(path, SystemErrorText(errno));
            target = TTarget::Missing;  // removed meanwhile: a new file after all
        }
    }

    bool inPlace = target == TTarget::Other || (target == TTarget::Regular && st.st_nlink > 1);
    int fd = -1;
    if (!inPlace) {
        m_slot = ClaimSlot();
        fd = CreateTemporary(m_target, m_temp, m_slot);
        if (fd < 0) {
            const int err = errno;
            Unlist();
            // A directory that refuses a new file may still hold a file
            // that the user may write.
            if (target != TTarget::Regular || (err != EACCES && err != EPERM))
                throw FileCreateError(path, SystemErrorText(err));
            inPlace = true;
        }
    }
    if (inPlace) {
        // Without waiting for a FIFO's reader: with none, the open fails
        // (ENXIO) instead of hanging the program. The writes then wait as a
        // plain open's would.
        fd = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            throw FileCreateError(path, SystemErrorText(err));
        }
        m_fd = fd;
        struct stat opened;
        m_direct = ::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode);
        m_staged = true;
        // Private: the copy is no file of the user's, only the bytes on
        // their way.
        if (inPieces && !m_direct) {
            m_slot = ClaimSlot();
            m_tempFd = CreateTemporary(m_target, m_temp, m_slot, 0600);
            if (m_tempFd < 0) Unlist();
        }
        return;
    }

    m_replaces = target == TTarget::Regular;
    if (m_replaces) {
        // A user may give a file a group of theirs but not another owner:
        // what cannot be kept becomes the running user's, as for a new file.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
            // Neither kept: the file is the running user's. (Tested rather
            // than cast to void, which does not quiet the unused result
            // under _FORTIFY_SOURCE, as distributions build.)
        }
        if (::fchmod(fd, st.st_mode & 0777) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(m_temp.c_str());
            Unlist();
            throw FileCreateError(path, SystemErrorText(err));
        }
    }
    // Reserving the blocks before the writes is only a hint, its failure
    // ignored (the write then reports it). It matters for the rename: ext4
    // replacing a file by renaming over it first allocates and starts
    // writing back the new file's delayed blocks, inside the rename call,
    // which made the rename the slowest step of a repaint; blocks that
    // exist already leave it nothing to do.
    if (expected > 0) (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(expected));
    m_written = 0;
    m_reserved = static_cast<off_t>(expected);
    m_tempFd = fd;
    m_staged = true;
}

void TSafeSave::Append(std::string_view bytes) {
    if (m_fd >= 0 && !m_direct && m_tempFd < 0) {
        m_kept.append(bytes);
        m_bytes = m_kept;
        return;
    }
    const int fd = m_direct ? m_fd : m_tempFd;
    if (fd < 0) return;
    if (m_fd < 0) ReserveAhead(bytes.size());
    if (const int err = WriteAll(fd, bytes)) {
        Discard();
        throw StreamWriteError(m_path, err);
    }
    m_written += static_cast<off_t>(bytes.size());
}

constexpr off_t NoMoreReserved = std::numeric_limits<off_t>::max();

// A file written in pieces has no expected size to reserve at its start,
// so its blocks are reserved ahead of the writes, a step that grows with
// the file (a few calls for gigabytes), the surplus cut off at the end, for
// the same reason: renamed over a file, the temporary's delayed blocks
// were allocated inside the rename, a third of a large run's time.
void TSafeSave::ReserveAhead(size_t more) {
    const off_t needed = m_written + static_cast<off_t>(more);
    if (needed <= m_reserved) return;
    const off_t step = std::clamp<off_t>(m_reserved, off_t{1} << 20, off_t{64} << 20);
    const off_t until = std::max(needed, m_reserved + step);
    // Only a hint: where it fails, the writes go on and tell what matters.
    m_reserved = ::fallocate(m_tempFd, FALLOC_FL_KEEP_SIZE, m_reserved, until - m_reserved) == 0 ? until : NoMoreReserved;
}

void TSafeSave::End() {
    // The copy of a file written in place stays open for its commit.
    if (m_tempFd < 0 || m_fd >= 0) return;
    const int fd = m_tempFd;
    m_tempFd = -1;
    // Blocks reserved past the end go with a cut at it.
    if (m_reserved > m_written && m_reserved != NoMoreReserved) (void)!::ftruncate(fd, m_written);
    if (::close(fd) == 0) return;
    const int err = errno;
    Discard();
    throw StreamWriteError(m_path, err);
}

void TSafeSave::Commit() {
    if (!m_staged) return;
    End();
    if (m_fd >= 0) {
        CommitInPlace();
        return;
    }
    m_staged = false;
    const bool renamed = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    const int err = errno;
    if (!renamed) ::unlink(m_temp.c_str());
    Unlist();
    if (!renamed) throw FileCreateError(m_path, SystemErrorText(err));
}

void TSafeSave::CommitInPlace() {
    const int fd = m_fd;
    m_fd = -1;
    m_staged = false;
    struct stat st;
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0) err = S_ISREG(st.st_mode) ? OverwriteRegular(fd) : WriteAll(fd, m_bytes);
    if (::close(fd) != 0 && err == 0) err = errno;
    DropCopy();
    if (err != 0) throw StreamWriteError(m_path, err);
}

// One save at a time: a lock on the file, held from its growth to its last
// byte, so that a second save, in this process or another, neither mixes
// its bytes with the first's nor leaves the file at the longer one's
// length. It is waited for with signals free to end the wait. The file is
// then grown to the new length, which a full disk or a file-size limit
// refuses with the old bytes untouched, overwritten from its start and cut
// to the new length. Signals wait meanwhile, so that none ends the program
// half way through the file; writes to a regular file do not wait on
// anyone. A file system without locks is written all the same.
int TSafeSave::OverwriteRegular(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
    const TSignalsHeld held;
    struct stat st, copy;
    if (::fstat(fd, &st) != 0) return errno;
    if (m_tempFd >= 0 && ::fstat(m_tempFd, &copy) != 0) return errno;
    const off_t length = m_tempFd >= 0 ? copy.st_size : static_cast<off_t>(m_bytes.size());
    if (length > st.st_size && ::fallocate(fd, 0, 0, length) != 0) {
        const bool unsupported = errno == EOPNOTSUPP || errno == ENOSYS;
        if (!unsupported || ::ftruncate(fd, length) != 0) {
            const int err = errno;
            (void)!::ftruncate(fd, st.st_size);  // a growth that failed half way is taken back
            return err;
        }
    }
    if (m_tempFd < 0) {
        if (const int err = WriteAll(fd, m_bytes)) return err;
    } else {
        char buffer[64 * 1024];
        for (off_t at = 0; at < length;) {
            const ssize_t n = ::pread(m_tempFd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EIO;
            if (const int err = WriteAll(fd, {buffer, size_t(n)})) return err;
            at += n;
        }
    }
    return ::ftruncate(fd, length) == 0 ? 0 : errno;
}

void TSafeSave::DropCopy() {
    if (m_tempFd < 0) return;
    ::close(m_tempFd);
    m_tempFd = -1;
    ::unlink(m_temp.c_str());
    Unlist();
}

void TSafeSave::Discard() {
    if (!m_staged) return;
    m_staged = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        DropCopy();
        return;
    }
    if (m_tempFd >= 0) {
        ::close(m_tempFd);
        m_tempFd = -1;
    }
    ::unlink(m_temp.c_str());
    Unlist();
}

void TSafeSave::Unlist() {
    ListTemporary(m_slot, nullptr);
    m_slot = -1;
}

// Renames the staged file into place as Commit does, but keeps the
// file it replaces: the two names are exchanged, the old file left under the
// temporary's name. A file that is new is created only while there is none.
TSafeSave::TAside TSafeSave::CommitAside() {
    const char* temp = m_temp.c_str();
    const char* target = m_target.c_str();
    TAside aside = TAside::None;
    if (m_replaces && ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) == 0)
        aside = TAside::Replaced;
    else if ((!m_replaces || errno == ENOENT) && ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        aside = TAside::Created;
    if (aside != TAside::None) m_staged = false;
    return aside;
}

void TSafeSave::SettleAside(TAside aside, bool putBack) {
    if (aside == TAside::None) return;
    if (aside == TAside::Replaced)
        (void)(putBack ? ::rename(m_temp.c_str(), m_target.c_str()) : ::unlink(m_temp.c_str()));
    else if (putBack)
        (void)::unlink(m_target.c_str());
    Unlist();
}

void TSafeSave::CommitTogether(TSafeSave& first, TSafeSave& second) {
    first.End();
    second.End();
    if (second.m_fd >= 0 && first.m_fd < 0) {
        second.Commit();
        first.Commit();
        return;
    }
    // Two renames: no signal may end the program between them, while the
    // replaced file waits under a temporary's name (RemoveTemporaryFiles
    // would remove it). Without an exchange on this file system the first
    // is a plain replacement.
    const bool renames = first.m_staged && first.m_fd < 0 && second.m_staged && second.m_fd < 0;
    const TSignalsHeld held(renames);
    const TAside aside = renames ? first.CommitAside() : TAside::None;
    if (aside == TAside::None) first.Commit();
    try {
        second.Commit();
    } catch (...) {
        first.SettleAside(aside, true);
        throw;
    }
    first.SettleAside(aside, false);
}

namespace {

// `name` with its directory's real path, the file itself not resolved.
std::string RealName(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    char real[PATH_MAX];
    if (::realpath(dir.c_str(), real) == nullptr) return name;
    return std::string(real) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

bool SameFileTarget(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    const bool aExists = ::stat(a.c_str(), &sa) == 0, bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists || bExists) return aExists && bExists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::string ta, tb;
    struct stat st;
    try {
        ResolveTarget(a, ta, st);
        ResolveTarget(b, tb, st);
    } catch (const FileError&) {
        return false;  // each save then fails on its own
    }
    return RealName(ta) == RealName(tb);
}

}  // namespace lumask
