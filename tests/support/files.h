// SPDX-License-Identifier: MIT
// Temporary directories and whole-file reads and writes for the tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lumask {

// A fresh directory under /tmp, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir() {
        char tmpl[] = "/tmp/lumask-test-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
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

}  // namespace lumask
