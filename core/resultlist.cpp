// SPDX-License-Identifier: MIT
#include "resultlist.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace lumask {

void TResultList::Clear() {
    m_text.clear();
    m_count = 0;
    m_indexed = false;
}

void TResultList::Append(std::string_view line) {
    m_text.append(line);
    m_text.append("\r\n");
    ++m_count;
    m_indexed = false;
}

namespace {

// The decimal digits of 0 .. 999, then their count in the fourth byte: one
// load and one store write a coordinate of the drawing area.
struct TSmallNumbers {
    char entry[1000][4];
    constexpr TSmallNumbers() : entry() {
        for (int v = 0; v < 1000; ++v) {
            int n = 0;
            if (v >= 100) entry[v][n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) entry[v][n++] = static_cast<char>('0' + v / 10 % 10);
            entry[v][n++] = static_cast<char>('0' + v % 10);
            entry[v][3] = static_cast<char>(n);
        }
    }
};
constexpr TSmallNumbers SmallNumbers;

// The plain decimal form of v, as "%d" gives it, at p (which has room for
// 11 characters plus 1); returns its end.
char* FormatInt(char* p, int32_t v) {
    if (static_cast<uint32_t>(v) < 1000) {
        const char* e = SmallNumbers.entry[v];
        std::memcpy(p, e, 4);  // the count byte is overwritten or lies past the end
        return p + e[3];
    }
    return std::to_chars(p, p + 11, v).ptr;
}

// Appends buf[0 .. n-1] with a copy of fixed length N, which the compiler
// inlines; for a dozen bytes the library's memcpy costs more than the
// formatting.
template <size_t N>
void AppendFixed(std::string& text, const char* buf) {
    text.append(buf, N);
}

// The longest line, "-2147483648, -2147483648\r\n".
constexpr size_t LongestLine = 26;

// Writes the line "x, y" and its CR LF at p, which has room for
// LongestLine + 6 characters, and returns its end. The common line of the
// window, two three-digit coordinates, is assembled in a register and
// stored in one piece: formed byte by byte, a later copy's load would wait
// for the small stores to drain.
bool ThreeDigits(int32_t x, int32_t y) {
    return std::endian::native == std::endian::little && static_cast<uint32_t>(x) - 100u < 900u &&
           static_cast<uint32_t>(y) - 100u < 900u;
}

// "xxx, yyy" for two three-digit coordinates, in the eight bytes of a word.
uint64_t ThreeDigitHead(int32_t x, int32_t y) {
    uint32_t dx, dy;
    std::memcpy(&dx, SmallNumbers.entry[x], 4);
    std::memcpy(&dy, SmallNumbers.entry[y], 4);
    return uint64_t(dx & 0xFFFFFF) | (uint64_t(',' | (' ' << 8)) << 24) | (uint64_t(dy & 0xFFFFFF) << 40);
}

char* FormatPointLine(char* p, int32_t x, int32_t y) {
    if (ThreeDigits(x, y)) {
        const uint64_t head = ThreeDigitHead(x, y);
        std::memcpy(p, &head, 8);
        std::memcpy(p + 8, "\r\n", 2);
        return p + 10;
    }
    p = FormatInt(p, x);
    std::memcpy(p, ", ", 2);
    p = FormatInt(p + 2, y);
    std::memcpy(p, "\r\n", 2);
    return p + 2;
}

}  // namespace

// The line is formed on the stack and appended with AppendFixed; once the
// list's storage has grown to a refresh's size nothing is allocated.
void TResultList::AppendPoint(int32_t x, int32_t y) {
    alignas(16) char buf[LongestLine + 6];
    const size_t length = static_cast<size_t>(FormatPointLine(buf, x, y) - buf);
    ++m_count;
    m_indexed = false;
    // "x, y" with x and y of one to three digits: 6 to 10 characters.
    switch (length) {
        case 10: AppendFixed<10>(m_text, buf); break;
        case 9: AppendFixed<9>(m_text, buf); break;
        case 8: AppendFixed<8>(m_text, buf); break;
        case 7: AppendFixed<7>(m_text, buf); break;
        case 6: AppendFixed<6>(m_text, buf); break;
        default: m_text.append(buf, length); break;
    }
}

namespace {

// Forms the lines of `points` at `out`, which has room for count *
// LongestLine + 6 characters, each line's start (offset by `base`) in
// starts; returns the end.
char* FormatPointLines(const TPoint* points, int32_t count, char* out, uint32_t* starts, size_t base) {
    char* p = out;
    for (int32_t i = 0; i < count; ++i) {
        starts[i] = static_cast<uint32_t>(base + size_t(p - out));
        p = FormatPointLine(p, points[i].X, points[i].Y);
    }
    return p;
}

}  // namespace

