// SPDX-License-Identifier: MIT
// Temporary directories and whole-file reads and writes for the tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumask {

// A fresh directory in the temporary directory (TMPDIR, else /tmp), removed
// with everything in it at the end.
class TTempDir {
public:
    TTempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumask-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        m_path = tmpl;
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The points file's place in it.
    std::filesystem::path file() const { return m_path / "zzzLumask.txt"; }

private:
    std::filesystem::path m_path;
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a directory, sorted.
inline std::vector<std::string> DirEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Permission bits a user may have given a file that a save replaces.
inline constexpr mode_t UserModes[] = {0644, 0664, 0666, 0640, 0755, 0600};
// A umask under which a file created without its mode set afterwards shows
// it: the file would get 0600, which no mode but 0600 is.
inline constexpr mode_t PrivateUmask = 077;

// The permission bits of the file a path leads to; all ones when it has none.
inline mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Holds a FIFO open as its reader, so that a writer that will not wait for
// one finds it. Opened for reading and writing, the open waits for no
// writer either; Drain returns what has been written since.
class TFifoReader {
public:
    explicit TFifoReader(const std::filesystem::path& fifo) : m_fd(::open(fifo.c_str(), O_RDWR | O_NONBLOCK)) {}
    ~TFifoReader() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TFifoReader(const TFifoReader&) = delete;
    TFifoReader& operator=(const TFifoReader&) = delete;

    std::string Drain() {
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        return got;
    }

private:
    int m_fd;
};

// How fast a reader takes what a pipe or a FIFO is given, as a script that
// consumes the points does: `chunk` bytes a read, `pause` after each read,
// `first` before the first.
struct TReaderPace {
    const char* name;
    size_t chunk;
    std::chrono::milliseconds pause;
    std::chrono::milliseconds first;
};
inline constexpr TReaderPace ReaderPaces[] = {
    {"reads at once", 65536, std::chrono::milliseconds(0), std::chrono::milliseconds(0)},
    {"a page every 20 ms", 4096, std::chrono::milliseconds(20), std::chrono::milliseconds(0)},
    {"100 bytes a millisecond", 100, std::chrono::milliseconds(1), std::chrono::milliseconds(0)},
    {"starts 300 ms late", 65536, std::chrono::milliseconds(0), std::chrono::milliseconds(300)},
};
// A pipe that holds one page, so that a few kilobytes fill it.
inline constexpr int SmallPipe = 4096;

// Opens a FIFO as its reader without waiting for a writer, its pipe made
// SmallPipe; the reads then wait as a plain reader's do. -1 on failure.
inline int OpenSmallFifoReader(const std::filesystem::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fcntl(fd, F_SETPIPE_SZ, SmallPipe) < 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a reader at `pace` got from `fd` up to its end, and how long it
// slept on the way. It waits (a minute at most) for the writer's first
// byte: a FIFO that no writer has opened yet reads as ended.
struct TPacedRead {
    std::string bytes;
    std::chrono::milliseconds slept{0};
    bool started = false;
};
inline TPacedRead ReadAtPace(int fd, const TReaderPace& pace) {
    TPacedRead r;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return r;
    r.started = true;
    std::this_thread::sleep_for(pace.first);
    r.slept += pace.first;
    std::vector<char> buf(pace.chunk);
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        r.bytes.append(buf.data(), size_t(n));
        std::this_thread::sleep_for(pace.pause);
        r.slept += pace.pause;
    }
    return r;
}

}  // namespace lumask