void TResultList::AssignPoints(const TPoint* points, int32_t count) {
    const size_t room = size_t(count) * LongestLine + 6;
    if (m_lines.size() < room) m_lines.resize(room);
    m_starts.resize(size_t(count));
    const char* end = FormatPointLines(points, count, m_lines.data(), m_starts.data(), 0);
    // Room for the longest lines, so that no ReplacePoints has to grow it.
    if (m_text.capacity() < room) m_text.reserve(room);
    m_text.assign(m_lines.data(), size_t(end - m_lines.data()));
    m_count = count;
    m_indexed = true;
}

namespace {

// The window's lines, two three-digit coordinates each, ten bytes a line,
// over as many bytes: written straight over the text at `begin`, the lines
// starting every ten bytes from there. Each line is one 16-byte store
// whose last six bytes the next line overwrites, but for the last, which
// must not reach past its own end.
bool ReplaceFixedWidth(char* text, size_t begin, size_t length, const TPoint* points, int32_t count,
                       uint32_t* starts) {
    if (std::endian::native != std::endian::little || length != size_t(count) * 10) return false;
    // Whether every coordinate has three digits, and whether the old lines
    // were ten bytes each too, as a drag leaves them, so that their starts
    // stay: one pass without a branch.
    uint32_t wide = 0, moved = 0;
    for (int32_t i = 0; i < count; ++i) {
        wide |= uint32_t(static_cast<uint32_t>(points[i].X) - 100u >= 900u) |
                uint32_t(static_cast<uint32_t>(points[i].Y) - 100u >= 900u);
        moved |= starts[i] ^ static_cast<uint32_t>(begin + size_t(i) * 10);
    }
    if (wide != 0) return false;
    constexpr uint64_t CrLf = '\r' | '\n' << 8;
    char* p = text + begin;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const uint64_t line[2] = {ThreeDigitHead(points[i].X, points[i].Y), CrLf};
        std::memcpy(p + size_t(i) * 10, line, 16);
    }
    FormatPointLine(p + size_t(count - 1) * 10, points[count - 1].X, points[count - 1].Y);
    if (moved != 0)
        for (int32_t i = 0; i < count; ++i) starts[i] = static_cast<uint32_t>(begin + size_t(i) * 10);
    return true;
}

}  // namespace

void TResultList::ReplacePoints(int32_t first, const TPoint* points, int32_t count) {
    if (count == 0) return;
    CheckIndex(first, size_t(m_count));
    CheckIndex(int64_t(first) + count - 1, size_t(m_count));
    if (!m_indexed) Line(first);
    const size_t begin = m_starts[size_t(first)];
    const size_t end = size_t(first) + size_t(count) < m_starts.size() ? m_starts[size_t(first) + size_t(count)]
                                                                         : m_text.size();
    if (ReplaceFixedWidth(m_text.data(), begin, end - begin, points, count, m_starts.data() + first)) return;
    const size_t room = size_t(count) * LongestLine + 6;
    if (m_lines.size() < room) m_lines.resize(room);
    const size_t length =
        size_t(FormatPointLines(points, count, m_lines.data(), m_starts.data() + first, begin) - m_lines.data());
    if (length == end - begin) {
        std::memcpy(m_text.data() + begin, m_lines.data(), length);
        return;
    }
    m_text.replace(begin, end - begin, m_lines.data(), length);
    const int64_t shift = int64_t(length) - int64_t(end - begin);
    for (size_t i = size_t(first) + size_t(count); i < m_starts.size(); ++i)
        m_starts[i] = static_cast<uint32_t>(int64_t(m_starts[i]) + shift);
}

std::string_view TResultList::Line(int32_t i) const {
    CheckIndex(i, size_t(m_count));
    if (!m_indexed) {
        m_starts.clear();
        // Every line ends with CR LF, and no line holds a line break.
        for (size_t at = 0; at < m_text.size();) {
            m_starts.push_back(uint32_t(at));
            const size_t end = m_text.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        m_indexed = true;
    }
    const size_t begin = m_starts[size_t(i)];
    const size_t end = (size_t(i) + 1 < m_starts.size() ? m_starts[size_t(i) + 1] : m_text.size()) - 2;
    return std::string_view(m_text).substr(begin, end - begin);
}

std::string TrimTrailingBlanksAndStops(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string SystemErrorText(int err) { return TrimTrailingBlanksAndStops(std::strerror(err)); }

void PointsFilePath(const std::string& dir, std::string& path) {
    path.assign(dir);
    if (!path.empty() && path.back() != '/') path += '/';
    path += PointsFileName;
}

std::string PointsFilePath(const std::string& dir) {
    std::string path;
    PointsFilePath(dir, path);
    return path;
}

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
// unlike mkstemp's private 0600.
int CreateTemporary(const std::string& path, std::string& tmp, int slot) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        const int length = std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(getpid()),
                                         serial++);
        tmp.assign(path);
        tmp.append(suffix, static_cast<size_t>(length));
        ListTemporary(slot, tmp.c_str());
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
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
void TResultList::SaveToFile(const std::string& path) {
    StageFile(path);
    CommitFile(path);
}

void TResultList::StageFile(const std::string& path) {
    DiscardStaged();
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
        m_staged = true;
        return;
    }

    m_replaces = target == TTarget::Regular;
    int createError = 0;
    if (m_replaces) {
        // A user may give a file a group of theirs but not another owner:
        // what cannot be kept becomes the running user's, as for a new file.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
        if (::fchmod(fd, st.st_mode & 0777) != 0) createError = errno;
    }
    // Reserving the blocks before the one write is only a hint, its failure
    // ignored (the write then reports it). It matters for the rename: ext4
    // replacing a file by renaming over it first allocates and starts
    // writing back the new file's delayed blocks, inside the rename call,
    // which made the rename the slowest step of a repaint; blocks that
    // exist already leave it nothing to do.
    if (createError == 0 && !m_text.empty())
        (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(m_text.size()));
    const bool written = createError == 0 && WriteWhole(fd, m_text);
    if (::close(fd) != 0 || !written) {
        ::unlink(m_temp.c_str());
        Unlist();
        if (createError != 0) throw FileCreateError(path, SystemErrorText(createError));
        throw StreamWriteError();
    }
    m_staged = true;
}

void TResultList::CommitFile(const std::string& path) {
    if (!m_staged) return;
    if (m_fd >= 0) {
        CommitInPlace();
        return;
    }
    m_staged = false;
    const bool renamed = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    const int err = errno;
    if (!renamed) ::unlink(m_temp.c_str());
    Unlist();
    if (!renamed) throw FileCreateError(path, SystemErrorText(err));
}

// A regular file is first grown to the new length, which a full disk or a
// file-size limit refuses with the old bytes untouched, then overwritten
// from its start and cut to the new length. Signals wait meanwhile, so that
// none ends the program half way through the file; writes to a regular file
// do not wait on anyone.
void TResultList::CommitInPlace() {
    const int fd = m_fd;
    m_fd = -1;
    m_staged = false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISREG(st.st_mode)) {
        const TSignalsHeld held;
        const auto length = static_cast<off_t>(m_text.size());
        if (length > st.st_size) {
            ok = ::fallocate(fd, 0, 0, length) == 0 || ((errno == EOPNOTSUPP || errno == ENOSYS) &&
                                                        ::ftruncate(fd, length) == 0);
        }
        ok = ok && WriteWhole(fd, m_text) && ::ftruncate(fd, length) == 0;
    } else if (ok) {
        ok = WriteWhole(fd, m_text);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) throw StreamWriteError();
}

void TResultList::DiscardStaged() {
    if (!m_staged) return;
    m_staged = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    ::unlink(m_temp.c_str());
    Unlist();
}

void TResultList::Unlist() {
    ListTemporary(m_slot, nullptr);
    m_slot = -1;
}

// Renames the staged file into place as CommitFile does, but keeps the
// file it replaces: the two names are exchanged, the old file left under the
// temporary's name. A file that is new is created only while there is none.
TResultList::TAside TResultList::CommitAside() {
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

void TResultList::SettleAside(TAside aside, bool putBack) {
    if (aside == TAside::None) return;
    if (aside == TAside::Replaced)
        (void)(putBack ? ::rename(m_temp.c_str(), m_target.c_str()) : ::unlink(m_temp.c_str()));
    else if (putBack)
        (void)::unlink(m_target.c_str());
    Unlist();
}

void TResultList::CommitTogether(TResultList& first, const std::string& firstPath, TResultList& second,
                                 const std::string& secondPath) {
    if (second.m_fd >= 0 && first.m_fd < 0) {
        second.CommitFile(secondPath);
        first.CommitFile(firstPath);
        return;
    }
    // Two renames: no signal may end the program between them, while the
    // replaced file waits under a temporary's name (RemoveTemporaryFiles
    // would remove it). Without an exchange on this file system the first
    // is a plain replacement.
    const bool renames = first.m_staged && first.m_fd < 0 && second.m_staged && second.m_fd < 0;
    const TSignalsHeld held(renames);
    const TAside aside = renames ? first.CommitAside() : TAside::None;
    if (aside == TAside::None) first.CommitFile(firstPath);
    try {
        second.CommitFile(secondPath);
    } catch (...) {
        first.SettleAside(aside, true);
        throw;
    }
    first.SettleAside(aside, false);
}

void TResultList::SaveToPointsFile(const std::string& directory) {
    PointsFilePath(directory, m_path);
    SaveToFile(m_path);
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
